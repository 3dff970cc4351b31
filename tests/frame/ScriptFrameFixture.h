// A main frame that runs script macros for the tests, with the script's boxes, questions and
// popup menus answered by the test, and the fixture that runs script texts in it.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <string>
#include <vector>

#include "FrameTestSupport.h"
#include "automation/CQVWshHost.h"
#include "document/CQVDocument.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"

// A text as a script's string literal in double quotes: ASCII as it is, the rest escaped.
inline std::string ScriptString(const std::wstring& text)
{
    std::string out = "\"";
    char escaped[8];
    for (wchar_t ch : text) {
        if (ch == L'\r') {
            out += "\\r";
        } else if (ch == L'\n') {
            out += "\\n";
        } else if (ch == L'\\' || ch == L'"') {
            out += '\\';
            out += char(ch);
        } else if (ch >= 0x20 && ch < 0x7F) {
            out += char(ch);
        } else {
            snprintf(escaped, sizeof escaped, "\\u%04X", unsigned(ch));
            out += escaped;
        }
    }
    return out + "\"";
}

class CScriptFrame : public CRecordingFrame {
public:
    std::vector<std::wstring> boxes;     // the texts of the script's boxes, in order
    std::vector<std::wstring> captions;
    int answer = IDOK;
    std::vector<std::wstring> menuItems;
    UINT menuChoice = 0;

    int ShowScriptMessage(const std::wstring& text, const std::wstring& caption, UINT) override
    {
        boxes.push_back(text);
        captions.push_back(caption);
        return answer;
    }
    bool PromptScriptText(const std::wstring&, const std::wstring& initial, std::wstring& out) override
    {
        out = L"typed after " + initial;
        return true;
    }
    UINT TrackPopupMenu(HMENU menu, UINT, int, int) override
    {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {};
            GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
            menuItems.push_back(text);
        }
        return menuChoice;
    }
};

class ScriptFrameTest : public ::testing::Test {
protected:
    AppModuleReady ready;
    ScratchFolder folder;
    ScopedFrame<CScriptFrame> frame;

    static void SetUpTestSuite()
    {
        static const HRESULT ole = OleInitialize(nullptr);
        (void)ole;
    }
    // Runs the script text (ASCII) from a file of the extension; the boxes it showed.
    std::vector<std::wstring> Run(const std::string& script, const wchar_t* name = L"macro.js")
    {
        const std::wstring path = folder / name;
        WriteFileBytes(path, script);
        frame->boxes.clear();
        EXPECT_EQ(S_OK, CQVWshHost::GetInstance().RunScript(frame.get(), path));
        PumpMessages();
        return frame->boxes;
    }
    CQVDocument* NewDocument(const std::wstring& text)
    {
        if (!frame->NewDocument())
            return nullptr;
        CQVDocument* document = frame->GetActiveDocument();
        PumpUntil([&] { return !document->IsLoadRunning(); });
        // An untouched document closes without a question.
        if (!text.empty())
            Run("Document.Text = " + ScriptString(text) + ";");
        return document;
    }
};

using Boxes = std::vector<std::wstring>;
