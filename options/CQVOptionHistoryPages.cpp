// The history pages: the clear buttons, and the History flag's save bits.
#include "options/CQVOptionHistoryPages.h"

#include "base/Utility.h"
#include "options/OptionsUi.h"
#include "resources/UtilityIds.h"
#include "settings/CQVHistoryData.h"

namespace {

// Bit 16 + i of the History flag saves history i: recent files, recent folders, tab history,
// find texts, replacement texts, file types, folder targets, in the order of the check boxes.
constexpr int kFirstSaveBit = 16;
constexpr int kSaveBoxCount = 7;

}  // namespace

void CQVOptionHistoryPage::Clear(int button)
{
    if (!m_pHost)
        return;
    // The page's parent is the dialog; the dialog's owner is the frame whose lists are meant.
    HWND owner = ::GetWindow(::GetParent(m_hWnd), GW_OWNER);
    std::wstring unwritten;
    switch (button) {
    case IDC_QV_OPT_CLEAR_FILES: unwritten = m_pHost->ClearRecentFiles(owner); break;
    case IDC_QV_OPT_CLEAR_FOLDERS: unwritten = m_pHost->ClearRecentFolders(owner); break;
    case IDC_QV_OPT_CLEAR_FIND: unwritten = m_pHost->ClearInputHistory(owner, QV_HISTORY_FIND); break;
    case IDC_QV_OPT_CLEAR_REPLACE: unwritten = m_pHost->ClearInputHistory(owner, QV_HISTORY_REPLACE); break;
    case IDC_QV_OPT_CLEAR_FILE_TYPES: unwritten = m_pHost->ClearInputHistory(owner, QV_HISTORY_FILEEXT); break;
    case IDC_QV_OPT_CLEAR_FOLDER_TARGETS: unwritten = m_pHost->ClearInputHistory(owner, QV_HISTORY_FOLDER); break;
    case IDC_QV_OPT_CLEAR_TABS: unwritten = m_pHost->ClearTabHistory(); break;
    default: break;
    }
    // The user took the history for gone from the disk: a file that kept it is named. The tab
    // history is cleared only once its file is written, so there the file could not be saved
    // and the history is still all there.
    if (!unwritten.empty()) {
        const int text = button == IDC_QV_OPT_CLEAR_TABS ? IDS_SETTINGS_WRITE_FAILED : IDS_QV_OPTION_HISTORY_UNWRITTEN;
        OptionsUi().messageBox(::GetParent(m_hWnd), FillPlaceholder(LoadResourceString(text), unwritten),
                               MB_OK | MB_ICONWARNING);
    }
}

void CQVOptionHistorySavePage::Load(const CQVOptionSet& options)
{
    for (int i = 0; i < kSaveBoxCount; ++i)
        ShowBit(IDC_QV_OPT_CHECK1 + i, options.historyFlag, 1u << (kFirstSaveBit + i));
}

int CQVOptionHistorySavePage::Store(CQVOptionSet& options)
{
    for (int i = 0; i < kSaveBoxCount; ++i)
        ReadBit(IDC_QV_OPT_CHECK1 + i, options.historyFlag, 1u << (kFirstSaveBit + i));
    return 0;
}
