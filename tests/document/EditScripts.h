// Random edit scripts for the property tests of the document: texts from a table of parts, and
// commands of every kind (groups of them included) at random places of the text as it stands.
#pragma once
#include <algorithm>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>
#include "document/CQVCmdBlock.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdEOL.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVCmdReplace.h"
#include "document/CQVCmdReplaceLines.h"
#include "tests/document/DocumentTestDoubles.h"
#include "text/CQVText.h"

// A document's text with every line's kind but the last one's, and its default line end.
struct DocState {
    std::wstring text;
    std::vector<int32_t> kinds;
    int32_t defaultLineEnd;
    bool operator==(const DocState& o) const
    {
        return text == o.text && kinds == o.kinds && defaultLineEnd == o.defaultLineEnd;
    }
};

inline void PrintTo(const DocState& s, std::ostream* os)
{
    std::string t;
    for (wchar_t c : s.text)
        t += c == L'\r' ? std::string("<CR>") : c == L'\n' ? std::string("<LF>") : c < 128 ? std::string(1, char(c)) : std::string("?");
    *os << '"' << t << "\" kinds";
    for (int32_t k : s.kinds)
        *os << ' ' << k;
    *os << " default " << s.defaultLineEnd;
}

// The last line's kind is left out: no writer writes it, and splitting a line without a line
// end gives the new line the inserted kind, which the join of an undo keeps.
inline DocState Capture(CQVDocument& doc)
{
    std::vector<int32_t> kinds = LineEnds(doc);
    kinds.pop_back();
    return DocState{DocText(doc), kinds, doc.GetDefaultLineEnd()};
}

class ScriptMaker {
public:
    // The parts texts are made of; line ends among them make lines.
    explicit ScriptMaker(uint32_t seed,
                         std::vector<std::wstring> parts = {L"a", L"bc", L"\r", L"\n", L"\r\n", L"\t", L"\x3042", L" ",
                                                            L"{", L")"})
        : m_rng(seed), m_parts(std::move(parts))
    {
    }

    int Next(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    std::wstring Text(int maxParts)
    {
        std::wstring s;
        for (int n = Next(maxParts + 1); n > 0; --n)
            s += m_parts[static_cast<size_t>(Next(static_cast<int>(m_parts.size())))];
        return s;
    }
    std::wstring TextWithoutLineEnds(int maxParts)
    {
        std::wstring t = Text(maxParts);
        t.erase(std::remove_if(t.begin(), t.end(), [](wchar_t c) { return c == L'\r' || c == L'\n'; }), t.end());
        return t;
    }

    QV_TEXT_POS Position(CQVDocument& doc, bool pastEnd)
    {
        int32_t line = Next(doc.GetLineCount());
        int32_t len = doc.GetLineLength(line);
        int32_t column = pastEnd && Next(4) == 0 ? len + 1 + Next(3) : Next(len + 1);
        return MakeTextPos(column, line);
    }

    std::unique_ptr<CQVCmdBase> Command(CQVDocument& doc, int depth)
    {
        // Changes in place hold the text they replace, so they are made only where nothing runs
        // before them: not inside a group.
        switch (Next(depth > 0 ? 6 : 8)) {
        case 0: {
            std::wstring t = Text(6);
            return std::make_unique<CQVCmdInsert>(Position(doc, false), t.c_str(), static_cast<int32_t>(t.size()),
                                                  Next(2), 0);
        }
        case 1:
            return std::make_unique<CQVCmdDelete>(Position(doc, true), Position(doc, true), Next(3) - 1, Next(2));
        case 2: {
            std::wstring t = Text(4);
            return std::make_unique<CQVCmdReplace>(Position(doc, false), Position(doc, false), t.c_str(),
                                                   static_cast<int32_t>(t.size()), Next(2), 0);
        }
        case 3:
            if (Next(3) == 0)
                return std::make_unique<CQVCmdEOL>(-1, 1 + Next(4), Next(2));
            return std::make_unique<CQVCmdEOL>(Next(doc.GetLineCount()), 1 + Next(4), Next(2));
        case 4:
            return std::make_unique<CQVCmdInsert>(Position(doc, false), L"\t", 1, 0, 1);
        case 5: {
            CQVText* text = new CQVText;
            for (int n = 1 + Next(3); n > 0; --n) {
                std::wstring t = TextWithoutLineEnds(3);
                text->AddLine(t.c_str(), static_cast<int32_t>(t.size()), n > 1 ? 1 + Next(4) : 0);
            }
            return std::make_unique<CQVCmdInsert>(Position(doc, false), text);
        }
        case 6:
            return InPlace(doc);
        default: {
            // Members are built against the text as it is now; later members see positions the
            // earlier ones moved, which the document clamps.
            auto group = std::make_unique<CQVCmdBlock>(static_cast<uint8_t>(Next(2)));
            for (int n = 1 + Next(3); n > 0; --n)
                group->Add(Command(doc, depth + 1));
            return group;
        }
        }
    }

private:
    // Changes inside lines, in document order, as a replace all makes them.
    std::unique_ptr<CQVCmdBase> InPlace(CQVDocument& doc)
    {
        auto command = std::make_unique<CQVCmdReplaceLines>();
        for (int32_t line = Next(doc.GetLineCount()); line < doc.GetLineCount(); line += 1 + Next(3)) {
            const int32_t length = doc.GetLineLength(line);
            const int32_t column = Next(length + 1);
            const int32_t count = Next(length - column + 1);
            const std::wstring by = TextWithoutLineEnds(2);
            command->Add(line, column, doc.GetLineText(line) + column, count, by.c_str(), static_cast<int32_t>(by.size()));
        }
        return command;
    }

    std::mt19937 m_rng;
    std::vector<std::wstring> m_parts;
};
