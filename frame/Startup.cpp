// The main routine of Vemo.exe and its start-up steps.
#include "frame/Startup.h"

#include <optional>
#include <thread>

#include "base/Folders.h"
#include "base/Object.h"
#include "base/Singletons.h"
#include "base/SmallObjectPool.h"
#include "base/Utility.h"
#include "document/CQVFileLastData.h"
#include "document/CrashCopies.h"
#include "document/UnfinishedSaves.h"
#include "editing/IQVDroppedFiles.h"
#include "frame/CMainFrame.h"
#include "frame/CutShortUpdate.h"
#include "chrome/CMouseAnchorWnd.h"
#include "frame/CMultiMdiThreadManager.h"
#include "layout/CQVParser.h"
#include "outline/CQVOutline.h"
#include "resources/MainFrameIds.h"
#include "search/CQVTags.h"
#include "settings/CQVFormat.h"
#include "settings/CQVFormatManager.h"
#include "view/CQVDWShared.h"
#include "widgets/CQVToolIconReadAhead.h"

namespace {

HMODULE g_touchLibrary = nullptr;

void FreeTouchLibrary()
{
    if (HMODULE library = g_touchLibrary) {
        g_touchLibrary = nullptr;
        FreeLibrary(library);
    }
}

const CQVSingletonRegistrar s_touchRegistrar(QV_SINGLETON_TOUCH_LIBRARY, &FreeTouchLibrary);

std::wstring CurrentFolder()
{
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (!n)
        return std::wstring();
    std::wstring folder(n, L'\0');
    DWORD got = GetCurrentDirectoryW(n, &folder[0]);
    if (!got || got >= n)
        return std::wstring();
    folder.resize(got);
    return folder;
}

}  // namespace

HMODULE GetTouchLibrary()
{
    return g_touchLibrary;
}

QV_START_FOLDER DecideStartFolder(const wchar_t* commandLine, const std::wstring& currentFolder,
                                  const std::wstring& programFolder)
{
    QV_START_FOLDER result;
    if (!commandLine || !*commandLine || currentFolder.empty())
        return result;
    std::wstring current = currentFolder;
    if (current.back() != L'\\')
        current += L'\\';
    result.startFolder = current;
    result.changeCurrentFolder = current != programFolder;
    return result;
}

bool EnsureSettingsFolder(DWORD timeoutMs)
{
    std::wstring folder = GetSettingsFolder();
    if (PrepareSettingsFolder(GetModuleFolder(), folder, timeoutMs) != QV_SETTINGS_FOLDER_STATE::Missing)
        return true;
    MessageBoxWithResourceCaption(nullptr, FormatResource(IDS_SETTINGS_FOLDER_MISSING, folder).c_str(),
                                  IDS_CONFIRM_CAPTION, MB_OK | MB_ICONWARNING);
    return false;
}

