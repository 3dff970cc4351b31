// CQVAssociationDlg: loading the list, adding, deleting and editing entries, and applying them.
#include "helper/CQVAssociationDlg.h"

#include <algorithm>
#include <iterator>
#include <set>
#include "base/Folders.h"
#include "base/RegistryKey.h"
#include "base/Utility.h"
#include "base/VersionInfo.h"
#include "helper/CQVAssociationAddDlg.h"
#include "helper/CQVAssociationPropertyDlg.h"
#include "helper/HelperUi.h"
#include "helper/RelationList.h"
#include "helper/SettingsHandOver.h"

namespace helper {

namespace {

// Lets the user edit a working copy of the editor's file associations and writes it out on OK
// only. Loading puts the same entries into m_loaded, which then stays as the state found, and
// m_edited, the working copy. Add, delete and property changes update m_edited and the list box
// together, joined by the bare extension as key, and deletions are also noted in m_removed. OK
// compares the two maps; a difference leads through the hand-over, the rights check, the first
// list write, the registry and the second list write, in that order.
std::wstring OwnProgramPath()
{
    return GetModulePath();
}

// The icon of a ProgID's "DefaultIcon"; false when the key cannot be opened.
bool ReadDefaultIcon(HKEY classes, const std::wstring& progId, std::wstring& iconFile, int& iconIndex)
{
    RegistryKey icon;
    // The empty test keeps the path from becoming just "\DefaultIcon". On failure both outputs
    // keep the caller's values, so the caller has to set its defaults beforehand.
    if (progId.empty() || icon.Open(classes, (progId + L"\\DefaultIcon").c_str(), KEY_READ) != ERROR_SUCCESS)
        return false;
    SplitIconLocation(icon.ReadString(nullptr, 1024), iconFile, iconIndex);
    return true;
}

}  // namespace

QV_ASSOCIATION_SETUP GetAssociationSetup()
{
    // The roots and writeList members are not set here and keep the defaults of their types.
    QV_ASSOCIATION_SETUP setup;
    setup.settingsFolder = ChooseSettingsFolder(GetSettingsFolderInput());
    setup.programFolder = GetModuleFolder();
    setup.iconProgram = OwnProgramPath();
    setup.withCapabilities = !IsWindowsMajor5();
    return setup;
}

CQVAssociationDlg::CQVAssociationDlg(HWND centreOn, QV_ASSOCIATION_SETUP setup)
    : m_centreOn(centreOn), m_setup(std::move(setup))
{
}

bool CQVAssociationDlg::GetExistingAssociation(HKEY classes, const std::wstring& extension, std::wstring& progId,
                                               std::wstring& iconFile, int& iconIndex)
{
    RegistryKey key;
    if (key.Open(classes, (L"." + extension).c_str(), KEY_READ) != ERROR_SUCCESS)
        return false;
    progId = key.ReadString(nullptr, 1024);
    // The editor's own ProgID does not count as another owner. progId is already filled in at this
    // point, so a caller must go by the return value and not by the string.
    if (progId == MakeProgId(extension))
        return false;
    // The result is ignored on purpose of the return value: an owner without an icon key is still
    // an owner, and the icon outputs then stay as the caller set them.
    ReadDefaultIcon(classes, progId, iconFile, iconIndex);
    return true;
}

LRESULT CQVAssociationDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // The list must be attached before anything else, as the height messages and LoadList's
    // AddItem calls go through m_list.
    m_list.SubclassWindow(GetDlgItem(IDC_ASSOCIATION_LIST));
    // Room for the 16 x 16 icon drawn 2 pixels below the item's top.
    if (m_list.SendMessage(LB_GETITEMHEIGHT) < 20)
        m_list.SendMessage(LB_SETITEMHEIGHT, 0, MAKELPARAM(20, 0));
    SetHelperIcons(m_hWnd);
    CenterWindowOverOwner(m_hWnd, m_centreOn);
    LoadList();
    UpdateButtons();
    return TRUE;
}

