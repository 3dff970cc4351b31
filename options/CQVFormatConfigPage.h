// CQVFormatConfigPageT: what every page of the format settings dialog shares: the format it is
// bound to, and the notice by which the dialog has it store its controls into that format and load
// another.
#pragma once
#include <windows.h>

#include <mutex>
#include <string>

#include "base/ProgramMessages.h"
#include "options/CQVOptionPage.h"
#include "platform/LocalRecord.h"
#include "settings/CQVFormat.h"

// wParam of WM_QV_FORMAT_PAGE_NOTIFY; lParam the format (kinds 0 and 2), sent under a
// LocalRecordGuard of that format. The page answers 0, or 1 when one of its fields held a value
// it refused: that value then kept what the format held.
enum : WPARAM {
    QV_PAGE_SWITCH = 0,  // store into the bound format, then load and bind the one given
    QV_PAGE_STORE = 1,   // store into the bound format (apply, OK, before an export)
    QV_PAGE_RELOAD = 2,  // load and bind the one given; the previous format may be gone
};

// What the dialog holds of a page of any class.
class IQVFormatConfigPage {
public:
    virtual ~IQVFormatConfigPage() = default;
    // The modeless page as a child of the dialog; null when it could not be made.
    virtual HWND CreatePage(HWND dialog) = 0;
    virtual HWND GetPageWindow() const = 0;
    CQVFormat* GetBoundFormat() const { return m_pBound; }

protected:
    CQVFormat* m_pBound = nullptr;  // none before the first load
};

// T is the page; it declares IDD, its map chained to this one, and the two steps below. The
// exchange helpers, caption bars and up-down controls come from the shared option page base.
// Thread: the dialog's UI thread only.
template <class T>
class CQVFormatConfigPageT : public CQVOptionPageT<T>, public IQVFormatConfigPage {
public:
    HWND CreatePage(HWND dialog) override { return this->Create(dialog); }
    HWND GetPageWindow() const override { return this->m_hWnd; }

    VM_BEGIN_MSG_MAP(CQVFormatConfigPageT)
        VM_MESSAGE_HANDLER(WM_QV_FORMAT_PAGE_NOTIFY, OnPageNotify)
        VM_CHAIN_MSG_MAP(CQVOptionPageT<T>)
    VM_END_MSG_MAP()

protected:
    // The members from the format, then the controls from the members.
    virtual void LoadPage(const CQVFormat& format) = 0;
    // The controls into the members, then the members into the format. False when a field was
    // refused (beeped and focused); its value in the format stays as it was.
    virtual bool StorePage(CQVFormat& format) = 0;

    void Bind(CQVFormat* format)
    {
        m_pBound = format;
        LoadPage(*format);
    }

private:
    LRESULT OnPageNotify(UINT, WPARAM kind, LPARAM lParam, BOOL&)
    {
        auto* format = reinterpret_cast<CQVFormat*>(lParam);
        if (kind != QV_PAGE_STORE && !(format && platform::IsLocalRecord(format)))
            return 0;
        // The page reads and stores the live record in place: another window's switch saving a
        // field of the same file type waits meanwhile (pages call nothing that saves).
        bool stored = true;
        if (kind != QV_PAGE_RELOAD && m_pBound && this->m_hWnd) {
            std::unique_lock<std::mutex> held = m_pBound->HoldRecord();
            stored = StorePage(*m_pBound);
        }
        if (kind != QV_PAGE_STORE) {
            std::unique_lock<std::mutex> held = format->HoldRecord();
            Bind(format);
        }
        return stored ? 0 : 1;
    }
};
