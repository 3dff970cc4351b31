// CQVExceptionDlg: the report shown when a command or thread catches a fault; it also writes
// the report's key lines to "log.txt".
#include "base/CQVExceptionDlg.h"

#include <cwchar>
#include <exception>
#include <utility>
#include "base/CrashReport.h"
#include "base/Utility.h"
#include "platform/WideFormat.h"
#include "resources/UtilityIds.h"

namespace {

// Turns an exception record and a context string into a text report, shows it in a modal dialog
// and sends its key lines to the log. ReportCaughtException makes the record and context for a C++
// exception being handled and runs the dialog as a local object. DoModal hands that object to
// DialogProc through the creation parameter, and OnInitDialog then builds the report, logs it and
// fills the edit box. If the dialog cannot open, WriteLogLines builds the report again for the log
// alone.
constexpr DWORD kCppThrowCode = 0xE06D7363;

// Converts in two passes, the first only measuring. The count includes the terminator: "abc" gives
// 4, the buffer gets 4 units and the last resize leaves 3. A count of 1 means empty text and 0 a
// failed conversion; both give an empty string.
std::wstring FromAnsi(const char* text)
{
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 1)
        return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

}  // namespace

CQVExceptionDlg::CQVExceptionDlg(const EXCEPTION_RECORD* record, std::wstring context)
    : m_context(std::move(context))
{
    // Without a record m_record stays zeroed, so the report shows code 0 and no parameter lines.
    if (record) {
        m_record = *record;
        // BuildReport loops up to this count over the fixed array ExceptionInformation; a larger
        // value would read past its end.
        if (m_record.NumberParameters > EXCEPTION_MAXIMUM_PARAMETERS)
            m_record.NumberParameters = EXCEPTION_MAXIMUM_PARAMETERS;
    }
}

CQVExceptionDlg::~CQVExceptionDlg()
{
    // WM_SETICON does not pass ownership to the window, so the copy is still ours to destroy here.
    if (m_icon)
        DestroyIcon(m_icon);
}

// Appends to logLines without clearing it. The heading goes only to the log, the rules and the
// pane table only into the returned text.
std::wstring CQVExceptionDlg::BuildReport(std::vector<std::wstring>& logLines) const
{
    std::wstring codeLine = FormatText(L"Code:0x%04X Flag:0x%04X Addr:0x%p", static_cast<unsigned>(m_record.ExceptionCode),
                                   static_cast<unsigned>(m_record.ExceptionFlags), m_record.ExceptionAddress);
    logLines.push_back(FormatText(L"例外発生 <<< %ls >>>", m_context));
    logLines.push_back(codeLine);

    std::wstring text = codeLine + L"\r\n";
    for (DWORD i = 0; i < m_record.NumberParameters; ++i) {
        // Only the low 32 bits are printed: 0x112345678 appears as 0x12345678.
        std::wstring line = FormatText(L"Prm[%d]:0x%04X", static_cast<int>(i),
                                   static_cast<unsigned>(m_record.ExceptionInformation[i] & 0xFFFFFFFFu));
        text += line + L"\r\n";
        logLines.push_back(line);
    }
    const std::wstring rule(55, L'-');
    text += rule + L"\r\n" + m_context + L"\r\n";

    const QV_DIAGNOSTIC_SOURCES& sources = GetDiagnosticSources();
    // Both callbacks are optional: without frameCount there is no frame section, and without
    // framePanes each pane is marked as closed.
    int frames = sources.frameCount ? sources.frameCount() : 0;
    static const struct {
        unsigned bit;
        const wchar_t* label;
    } kPanes[] = {
        {QV_FRAME_PANE_OUTLINE, L"Panel - Outline     ... ["},
        {QV_FRAME_PANE_EXPLORER, L"Panel - Explorer    ... ["},
        {QV_FRAME_PANE_FAVORITE, L"Panel - Favorite    ... ["},
        {QV_FRAME_PANE_MACRO, L"Panel - Macro       ... ["},
        {QV_FRAME_PANE_CLIPBOARD, L"Panel - Clipboard   ... ["},
    };
    for (int i = 0; i < frames; ++i) {
        unsigned panes = sources.framePanes ? sources.framePanes(i) : 0;
        text += rule + L"\r\n" + FormatText(L"CMainFrame[%d]\r\n", i);
        for (const auto& pane : kPanes)
            text += pane.label + std::wstring((panes & pane.bit) ? L"\x25CB" : L"\xFF0D") + L"]\r\n";
    }
    return text;
}

