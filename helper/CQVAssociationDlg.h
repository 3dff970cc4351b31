// CQVAssociationDlg: the list of extensions that open in the editor. It shows the extensions
// that "Vemo.ini" lists and that still point at the editor, lets the user add and delete them
// and change a file type's name and icon, and on "完了" writes a changed list to the registry
// and to "Vemo.ini" (nothing for an unchanged one); "キャンセル" writes nothing.
//
// Before the first write every editor that uses the same "Vemo.ini" must let go of the file
// (CQVSettingsHandOver); while one holds it, nothing is written and the dialog stays open. The
// list is written before the registry naming every extension that may end up associated, and
// after it naming those that are, so that a stop half-way loses no associated extension from
// the dialog. A refusal or a failed write is shown to the user.
// Modal, on the helper's main thread.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "helper/AssociationRegistry.h"
#include "helper/CQVAssociationListBox.h"
#include "helper/RelationList.h"
#include "platform/DialogImpl.h"
#include "resources/HelperIds.h"

namespace helper {

// Where the dialog reads and writes.
struct QV_ASSOCIATION_SETUP {
    std::wstring settingsFolder;  // with a trailing backslash; "Vemo.ini" is in it
    std::wstring programFolder;   // with a trailing backslash; holds "Vemo.exe"
    std::wstring iconProgram;     // the file of the document icons (VemoHelper.exe itself)
    bool withCapabilities = true; // the Default Programs registration (none before Vista)
    QV_REGISTRY_ROOTS roots;
    // Writes the list into "Vemo.ini" (SaveRelationList; a test puts in one that fails a chosen
    // write). False when the file could not be written, with the error as the last error.
    std::function<bool(const std::wstring& iniPath, const std::vector<std::wstring>& extensions)> writeList =
        SaveRelationList;
};
// This program's folders, as they are now (a portable conversion may have moved the settings).
QV_ASSOCIATION_SETUP GetAssociationSetup();

class CQVAssociationDlg : public DialogImpl<CQVAssociationDlg> {
public:
    enum { IDD = IDD_ASSOCIATION };

    // centreOn: the window the dialog is centred over (the editor's options dialog, or the
    // helper's main dialog).
    explicit CQVAssociationDlg(HWND centreOn, QV_ASSOCIATION_SETUP setup = GetAssociationSetup());

    VM_BEGIN_MSG_MAP(CQVAssociationDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_COMMAND_ID_HANDLER(IDOK, OnOK)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        VM_COMMAND_HANDLER(IDC_ASSOCIATION_ADD, BN_CLICKED, OnAdd)
        VM_COMMAND_HANDLER(IDC_ASSOCIATION_DELETE, BN_CLICKED, OnDelete)
        VM_COMMAND_HANDLER(IDC_ASSOCIATION_PROPERTY, BN_CLICKED, OnProperty)
        VM_COMMAND_HANDLER(IDC_ASSOCIATION_LIST, LBN_SELCHANGE, OnSelectionChange)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

    const QV_ASSOCIATION_MAP& GetLoadedMap() const { return m_loaded; }
    const QV_ASSOCIATION_MAP& GetEditedMap() const { return m_edited; }

    // Another program's hold on the extension: true with its ProgID (empty when the extension
    // key has an empty default value) and, when the ProgID has a "DefaultIcon", that icon;
    // false when the key is missing or points at the editor.
    static bool GetExistingAssociation(HKEY classes, const std::wstring& extension, std::wstring& progId,
                                       std::wstring& iconFile, int& iconIndex);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnAdd(WORD, WORD, HWND, BOOL&);
    LRESULT OnDelete(WORD, WORD, HWND, BOOL&);
    LRESULT OnProperty(WORD, WORD, HWND, BOOL&);
    LRESULT OnSelectionChange(WORD, WORD, HWND, BOOL&);
    // "削除" with any item selected, "プロパティ" with exactly one; greyed otherwise.
    void UpdateButtons();

    // Fills the list and both maps from "Vemo.ini" and the registry.
    void LoadList();
    // Lists the extension when it still points at the editor's ProgID, with that ProgID's type
    // name and icon.
    void ReadExtension(const std::wstring& extension);
    // Adds one piece of the add dialog's text, asking about another owner's icon.
    void AddExtension(const std::wstring& extension);
    // Writes the change to the registry and the final list, and tells the user of a failure.
    // False when nothing was written and the dialog should stay open.
    bool Apply();
    bool ApplyLegacy();
    bool ApplyChange(bool withCapabilities);
    // Writes "Relation" of "Vemo.ini"; tells the user with failureText (the file and the reason
    // filled in) and answers false when it cannot.
    bool SaveList(const std::vector<std::wstring>& extensions, UINT failureText);
    std::wstring GetIniPath() const { return m_setup.settingsFolder + L"Vemo.ini"; }

    HWND m_centreOn;
    QV_ASSOCIATION_SETUP m_setup;
    CQVAssociationListBox m_list;
    QV_ASSOCIATION_MAP m_loaded;
    QV_ASSOCIATION_MAP m_edited;
    std::vector<std::wstring> m_removed;
};

}  // namespace helper
