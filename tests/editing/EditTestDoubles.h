// What the editing tests share: a stand-in of the editor view that moves the caret when the
// document reports a change (as the view does), texts with the caret ('|') and the anchor ('^')
// marked in them, key scripts, and the check that a command was one undo step.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "document/CQVDocumentEventer.h"
#include "tests/document/DocumentFileFixture.h"
#include "tests/editing/CursorTestDoubles.h"

// The view's part in an edit: a change whose follow byte is set moves the caret to its end (or,
// with flag2, selects it), unless the cursor runs a compound edit of its own.
class FollowingView : public CQVDocumentEventer {
public:
    explicit FollowingView(CQVCursor* cursor) : m_cursor(cursor) {}

    void OnTextChanged(const QV_TEXT_POS& start, const QV_TEXT_POS&, const QV_TEXT_POS& newEnd, int32_t, uint8_t follow,
                       uint8_t flag2) override
    {
        if (!follow || m_cursor->GetEditing() == 1)
            return;
        if (flag2) {
            m_cursor->MoveCaret(start, false, true, false);
            m_cursor->MoveCaret(newEnd, true, true, false);
        } else {
            m_cursor->MoveCaret(newEnd, false, true, false);
        }
    }

private:
    CQVCursor* m_cursor;
};

// A file of count lines "line N" ending in CR LF, for a load long enough to act during it;
// answers its bytes.
inline std::string WriteNumberedLines(const std::wstring& path, int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE) {
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    return written == bytes.size() ? bytes : std::string();
}

class EditFixture : public CursorFixture {
public:
    FollowingView follower{&cursor};

    // marked: the text with '|' at the caret and '^' at the anchor (none: no selection).
    explicit EditFixture(const std::wstring& marked, int wrapColumn = 0) : CursorFixture(L"", wrapColumn)
    {
        layout.document.AddEventer(&follower);
        Load(marked);
    }
    ~EditFixture() { layout.document.RemoveEventer(&follower); }

    // Format values, applied as a saved format applies them.
    void SetFormat(int indent, bool spaceTab, int tabWidth = 4)
    {
        CQVFormatRecord& r = layout.format.GetRecord();
        r.Indent = indent;
        r.SpaceTab = spaceTab ? 1 : 0;
        r.TabWidth = tabWidth;
        layout.Apply();
    }

    void Load(const std::wstring& marked)
    {
        std::wstring text;
        QV_TEXT_POS caret, anchor;
        bool hasAnchor = false;
        int line = 0, column = 0;
        for (wchar_t c : marked) {
            if (c == L'|' || c == L'^') {
                (c == L'|' ? caret : anchor) = MakeTextPos(column, line);
                hasAnchor = hasAnchor || c == L'^';
                continue;
            }
            text += c;
            if (c == L'\n') {
                ++line;
                column = 0;
            } else if (c != L'\r') {
                ++column;
            }
        }
        layout.SetText(text);
        cursor.MoveCaret(hasAnchor ? anchor : caret, false, true, false);
        if (hasAnchor)
            cursor.MoveCaret(caret, true, true, false);
        recorder.events.clear();
    }

    std::wstring Text() { return DocumentText(layout.document); }

    // The text with the caret and, while a selection exists, the anchor marked; "box " before
    // it for a box selection.
    std::wstring Marked()
    {
        std::wstring s = Text();
        auto offset = [&](const QV_TEXT_POS& p) {
            size_t at = 0;
            for (int32_t i = 0; i < p.line; ++i)
                at += layout.document.GetLineLength(i) + GetEolLength(layout.document.GetLineEnd(i));
            return at + std::min(p.column, layout.document.GetLineLength(p.line));
        };
        const size_t caret = offset(cursor.GetCaret());
        if (cursor.HasSelection()) {
            const size_t anchor = offset(cursor.GetAnchor());
            if (anchor >= caret) {
                s.insert(anchor, 1, L'^');
                s.insert(caret, 1, L'|');
            } else {
                s.insert(caret, 1, L'|');
                s.insert(anchor, 1, L'^');
            }
        } else {
            s.insert(caret, 1, L'|');
        }
        return (cursor.GetSelMode() == QV_SELMODE_BOX && cursor.HasSelection() ? L"box " : L"") + s;
    }

