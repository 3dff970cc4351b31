// What the outline tests share: a format with outline settings and a small lexer, a document
// whose outline is made by the real factory, tree pictures and an event recorder.
#pragma once
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <random>
#include <string>
#include <vector>
#include "base/SingleLock.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVCmdReplace.h"
#include "document/CQVDocument.h"
#include "document/IQVDocumentOutline.h"
#include "outline/CQVOutline.h"
#include "search/CQVTags.h"
#include "settings/IQVDocumentFormat.h"
#include "tests/document/DocumentTestDoubles.h"

// A format whose lexer knows "//" line comments (kinds 1 and 2) and "/*" ... "*/" block
// comments (kinds 3 to 5, state 2 inside), with outline settings a test sets.
class OutlineFormat : public IQVDocumentFormat {
public:
    QV_DOCUMENT_FORMAT_SETTINGS settings;

    OutlineFormat(int32_t type, std::vector<QV_OUTLINE_RULE> rules = {}, uint32_t extraFlags = 0)
    {
        settings.OutlineFlag = 0x08 | extraFlags | (static_cast<uint32_t>(type) << 24);
        settings.OutlineRules = std::move(rules);
    }
    std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> GetDocumentSettings() const override
    {
        return std::make_shared<const QV_DOCUMENT_FORMAT_SETTINGS>(settings);
    }
    int ParseLine(CQVLine* line, int state) override
    {
        line->SetParserState(static_cast<uint8_t>(state));
        uint8_t* attrs = line->EnsureAttributes();
        const wchar_t* t = line->GetText();
        const uint32_t n = line->GetLength();
        for (uint32_t i = 0; i < n; ++i) {
            if (state == 2) {
                attrs[i] = 5;
                if (t[i] == L'*' && i + 1 < n && t[i + 1] == L'/') {
                    attrs[++i] = 4;
                    state = 0;
                }
            } else if (t[i] == L'/' && i + 1 < n && t[i + 1] == L'*') {
                attrs[i] = 3;
                attrs[++i] = 5;
                state = 2;
            } else if (t[i] == L'/' && i + 1 < n && t[i + 1] == L'/') {
                attrs[i] = 1;
                for (++i; i < n; ++i)
                    attrs[i] = 2;
            } else {
                attrs[i] = 0;
            }
        }
        return state;
    }
    void AddFormatEventer(CQVFormatLink&) override {}
    void RemoveFormatEventer(CQVFormatLink&) override {}
};

inline QV_OUTLINE_RULE Rule(int32_t level, std::wstring pattern, std::wstring display = std::wstring())
{
    return {level, std::move(pattern), std::move(display)};
}

// Headings marked as in Markdown, three levels.
inline const std::vector<QV_OUTLINE_RULE> kHeadings = {Rule(0, L"^# "), Rule(1, L"^## "), Rule(2, L"^### ")};

// Every document made while one lives gets a CQVOutline whose pause is the given one (so long
// by default that only the test itself builds).
class OutlineFactoryScope {
public:
    explicit OutlineFactoryScope(DWORD debounceMs = 3600000)
    {
        s_debounce = debounceMs;
        SetOutlineFactory([](CQVDocument* d) -> IQVDocumentOutline* { return new CQVOutline(d, s_debounce); });
    }
    ~OutlineFactoryScope() { SetOutlineFactory(nullptr); }
    OutlineFactoryScope(const OutlineFactoryScope&) = delete;
    OutlineFactoryScope& operator=(const OutlineFactoryScope&) = delete;

private:
    static inline DWORD s_debounce = 0;
};

// Records every event with the thread it came on.
class EventRecorder : public CQVOutlineEventer {
public:
    void OnOutlineEvent(const QV_OUTLINE_EVENT& event) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.push_back(event);
    }
    std::vector<QV_OUTLINE_EVENT> Take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<QV_OUTLINE_EVENT> events;
        events.swap(m_events);
        return events;
    }
    size_t Count(int32_t kind)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return static_cast<size_t>(std::count_if(m_events.begin(), m_events.end(),
                                                 [kind](const QV_OUTLINE_EVENT& e) { return e.kind == kind; }));
    }

private:
    std::mutex m_lock;
    std::vector<QV_OUTLINE_EVENT> m_events;
};

// "kind" or "kind:i.j" for each event, joined by spaces.
inline std::string EventsText(const std::vector<QV_OUTLINE_EVENT>& events)
{
    static const char* const names[] = {"?", "rebuilt", "updated", "inserted", "changed", "removed", "cleared"};
    std::string s;
    for (const QV_OUTLINE_EVENT& e : events) {
        if (!s.empty())
            s += ' ';
        s += e.kind >= 1 && e.kind <= 6 ? names[e.kind] : names[0];
        for (size_t k = 0; k < e.path.size(); ++k)
            s += (k == 0 ? ":" : ".") + std::to_string(e.path[k]);
    }
    return s;
}

// A picture of a tree: each item as its line, "{open,close}" for brace items, "@indent" when
// asked, "*" when minor, and its children in parentheses.
inline std::string TreeText(const CQVOutlineItem& item, bool indents = false)
{
    std::string s;
    for (const CQVOutlineItem* child : item.children) {
        if (!s.empty())
            s += ' ';
        s += std::to_string(child->line);
        if (child->openLine >= 0)
            s += "{" + std::to_string(child->openLine) + "," + std::to_string(child->closeLine) + "}";
        if (indents)
            s += "@" + std::to_string(child->indent);
        if (child->minor)
            s += "*";
        if (!child->children.empty())
            s += "(" + TreeText(*child, indents) + ")";
    }
    return s;
}

