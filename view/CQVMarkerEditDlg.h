// CQVMarkerEditDlg: the dialog in which a marker's text and colour are chosen.
#pragma once
#include <windows.h>

#include <string>

#include "platform/DialogImpl.h"
#include "resources/ViewIds.h"
#include "widgets/CQVColorComboBox.h"

class CQVFormat;

class CQVMarkerEditDlg : public DialogImpl<CQVMarkerEditDlg> {
public:
    enum { IDD = IDD_QV_MARKER_EDIT };
    // The marker colours are these ten slots.
    static constexpr int kFirstSlot = 46;
    static constexpr int kSlotCount = 10;

    // The format colours the list's swatches; it may be null (white swatches).
    CQVMarkerEditDlg(const std::wstring& text, int slot, CQVFormat* format)
        : m_text(text), m_slot(slot), m_pFormat(format)
    {
    }

    // After the dialog ended (OK and Cancel alike); the caller uses them after IDOK only.
    const std::wstring& GetText() const { return m_text; }
    // The chosen slot; 45 when no colour was chosen.
    int GetSlot() const { return m_slot; }

    VM_BEGIN_MSG_MAP(CQVMarkerEditDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDOK, OnClose)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnClose)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(WORD, WORD id, HWND, BOOL&);

    std::wstring m_text;
    int m_slot;
    CQVFormat* m_pFormat;
    CQVColorComboBox m_colors;
};
