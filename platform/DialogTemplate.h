// DialogTemplate: builds a dialog template in memory (a DLGTEMPLATE with its items), for
// dialogs made in code rather than in the resource script.
#pragma once
#include <windows.h>
#include <vector>

class DialogTemplate {
public:
    // Dialog units; the font applies when style has DS_SETFONT.
    DialogTemplate(LPCWSTR title, DWORD style, short x, short y, short cx, short cy,
                   LPCWSTR fontName = L"MS Shell Dlg", WORD pointSize = 9);

    // A control of a system class ("BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR",
    // "COMBOBOX" use their short ordinals) or any registered class name.
    void AddControl(LPCWSTR className, LPCWSTR text, WORD id, DWORD style, short x, short y,
                    short cx, short cy, DWORD exStyle = 0);

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    void AddString(LPCWSTR s);
    void AlignToDword();

    std::vector<WORD> m_words;  // the template; WORD units keep the required 2-byte alignment
};
