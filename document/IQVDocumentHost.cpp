// The default document host: settings from CQVSettings, questions as centred message boxes,
// queries to the document's view windows.
#include "document/IQVDocumentHost.h"
#include "settings/IQVDocumentFormat.h"
#include <shlobj.h>
#include <versionhelpers.h>
#include "base/Folders.h"
#include "base/ProgramMessages.h"
#include "base/TempFiles.h"
#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "settings/CQVSettings.h"
#include "widgets/CQVMessageCheckDlg.h"

namespace {
IQVDocumentHost g_defaultHost;
IQVDocumentHost* g_pHost = nullptr;
}  // namespace

IQVDocumentHost* GetDocumentHost()
{
    return g_pHost ? g_pHost : &g_defaultHost;
}

void SetDocumentHost(IQVDocumentHost* host)
{
    g_pHost = host;
}

IQVDocumentFormat* IQVDocumentHost::GetFormatForFile(const std::wstring& extension)
{
    return GetDocumentFormatForFile(extension.c_str());
}

int IQVDocumentHost::ShowMessage(const std::wstring& text, const std::wstring& caption, UINT flags)
{
    return CenteredMessageBox(GetActiveWindow(), text.c_str(), caption.c_str(), flags);
}

std::wstring IQVDocumentHost::GetReloadQuestion(const std::wstring& path, bool modified)
{
    std::wstring text = L"\"" + path + L"\"\nファイルが更新されています。\n再読込を行いますか？";
    if (modified)
        text += L"\n\n保存していない変更は失われます。\n(再読込の直後なら「元に戻す」で戻せます)";
    return text;
}

namespace {

// The window a question about the document is shown over: the main frame of its view on this
// thread, whether or not the program is in front (the active window is then none, and a box
// without an owner would leave the frame taking input). The active window without such a view.
HWND QuestionOwner(const CQVDocument* document)
{
    for (HWND view : std::vector<HWND>(document->GetViewWindows())) {
        if (::IsWindow(view) && ::GetWindowThreadProcessId(view, nullptr) == ::GetCurrentThreadId())
            if (HWND frame = ::GetAncestor(view, GA_ROOT))
                return frame;
    }
    return ::GetActiveWindow();
}

}  // namespace

int IQVDocumentHost::AskReload(CQVDocument* document, bool* remember)
{
    if (remember)
        *remember = false;
    const bool modified = document->IsModified();
    CQVMessageCheckDlg dialog;
    dialog.m_caption = L"確認";
    dialog.m_message = GetReloadQuestion(document->GetPathName(), modified);
    dialog.m_icon = modified ? IDI_WARNING : IDI_QUESTION;
    // Unsaved changes stay unless the user chooses otherwise.
    dialog.m_defaultButton = modified ? IDC_QV_MESSAGE_SECOND : IDC_QV_MESSAGE_FIRST;
    const INT_PTR answer = dialog.DoModal(QuestionOwner(document));
    // A question that could not be shown keeps the text, and nothing is remembered of it.
    if (answer != IDYES && answer != IDNO)
        return IDNO;
    if (remember)
        *remember = dialog.m_check != 0;
    return static_cast<int>(answer);
}

void IQVDocumentHost::SendQuery(int32_t kind, CQVDocument* document)
{
    // The record lives on this stack: only synchronous delivery keeps it valid for every window.
    QV_QUERY_RECORD record;
    record.kind = kind;
    record.pAnswer = document;
    CQVLocalRecordGuard guard(&record);
    for (HWND hwnd : std::vector<HWND>(document->GetViewWindows())) {
        // The worker sends to a UI thread that may itself be waiting for the worker to stop
        // (closing the document): the wait is cut into steps, and ends once the document closes.
        DWORD_PTR result = 0;
        while (!SendMessageTimeoutW(hwnd, WM_QV_QUERY, reinterpret_cast<WPARAM>(&record), 0, SMTO_NORMAL, 200,
                                    &result)) {
            if (GetLastError() != ERROR_TIMEOUT || document->IsClosing() || !IsWindow(hwnd))
                break;
        }
    }
}

uint32_t IQVDocumentHost::GetFileFlag()
{
    return static_cast<uint32_t>(CQVSettings::GetInstance()->GetOption(&CQVOptionSet::fileFlag));
}

std::wstring IQVDocumentHost::GetBackupFolder()
{
    return CQVSettings::GetInstance()->GetBackupFolder();
}

std::wstring IQVDocumentHost::GetSettingsFolder()
{
    return ::GetSettingsFolder();
}

std::wstring IQVDocumentHost::GetInternetCacheFolder()
{
    return GetSpecialFolder(CSIDL_INTERNET_CACHE);
}

bool IQVDocumentHost::IsWriteAccessDenied(const std::wstring& path)
{
    return ::IsWriteAccessDenied(path);
}

std::wstring IQVDocumentHost::GetHelperPath()
{
    return GetModuleFolder() + L"VemoHelper.exe";
}

const wchar_t* IQVDocumentHost::GetHelperVerb()
{
    return IsWindowsVistaOrGreater() ? L"runas" : nullptr;
}

bool IQVDocumentHost::CreateTempFile(const std::wstring& folder, const wchar_t* prefix, std::wstring* path)
{
    // Listed, so that a file a killed save leaves behind is removed at the next start.
    return CreateProgramTempFile(folder, prefix, *path);
}

std::vector<QV_FILE_TYPE_ENTRY> IQVDocumentHost::GetFileTypes()
{
    return {};
}
