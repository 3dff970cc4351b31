// The command words and the job each one runs.
#include "helper/HelperCommands.h"

#include <windows.h>
#include <cwchar>
#include "base/Folders.h"
#include "helper/AssociationDefaults.h"
#include "helper/CMainDlg.h"
#include "helper/CQVApplicationDlg.h"
#include "helper/CQVAssociationDlg.h"
#include "helper/ElevatedMove.h"
#include "helper/SettingsCreation.h"
#include "base/UpdateRules.h"
#include "helper/UpdateInstall.h"
#include "platform/AppModule.h"
#include "platform/MessageLoop.h"
#include "base/Utility.h"
#include "resources/HelperIds.h"

namespace helper {

namespace {

// Returns what the message loop ends with, or 0 when the dialog could not be created.
int RunMainDialog(int showCommand)
{
    MessageLoop loop(platform::CharSet::Ansi);
    // The module is given the address of a local, so the loop has to be taken out again before the
    // function returns, also when no dialog came up.
    g_appModule.AddMessageLoop(&loop);
    int result = 0;
    CMainDlg dialog;
    if (dialog.Create(nullptr)) {
        ShowWindow(dialog, showCommand);
        result = loop.Run();
    }
    g_appModule.RemoveMessageLoop();
    return result;
}

int RunMoveFile(const std::wstring& argument)
{
    QV_MOVE_PATHS paths;
    if (!ParseMoveFileArgument(argument, paths))
        return static_cast<int>(QV_MOVE_RESULT::BadArgument);
    // The settings folder is worked out here and not read from the argument, because
    // MoveFileByCopy takes sources only from the "Temp" folder under it. The caller names the two
    // files but has no say in which folder counts. The result becomes the exit code.
    return static_cast<int>(
        MoveFileByCopy(paths.source, paths.target, ChooseSettingsFolder(GetSettingsFolderInput())));
}

}  // namespace

HWND ParseWindowArgument(const std::wstring& argument)
{
    // The editor writes the handle as a signed decimal number.
    const long long value = std::wcstoll(argument.c_str(), nullptr, 10);
    // Going through the signed INT_PTR keeps the sign: "-65536" becomes 0xFFFFFFFFFFFF0000 in a
    // 64-bit process. Text without digits gives 0, a null window.
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(value));
}

QV_COMMAND_LINE SplitCommandLine(const wchar_t* commandLine)
{
    const std::wstring line = commandLine ? commandLine : L"";
    const size_t blank = line.find(L' ');
    // A word alone has an empty argument. A null or empty command line ends here too, with an
    // empty word, which FindCommandWord takes for the main dialog.
    if (blank == std::wstring::npos)
        return QV_COMMAND_LINE{line, std::wstring()};
    // Only the first blank splits. The rest is passed on untouched, quotes and further blanks
    // included, as ParseMoveFileArgument needs them: MoveFile "C:\a b.tmp" "D:\c.txt" gives the
    // word MoveFile and both quoted paths as the argument.
    return QV_COMMAND_LINE{line.substr(0, blank), line.substr(blank + 1)};
}

QV_HELPER_COMMAND FindCommandWord(const std::wstring& word)
{
    static const struct {
        const wchar_t* word;
        QV_HELPER_COMMAND command;
    } kWords[] = {
        {L"AssociationConfig", QV_HELPER_COMMAND::AssociationConfig},
        {L"AssociationLater", QV_HELPER_COMMAND::AssociationLater},
        {L"ApplicationConfig", QV_HELPER_COMMAND::ApplicationConfig},
        {L"CreateSetting", QV_HELPER_COMMAND::CreateSetting},
        {L"UpdateFromServer", QV_HELPER_COMMAND::UpdateFromServer},
        {L"UpdateFromLocal", QV_HELPER_COMMAND::UpdateFromLocal},
        {kFinishUpdateCommand, QV_HELPER_COMMAND::FinishUpdate},
        {L"MoveFile", QV_HELPER_COMMAND::MoveFile},
    };
    if (word.empty())
        return QV_HELPER_COMMAND::MainDialog;
    for (const auto& w : kWords) {
        // The whole word must match, case included: "movefile" is Unknown.
        if (word == w.word)
            return w.command;
    }
    return QV_HELPER_COMMAND::Unknown;
}

int RunCommandLine(const wchar_t* commandLine, int showCommand)
{
    const QV_COMMAND_LINE line = SplitCommandLine(commandLine);
    const QV_HELPER_COMMAND command = FindCommandWord(line.word);
    // An editor that found an update install of this program cut short waits for the outcome and
    // then goes on itself.
    if (command == QV_HELPER_COMMAND::FinishUpdate) {
        const std::wstring caption = ::LoadResourceString(IDS_UPDATE_CAPTION);
        // Returns before the recovery below, so the unfinished update is handled once, and the
        // outcome reaches the waiting editor as the exit code.
        return static_cast<int>(FinishUpdateForEditor(
            GetModuleFolder(), QV_UPDATE_PLACES().closeTimeoutMs, [&](const std::wstring& text, UINT icon) {
                // The waiting editor let this process come to the front.
                MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | icon | MB_SETFOREGROUND);
            }));
    }
    // Otherwise an update of this program that was cut short is finished or taken back first when
    // no editor of it runs (an update job does it itself, after closing the editors).
    if (command != QV_HELPER_COMMAND::UpdateFromServer && command != QV_HELPER_COMMAND::UpdateFromLocal) {
        const std::wstring caption = ::LoadResourceString(IDS_UPDATE_CAPTION);
        // Runs before the job, so that a dialog or a file move does not start on a half-replaced
        // program while it can still be put right. Its outcome does not stop the command, and an
        // unknown word gets this far too.
        RecoverCutShortUpdate(GetModuleFolder(), [&](const std::wstring& text, UINT icon) {
            MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | icon | MB_SETFOREGROUND);
        });
    }
    // Only the main dialog and the file move give an exit code of their own; the other jobs here
    // end with 0.
    switch (command) {
    case QV_HELPER_COMMAND::MainDialog:
        return RunMainDialog(showCommand);
    case QV_HELPER_COMMAND::CreateSetting:
        CreateSettingFolder();
        return 0;
    case QV_HELPER_COMMAND::MoveFile:
        return RunMoveFile(line.argument);
    case QV_HELPER_COMMAND::AssociationConfig: {
        CQVAssociationDlg dialog(ParseWindowArgument(line.argument));
        // GetActiveWindow sees only windows of this thread, so it does not return the editor's
        // window; that one reaches the dialog through the constructor.
        dialog.DoModal(GetActiveWindow());
        break;
    }
    case QV_HELPER_COMMAND::AssociationLater:
        RunAssociationLater(ParseWindowArgument(line.argument));
        break;
    case QV_HELPER_COMMAND::ApplicationConfig: {
        CQVApplicationDlg dialog(nullptr);
        dialog.DoModal(GetActiveWindow());
        break;
    }
    case QV_HELPER_COMMAND::UpdateFromServer:
        // The flag tells the two update commands apart; the argument goes on as it was received.
        RunUpdateCommand(true, line.argument);
        break;
    case QV_HELPER_COMMAND::UpdateFromLocal:
        RunUpdateCommand(false, line.argument);
        break;
    // FinishUpdate has already returned above and is listed only to cover the enumeration. An
    // unknown word starts no job and shows no message here.
    case QV_HELPER_COMMAND::FinishUpdate:
    case QV_HELPER_COMMAND::Unknown:
        break;
    }
    return 0;
}

}  // namespace helper
