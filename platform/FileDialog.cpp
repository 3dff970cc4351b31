// FileDialog: running the common dialog and reading its result.
#include "platform/FileDialog.h"
#include "platform/CallbackException.h"
#include "platform/ModuleInstance.h"
#include <algorithm>

// Collects the options of a common file dialog, runs it and splits its result. The strings and the
// name buffer belong to the object; DoModal points m_ofn at them just before the call, and the
// chosen names come back in m_buffer. HookProc ties the object to the dialog's child window, so
// that its messages reach the message map.
FileDialog::FileDialog(bool open, LPCWSTR defaultExt, LPCWSTR fileName, DWORD flags,
                       LPCWSTR filter)
    : m_open(open), m_buffer(MAX_PATH, 0)
{
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLEHOOK;
    m_ofn.nFilterIndex = 1;
    if (defaultExt)
        m_defaultExt = defaultExt;
    if (fileName) {
        // At most 259 characters are copied into the 260, so the terminating zero stays.
        size_t n = std::min(wcslen(fileName), m_buffer.size() - 1);
        std::copy(fileName, fileName + n, m_buffer.begin());
    }
    if (filter)
        SetFilter(filter);
}

void FileDialog::SetFilter(LPCWSTR filter)
{
    m_filter = filter ? filter : L"";
    // "Text|*.txt" becomes two strings, each ended by a zero; the zero added below and the one
    // from c_str() close the list.
    std::replace(m_filter.begin(), m_filter.end(), L'|', L'\0');
    m_filter.push_back(L'\0');  // the list ends with an empty string
}

void FileDialog::SetInitialFolder(LPCWSTR folder) { m_initialFolder = folder ? folder : L""; }
void FileDialog::SetTitle(LPCWSTR title) { m_title = title ? title : L""; }

void FileDialog::SetChildTemplate(UINT id)
{
    m_templateId = id;
    if (id)
        m_ofn.Flags |= OFN_ENABLETEMPLATE;
    else
        m_ofn.Flags &= ~OFN_ENABLETEMPLATE;
}

void FileDialog::SetBufferSize(size_t chars)
{
    m_buffer.resize(std::max<size_t>(chars, MAX_PATH), 0);
    // Shrinking can cut through a name already in the buffer, so the end is terminated again.
    m_buffer.back() = 0;
    m_bufferSizeSet = true;
}

INT_PTR FileDialog::DoModal(HWND hWndOwner)
{
    // One object can serve only one open dialog at a time.
    if (m_hWnd)
        return -1;
    m_error = 0;
    m_modal = true;
    // 260 characters hold a few names at most: a larger selection would just fail.
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) && !m_bufferSizeSet && m_buffer.size() < 32768)
        m_buffer.resize(32768, 0);
    // The pointers are set here, after the last resize, because resizing can move the buffer.
    m_ofn.hwndOwner = hWndOwner;
    m_ofn.hInstance = platform::ThisModule();
    m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
    m_ofn.lpstrFile = m_buffer.data();
    m_ofn.nMaxFile = (DWORD)m_buffer.size();
    m_ofn.lpstrDefExt = m_defaultExt.empty() ? nullptr : m_defaultExt.c_str();
    m_ofn.lpstrInitialDir = m_initialFolder.empty() ? nullptr : m_initialFolder.c_str();
    m_ofn.lpstrTitle = m_title.empty() ? nullptr : m_title.c_str();
    m_ofn.lpTemplateName = m_templateId ? MAKEINTRESOURCEW(m_templateId) : nullptr;
    m_ofn.lpfnHook = &HookProc;
    m_ofn.lCustData = (LPARAM)this;
    BOOL ok = m_open ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    platform::RethrowCallbackException();
    if (ok)
        return IDOK;
    // Cancelling also makes the call return FALSE, but with an extended error of 0; any other
    // value is a real failure.
    m_error = ::CommDlgExtendedError();
    return m_error ? -1 : IDCANCEL;
}

UINT_PTR CALLBACK FileDialog::HookProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    auto* self = static_cast<FileDialog*>(FromHandle(hWnd));
    // Messages that come before WM_INITDIALOG find no object yet; returning 0 leaves them to the
    // default handling.
    if (!self) {
        // The child's first message carries the OPENFILENAME, and in it the object.
        if (uMsg != WM_INITDIALOG || !lParam)
            return 0;
        self = reinterpret_cast<FileDialog*>(((OPENFILENAMEW*)lParam)->lCustData);
        if (!self)
            return 0;
        self->Bind(hWnd);
    }
    return (UINT_PTR)self->RouteDialogMessage(hWnd, uMsg, wParam, lParam);
}

// A buffer holding "C:\docs", "a.txt" and "b.txt" gives "C:\docs\a.txt" and "C:\docs\b.txt". An
// empty buffer gives an empty list.
std::vector<std::wstring> FileDialog::SplitFileList(const wchar_t* buffer, size_t size)
{
    std::vector<std::wstring> parts;
    size_t i = 0;
    while (i < size && buffer[i]) {
        size_t end = i;
        while (end < size && buffer[end])
            ++end;
        if (end == size)
            break;  // not terminated inside the buffer: not a complete name
        parts.emplace_back(buffer + i, end - i);
        i = end + 1;
    }
    // A single part is already a full path, not a folder.
    if (parts.size() <= 1)
        return parts;
    std::wstring folder = parts[0];
    // A root such as "C:\" already ends with a backslash.
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    std::vector<std::wstring> names;
    for (size_t k = 1; k < parts.size(); ++k)
        names.push_back(folder + parts[k]);
    return names;
}

std::vector<std::wstring> FileDialog::GetFileNames() const
{
    return SplitFileList(m_buffer.data(), m_buffer.size());
}

// For a multiple selection this is the first file; the string is empty when the buffer holds no
// complete name.
std::wstring FileDialog::GetFileName() const
{
    std::vector<std::wstring> names = GetFileNames();
    return names.empty() ? std::wstring() : names.front();
}
