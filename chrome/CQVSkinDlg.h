// CQVSkinDlg: "スキン" (dialog 274), the skin chooser. It lists "適用なし" and the installed skins,
// applies the one the user selects at once to every main frame, and shows the selected skin's
// read-me beside the list as plain text with its web links, which open in the browser only when
// the user asks for one.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "chrome/CQVSkinReadme.h"
#include "platform/DialogImpl.h"
#include "resources/ChromeIds.h"
#include "widgets/CQVListBox.h"

// UI thread of its owner only. The skin itself is the process's skin manager's, which guards
// itself; the dialog only asks it to load another.
class CQVSkinDlg : public DialogImpl<CQVSkinDlg> {
public:
    enum { IDD = IDD_QV_SKIN };

    // announce tells every main frame that the skin changed; openLink hands a web link to the
    // browser (by default OpenUrl).
    explicit CQVSkinDlg(std::function<void()> announce,
                        std::function<void(HWND, const std::wstring&)> openLink = nullptr);

    VM_BEGIN_MSG_MAP(CQVSkinDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDOK, OnEnd)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnEnd)
        VM_COMMAND_HANDLER(IDC_QV_SKIN_LIST, LBN_SELCHANGE, OnSkinSelChange)
        VM_COMMAND_HANDLER(IDC_QV_SKIN_LINKS, LBN_DBLCLK, OnLinkOpen)
        VM_COMMAND_ID_HANDLER(IDC_QV_SKIN_LINK_OPEN, OnLinkOpen)
        VM_COMMAND_HANDLER(IDC_QV_SKIN_LINKS, LBN_SELCHANGE, OnLinkSelChange)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

    // The name entry index stands for: empty for "適用なし" (entry 0).
    std::wstring GetEntryName(int index) const;
    // The read-me shown now.
    const QV_SKIN_README& GetReadme() const { return m_readme; }
    // Opens the web link at the index of the link list.
    void OpenLink(int index);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEnd(WORD, WORD id, HWND, BOOL&);
    LRESULT OnSkinSelChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnLinkOpen(WORD, WORD, HWND, BOOL&);
    LRESULT OnLinkSelChange(WORD, WORD, HWND, BOOL&);

    void FillSkinList();
    void CreateReadmeView();
    void ShowReadme();

    std::function<void()> m_announce;
    std::function<void(HWND, const std::wstring&)> m_openLink;
    CQVListBox m_list;
    HWND m_text = nullptr;
    HWND m_links = nullptr;
    HWND m_open = nullptr;
    QV_SKIN_README m_readme;
};