// Every field of every item, for comparing two trees exactly.
inline std::string FullTreeText(const CQVOutlineItem& item)
{
    std::string s;
    for (const CQVOutlineItem* c : item.children) {
        s += "[" + std::to_string(c->line) + " " + std::to_string(c->openLine) + " " + std::to_string(c->closeLine) +
             " s" + std::to_string(c->stamp) + " w" + std::to_string(c->indent) + " m" + std::to_string(c->minor) +
             " l" + std::to_string(c->level) + " " + c->lineBraces + "|" + c->openBraces + "|" + c->closeBraces;
        s += FullTreeText(*c) + "]";
    }
    return s;
}

inline std::string TreeOf(CQVOutline& outline, bool indents = false)
{
    CSingleLock lock(outline.GetLock());
    return TreeText(*outline.GetRoot(), indents);
}

inline std::string FullTreeOf(CQVOutline& outline)
{
    CSingleLock lock(outline.GetLock());
    return FullTreeText(*outline.GetRoot());
}

// A document with a format and text, whose outline the factory made.
struct OutlineDoc {
    OutlineFormat format;
    CQVDocument doc;

    OutlineDoc(const OutlineFormat& f, const std::wstring& text, const std::wstring& path = std::wstring()) : format(f)
    {
        doc.SetPathName(path);
        doc.SetFormat(&format);
        SetDocText(doc, text);
        Outline().Build(1);
    }
    CQVOutline& Outline() { return *static_cast<CQVOutline*>(doc.GetOutline()); }
    // A tree built now from the document's text, by an outline of its own.
    std::string Fresh()
    {
        CQVOutline fresh(&doc);
        fresh.Build(1);
        return FullTreeOf(fresh);
    }
    // Runs the rebuild the outline waits for, as its timer would.
    void Settle()
    {
        if (Outline().IsRebuildPending())
            Outline().Build(2);
    }
    void Insert(int32_t line, int32_t column, const std::wstring& text)
    {
        CQVCmdInsert cmd(MakeTextPos(column, line), text.c_str(), static_cast<int32_t>(text.size()));
        doc.ExecuteCommand(&cmd);
    }
    void Delete(int32_t line, int32_t column, int32_t endLine, int32_t endColumn)
    {
        CQVCmdDelete cmd(MakeTextPos(column, line), MakeTextPos(endColumn, endLine));
        doc.ExecuteCommand(&cmd);
    }
};

// The random edits the outline's property tests make, at a random place of the document.
enum OutlineEditKind { OUTLINE_EDIT_INSERT, OUTLINE_EDIT_DELETE, OUTLINE_EDIT_REPLACE, OUTLINE_EDIT_UNDO_REDO };
using OutlineTextMaker = std::wstring (*)(std::mt19937& random, int tokens);

struct RandomOutlineEdit {
    int32_t line, column;

    // The place: a line and a column in it.
    RandomOutlineEdit(OutlineDoc& d, std::mt19937& random)
        : line(static_cast<int32_t>(random() % static_cast<uint32_t>(d.doc.GetLineCount()))),
          column(static_cast<int32_t>(random() % static_cast<uint32_t>(d.doc.GetLineLength(line) + 1)))
    {
    }
    // Inserts one to three tokens, deletes to a place up to two lines further, replaces a part of
    // the line with one or two tokens, or undoes or redoes. Answers what it did (empty for an
    // undo or redo that had nothing to do), or null when the place gave no edit.
    const char* Run(OutlineDoc& d, std::mt19937& random, OutlineEditKind kind, OutlineTextMaker text) const
    {
        switch (kind) {
        case OUTLINE_EDIT_INSERT:
            d.Insert(line, column, text(random, 1 + static_cast<int>(random() % 3)));
            return "insert";
        case OUTLINE_EDIT_DELETE: {
            const int32_t endLine = std::min(d.doc.GetLineCount() - 1, line + static_cast<int32_t>(random() % 3));
            const int32_t endColumn =
                static_cast<int32_t>(random() % static_cast<uint32_t>(d.doc.GetLineLength(endLine) + 1));
            if (endLine == line && endColumn < column)
                return nullptr;
            d.Delete(line, column, endLine, endColumn);
            return "delete";
        }
        case OUTLINE_EDIT_REPLACE: {
            const int32_t endColumn =
                column + static_cast<int32_t>(random() % static_cast<uint32_t>(d.doc.GetLineLength(line) - column + 1));
            const std::wstring with = text(random, 1 + static_cast<int>(random() % 2));
            CQVCmdReplace cmd(MakeTextPos(column, line), MakeTextPos(endColumn, line), with.c_str(),
                              static_cast<int32_t>(with.size()));
            d.doc.ExecuteCommand(&cmd);
            return "replace";
        }
        default:
            return (random() % 2 ? d.doc.Undo() : d.doc.Redo()) ? "undo/redo" : "";
        }
    }
};

// Installs a tag line source for the scope's life.
class TagLinesScope {
public:
    explicit TagLinesScope(IQVTagLines* source) { SetTagLines(source); }
    ~TagLinesScope() { SetTagLines(nullptr); }
    TagLinesScope(const TagLinesScope&) = delete;
    TagLinesScope& operator=(const TagLinesScope&) = delete;
};
