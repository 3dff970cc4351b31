// CQVConfigListDlg: the small dialog that adds, copies, renames, deletes and reorders named
// configurations; CQVConfigListFormatDlg: the same over the registered file-type formats.
#pragma once
#include <windows.h>

#include <string>

#include "platform/DialogImpl.h"
#include "resources/FormatDialogIds.h"
#include "widgets/CQVListBox.h"

class CQVFormatManager;

// Every operation takes effect at once; the result is IDOK when anything changed.
// Thread: the UI thread that runs it.
class CQVConfigListDlg : public DialogImpl<CQVConfigListDlg> {
public:
    enum { IDD = IDD_QV_CONFIG_LIST };

    VM_BEGIN_MSG_MAP(CQVConfigListDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDOK, OnClose)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnClose)
        VM_COMMAND_ID_HANDLER(IDC_QV_CONFIG_ADD, OnCommand)
        VM_COMMAND_ID_HANDLER(IDC_QV_CONFIG_COPY, OnCommand)
        VM_COMMAND_ID_HANDLER(IDC_QV_CONFIG_RENAME, OnCommand)
        VM_COMMAND_ID_HANDLER(IDC_QV_CONFIG_DELETE, OnCommand)
        VM_COMMAND_ID_HANDLER(IDC_QV_CONFIG_UP, OnCommand)
        VM_COMMAND_ID_HANDLER(IDC_QV_CONFIG_DOWN, OnCommand)
        VM_COMMAND_HANDLER(IDC_QV_CONFIG_LIST, LBN_SELCHANGE, OnSelChange)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

    void Add();
    void CopySelected();
    void RenameSelected();
    void DeleteSelected();
    void Move(int step);
    bool IsModified() const { return m_modified; }

protected:
    virtual void FillList() = 0;
    // Each answers false when the configuration could not be changed (the subclass has told why).
    virtual bool AddConfig(const std::wstring& name) = 0;
    virtual bool DeleteConfig(const std::wstring& name) = 0;
    virtual bool RenameConfig(const std::wstring& oldName, const std::wstring& newName) = 0;
    virtual bool CopyConfig(const std::wstring& source, const std::wstring& newName) = 0;
    virtual bool SwapConfigs(const std::wstring&, const std::wstring&) { return false; }
    // Whether a new name would clash (ignoring case) with any configuration, listed or not.
    virtual bool NameInUse(const std::wstring& name) const;

    void AppendName(const std::wstring& name);
    int Selected() const;
    void UpdateButtons();

    CQVListBox m_list;
    bool m_modified = false;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(WORD, WORD, HWND, BOOL&);
    LRESULT OnCommand(WORD, WORD id, HWND, BOOL&);
    LRESULT OnSelChange(WORD, WORD, HWND, BOOL&)
    {
        UpdateButtons();
        return 0;
    }
    // Asks for a name; false when cancelled. A name that is empty or in use is refused with a
    // message (refusedId), and false is answered.
    bool AskName(UINT titleId, UINT promptId, std::wstring& name, UINT refusedId);
};

class CQVConfigListFormatDlg : public CQVConfigListDlg {
public:
    explicit CQVConfigListFormatDlg(CQVFormatManager* manager) : m_pManager(manager) {}

protected:
    void FillList() override;
    bool AddConfig(const std::wstring& name) override;
    bool DeleteConfig(const std::wstring& name) override;
    bool RenameConfig(const std::wstring& oldName, const std::wstring& newName) override;
    bool CopyConfig(const std::wstring& source, const std::wstring& newName) override;
    bool SwapConfigs(const std::wstring& name, const std::wstring& other) override;
    bool NameInUse(const std::wstring& name) const override;

private:
    CQVFormatManager* m_pManager;
};
