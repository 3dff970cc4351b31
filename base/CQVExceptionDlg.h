// CQVExceptionDlg: the report shown when a command or thread catches a fault; it also writes
// the report's key lines to "log.txt".
#pragma once
#include <windows.h>
#include <string>
#include <vector>

class CQVExceptionDlg {
public:
    // record may be null (nothing but the context is known). The record is copied.
    CQVExceptionDlg(const EXCEPTION_RECORD* record, std::wstring context);
    ~CQVExceptionDlg();
    CQVExceptionDlg(const CQVExceptionDlg&) = delete;
    CQVExceptionDlg& operator=(const CQVExceptionDlg&) = delete;

    // Modal run (IDOK for OK, IDCANCEL for the close box or Esc); -1 when the dialog resource
    // cannot be shown, after the log lines have still been written.
    INT_PTR DoModal(HWND parent);

    // The report text of the edit box; logLines receives the lines that go to "log.txt".
    std::wstring BuildReport(std::vector<std::wstring>& logLines) const;

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog(HWND dialog);
    void OnCopy(HWND dialog);
    void WriteLogLines() const;

    EXCEPTION_RECORD m_record{};
    std::wstring m_context;
    HICON m_icon = nullptr;  // the error icon set on the dialog; destroyed with it
};

// Shows the report for the exception now being handled: call it inside a catch block with the
// name of the catching function ("CQVDocument::DoOpen"). A C++ exception has no structured
// record; the report names it with the C++ exception code and adds its message to the context.
void ReportCaughtException(const wchar_t* functionName, HWND parent = nullptr) noexcept;
