// A scratch settings folder with its own ini store, format manager and settings for the format
// dialog's tests, and a table of answers that stands in for the user's dialogs and menus.
#pragma once
#include <windows.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "options/CQVFormatConfigDlg.h"
#include "options/OptionsUi.h"
#include "settings/CQVFormatManager.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"
#include "tests/settings/FormatFolder.h"
#include "tests/support/SaveBitmap.h"

// What the stand-in dialogs answer, in order, and what they were shown.
struct ScriptedAnswers {
    std::deque<std::wstring> texts;      // askText: each answer once; none left cancels
    std::deque<std::wstring> files;      // pickFile: empty cancels
    std::deque<UINT> menuCommands;       // trackMenu
    std::deque<QV_OUTLINE_RULE_INPUT> rules;
    std::deque<std::wstring> folders;
    std::deque<COLORREF> colors;
    int boxAnswer = IDOK;                // messageBox
    std::vector<std::wstring> boxes;     // the texts of the boxes shown
    std::vector<UINT> boxFlags;          // and their MB_ flags
    std::vector<QV_OUTLINE_RULE_INPUT> ruleQuestions;
    std::vector<QV_DIRECTWRITE_PREVIEW> previews;
    int redraws = 0;
};

inline ScriptedAnswers& Answers()
{
    static ScriptedAnswers answers;
    return answers;
}

// Installs the stand-ins for one test and puts the program's own back afterwards.
class ScriptedUi {
public:
    ScriptedUi()
    {
        Answers() = ScriptedAnswers();
        QV_OPTIONS_UI& ui = OptionsUi();
        ui.askText = [](HWND, UINT, UINT, std::wstring& text) { return Take(Answers().texts, text); };
        ui.pickFile = [](HWND, bool, const wchar_t*, const wchar_t*, std::wstring& path) {
            return Take(Answers().files, path) && !path.empty();
        };
        ui.trackMenu = [](HWND, HMENU popup, POINT, UINT) -> UINT {
            UINT command = 0;
            if (!Take(Answers().menuCommands, command))
                return 0;
            // Only a command the menu offers can be chosen.
            return GetMenuState(popup, command, MF_BYCOMMAND) == static_cast<UINT>(-1) ? 0 : command;
        };
        ui.askOutlineRule = [](HWND, QV_OUTLINE_RULE_INPUT& rule) {
            Answers().ruleQuestions.push_back(rule);
            QV_OUTLINE_RULE_INPUT answer;
            if (!Take(Answers().rules, answer))
                return false;
            rule.pattern = answer.pattern;
            rule.display = answer.display;
            rule.parent = answer.parent;
            return true;
        };
        ui.askFolder = [](HWND, std::wstring& folder) { return Take(Answers().folders, folder); };
        ui.chooseFolder = [](HWND, std::wstring& folder) { return Take(Answers().folders, folder); };
        ui.chooseColor = [](HWND, COLORREF& color) { return Take(Answers().colors, color); };
        ui.messageBox = [](HWND, const std::wstring& text, UINT flags) {
            Answers().boxes.push_back(text);
            Answers().boxFlags.push_back(flags);
            return Answers().boxAnswer;
        };
        ui.redrawAllViews = [] { ++Answers().redraws; };
        ui.previewDirectWrite = [](const QV_DIRECTWRITE_PREVIEW& preview) { Answers().previews.push_back(preview); };
    }
    ~ScriptedUi() { OptionsUi() = DefaultOptionsUi(); }
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

private:
    template <class T>
    static bool Take(std::deque<T>& queue, T& out)
    {
        if (queue.empty())
            return false;
        out = queue.front();
        queue.pop_front();
        return true;
    }
};

inline void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Where the dialogs' pictures go: the folder VEMO_OPTIONS_SHOTS names, or empty for none.
inline std::wstring PictureFolder()
{
    wchar_t folder[MAX_PATH] = {};
    return GetEnvironmentVariableW(L"VEMO_OPTIONS_SHOTS", folder, MAX_PATH) ? std::wstring(folder) : std::wstring();
}

// A picture of the window, shown at the top of the screen, into a bitmap file.
inline void ShootWindow(HWND window, const std::wstring& path)
{
    ShowWindow(window, SW_SHOW);
    SetWindowPos(window, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE);
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpMessages();
    RECT rect;
    GetWindowRect(window, &rect);
    HBITMAP bitmap = CaptureScreen(rect);
    SaveBitmap(bitmap, path);
    DeleteObject(bitmap);
}

class FormatDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_fileErrors.clear();
        CQVFormat::SetErrorReporter([](const std::wstring& path) { s_fileErrors.push_back(path); });
        CQVProfile::SetWriteFailureReporter([](const std::wstring& path) { s_fileErrors.push_back(path); });
        Reload();
    }
    void TearDown() override
    {
        m_dialog.reset();
        m_settings.reset();
        m_manager.reset();
        m_profile.reset();
        CQVFormat::SetErrorReporter(nullptr);
        CQVProfile::SetWriteFailureReporter(nullptr);
    }

    // A new store and manager over the folder, as at the next start of the program.
    void Reload()
    {
        m_dialog.reset();
        m_settings.reset();
        m_manager.reset();
        if (m_profile)
            m_profile->Flush();
        m_profile = std::make_unique<CQVProfile>();
        m_manager = std::make_unique<CQVFormatManager>(m_profile.get(), m_dir.Path());
        m_manager->LoadRegistered();
        m_settings = std::make_unique<CQVSettings>(m_profile.get(), m_dir.Path());
        m_settings->Load();
    }

    CQVFormatConfigDlg& Open(CQVFormat* initial = nullptr)
    {
        m_dialog = std::make_unique<CQVFormatConfigDlg>(initial, m_manager.get(), m_settings.get(), m_profile.get());
        EXPECT_TRUE(m_dialog->Create(nullptr));
        PumpMessages();
        return *m_dialog;
    }

    // The page object of a number (made on first use) as its own class.
    template <class Page>
    Page& PageOf(int number)
    {
        m_dialog->CreatePage(number);
        return *dynamic_cast<Page*>(m_dialog->GetPage(number));
    }
    HWND PageWindow(int number) { return m_dialog->CreatePage(number); }

    static inline std::vector<std::wstring> s_fileErrors;
    ScriptedUi m_ui;
    FormatFolder m_dir;
    std::unique_ptr<CQVProfile> m_profile;
    std::unique_ptr<CQVFormatManager> m_manager;
    std::unique_ptr<CQVSettings> m_settings;
    std::unique_ptr<CQVFormatConfigDlg> m_dialog;
};

inline std::wstring ItemText(HWND page, int id)
{
    wchar_t text[512] = L"";
    GetDlgItemTextW(page, id, text, 512);
    return text;
}
