// The view's save and save-as commands and the questions they ask the user.
#include "view/CQVEditorView.h"

#include <shlobj.h>
#include <algorithm>

#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "document/CQVDocumentFileDialog.h"
#include "resources/MainFrameIds.h"
#include "resources/ViewIds.h"
#include "settings/CQVFormat.h"
#include "settings/CQVSettings.h"
#include "settings/IQVDocumentFormat.h"
#include "widgets/CQVInputDlg.h"

namespace {

// [OptionFlag] File: save-as proposes the format's first extension (titled, untitled document).
constexpr int kSaveAsFormatExtension = 1 << 9;
constexpr int kSaveAsFormatExtensionUntitled = 1 << 8;

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The extension part of the file name in a path (after its last '.'), empty without one.
std::wstring FileNameExtension(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return std::wstring();
    return path.substr(dot + 1);
}

// The read-only attribute the user let go for a save comes back when the save then fails: the
// file stays as it was.
void RestoreReadOnly(const std::wstring& path, DWORD before)
{
    if (before != INVALID_FILE_ATTRIBUTES && (before & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path.c_str(), before);
}

// Counts a running save of the view for as long as it is in scope.
class DepthScope {
public:
    explicit DepthScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthScope() { --m_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& m_depth;
};

}  // namespace

int CQVEditorView::AskUser(const std::wstring& text, UINT captionId, UINT type)
{
    UserWait asking(*this);
    return CenteredMessageBox(m_hWnd, text.c_str(), LoadResourceString(captionId).c_str(), type);
}

bool CQVEditorView::AskText(UINT titleId, const std::wstring& prompt, std::wstring& text)
{
    UserWait asking(*this);
    CQVInputDlg dialog(titleId, 0, text);
    dialog.m_prompt = prompt;
    const INT_PTR answer = dialog.DoModal(::GetActiveWindow());
    if (answer != IDOK)
        return false;
    text = dialog.m_text;
    return true;
}

bool CQVEditorView::ChooseSavePath(SaveChoice& choice)
{
    UserWait asking(*this);
    CQVDocumentFileDialog dialog(false, choice.defaultExtension.c_str(), choice.path.c_str(), OFN_HIDEREADONLY);
    dialog.Prepare();
    dialog.m_charCode = choice.charCode;
    dialog.m_mark = choice.mark;
    dialog.m_lineEnd = choice.lineEnd;
    HWND owner = ::GetActiveWindow();
    if (dialog.DoModal(owner ? owner : m_hWnd) != IDOK)
        return false;
    choice.path = dialog.GetFileName();
    choice.charCode = dialog.m_charCode;
    choice.mark = dialog.m_mark;
    choice.lineEnd = dialog.m_lineEnd;
    return true;
}

std::wstring CQVEditorView::GetNewFileFolder()
{
    // Where the user last was, else among the user's documents: never the folder the program
    // happens to run in.
    IQVViewHost* host = GetHost();
    std::wstring folder = host ? host->GetRecentFolder() : std::wstring();
    const DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        wchar_t documents[MAX_PATH] = {};
        folder = SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents))
                     ? documents
                     : L"";
    }
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

