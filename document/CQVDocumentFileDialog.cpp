// CQVDocumentFileDialog: filter list, filter choice and the controls of the child templates.
#include "document/CQVDocumentFileDialog.h"

#include <dlgs.h>
#include <algorithm>
#include "base/Folders.h"
#include "base/Utility.h"
#include "text/CQVLine.h"

namespace {

// Builds the filter list for an open or save dialog, picks the filter that fits the initial file
// name, and runs the controls of the child template. Choices travel through m_charCode, m_lineEnd
// and m_mark: OnInitDialog loads them into the controls and OnFileOk stores them back. Prepare has
// to run before the dialog is shown, since it sets the filter, its index and the template. Combo
// entries carry their value as item data, so position and value are independent.
struct ComboItem {
    const wchar_t* text;
    int data;
};

// Display order, not value order: 6 and 7 stand before 4. Choice 0 is left out because
// FillCharCodeCombo adds it for open dialogs alone.
const ComboItem kCharCodes[] = {
    {L"日本語(Shift-JIS)", 1},          {L"日本語(EUC)", 2},     {L"日本語(JIS)", 3},
    {L"Unicode(UTF-16)", 6},            {L"Unicode(UTF-16,Big-Endian)", 7},
    {L"Unicode(UTF-8)", 4},             {L"Unicode(UTF-7)", 5},  {L"Unicode(UTF-32)", 8},
    {L"Unicode(UTF-32,Big-Endian)", 9},
};

const ComboItem kLineEnds[] = {
    {L"変更なし", 0},
    {L"CR+LF(Windows)", QV_EOL_CRLF},
    {L"CR(Macintosh)", QV_EOL_CR},
    {L"LF(Unix)", QV_EOL_LF},
};

void AddItem(HWND combo, const ComboItem& item)
{
    // The returned index is used because a sorted combo may insert the text anywhere; a negative
    // one means the add failed.
    LRESULT i = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text));
    if (i >= 0)
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), item.data);
}

void SelectData(HWND combo, int data)
{
    LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        if (static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == data) {
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
    // A value the list lacks falls back to the first entry: in a save dialog choice 0 has no
    // entry, so value 1 is selected and OnFileOk stores 1.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

}  // namespace

CQVDocumentFileDialog::CQVDocumentFileDialog(bool open, LPCWSTR defaultExt, LPCWSTR fileName, DWORD flags)
    : FileDialog(open, defaultExt, fileName, open ? flags : (flags & ~static_cast<DWORD>(OFN_FILEMUSTEXIST)))
{
    if (fileName)
        m_initialName = fileName;
    if (open)
        SetBufferSize(kOpenBufferChars);
}

void CQVDocumentFileDialog::Prepare()
{
    SetFilter(BuildFilterText(GetDocumentHost()->GetFileTypes()).c_str());
    // The index is one-based and counts the pairs of the filter text, so both must follow the same
    // type order.
    m_ofn.nFilterIndex = static_cast<DWORD>(GetFilterIndex());
    SetChildTemplate(m_open ? IDD_QV_DOCUMENT_OPEN : IDD_QV_DOCUMENT_SAVE);
}

std::wstring CQVDocumentFileDialog::BuildPatternList(const std::wstring& extensions)
{
    std::wstring list;
    for (const std::wstring& piece : SplitTrimmed(extensions, L';')) {
        if (!list.empty())
            list += L';';
        list += L"*." + piece;
    }
    return list;
}

std::wstring CQVDocumentFileDialog::BuildFilterText(const std::vector<QV_FILE_TYPE_ENTRY>& types)
{
    // These two fixed pairs take indices 1 and 2, which is why GetFilterIndex starts the
    // registered types at 3.
    std::wstring text = L"全てのファイル(*.*)|*.*|テキストファイル(*.txt)|*.txt|";
    for (const QV_FILE_TYPE_ENTRY& type : types) {
        std::wstring patterns = BuildPatternList(type.extensions);
        // A '|' inside a name would split the pair: it becomes a blank.
        std::wstring name = type.name;
        std::replace(name.begin(), name.end(), L'|', L' ');
        text += name + L" (" + patterns + L")|" + patterns + L"|";
    }
    // Each pair already ends in '|'; the extra one becomes the empty string that ends the list.
    return text + L"|";
}

const wchar_t* CQVDocumentFileDialog::BuildFilter()
{
    // The dialog owns the buffer; file types registered after the first call do not appear in it.
    if (!m_filterList) {
        std::wstring text = BuildFilterText(GetDocumentHost()->GetFileTypes());
        m_filterList.reset(new wchar_t[text.size() + 1]);
        std::replace_copy(text.begin(), text.end(), m_filterList.get(), L'|', L'\0');
        m_filterList[text.size()] = 0;
    }
    return m_filterList.get();
}

bool CQVDocumentFileDialog::MatchFileName(const std::wstring& extensions, const std::wstring& fileName)
{
    std::wstring ext = GetFileExt(fileName);
    if (ext.empty())
        return false;
    for (const std::wstring& piece : SplitTrimmed(extensions, L';')) {
        // Just the piece is lowered here, so the match relies on GetFileExt returning lower case
        // without the dot.
        if (LowerFileNameCase(piece) == ext)
            return true;
    }
    return false;
}

int CQVDocumentFileDialog::GetFilterIndex(const std::vector<QV_FILE_TYPE_ENTRY>& types, const std::wstring& fileName)
{
    if (fileName.empty())
        return 1;
    for (size_t i = 0; i < types.size(); ++i) {
        // The first match wins when two types share an extension; i = 0 gives 3.
        if (MatchFileName(types[i].extensions, fileName))
            return static_cast<int>(i) + 3;
    }
    return 1;
}

int CQVDocumentFileDialog::GetFilterIndex()
{
    return GetFilterIndex(GetDocumentHost()->GetFileTypes(), m_initialName);
}

void CQVDocumentFileDialog::FillCharCodeCombo(HWND combo, bool open, int choice)
{
    if (!combo)
        return;
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    if (open)
        AddItem(combo, {L"自動識別", 0});
    for (const ComboItem& item : kCharCodes)
        AddItem(combo, item);
    SelectData(combo, choice);
}

void CQVDocumentFileDialog::FillLineEndCombo(HWND combo, int lineEnd)
{
    if (!combo)
        return;
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const ComboItem& item : kLineEnds)
        AddItem(combo, item);
    SelectData(combo, lineEnd);
}

