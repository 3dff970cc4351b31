// CQVInputOutlineDlg: one outline rule of a format (dialog 254 "アウトライン条件"): its condition,
// its display format and the rule that becomes its parent in the tree.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "platform/DialogImpl.h"
#include "resources/ChromeIds.h"
#include "widgets/CQVComboBox.h"

// UI thread of its owner only.
class CQVInputOutlineDlg : public DialogImpl<CQVInputOutlineDlg> {
public:
    enum { IDD = IDD_QV_INPUT_OUTLINE };

    // The caption from the string table: 25 "アウトライン条件の追加" or 27 "アウトライン条件の編集".
    explicit CQVInputOutlineDlg(UINT captionId);

    VM_BEGIN_MSG_MAP(CQVInputOutlineDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDOK, OnClose)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnClose)
    VM_END_MSG_MAP()

    // Appends a parent choice after "なし"; the value comes back as the chosen value.
    void AddItem(const std::wstring& name, int32_t value) { m_choices.emplace_back(name, value); }

    // Preset by the caller, read back on both buttons.
    std::wstring m_caption;
    std::wstring m_condition;      // a regular expression
    std::wstring m_displayFormat;  // "$1, $2" style; empty shows the line's own text
    int m_selected = 0;            // position in the list: 0 "なし", 1 the first choice
    // After OK: the value of the chosen parent, -1 for "なし".
    int32_t m_chosenValue = -1;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(WORD, WORD id, HWND, BOOL&);

    CQVComboBox m_parentCombo;
    std::vector<std::pair<std::wstring, int32_t>> m_choices;
};