HRESULT CQVEditorView::CheckSaveTarget(const std::wstring& path)
{
    // A file that is not there yet has nothing to let go.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
        return 0;
    const std::wstring text = FillPlaceholder(LoadResourceString(IDS_VIEW_MAKE_WRITABLE), path);
    if (AskUser(text, IDS_CONFIRM_CAPTION, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return E_FAIL;
    if (!SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
        AskUser(LoadResourceString(IDS_VIEW_FILE_OP_FAILED), IDS_CONFIRM_CAPTION, MB_ICONERROR);
    return 0;
}

HRESULT CQVEditorView::SaveTo(const std::wstring& path, int32_t charCode, bool mark, int32_t lineEnd)
{
    const DWORD before = GetFileAttributesW(path.c_str());
    HRESULT result = CheckSaveTarget(path);
    if (FAILED(result))
        return result;
    result = m_pDocument->Save(path, charCode, mark, lineEnd);
    if (SUCCEEDED(result)) {
        // The file lacks characters the user agreed to lose: say how many, as the document now
        // shows the file's text.
        if (const int64_t lost = m_pDocument->GetUnwrittenCount())
            SetPaneText(QV_PANE_MESSAGE, FillNumbers(LoadResourceString(IDS_VIEW_UNWRITTEN),
                                                     {static_cast<int>(std::min<int64_t>(lost, INT32_MAX))}));
        return 0;
    }
    RestoreReadOnly(path, before);
    // The document has told the user why its save failed; any other failure is told here.
    if (result != E_ABORT && result != E_FAIL)
        AskUser(FillPlaceholder(LoadResourceString(IDS_VIEW_SAVE_FAILED), path), IDS_CONFIRM_CAPTION, MB_ICONERROR);
    return result;
}

HRESULT CQVEditorView::Save()
{
    if (!m_pDocument)
        return E_FAIL;
    DepthScope running(m_saveDepth);
    const std::wstring path = m_pDocument->GetPathName();
    if (path.empty())
        return SaveAs(nullptr);
    // At the saved mark nothing is written, unless the file on disk is gone or another program
    // changed it: then the text the user sees is no longer what the disk holds.
    if (m_pDocument->GetUndoList().IsCurrentSaved() && FileExists(path) && !m_pDocument->IsFileChanged())
        return 0;
    return SaveTo(path, 0, true, 0);
}

HRESULT CQVEditorView::SaveAs(const wchar_t* path)
{
    if (!m_pDocument)
        return E_FAIL;
    DepthScope running(m_saveDepth);
    SaveChoice choice;
    choice.defaultExtension = L"txt";
    const int fileFlag = CQVSettings::GetInstance()->GetOptions().fileFlag;
    bool useFormatExtension = false;
    if (path) {
        choice.path = path;
    } else if (!m_pDocument->GetPathName().empty()) {
        choice.path = m_pDocument->GetPathName();
        const std::wstring extension = FileNameExtension(choice.path);
        if (!extension.empty())
            choice.defaultExtension = extension;
        useFormatExtension = (fileFlag & kSaveAsFormatExtension) != 0;
    } else {
        choice.path = GetNewFileFolder() + m_pDocument->GetUntitledName();
        useFormatExtension = (fileFlag & kSaveAsFormatExtensionUntitled) != 0;
    }
    if (useFormatExtension) {
        std::vector<std::wstring> extensions;
        if (CQVFormat* format = GetFormat(); format && format->GetExtList(extensions) > 0) {
            choice.defaultExtension = extensions.front();
            const size_t dot = choice.path.rfind(L'.');
            const size_t slash = choice.path.find_last_of(L"\\/");
            if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
                choice.path = choice.path.substr(0, dot + 1) + extensions.front();
        }
    }
    choice.charCode = m_pDocument->GetCharCodeIndex();
    choice.mark = HasByteOrderMark(m_pDocument->GetCharCode()) ? 1 : 0;
    choice.lineEnd = m_pDocument->GetMixedLineEnds() ? 0 : m_pDocument->GetDefaultLineEnd();
    if (!ChooseSavePath(choice))
        return E_FAIL;

    if (FileExists(choice.path)) {
        const std::wstring text = FillPlaceholder(LoadResourceString(IDS_VIEW_OVERWRITE_ASK), choice.path);
        if (AskUser(text, IDS_VIEW_SAVE_AS_CAPTION, MB_ICONWARNING | MB_YESNO) != IDYES)
            return E_FAIL;
    }
    // The document carries its bookmarks over to the new name itself.
    const HRESULT result = SaveTo(choice.path, choice.charCode, choice.mark != 0, choice.lineEnd);
    if (FAILED(result))
        return result;
    // The new name's extension (of the file name, not of a folder with a dot) may call for
    // another format; the standard format, the answer when nothing matches, changes nothing.
    IQVDocumentFormat* format = GetDocumentHost()->GetFormatForFile(CQVDocument::GetFormatExtension(choice.path));
    if (format && format != GetBuiltinDocumentFormat(0) && format != m_pDocument->GetFormat())
        m_pDocument->SetFormat(format);
    if (IQVViewHost* host = GetHost())
        host->AddRecentFile(choice.path);
    UpdateStatusBar();
    UpdateFrameTitle();
    return 0;
}
