// DialogImpl: modal and modeless dialogs whose messages go through a message map, with
// data exchange between dialog controls and the dialog's members.
#pragma once
#include "platform/CharSet.h"
#include "platform/WindowImpl.h"
#include <climits>
#include <string>

class DialogImplRoot : public WindowImplRoot {
public:
    // An 8-bit dialog is created through the 8-bit functions: its controls and messages carry
    // text in the system code page (the template itself stays as the resource compiler wrote it).
    explicit DialogImplRoot(platform::CharSet charSet = platform::CharSet::Wide) : m_charSet(charSet) {}

    // The template comes from the program's resources by id, or from memory when set.
    void SetTemplate(const DLGTEMPLATE* dialogTemplate) { m_pTemplate = dialogTemplate; }

    // Runs the dialog modally (owner null means the active window); returns what EndDialog
    // was given, or -1 when the dialog could not be created.
    INT_PTR DoModal(HWND hWndOwner = ::GetActiveWindow(), LPARAM initParam = 0);
    // Creates the dialog modeless; null on failure.
    HWND Create(HWND hWndOwner, LPARAM initParam = 0);
    // Ends a modal dialog with the result, or destroys a modeless one.
    BOOL EndDialog(INT_PTR result);
    bool IsModal() const { return m_modal; }

    // The dialog keys (Tab, Enter, Esc) for a modeless dialog, from the owner's message filter.
    BOOL IsDialogMessage(MSG* msg)
    {
        return m_hWnd
            && (m_charSet == platform::CharSet::Ansi ? ::IsDialogMessageA : ::IsDialogMessageW)(m_hWnd, msg);
    }

    // Dialog processing is the system's dialog manager; nothing else to call.
    LRESULT DefWindowProc(UINT, WPARAM, LPARAM) override { return 0; }
    using WindowImplRoot::DefWindowProc;

    // Moves values between controls and members: save FALSE fills the controls, TRUE reads
    // them back. Answers FALSE when a value did not pass its check; the control at fault got
    // the focus and OnDataExchangeError ran.
    virtual BOOL DoDataExchange(BOOL save = FALSE, UINT ctrlId = (UINT)-1);

protected:
    virtual UINT GetTemplateId() const = 0;

    // The exchange helpers for DoDataExchange. A missing control answers FALSE on save.
    // maxLength > 0 limits typing and fails a longer text on save.
    BOOL DdxText(int id, std::wstring& value, BOOL save, int maxLength = 0);
    // Whole decimal numbers in [minValue, maxValue]; anything else fails on save.
    BOOL DdxInt(int id, int& value, BOOL save, int minValue = INT_MIN, int maxValue = INT_MAX);
    // 0 unchecked, 1 checked, 2 indeterminate.
    BOOL DdxCheck(int id, int& value, BOOL save);
    BOOL DdxCheck(int id, bool& value, BOOL save);
    // The index of the checked button in the group that starts at firstId (-1 for none).
    BOOL DdxRadio(int firstId, int& value, BOOL save);
    // The selected item of a combo or list box (-1 for none).
    BOOL DdxComboIndex(int id, int& value, BOOL save);

    // Default: a beep, the focus on the control and its text selected.
    virtual void OnDataExchangeError(int id);

    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    INT_PTR RouteDialogMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    const DLGTEMPLATE* m_pTemplate = nullptr;
    bool m_modal = false;
    const platform::CharSet m_charSet;
};

// T declares enum { IDD = resource id } (or sets a template in memory) and its map.
template <class T, class TBase = DialogImplRoot>
class DialogImpl : public TBase {
public:
    using TBase::TBase;

protected:
    UINT GetTemplateId() const override { return (UINT)T::IDD; }
};
