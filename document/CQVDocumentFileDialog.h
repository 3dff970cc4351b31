// CQVDocumentFileDialog: the open and save dialog for documents, with the character code,
// line end and byte-order mark below the file list and a filter list of the file types.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "document/IQVDocumentHost.h"
#include "platform/FileDialog.h"
#include "resources/DocumentIds.h"

class CQVDocumentFileDialog : public FileDialog {
public:
    // Room for a multiple selection of many files in an open dialog.
    static constexpr size_t kOpenBufferChars = 65536;

    // A save dialog never requires the file to exist, so a new name can be typed.
    CQVDocumentFileDialog(bool open, LPCWSTR defaultExt = nullptr, LPCWSTR fileName = nullptr,
                          DWORD flags = OFN_HIDEREADONLY);

    // Sets the filter list, its index and the child template of the kind of dialog.
    void Prepare();

    // The file types' filter list: zero-terminated pairs ended by an empty string; built once.
    const wchar_t* BuildFilter();
    // 1 without an initial file name or when no file type matches it; else 3 for the first
    // registered file type that matches, 4 for the second, and so on.
    int GetFilterIndex();

    // The filter list with '|' separators, for a list of file types.
    static std::wstring BuildFilterText(const std::vector<QV_FILE_TYPE_ENTRY>& types);
    // '*.c;*.h' of 'c; h'.
    static std::wstring BuildPatternList(const std::wstring& extensions);
    // Whether the file name's extension is one of the list (without regard to case).
    static bool MatchFileName(const std::wstring& extensions, const std::wstring& fileName);
    static int GetFilterIndex(const std::vector<QV_FILE_TYPE_ENTRY>& types, const std::wstring& fileName);

    // The combo and check box contents, on any controls of those kinds.
    static void FillCharCodeCombo(HWND combo, bool open, int choice);
    static void FillLineEndCombo(HWND combo, int lineEnd);
    // Enables the box for UTF-8, UTF-16 and UTF-32; with change, ticks it for UTF-16 and UTF-32
    // and clears it for every other choice.
    static void UpdateMarkCheck(HWND combo, HWND check, bool change);
    static int GetSelectedData(HWND combo);
    // The list texts: a character-code choice (empty outside 1..9) and a line-end kind (0 is
    // "変更なし"; empty for a kind the list lacks).
    static std::wstring GetCharCodeChoiceName(int choice);
    static std::wstring GetLineEndName(int lineEnd);

    // Preselections before DoModal, the user's choices after IDOK.
    int m_lineEnd = 0;   // a line-end kind, 0 = unchanged
    int m_charCode = 0;  // a character-code choice, 0 = automatic
    int m_mark = 0;      // byte-order mark 0/1

    VM_BEGIN_MSG_MAP(CQVDocumentFileDialog)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_HANDLER(IDC_QV_CHARCODE, CBN_SELCHANGE, OnCharCodeChange)
        VM_NOTIFY_CODE_HANDLER(CDN_FILEOK, OnFileOk)
        VM_NOTIFY_CODE_HANDLER(CDN_INITDONE, OnInitDone)
    VM_END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnCharCodeChange(WORD, WORD, HWND, BOOL& handled);
    LRESULT OnFileOk(int, NMHDR*, BOOL& handled);
    LRESULT OnInitDone(int, NMHDR*, BOOL& handled);

    std::wstring m_initialName;
    std::unique_ptr<wchar_t[]> m_filterList;
    HWND m_hCharCode = nullptr;
    HWND m_hLineEnd = nullptr;
    HWND m_hMark = nullptr;
};
