// IPrintJobInfo, CPrintJobInfo and CPrintJob: a print job run page by page in the foreground,
// the pages drawn by an object that answers the runner's questions.
#pragma once
#include <windows.h>

// What the runner asks of the object that draws the job, in this order: BeginPrintJob once,
// then for every job page from the first on IsValidPage, GetNewDevModeForPage, PrePrintPage,
// PrintPage and PostPrintPage, and EndPrintJob once at the end.
class IPrintJobInfo {
public:
    virtual ~IPrintJobInfo() = default;
    // False ends the job before its first page (the document is aborted).
    virtual bool BeginPrintJob(HDC dc) = 0;
    virtual void EndPrintJob(HDC dc, bool done) = 0;
    virtual void PrePrintPage(UINT page, HDC dc) = 0;
    // False aborts the document.
    virtual bool PrintPage(UINT page, HDC dc) = 0;
    virtual void PostPrintPage(UINT page, HDC dc) = 0;
    // A device mode to change to before the page, or null to keep the one in force.
    virtual DEVMODEW* GetNewDevModeForPage(UINT previousPage, UINT page) = 0;
    // False ends the job before the page (the pages printed so far stay a finished document).
    virtual bool IsValidPage(UINT page) = 0;
};

// The usual answers: the DC's state saved around each page, every page valid, no device-mode
// change; BeginPrintJob and PrintPage are the drawing object's own.
class CPrintJobInfo : public IPrintJobInfo {
public:
    void EndPrintJob(HDC, bool) override {}
    void PrePrintPage(UINT, HDC dc) override { m_savedState = ::SaveDC(dc); }
    void PostPrintPage(UINT, HDC dc) override { ::RestoreDC(dc, m_savedState); }
    DEVMODEW* GetNewDevModeForPage(UINT, UINT) override { return nullptr; }
    bool IsValidPage(UINT) override { return true; }

private:
    int m_savedState = 0;
};

// Runs one job on the calling thread. Thread: any, one job per object at a time.
class CPrintJob {
public:
    // Prints job pages firstPage..lastPage on the printer (name as the spooler knows it) with
    // the device mode (null: the printer's own), to outputFile when it is not null. False when
    // no device context could be made, StartDoc failed (then no operation of info was called),
    // or the document had to be aborted; GetLastError tells why.
    bool StartPrintJob(const wchar_t* printerName, const DEVMODEW* devMode, IPrintJobInfo* info,
                       const wchar_t* docName, UINT firstPage, UINT lastPage, const wchar_t* outputFile = nullptr);

    // The same on a device context the caller made and keeps; the runner's order and its
    // StartDoc, StartPage, EndPage and EndDoc calls are those of StartPrintJob.
    static bool RunJob(HDC dc, IPrintJobInfo* info, const wchar_t* docName, UINT firstPage, UINT lastPage,
                       const wchar_t* outputFile);
};