LRESULT CQVAssociationDlg::OnSelectionChange(WORD, WORD, HWND, BOOL&)
{
    UpdateButtons();
    return 0;
}

void CQVAssociationDlg::UpdateButtons()
{
    // With nothing selected both buttons are greyed, with one item both work, and with three only
    // the delete button does. LB_GETSELCOUNT answers LB_ERR for a single-selection list box, which
    // greys both, so the list has to allow multiple selection.
    const LRESULT selected = m_list.SendMessage(LB_GETSELCOUNT);
    const int ids[] = {IDC_ASSOCIATION_DELETE, IDC_ASSOCIATION_PROPERTY};
    const bool enable[] = {selected != LB_ERR && selected > 0, selected == 1};
    for (size_t i = 0; i < std::size(ids); ++i) {
        HWND button = GetDlgItem(ids[i]);
        // A button that greys while it has the focus hands it on, so that the keys still work.
        if (!enable[i] && ::GetFocus() == button)
            SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(IDC_ASSOCIATION_LIST)), TRUE);
        ::EnableWindow(button, enable[i]);
    }
}

LRESULT CQVAssociationDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PaintDialogSeparator(m_hWnd, IDCANCEL);
    return 0;
}

void CQVAssociationDlg::LoadList()
{
    // A name listed twice still gives one row: AddItem skips the second one, and the maps just set
    // the same key again.
    for (const std::wstring& extension : ReadRelationList(GetIniPath())) {
        // A name no plain extension is never used as a key, whatever the file says.
        if (IsPlainExtension(extension))
            ReadExtension(extension);
    }
}

void CQVAssociationDlg::ReadExtension(const std::wstring& extension)
{
    const std::wstring progId = MakeProgId(extension);
    RegistryKey key;
    // The extension's default value must equal the editor's ProgID exactly. A name that another
    // program has taken since is not shown, and being in neither map it is also missing from the
    // next list that is written.
    if (key.Open(m_setup.roots.classes, (L"." + extension).c_str(), KEY_READ) != ERROR_SUCCESS ||
        key.ReadString(nullptr, 1024) != progId)
        return;
    RegistryKey type;
    if (type.Open(m_setup.roots.classes, progId.c_str(), KEY_READ) != ERROR_SUCCESS)
        return;
    QV_ASSOCIATION_INFO info;
    info.typeName = type.ReadString(nullptr, 1024);
    ReadDefaultIcon(m_setup.roots.classes, progId, info.iconFile, info.iconIndex);
    m_list.AddItem(extension, info);
    // Both maps start with the same entry, so an extension the user leaves alone makes no
    // difference at OK.
    m_loaded[extension] = info;
    m_edited[extension] = info;
}

LRESULT CQVAssociationDlg::OnAdd(WORD, WORD, HWND, BOOL&)
{
    CQVAssociationAddDlg add;
    if (add.DoModal(m_hWnd) != IDOK)
        return 0;
    // Pieces are handled one at a time, so "txt;ini" still adds ini when txt is refused or its
    // question is cancelled.
    for (const std::wstring& piece : SplitExtensionText(add.GetText()))
        AddExtension(piece);
    return 0;
}

