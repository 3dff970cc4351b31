// The foreground print-job runner.
#include "platform/PrintJob.h"

// Runs a print job by calling the info object's methods between StartDoc and EndDoc or AbortDoc.
// StartPrintJob makes the printer's DC, lends it to RunJob and deletes it afterwards; RunJob works
// just as well on a DC from elsewhere. Pages run from firstPage to lastPage inclusive.
bool CPrintJob::StartPrintJob(const wchar_t* printerName, const DEVMODEW* devMode, IPrintJobInfo* info,
                              const wchar_t* docName, UINT firstPage, UINT lastPage, const wchar_t* outputFile)
{
    if (!printerName || !*printerName || !info)
        return false;
    HDC dc = ::CreateDCW(L"WINSPOOL", printerName, nullptr, devMode);
    if (!dc)
        return false;
    const bool done = RunJob(dc, info, docName, firstPage, lastPage, outputFile);
    // DeleteDC may overwrite the last error, so the job's own is carried across it.
    const DWORD error = ::GetLastError();
    ::DeleteDC(dc);
    ::SetLastError(error);
    return done;
}

bool CPrintJob::RunJob(HDC dc, IPrintJobInfo* info, const wchar_t* docName, UINT firstPage, UINT lastPage,
                       const wchar_t* outputFile)
{
    DOCINFOW doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = docName;
    doc.lpszOutput = outputFile;
    if (::StartDocW(dc, &doc) <= 0)
        return false;
    bool ok = info->BeginPrintJob(dc);
    UINT previous = 0;
    for (UINT page = firstPage; ok && page <= lastPage; ++page) {
        if (!info->IsValidPage(page))
            break;
        // ResetDC is not allowed between StartPage and EndPage, so the mode changes here; previous
        // is 0 for the first page.
        if (const DEVMODEW* mode = info->GetNewDevModeForPage(previous, page))
            ::ResetDCW(dc, mode);
        if (::StartPage(dc) <= 0) {
            ok = false;
            break;
        }
        info->PrePrintPage(page, dc);
        ok = info->PrintPage(page, dc);
        info->PostPrintPage(page, dc);
        // A page that failed to draw is still closed before the abort.
        if (::EndPage(dc) <= 0)
            ok = false;
        previous = page;
    }
    // Reached also when BeginPrintJob answered false, and while the document is still open.
    info->EndPrintJob(dc, ok);
    if (!ok) {
        const DWORD error = ::GetLastError();
        ::AbortDoc(dc);
        ::SetLastError(error);
        return false;
    }
    return ::EndDoc(dc) > 0;
}
