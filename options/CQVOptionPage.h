// CQVOptionPageT: what every page of the options and format settings dialogs shares: the caption
// bars and up-down controls it attaches, the reflection of its controls' notifications, and the
// exchange of values between its controls and option words.
#pragma once
#include <windows.h>

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/CQVStatic.h"
#include "platform/DialogImpl.h"
#include "widgets/CQVSpinCtrl.h"

// T is the page; it declares IDD and its map chained to this one.
// Thread: the owning dialog's UI thread only.
template <class T>
class CQVOptionPageT : public DialogImpl<T> {
public:
    VM_BEGIN_MSG_MAP(CQVOptionPageT)
        VM_MESSAGE_HANDLER(WM_NOTIFY, OnSpinNotify)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

protected:
    // Caption statics painted as bars (each loses its static edge), and up-down controls that
    // count upwards; attached once, when the page's window is made.
    void AttachCaptions(std::initializer_list<int> ids)
    {
        for (int id : ids) {
            m_captions.push_back(std::make_unique<CQVStatic>());
            m_captions.back()->SubclassCaption(this->GetDlgItem(id));
        }
    }
    void AttachSpins(std::initializer_list<int> ids)
    {
        for (int id : ids) {
            m_spins.push_back(std::make_unique<CQVSpinCtrl>());
            m_spins.back()->SubclassWindow(this->GetDlgItem(id));
        }
    }

    // A numeric field: its number when it reads within [low, high]; else a beep, the focus, and
    // the value stays, and the range is kept for the message that names the field. The value as
    // shown, untouched, is taken whatever its range: opening and applying changes nothing and
    // refuses nothing.
    bool ReadNumber(int id, int& value, int low, int high)
    {
        if (IsShowing(id, value) || this->DdxInt(id, value, TRUE, low, high))
            return true;
        m_refusedLow = low;
        m_refusedHigh = high;
        return false;
    }
    bool IsShowing(int id, int value) { return this->GetDlgItemText(id) == std::to_wstring(value); }
    void ShowNumber(int id, int value) { this->DdxInt(id, value, FALSE); }
    // A list whose item i stands for value i: no selection while the value has no item, and no
    // selection stores nothing, so a value the page cannot show passes through unchanged.
    void ShowChoice(int id, int value, int count)
    {
        ::SendDlgItemMessageW(this->m_hWnd, id, CB_SETCURSEL, value >= 0 && value < count ? value : -1, 0);
    }
    void ReadChoice(int id, int& value)
    {
        const int index = static_cast<int>(::SendDlgItemMessageW(this->m_hWnd, id, CB_GETCURSEL, 0, 0));
        if (index >= 0)
            value = index;
    }
    void FillChoices(int id, std::initializer_list<const wchar_t*> items)
    {
        for (const wchar_t* item : items)
            ::SendDlgItemMessageW(this->m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    // The same for a group of radio buttons with consecutive ids from firstId.
    void ShowRadio(int firstId, int value, int count)
    {
        for (int i = 0; i < count; ++i)
            ::CheckDlgButton(this->m_hWnd, firstId + i, i == value ? BST_CHECKED : BST_UNCHECKED);
    }
    void ReadRadio(int firstId, int& value, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (IsChecked(firstId + i))
                value = i;
        }
    }
    // A check box over a value that may hold more than 0 and 1: an untouched box keeps it.
    void ReadCheck(int id, int& value)
    {
        if (IsChecked(id) != (value != 0))
            value = IsChecked(id) ? 1 : 0;
    }
    bool IsChecked(int id) { return ::IsDlgButtonChecked(this->m_hWnd, id) == BST_CHECKED; }
    void Check(int id, bool on) { ::CheckDlgButton(this->m_hWnd, id, on ? BST_CHECKED : BST_UNCHECKED); }

    static void SetBit(uint32_t& flags, uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
    static void SetBit(int& flags, uint32_t bit, bool on)
    {
        uint32_t word = static_cast<uint32_t>(flags);
        SetBit(word, bit, on);
        flags = static_cast<int>(word);
    }
    // A check box onto one bit of an option word; inverted: the bit set means the box is clear.
    void ShowBit(int id, int word, uint32_t bit, bool inverted = false)
    {
        Check(id, ((static_cast<uint32_t>(word) & bit) != 0) != inverted);
    }
    void ReadBit(int id, int& word, uint32_t bit, bool inverted = false) { SetBit(word, bit, IsChecked(id) != inverted); }
    // A list over a 4-bit field of an option word (an index without an item passes through
    // unchanged; so does a field whose group has no button checked).
    void ShowChoiceField(int id, int word, int shift, int count) { ShowChoice(id, GetField(word, shift, 4), count); }
    void ReadChoiceField(int id, int& word, int shift)
    {
        int value = GetField(word, shift, 4);
        ReadChoice(id, value);
        SetField(word, shift, 4, value);
    }
    // A radio group over a 4-bit field: button i (ids in order) stands for value i.
    template <size_t N>
    void ShowRadioField(const int (&ids)[N], int word, int shift)
    {
        const int value = GetField(word, shift, 4);
        for (size_t i = 0; i < N; ++i)
            Check(ids[i], static_cast<int>(i) == value);
    }
    template <size_t N>
    void ReadRadioField(const int (&ids)[N], int& word, int shift)
    {
        for (size_t i = 0; i < N; ++i) {
            if (IsChecked(ids[i]))
                SetField(word, shift, 4, static_cast<int>(i));
        }
    }
    // A field of count bits at shift: the value, which the caller keeps inside the field.
    static int GetField(int word, int shift, int bits)
    {
        return static_cast<int>((static_cast<uint32_t>(word) >> shift) & ((1u << bits) - 1));
    }
    // Writes the field; a value that does not fit leaves the word as it was (false).
    static bool SetField(int& word, int shift, int bits, int value)
    {
        const uint32_t mask = (1u << bits) - 1;
        if (value < 0 || static_cast<uint32_t>(value) > mask)
            return false;
        word = static_cast<int>((static_cast<uint32_t>(word) & ~(mask << shift)) | (static_cast<uint32_t>(value) << shift));
        return true;
    }

    // The range the number ReadNumber refused last had to lie in (INT_MIN and INT_MAX: none).
    int m_refusedLow = INT_MIN;
    int m_refusedHigh = INT_MAX;

private:
    LRESULT OnSpinNotify(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
    {
        LRESULT result = 0;
        for (auto& spin : m_spins) {
            if (spin->ProcessWindowMessage(this->m_hWnd, message, wParam, lParam, result))
                return result;
        }
        handled = FALSE;
        return 0;
    }

    std::vector<std::unique_ptr<CQVStatic>> m_captions;
    std::vector<std::unique_ptr<CQVSpinCtrl>> m_spins;
};