    int UndoCount() { return layout.document.GetUndoList().GetCount(); }

    // Tokens separated by blanks: "=text" types each unit of text; "Tab", "Space" and "Enter"
    // are typed; other names are keys ("Back", "Del", "Ins", "]" and the navigation keys). A
    // prefix "C+", "S+", "A+" or a mix ("CS+") holds Ctrl, Shift and Alt. False for an unknown name.
    bool Act(const std::wstring& script)
    {
        size_t at = 0;
        while (at < script.size()) {
            size_t end = script.find(L' ', at);
            if (end == std::wstring::npos)
                end = script.size();
            std::wstring token = script.substr(at, end - at);
            at = end + 1;
            if (token.empty())
                continue;
            if (token[0] == L'=') {
                for (size_t i = 1; i < token.size(); ++i)
                    cursor.TypeChar(token[i], false, false, false);
                continue;
            }
            bool ctrl = false, shift = false, alt = false;
            const size_t plus = token.find(L'+');
            if (plus != std::wstring::npos && plus + 1 < token.size()) {
                const std::wstring mods = token.substr(0, plus);
                ctrl = mods.find(L'C') != std::wstring::npos;
                shift = mods.find(L'S') != std::wstring::npos;
                alt = mods.find(L'A') != std::wstring::npos;
                token = token.substr(plus + 1);
            }
            static const struct {
                const wchar_t* name;
                wchar_t typed;
                UINT vk;
            } kKeys[] = {{L"Tab", L'\t', 0},        {L"Space", L' ', 0},      {L"Enter", L'\r', 0},
                         {L"Back", 0, VK_BACK},     {L"Del", 0, VK_DELETE},   {L"Ins", 0, VK_INSERT},
                         {L"]", 0, VK_OEM_6},       {L"Left", 0, VK_LEFT},    {L"Right", 0, VK_RIGHT},
                         {L"Up", 0, VK_UP},         {L"Down", 0, VK_DOWN},    {L"Home", 0, VK_HOME},
                         {L"End", 0, VK_END},       {L"Esc", 0, VK_ESCAPE}};
            bool known = false;
            for (const auto& k : kKeys) {
                if (token != k.name)
                    continue;
                known = true;
                if (k.typed)
                    cursor.TypeChar(k.typed, ctrl, shift, alt);
                else
                    cursor.KeyDown(k.vk, ctrl, shift, alt, 0);
            }
            if (!known)
                return false;
        }
        return true;
    }

    // The last `steps` undo steps go back to before exactly and forward to after again.
    void ExpectUndoSteps(int countBefore, int steps, const std::wstring& before, const std::wstring& after,
                         const std::string& what)
    {
        EXPECT_EQ(UndoCount() - countBefore, steps) << what;
        for (int i = 0; i < steps; ++i)
            layout.document.Undo();
        EXPECT_EQ(Text(), before) << what << " (undone)";
        for (int i = 0; i < steps; ++i)
            layout.document.Redo();
        EXPECT_EQ(Text(), after) << what << " (redone)";
    }
};

// One row of an edit table: the keys over a marked text, the marked text after them, and the
// undo steps they made.
struct EditCase {
    const char* what;
    const wchar_t* before;  // '|' caret, '^' anchor
    const wchar_t* keys;    // EditFixture::Act
    const wchar_t* after;
    int steps;              // undo steps the keys made
    int indent = 0;         // the format's Indent
    bool spaceTab = false;
};

inline std::wstring Unmarked(const std::wstring& s)
{
    std::wstring out;
    for (wchar_t c : s) {
        if (c != L'|' && c != L'^')
            out += c;
    }
    return out.rfind(L"box ", 0) == 0 ? out.substr(4) : out;
}

inline void RunEditCases(const EditCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const EditCase& c = cases[i];
        EditFixture f(c.before);
        f.SetFormat(c.indent, c.spaceTab);
        const int undo = f.UndoCount();
        ASSERT_TRUE(f.Act(c.keys)) << c.what;
        EXPECT_EQ(f.Marked(), c.after) << c.what;
        f.ExpectUndoSteps(undo, c.steps, Unmarked(c.before), Unmarked(c.after), c.what);
    }
}
