// FileDialog: the system's Explorer-style open and save dialog, with a hook that routes the
// messages of its child template through the object's message map.
#pragma once
#include "platform/DialogImpl.h"
#include <commdlg.h>
#include <string>
#include <vector>

class FileDialog : public DialogImplRoot {
public:
    // flags are OFN_ flags; OFN_EXPLORER and OFN_ENABLEHOOK are always added. filter is a list
    // of display/pattern pairs separated by '|' ("Text (*.txt)|*.txt|All|*.*").
    FileDialog(bool open, LPCWSTR defaultExt = nullptr, LPCWSTR fileName = nullptr,
               DWORD flags = OFN_HIDEREADONLY, LPCWSTR filter = nullptr);

    void SetFilter(LPCWSTR filter);
    void SetInitialFolder(LPCWSTR folder);
    void SetTitle(LPCWSTR title);
    // A child template (resource id) shown below the file list; its messages reach the map.
    void SetChildTemplate(UINT id);
    // Room for the chosen names, in characters (at least 260). A selection that does not fit
    // makes DoModal fail with FNERR_BUFFERTOOSMALL; nothing is cut short. Without a call, a
    // dialog that allows several files gets room for 32768 characters, else for 260.
    void SetBufferSize(size_t chars);

    // IDOK, IDCANCEL, or -1 when the dialog failed (GetError tells why).
    INT_PTR DoModal(HWND hWndOwner = ::GetActiveWindow());
    DWORD GetError() const { return m_error; }

    // After IDOK: the chosen file (the first one for a multiple selection) and all of them,
    // as full paths.
    std::wstring GetFileName() const;
    std::vector<std::wstring> GetFileNames() const;

    // The system's dialog, parent of the hook's child window.
    HWND GetFileDialogWindow() const { return ::GetParent(m_hWnd); }

    // Splits a result buffer: one full path, or a folder followed by names, each ended by 0
    // and the list by an empty string. Reads no further than size characters.
    static std::vector<std::wstring> SplitFileList(const wchar_t* buffer, size_t size);

    OPENFILENAMEW m_ofn{};

protected:
    UINT GetTemplateId() const override { return m_templateId; }
    static UINT_PTR CALLBACK HookProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    bool m_open;
    bool m_bufferSizeSet = false;
    UINT m_templateId = 0;
    DWORD m_error = 0;
    std::vector<wchar_t> m_buffer;
    std::wstring m_filter, m_defaultExt, m_initialFolder, m_title;
};
