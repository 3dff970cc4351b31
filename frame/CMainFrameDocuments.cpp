// The main frame's documents: opening a file or a new document in a child frame, the open
// dialog, finding the child of a path, and what the views ask of their frame (status panes,
// menus, recent files).
#include <shlwapi.h>

#include <atomic>

#include "core/CQVFormatManager.h"
#include "core/CQVSettings.h"
#include "core/Utility.h"
#include "document/CQVDocument.h"
#include "document/CQVDocumentFileDialog.h"
#include "frame/CChildFrame.h"
#include "frame/CMainFrame.h"
#include "frame/CQVMainFrameList.h"
#include "resources/MainFrameIds.h"
#include "view/CQVEditorView.h"

namespace {

// Numbers of untitled documents, one count for every frame of the process.
std::atomic<int> g_untitledCounter{1};

// [OptionFlag] File: automatic saving is on.
constexpr int kAutoSave = 0x10;

IQVViewHost* FindFrameOfView(HWND view)
{
    HWND root = view ? ::GetAncestor(view, GA_ROOT) : nullptr;
    return root ? CQVMainFrameList::GetInstance()->FindFrame(root) : nullptr;
}

CChildFrame* GetChildFrame(HWND child)
{
    QV_QUERY_RECORD query;
    query.kind = QV_QUERY_CHILD_FRAME;
    if (!child || SendQuery(child, query) != 0)
        return nullptr;
    return static_cast<CChildFrame*>(query.pAnswer);
}

}  // namespace

HWND CMainFrame::FindChildByPath(const std::wstring& path) const
{
    if (!m_hWndMDIClient || path.empty())
        return nullptr;
    HWND active = GetActiveChild();
    auto matches = [&path](HWND child) {
        const CChildFrame* frame = GetChildFrame(child);
        const CQVDocument* document = frame ? frame->GetDocument() : nullptr;
        return document && EqualsAsciiNoCase(document->GetPathName(), path);
    };
    if (active && matches(active))
        return active;
    for (HWND w = ::GetWindow(m_hWndMDIClient, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
        if (w != active && !::GetWindow(w, GW_OWNER) && matches(w))
            return w;
    return nullptr;
}

bool CMainFrame::OpenDocument(bool foreground, const std::wstring& requested, int32_t code, int32_t line,
                              int32_t column, int32_t flag, const std::wstring& type)
{
    if (!m_hWndMDIClient)
        return false;
    SetViewHostFinder(&FindFrameOfView);
    // The views paint with the full formats: documents find them once the manager exists.
    CQVFormatManager::GetInstance();
    std::wstring path = requested;
    const bool untitled = path.empty();
    if (untitled) {
        path = FillNumbers(LoadResourceString(IDS_UNTITLED), {g_untitledCounter.fetch_add(1)});
    } else {
        if (HWND child = FindChildByPath(path)) {
            ::SendMessageW(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
            if (line != 0) {
                QV_OPEN_FILE_REQUEST jump;
                jump.path = path;
                jump.line = line;
                jump.column = column;
                SendQuery(child, jump);
            }
            return true;
        }
        if (!PathFileExistsW(path.c_str()))
            return false;
    }

    const bool firstTab = GetActiveChild() == nullptr;
    CChildFrame* child = new CChildFrame;
    const int tabFlag = CQVSettings::GetInstance()->GetOptions().tabFlag;
    child->SetTabAddPosition(flag ? 2 : static_cast<int>(static_cast<unsigned>(tabFlag) >> 28));
    CQVDocument* document = child->CreateDocument();
    if (!untitled) {
        QV_DOCUMENT_OPEN_INFO info;
        info.caretLine = line;
        info.caretColumn = column;
        info.typeExtension = type;
        if (document->Open(path, info, code) < 0) {
            CenteredMessageBox(m_hWnd, FillPlaceholder(LoadResourceString(IDS_OPEN_FAILED), path).c_str(),
                               LoadResourceString(IDS_CONFIRM_CAPTION).c_str(), MB_ICONERROR);
            delete child;
            delete document;
            return false;
        }
    } else {
        document->SetUntitledName(path);
        document->ChooseFormat(std::wstring());
    }
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW;
    if (!child->Create(m_hWndMDIClient, nullptr, path.c_str(), style)) {
        delete child;
        delete document;
        return false;
    }
    // Maximised through the client, so that the client knows it and shows no scroll bars of its own.
    if (firstTab)
        ::SendMessageW(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
    if (!untitled) {
        AddRecentFile(path);
        document->StartLoad();
    } else if (CQVSettings::GetInstance()->GetOptions().fileFlag & kAutoSave) {
        CQVDocument::UpdateAutoSaveTimer(document, true);
    }
    document->AddFrame(child, false);
    child->UpdateTitle();
    child->ShowContent();
    return true;
}

bool CMainFrame::NewDocument()
{
    return OpenDocument(true, std::wstring(), 0, 0, 0, 0, std::wstring());
}

void CMainFrame::ShowOpenDialog(const wchar_t* folder)
{
    CQVDocumentFileDialog dialog(true, nullptr, nullptr,
                                 OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING);
    dialog.Prepare();
    if (folder)
        dialog.SetInitialFolder(folder);
    HWND owner = ::GetActiveWindow();
    if (dialog.DoModal(owner ? owner : m_hWnd) != IDOK)
        return;
    for (const std::wstring& path : dialog.GetFileNames())
        OpenDocument(true, path, dialog.m_charCode, 0, 0, 0, std::wstring());
}

LRESULT CMainFrame::OnOpenRequest(QV_OPEN_FILE_REQUEST& request)
{
    HWND child = FindChildByPath(request.path);
    std::wstring text = request.text;
    for (wchar_t& c : text)
        if (c == L'\t')
            c = L' ';
    SetStatusMessage(text);
    if (child) {
        // Without a line there is nothing to jump to: the file is shown, which is all that was
        // asked (the child refuses a jump to no line).
        const LRESULT answer = request.line >= 1 ? SendQuery(child, request) : 0;
        ::SendMessageW(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
        return answer;
    }
    return OpenDocument(true, request.path, 0, request.line, request.column, request.flag, request.type) ? 0 : E_FAIL;
}

void CMainFrame::SetStatusPaneText(int paneId, const std::wstring& text)
{
    // The views' pane ids are the status bar's.
    SetPaneText(paneId, text);
}

LRESULT CMainFrame::OnFileNew(WORD, WORD, HWND, BOOL&)
{
    NewDocument();
    return 0;
}

LRESULT CMainFrame::OnFileOpen(WORD, WORD, HWND, BOOL&)
{
    ShowOpenDialog(nullptr);
    return 0;
}

void CMainFrame::AddRecentFile(const std::wstring&)
{
    // The recent-file lists come with the frame's file history.
}

UINT CMainFrame::TrackPopupMenu(HMENU menu, UINT flags, int x, int y)
{
    return static_cast<UINT>(::TrackPopupMenuEx(menu, flags, x, y, m_hWnd, nullptr));
}
