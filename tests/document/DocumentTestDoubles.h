// Small stand-ins for the format, layout area, frame, outline and listeners a document talks to.
#pragma once
#include <algorithm>
#include <string>
#include <vector>
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "document/IQVDocumentArea.h"
#include "document/IQVDocumentFrame.h"
#include "document/IQVDocumentOutline.h"
#include "settings/CQVFormatEventer.h"
#include "settings/IQVDocumentFormat.h"

// A format whose lexer marks double-quoted strings (kind 7) and "/*" ... "*/" block comments
// (state 2 inside, kind 5), enough to show quoting and state spills.
class TestFormat : public IQVDocumentFormat {
public:
    QV_DOCUMENT_FORMAT_SETTINGS settings;
    std::vector<CQVFormatEventer*> eventers;
    int parsedLines = 0;
    size_t parsedUnits = 0;  // the units of the lines parsed, added up

    std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> GetDocumentSettings() const override
    {
        return std::make_shared<const QV_DOCUMENT_FORMAT_SETTINGS>(settings);
    }
    int ParseLine(CQVLine* line, int state) override
    {
        ++parsedLines;
        parsedUnits += line->GetLength();
        line->SetParserState(static_cast<uint8_t>(state));
        uint8_t* attrs = line->EnsureAttributes();
        const wchar_t* t = line->GetText();
        bool quoted = false;
        for (uint32_t i = 0; i < line->GetLength(); ++i) {
            if (state == 2) {
                attrs[i] = 5;
                if (t[i] == L'*' && t[i + 1] == L'/') {
                    attrs[++i] = 4;
                    state = 0;
                }
                continue;
            }
            if (t[i] == L'"') {
                attrs[i] = 7;
                quoted = !quoted;
                continue;
            }
            if (!quoted && t[i] == L'/' && t[i + 1] == L'*') {
                attrs[i] = 3;
                attrs[++i] = 5;
                state = 2;
                continue;
            }
            attrs[i] = quoted ? 7 : 0;
        }
        return state;
    }
    void AddFormatEventer(CQVFormatLink& link) override { eventers.push_back(link.listener); }
    void RemoveFormatEventer(CQVFormatLink& link) override
    {
        eventers.erase(std::remove(eventers.begin(), eventers.end(), link.listener), eventers.end());
    }
};

class TestArea : public IQVDocumentArea {
public:
    int charWidth = 8;
    int removed = 0, added = 0, recalcs = 0;
    std::vector<std::string> calls;
    // With a document: the units of the lines whose rows were counted, which a wrapping layout
    // measures, added up.
    CQVDocument* measured = nullptr;
    size_t units = 0;

    int GetCharWidth() const override { return charWidth; }
    void SetZoom(int) override { calls.push_back("zoom"); }
    void CreateFonts() override { calls.push_back("fonts"); }
    bool GetRenderCellSize(int* w, int* h) override
    {
        *w = 7;
        *h = 14;
        return true;
    }
    void SetCellMetrics(int w, int) override { charWidth = w; }
    void SetWrap(bool, int, int) override { calls.push_back("wrap"); }
    HWND GetWindow() const override { return nullptr; }
    void RecalcAll(bool) override { ++recalcs; }
    void RemoveRowCount(int first, int last) override
    {
        ++removed;
        Measure(first, last);
    }
    void AddRowCount(int first, int last) override
    {
        ++added;
        Measure(first, last);
    }
    void LineTextChanged(int, int32_t, int) override {}

private:
    void Measure(int first, int last)
    {
        if (!measured)
            return;
        for (int i = first; i <= last; ++i)
            units += static_cast<size_t>(measured->GetLineLength(i));
    }
};

// Records every notice as one short text, in order.
class RecordingEventer : public CQVDocumentEventer {
public:
    std::vector<std::string> log;
    HWND owner = nullptr;
    struct Change {
        QV_TEXT_POS start, oldEnd, newEnd;
        int32_t spill;
        uint8_t follow, flag2;
    };
    std::vector<Change> changes;

    void OnTextChanged(const QV_TEXT_POS& s, const QV_TEXT_POS& o, const QV_TEXT_POS& n, int32_t spill,
                       uint8_t follow, uint8_t flag2) override
    {
        changes.push_back({s, o, n, spill, follow, flag2});
        log.push_back("text");
    }
    void OnLineEndsChanged(const std::vector<int32_t>& lines, int32_t wide) override
    {
        log.push_back("eol:" + std::to_string(lines.size()) + ":" + std::to_string(wide));
    }
    void OnModifiedChanged(int32_t m) override { log.push_back("modified:" + std::to_string(m)); }
    void OnFormatReset() override { log.push_back("formatreset"); }
    void OnWidthChanged() override { log.push_back("width"); }
    void OnLoadProgress(int32_t kind, const QV_DOCUMENT_OPEN_INFO*) override
    {
        log.push_back("load:" + std::to_string(kind));
    }
    HWND GetOwnerWindow() override { return owner; }
    size_t Count(const std::string& what) const { return std::count(log.begin(), log.end(), what); }
};

class TestFrame : public IQVDocumentFrame {
public:
    HWND view = nullptr;
    TestArea area;
    int titles = 0;
    void UpdateTitle() override { ++titles; }
    HWND GetViewWindow() const override { return view; }
    IQVDocumentArea* GetArea() override { return &area; }
};

// The document's text as a writer joins it: every line's own line end but the last line's.
inline std::wstring DocText(CQVDocument& doc)
{
    std::wstring s;
    for (int32_t i = 0; i < doc.GetLineCount(); ++i) {
        s.append(doc.GetLineText(i), static_cast<size_t>(doc.GetLineLength(i)));
        if (i + 1 < doc.GetLineCount())
            s += GetEolText(doc.GetLine(i)->GetEol());
    }
    return s;
}

// Every line's line-end kind, the last line's included.
// Each line's text without its line end.
inline std::vector<std::wstring> LineTexts(CQVDocument& doc)
{
    std::vector<std::wstring> lines;
    for (int32_t i = 0; i < doc.GetLineCount(); ++i)
        lines.emplace_back(doc.GetLineText(i), static_cast<size_t>(doc.GetLineLength(i)));
    return lines;
}

inline std::vector<int32_t> LineEnds(CQVDocument& doc)
{
    std::vector<int32_t> kinds;
    for (int32_t i = 0; i < doc.GetLineCount(); ++i)
        kinds.push_back(doc.GetLine(i)->GetEol());
    return kinds;
}

// Puts text into a fresh document as if it had been loaded: no undo step, nothing modified.
inline void SetDocText(CQVDocument& doc, const std::wstring& text)
{
    CQVCmdInsert cmd(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
    doc.ExecuteCommand(&cmd, false);
    doc.GetUndoList().Clear();
    doc.SetModified(false);
    for (int32_t i = 0; i < doc.GetLineCount(); ++i)
        doc.GetLine(i)->ClearFlags(QV_LINE_MODIFIED);
}