int RunApplication(const wchar_t* commandLine, int showCommand)
{
    CQVSmallObjectPool* pool = new CQVSmallObjectPool;
    g_pSmallObjectPool = pool;
    CreateStartupSizeClasses(pool);
    // Every format made from here on colours its lines with the view's lexer.
    CQVParser::Register();

    std::wstring programFolder = GetModuleFolder();
    // An update cut short left old and new program files side by side: the helper puts the folder
    // right while this editor waits, and the editor then goes on with its command line. When the
    // update was taken back, the older program now in the folder opens the command line instead.
    switch (HandCutShortUpdateToHelper(programFolder)) {
    case QV_CUT_SHORT_START::Stopped:
        return 0;
    case QV_CUT_SHORT_START::TakenBack:
        if (StartProgramAgain(programFolder, commandLine))
            return 0;
        break;
    case QV_CUT_SHORT_START::None:
    case QV_CUT_SHORT_START::NotWhole:
        break;
    }
    QV_START_FOLDER start = DecideStartFolder(commandLine, CurrentFolder(), programFolder);
    CMultiMdiThreadManager::SetStartFolder(start.startFolder);
    if (start.changeCurrentFolder)
        SetCurrentDirectoryW(programFolder.c_str());

    // Temporary files of saves that a killed run never finished, and the files such a run was
    // writing in place: their old text is offered back, and a copy the user chose to see opens
    // like a file named on the command line.
    std::wstring line = commandLine ? commandLine : L"";
    if (EnsureSettingsFolder()) {
        for (const std::wstring& copy :
             RecoverAfterEndedRuns(GetSettingsFolder(), &AskAboutUnfinishedSave, &TellRecoveryTrouble))
            line += (line.empty() ? L"\"" : L" \"") + copy + L"\"";
        // Unsaved text that a run which faulted wrote on its way out is offered back the same way;
        // this run's own documents are written there should it fault too.
        for (const std::wstring& copy : RecoverCrashCopies(GetSettingsFolder(), &AskAboutCrashCopy))
            line += (line.empty() ? L"\"" : L" \"") + copy + L"\"";
        InstallCrashCopies(GetSettingsFolder());
    }
    // The formats are made here, before any frame's UI thread opens a document with them.
    CQVFormatManager* formats = CQVFormatManager::GetInstance();
    CQVFormat* standard = formats->GetBuiltinFormat(0);
    formats->GetBuiltinFormat(1);
    // The first DirectWrite view would read the system's fonts before its first paint: they are
    // read while the frame is made (a start that only hands its files over reads none).
    std::optional<CQVDWFontPreload> fontPreload;
    const bool readFontsAhead = standard && (standard->GetDocumentSettings()->DirectWriteFlag & QV_DW_FLAG_ON);
    // So are the external tools' icons, which the shell takes a while to give the first time,
    // and the files' last positions, which the frame asks for as it is made.
    std::optional<CQVToolIconReadAhead> toolIcons;
    std::thread lastPositions;
    // Every document keeps an outline from here on.
    SetOutlineFactory(&CQVOutline::Create);
    // A tags outline reads the tag file nearest to its document.
    SetTagLines(CQVTagsManager::GetInstance());
    g_touchLibrary = LoadLibraryW(L"User32.dll");
    // A middle press in a view or a tree starts auto-scrolling.
    EnableAnchorScrolling();
    // Files dropped on a view open in the view's frame.
    SetDroppedFilesHandler(GetFrameDroppedFilesHandler());

    int result;
    {
        CMultiMdiThreadManager manager;
        manager.m_beforeOwnFrame = [&fontPreload, &toolIcons, &lastPositions, readFontsAhead] {
            // Each read ahead only saves time: one that cannot start leaves the frame to read for
            // itself, and the start goes on.
            if (readFontsAhead) {
                try {
                    fontPreload.emplace();
                } catch (const std::exception&) {
                }
            }
            try {
                lastPositions = std::thread([] {
                    try {
                        CQVFileLastData::GetInstance();
                    } catch (const std::exception&) {
                        // The frame meets the same trouble when it asks, and reports it.
                    }
                });
            } catch (const std::exception&) {
            }
            try {
                toolIcons.emplace();
            } catch (const std::exception&) {
            }
        };
        result = manager.Run(line.c_str(), showCommand);
        // The positions' reader uses the store, which goes with the singletons; the icons' reader
        // uses only its own copies and is not waited for.
        if (lastPositions.joinable())
            lastPositions.join();
        toolIcons.reset();
        SetDroppedFilesHandler(nullptr);
        SetOutlineFactory(nullptr);
        SetTagLines(nullptr);
        DestroySingletons();
        manager.ReleaseInstanceMutex();
    }
    // The pool is never deleted: blocks still come back after this returns (destructors of
    // statics, threads of the system or the runtime ending during the exit), and such a block
    // freed into a deleted pool, or handed to a heap that never gave it, corrupts the heap while
    // the process ends, past the crash report. The process's end gives its memory back.
    return result;
}
