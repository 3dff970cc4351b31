// CQVExternalToolbar: the main frame's bar of external tools: one button per tool, with the icon of
// the tool's program, carrying the tool's command; the frame names the buttons in their tips.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "settings/CQVToolList.h"
#include "widgets/CQVToolbarCtrl.h"

// Thread: the UI thread of the owning frame. It reads the tool list through a snapshot.
class CQVExternalToolbar : public CQVToolbarCtrl {
public:
    static constexpr UINT kControlId = 0xE800;

    // list: the tools shown (the process's list by default).
    explicit CQVExternalToolbar(CQVToolList* list = nullptr) : m_list(list) {}
    ~CQVExternalToolbar() override;

    // Makes the bar as a child of the parent and fills it; null when the window could not be made.
    HWND Create(HWND parent);
    // Fills an empty bar from the tool list: the image list, one button per tool, and the sizes
    // taken from the bar's font.
    void Fill();
    // Lets go of the images and buttons and fills the bar again from the list. Asked during a fill
    // (which may wait for the icons read ahead, answering messages sent to this thread), it posts
    // itself to run after that fill.
    void Refill();

    // How long the first fill of a start waits for the icons read ahead; past it the bar shows the
    // system's program icon and fills again when they are read.
    static constexpr DWORD kReadAheadWaitMs = 2000;

    VM_BEGIN_MSG_MAP(CQVExternalToolbar)
        VM_MESSAGE_HANDLER(WM_QV_TOOLBAR_REFILL, OnRefill)
        VM_CHAIN_MSG_MAP(CQVToolbarCtrl)
    VM_END_MSG_MAP()

    // The button and bitmap sizes for a font of the height (in pixels, either sign).
    static SIZE ButtonSize(int fontHeight);
    static SIZE BitmapSize(int fontHeight);

private:
    // wParam 1: the icons read ahead are ready, wanted only while the bar shows stand-ins.
    LRESULT OnRefill(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        if (wParam != 1 || m_standIns)
            Refill();
        return 0;
    }
    CQVToolList& List() { return m_list ? *m_list : CQVToolList::GetInstance(); }

    CQVToolList* const m_list;
    HIMAGELIST m_images = nullptr;  // owned; the bar's window destroys it when it goes first
    bool m_filling = false;         // inside Fill
    bool m_standIns = false;        // the icons shown stand in for those still being read
};