void CQVExceptionDlg::WriteLogLines() const
{
    std::vector<std::wstring> lines;
    BuildReport(lines);
    for (const std::wstring& line : lines)
        WriteLogLine(line);
}

INT_PTR CQVExceptionDlg::DoModal(HWND parent)
{
    INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_QV_EXCEPTION), parent,
                                     DialogProc, reinterpret_cast<LPARAM>(this));
    // IDOK and IDCANCEL are nonzero, so 0 and -1 can only mean failure, and callers see both as
    // -1.
    if (result == -1 || result == 0)
        WriteLogLines();  // the dialog never opened: the log still gets the report
    return result == 0 ? -1 : result;
}

INT_PTR CALLBACK CQVExceptionDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto* self = reinterpret_cast<CQVExceptionDlg*>(lParam);
        // OnCopy runs from a later message that does not carry the pointer, so it is kept in the
        // dialog's own slot.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        self->OnInitDialog(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        case IDC_EXCEPTION_COPY:
            if (auto* self = reinterpret_cast<CQVExceptionDlg*>(GetWindowLongPtrW(dialog, DWLP_USER)))
                self->OnCopy(dialog);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

void CQVExceptionDlg::OnInitDialog(HWND dialog)
{
    std::vector<std::wstring> lines;
    std::wstring text = BuildReport(lines);
    // Logged before the user can answer the dialog, so the lines do not depend on how it is
    // closed.
    for (const std::wstring& line : lines)
        WriteLogLine(line);
    SetDlgItemTextW(dialog, IDC_EXCEPTION_TEXT, text.c_str());

    // A copy of the shared icon, so that destroying it with the dialog is always allowed.
    if (HICON shared = LoadIconW(nullptr, IDI_ERROR)) {
        m_icon = CopyIcon(shared);
        if (m_icon)
            SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    }

    CenterWindowOverOwner(dialog, GetParent(dialog));
}

void CQVExceptionDlg::OnCopy(HWND dialog)
{
    HWND edit = GetDlgItem(dialog, IDC_EXCEPTION_TEXT);
    // WM_COPY takes only the selection, so the whole text is selected first.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    SendMessageW(edit, WM_COPY, 0, 0);
}

void ReportCaughtException(const wchar_t* functionName, HWND parent) noexcept
{
    EXCEPTION_RECORD record{};
    record.ExceptionCode = kCppThrowCode;
    // This is the address in the calling function to which this call returns, not the place of the
    // throw.
    record.ExceptionAddress = __builtin_return_address(0);
    // Called from catch handlers, also when memory has run out: nothing may leave it.
    try {
        std::wstring context = functionName ? functionName : L"";
        try {
            std::exception_ptr current = std::current_exception();
            // Rethrowing is how the type is found out: a std::exception adds its message, anything
            // else leaves the context as it is.
            if (current)
                std::rethrow_exception(current);
        } catch (const std::exception& e) {
            std::wstring what = FromAnsi(e.what());
            if (!what.empty())
                context += L"\r\n" + what;
        } catch (...) {
        }
        CQVExceptionDlg dialog(&record, context);
        dialog.DoModal(parent ? parent : GetActiveWindow());
    } catch (...) {
        // No report could be made: the debugger output still names the place.
        OutputDebugStringW(functionName ? functionName : L"ReportCaughtException");
    }
}
