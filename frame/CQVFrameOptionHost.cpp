// The main frames' side of the options dialog.
#include "frame/CQVFrameOptionHost.h"

#include "base/Folders.h"
#include "frame/CMainFrame.h"
#include "frame/CQVMainFrameList.h"
#include "panes/CQVTabHistory.h"
#include "settings/CQVHistoryData.h"
#include "settings/CQVProfile.h"

namespace {

// The owner's frame when it runs on this thread; another thread's lists are not touched here.
CMainFrame* OwnFrame(HWND owner)
{
    CMainFrame* frame = owner ? CQVMainFrameList::GetInstance()->FindFrame(owner) : nullptr;
    if (!frame || ::GetWindowThreadProcessId(frame->m_hWnd, nullptr) != ::GetCurrentThreadId())
        return nullptr;
    return frame;
}

// A cleared list reaches its file now, not at a later flush: the file, when it could not be
// written (the store replaces a file whole or not at all), else an empty text.
std::wstring WriteNow(const std::wstring& path)
{
    return CQVProfile::GetInstance()->SaveFile(path.c_str()) ? std::wstring() : path;
}

}  // namespace

std::vector<HWND> CQVFrameOptionHost::FrameWindows()
{
    std::vector<HWND> windows;
    for (const CQVMainFrameList::Entry& entry : CQVMainFrameList::GetInstance()->GetOpenEntries()) {
        if (entry.window)
            windows.push_back(entry.window);
    }
    return windows;
}

std::wstring CQVFrameOptionHost::ClearRecentFiles(HWND owner)
{
    CMainFrame* frame = OwnFrame(owner);
    if (!frame)
        return std::wstring();
    frame->ReloadRecentFiles();
    return WriteNow(GetSettingsIniPath());
}

std::wstring CQVFrameOptionHost::ClearRecentFolders(HWND owner)
{
    CMainFrame* frame = OwnFrame(owner);
    if (!frame)
        return std::wstring();
    frame->ReloadRecentFolders();
    return WriteNow(GetSettingsIniPath());
}

std::wstring CQVFrameOptionHost::ClearInputHistory(HWND owner, int kind)
{
    CMainFrame* frame = OwnFrame(owner);
    if (!frame)
        return std::wstring();
    CQVHistoryData& histories = frame->GetHistoryData();
    histories.Clear(kind);
    histories.SaveHistory(kind, true);
    return WriteNow(histories.GetIniPath());
}

std::wstring CQVFrameOptionHost::ClearTabHistory()
{
    // The store and its file are the process's: cleared here whether or not a pane shows them;
    // the panes hear of it and refresh on their own threads. The file is emptied first: when it
    // cannot be written, the history and every pane stay as the file still holds them.
    CQVTabHistory* store = CQVTabHistory::GetInstance();
    if (!store->ClearFile())
        return store->GetFilePath();
    store->Clear();
    return std::wstring();
}

bool CQVFrameOptionHost::GetShortcuts(HWND owner, CQVAccelItems& items)
{
    CMainFrame* frame = OwnFrame(owner);
    if (!frame || !frame->GetAccelTable())
        return false;
    items = frame->GetAccelTable()->GetAllItems();
    return true;
}

void CQVFrameOptionHost::ApplyShortcuts(HWND owner, const CQVAccelItems& items)
{
    CMainFrame* frame = OwnFrame(owner);
    CQVAccelTable* table = frame ? frame->GetAccelTable() : nullptr;
    if (!table)
        return;
    table->TakeItems(items);
    table->Build();
    // The frame's message loop and its find dialogs use the rebuilt handles from here; a first
    // stroke that was waiting for its second is forgotten.
    frame->UseMainAccelerators();
}
