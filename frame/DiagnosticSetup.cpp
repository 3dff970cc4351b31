// The program's answers to the crash report (version texts, frame list) and the link opener.
#include "frame/DiagnosticSetup.h"
#include "base/ProgramMessages.h"
#include "base/Utility.h"
#include "base/VersionInfo.h"
#include "frame/CQVMainFrameList.h"
#include "resources/UtilityIds.h"
#include "settings/LinkOpening.h"

namespace {

std::wstring ProgramVersionText() { return GetProgramVersion(true, true); }
std::wstring SpecialBuildText() { return GetSpecialBuild(); }
std::wstring OsNameText() { return GetOsDisplayName(); }
std::wstring BrowserVersionText() { return GetInternetExplorerVersion(); }

int FrameCount() { return static_cast<int>(CQVMainFrameList::GetInstance()->GetCount()); }

// No frame docks a pane yet, so the report truthfully lists every pane as absent.
unsigned FramePanes(int) { return 0; }

void TellNotOpened(HWND owner, const std::wstring& path)
{
    CenteredMessageBox(owner, FormatResource(IDS_LINK_NOT_OPENED, path).c_str(),
                       LoadResourceString(IDS_LINK_CAPTION).c_str(), MB_OK | MB_ICONINFORMATION);
}

bool OpenLinkedTextFile(const std::wstring& path)
{
    return OpenTextFileInFrame(CQVMainFrameList::GetInstance()->GetCurrentThreadFrameWindow(), path,
                               &TellNotOpened);
}

}  // namespace

QV_DIAGNOSTIC_SOURCES GetProgramDiagnosticSources()
{
    QV_DIAGNOSTIC_SOURCES sources;
    sources.programVersion = &ProgramVersionText;
    sources.specialBuild = &SpecialBuildText;
    sources.osDisplayName = &OsNameText;
    sources.browserVersion = &BrowserVersionText;
    sources.frameCount = &FrameCount;
    sources.framePanes = &FramePanes;
    return sources;
}

bool OpenTextFileInFrame(HWND frameWindow, const std::wstring& path,
                         void (*notOpened)(HWND owner, const std::wstring& path))
{
    if (frameWindow && ::IsWindow(frameWindow)) {
        QV_OPEN_FILE_REQUEST request;
        request.path = path;
        // The frame answers 0 (or the answer of the child that shows the file) when the file
        // is shown, a failure code when it could not be opened.
        if (SUCCEEDED(static_cast<HRESULT>(SendLocalRecord(frameWindow, WM_QV_QUERY, &request))))
            return true;
    }
    if (notOpened)
        notOpened(frameWindow, path);
    return false;
}

void SetUpDiagnostics()
{
    SetDiagnosticSources(GetProgramDiagnosticSources());
    QV_LINK_HOOKS hooks;
    hooks.openTextFile = &OpenLinkedTextFile;
    SetLinkHooks(hooks);
}