std::wstring CQVDocumentFileDialog::GetCharCodeChoiceName(int choice)
{
    for (const ComboItem& item : kCharCodes)
        if (item.data == choice)
            return item.text;
    return std::wstring();
}

std::wstring CQVDocumentFileDialog::GetLineEndName(int lineEnd)
{
    for (const ComboItem& item : kLineEnds)
        if (item.data == lineEnd)
            return item.text;
    return std::wstring();
}

int CQVDocumentFileDialog::GetSelectedData(HWND combo)
{
    if (!combo)
        return 0;
    LRESULT i = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (i < 0)
        return 0;
    return static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
}

void CQVDocumentFileDialog::UpdateMarkCheck(HWND combo, HWND check, bool change)
{
    if (!check)
        return;
    int choice = GetSelectedData(combo);
    // With change set, choice 7 enables and ticks the box, 4 enables and clears it, 1 disables and
    // clears it.
    bool wide = choice >= 6 && choice <= 9;
    ::EnableWindow(check, wide || choice == 4);
    if (change)
        ::SendMessageW(check, BM_SETCHECK, wide ? BST_CHECKED : BST_UNCHECKED, 0);
}

LRESULT CQVDocumentFileDialog::OnInitDialog(UINT, WPARAM, LPARAM, BOOL& handled)
{
    m_hCharCode = ::GetDlgItem(m_hWnd, IDC_QV_CHARCODE);
    m_hLineEnd = ::GetDlgItem(m_hWnd, IDC_QV_LINEEND);
    m_hMark = ::GetDlgItem(m_hWnd, IDC_QV_BOM);
    FillCharCodeCombo(m_hCharCode, m_open, m_charCode);
    FillLineEndCombo(m_hLineEnd, m_lineEnd);
    if (m_hMark) {
        ::SendMessageW(m_hMark, BM_SETCHECK, m_mark ? BST_CHECKED : BST_UNCHECKED, 0);
        // Reads the combo's selection, so it must follow the fill; false keeps the tick just set
        // from m_mark.
        UpdateMarkCheck(m_hCharCode, m_hMark, false);
    }
    // No first focus in these controls: a path typed at once belongs in the file name.
    handled = TRUE;
    return FALSE;
}

LRESULT CQVDocumentFileDialog::OnInitDone(int, NMHDR*, BOOL&)
{
    // The dialog's own file name box (a combo box in the newer dialogs, an edit in the older).
    HWND dialog = ::GetParent(m_hWnd);
    HWND name = ::GetDlgItem(dialog, cmb13);
    if (!name || !::IsWindowVisible(name))
        name = ::GetDlgItem(dialog, edt1);
    // Posted, so the focus moves after the current message is done; WM_NEXTDLGCTL also keeps the
    // default button in step, which SetFocus would not.
    if (name)
        ::PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(name), TRUE);
    return 0;
}

LRESULT CQVDocumentFileDialog::OnCharCodeChange(WORD, WORD, HWND, BOOL&)
{
    // CB_SETCURSEL sends no CBN_SELCHANGE, so filling the combo does not get here and the
    // preselected mark survives.
    UpdateMarkCheck(m_hCharCode, m_hMark, true);
    return 0;
}

LRESULT CQVDocumentFileDialog::OnFileOk(int, NMHDR*, BOOL&)
{
    // A missing combo keeps its preselection, while a missing mark box gives 0.
    if (m_hCharCode)
        m_charCode = GetSelectedData(m_hCharCode);
    if (m_hLineEnd)
        m_lineEnd = GetSelectedData(m_hLineEnd);
    m_mark = m_hMark && ::SendMessageW(m_hMark, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    return 0;
}