void CQVAssociationDlg::AddExtension(const std::wstring& extension)
{
    const std::wstring caption = ::LoadResourceString(IDS_HELPER_CONFIRM);
    if (!IsPlainExtension(extension)) {
        CenteredMessageBox(m_hWnd, FormatHelperString(IDS_EXTENSION_REFUSED, {extension}).c_str(), caption.c_str(),
                           MB_OK | MB_ICONERROR);
        return;
    }
    // The test looks at the working copy, so an extension deleted earlier in this dialog can be
    // added again. Its name then stays in m_removed as well, and ApplyAssociations receives both.
    if (m_edited.count(extension)) {
        CenteredMessageBox(m_hWnd, FormatHelperString(IDS_EXTENSION_REGISTERED, {extension}).c_str(),
                           caption.c_str(), MB_OK | MB_ICONERROR);
        return;
    }
    QV_ASSOCIATION_INFO info;
    info.typeName = FormatHelperString(IDS_TYPE_NAME, {extension});
    info.iconFile = m_setup.iconProgram;
    info.iconIndex = GetDefaultIconIndex(extension);
    std::wstring owner, ownerIconFile;
    int ownerIconIndex = 0;
    if (GetExistingAssociation(m_setup.roots.classes, extension, owner, ownerIconFile, ownerIconIndex)) {
        const int answer =
            CenteredMessageBox(m_hWnd, FormatHelperString(IDS_TAKE_OVER_ICON, {extension, owner}).c_str(),
                               caption.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
        // Cancel leaves this extension out. No takes it with the default icon set above. Yes takes
        // it with the owner's icon, which is an empty file name and index 0 when the owner has no
        // icon key.
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES) {
            info.iconFile = ownerIconFile;
            info.iconIndex = ownerIconIndex;
        }
    }
    m_list.AddItem(extension, info);
    m_edited[extension] = info;
}

LRESULT CQVAssociationDlg::OnDelete(WORD, WORD, HWND, BOOL&)
{
    const LRESULT count = m_list.SendMessage(LB_GETSELCOUNT);
    if (count == LB_ERR || count <= 0)
        return 0;
    std::vector<int> selected(static_cast<size_t>(count));
    const LRESULT got = m_list.SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(count),
                                           reinterpret_cast<LPARAM>(selected.data()));
    selected.resize(got == LB_ERR ? 0 : static_cast<size_t>(got));
    std::sort(selected.begin(), selected.end());
    // Runs from the highest index down, because each deletion moves the later items up. With 1 and
    // 3 selected, deleting 3 first leaves 1 in place; the other way round, the old item 3 would be
    // found at 2.
    for (auto index = selected.rbegin(); index != selected.rend(); ++index) {
        // The name has to be read before DeleteItem, which takes the string out of the list box.
        const std::wstring extension = m_list.GetItemText(*index);
        m_list.DeleteItem(*index);
        m_edited.erase(extension);
        // Each name is kept once, even if it is added and deleted several times. Names that were
        // added in this dialog and never loaded get in too.
        if (std::find(m_removed.begin(), m_removed.end(), extension) == m_removed.end())
            m_removed.push_back(extension);
    }
    if (m_list.SendMessage(LB_GETCOUNT) > 0)
        m_list.SendMessage(LB_SETSEL, TRUE, 0);
    // LB_SETSEL sends no LBN_SELCHANGE, so the buttons must be brought up to date by hand.
    UpdateButtons();
    return 0;
}

LRESULT CQVAssociationDlg::OnProperty(WORD, WORD, HWND, BOOL&)
{
    if (m_list.SendMessage(LB_GETSELCOUNT) != 1)
        return 0;
    int index = -1;
    // There is room for a single index, which is enough because the count was just found to be 1.
    if (m_list.SendMessage(LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&index)) != 1)
        return 0;
    const std::wstring extension = m_list.GetItemText(index);
    auto found = m_edited.find(extension);
    if (found == m_edited.end())
        return 0;
    CQVAssociationPropertyDlg property(found->second);
    if (property.DoModal(m_hWnd) != IDOK)
        return 0;
    // The map entry and the list item change only after OK, and both together, so the row shows
    // what would be applied.
    found->second = property.GetInfo();
    m_list.SetItem(extension, found->second);
    return 0;
}

LRESULT CQVAssociationDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    // An unchanged list skips the apply step and just closes. When applying answers false, the
    // dialog stays open with the user's edits intact.
    if (IsAssociationListChanged(m_loaded, m_edited) && !(m_setup.withCapabilities ? Apply() : ApplyLegacy()))
        return 0;
    EndDialog(IDOK);
    return 0;
}

LRESULT CQVAssociationDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

bool CQVAssociationDlg::Apply()
{
    return ApplyChange(true);
}

bool CQVAssociationDlg::ApplyLegacy()
{
    return ApplyChange(false);
}

bool CQVAssociationDlg::ApplyChange(bool withCapabilities)
{
    const std::wstring caption = ::LoadResourceString(IDS_HELPER_CONFIRM);
    // The object stays in scope until the function returns, so it spans both list writes and the
    // registry work between them.
    CQVSettingsHandOver handOver(m_setup.settingsFolder);
    if (!handOver.Begin()) {
        CenteredMessageBox(m_hWnd, ::LoadResourceString(IDS_EDITOR_RUNNING).c_str(), caption.c_str(),
                           MB_OK | MB_ICONERROR);
        return false;
    }
    QV_REGISTRY_FAILURE refusal;
    // Checked before the first write, so a refusal leaves the settings file and the associations
    // as they were.
    if (!CheckAssociationRights(m_setup.roots, withCapabilities, refusal)) {
        CenteredMessageBox(m_hWnd,
                           FormatHelperString(IDS_ASSOCIATION_NOT_ALLOWED, {SystemErrorMessage(refusal.error)}).c_str(),
                           caption.c_str(), MB_OK | MB_ICONERROR);
        return false;
    }
    // First the list names every extension that may be associated when the writes stop.
    std::set<std::wstring> names;
    // The set merges both maps: loaded ini and txt with edited log and txt give ini, log, txt,
    // each once and in sorted order. Deleted names are included, since they may still be
    // associated if the registry work stops early.
    for (const auto& [extension, info] : m_loaded)
        names.insert(extension);
    for (const auto& [extension, info] : m_edited)
        names.insert(extension);
    // A failure here comes before any association is changed, so the dialog can stay open for
    // another try.
    if (!SaveList(std::vector<std::wstring>(names.begin(), names.end()), IDS_SETTINGS_WRITE_FAILED))
        return false;
    const QV_APPLY_OUTCOME outcome =
        ApplyAssociations(QV_ASSOCIATION_CHANGE{m_loaded, m_edited, m_removed}, m_setup.programFolder,
                          withCapabilities, m_setup.roots);
    // When this last write fails, the file keeps the longer list written above, whose extra
    // names the next load drops as they no longer point at the editor: nothing is lost, but the
    // user is told that the settings file was not written, and that the associations were.
    SaveList(outcome.associated, IDS_SETTINGS_WRITE_FAILED_AFTER_ASSOCIATION);
    // Reported after the second list write, so the file has been brought in line with the real
    // associations first. The function still returns true, because changes may already have been
    // made, and the dialog closes.
    if (outcome.result != QV_APPLY_RESULT::Applied) {
        CenteredMessageBox(m_hWnd,
                           FormatHelperString(IDS_ASSOCIATION_FAILED,
                                              {outcome.failure.key, SystemErrorMessage(outcome.failure.error)})
                               .c_str(),
                           caption.c_str(), MB_OK | MB_ICONERROR);
    }
    return true;
}

bool CQVAssociationDlg::SaveList(const std::vector<std::wstring>& extensions, UINT failureText)
{
    // Clears any older code, so that it cannot be reported as the reason for this failure.
    SetLastError(ERROR_SUCCESS);
    if (m_setup.writeList(GetIniPath(), extensions))
        return true;
    // Fetched before the message is built, as later calls may overwrite it. A writer that fails
    // without setting a code is reported as ERROR_WRITE_FAULT.
    const DWORD error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    CenteredMessageBox(m_hWnd,
                       FormatHelperString(failureText, {GetIniPath(), SystemErrorMessage(error)}).c_str(),
                       ::LoadResourceString(IDS_HELPER_CONFIRM).c_str(), MB_OK | MB_ICONERROR);
    return false;
}

}  // namespace helper
