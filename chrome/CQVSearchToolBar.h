// CQVSearchToolBar: the search bar of a main frame, a tool bar in a band of the frame's rebar: the
// folder-search drop-down button, the find box (history, incremental search as one types, Enter
// and Shift+Enter, clear, text dropped on it), the option toggles and web look-ups of its menu,
// and one button per marker of the active format and per word of the find text, with the marker
// commands. It never searches itself: it hands a find condition to the frame's last active view.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/ProgramMessages.h"
#include "chrome/IQVSearchBarHost.h"
#include "document/QVTextPos.h"
#include "editing/CQVDropTargetEventer.h"
#include "platform/WindowImpl.h"
#include "search/CQVFindCondition.h"
#include "widgets/CQVSkinComboBox.h"

class CCmdUI;
class CQVCursor;
class CQVDocument;
class CQVDropTarget;
class CQVFormat;
struct CQVMarkerItem;
class CQVMarkerList;

// Thread: every member belongs to the UI thread of the owning frame; the drop target calls in on
// that thread too. The formats' marker lists it changes are shared with the views and bars of
// every frame, each on its own thread; the lists guard themselves (CQVMarkerList).
class CQVSearchToolBar : public WindowImpl<CQVSearchToolBar>, public CQVDropTargetEventer {
public:
    static constexpr int kMaxWords = 10;
    static constexpr int kFirstMarkerSlot = 46;
    static constexpr int kMarkerSlotCount = 10;
    // The most units the box takes from a selection or a drop: a search text, not a document.
    static constexpr size_t kMaxBoxText = 1024;

    // The nested tool bar that carries the folder-search button while visual styles are active:
    // its background is the search bar's parent's.
    class CQVInnnerToolBar : public WindowImpl<CQVInnnerToolBar> {
    public:
        VM_BEGIN_MSG_MAP(CQVInnnerToolBar)
            VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        VM_END_MSG_MAP()

    private:
        LRESULT OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&);
    };

    explicit CQVSearchToolBar(IQVSearchBarHost* host);
    ~CQVSearchToolBar() override;
    CQVSearchToolBar(const CQVSearchToolBar&) = delete;
    CQVSearchToolBar& operator=(const CQVSearchToolBar&) = delete;

    VM_BEGIN_MSG_MAP(CQVSearchToolBar)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_RBUTTONUP, OnRButtonUp)
        VM_MESSAGE_HANDLER(WM_QV_COMBO_KEY, OnComboKey)
        VM_MESSAGE_HANDLER(WM_QV_COMBO_DELETE_BUTTON, OnComboDeleteButton)
        VM_MESSAGE_HANDLER(WM_QV_SEARCHBAR_UPDATE, OnSearchBarUpdate)
        VM_MESSAGE_HANDLER(WM_COMMAND, OnOwnCommand)
        VM_MESSAGE_HANDLER(WM_NOTIFY, OnOwnNotify)
    VM_END_MSG_MAP()

    // Makes the tool bar as a child of the parent (the rebar), loads the settings, makes the
    // controls and the marker buttons and registers the drop target. Null when the window could
    // not be made.
    HWND Create(HWND parent);

    // What the frame hands over: its WM_COMMAND and the drop-down notices of the bar's buttons.
    // True when the bar took the message.
    bool HandleFrameCommand(UINT id);
    bool HandleFrameNotify(const NMHDR* header);
    // Whether HandleFrameCommand takes the command now (the edit commands only while the box has
    // the focus).
    bool HandlesCommand(UINT id);
    // The states of the bar's commands; false for a command it does not answer.
    bool UpdateCommand(UINT id, CCmdUI* ui);

    // Puts a selection within one line into the find box (trimmed), and posts the button refresh;
    // a selection over lines, a box or none leaves the box alone.
    void ReflectSelection(CQVDocument* document, const CQVCursor& cursor);
    // The view's caret or selection moved: reflects it while the option is on and the user is not
    // typing in the box.
    void OnViewSelectionChanged(CQVDocument* document, const CQVCursor& cursor);
    // Rebuilds the buttons from the box's text (another document window became active).
    void FindCurrentText();
    // Rebuilds all marker and word buttons from a text.
    void SetButtonsFromText(const std::wstring& text);
    // Puts the keyboard focus into the find box.
    void FocusBox();
    // Every cached image list goes; the active format's is made again.
    void RefreshMarkerImages();

    // The format of the active document window's view; built-in format 0 without one.
    CQVFormat* GetActiveFormat();
    std::wstring GetBoxText() const;
    void SetBoxText(const std::wstring& text);
    HWND GetBox() const { return m_box.m_hWnd; }
    HWND GetBoxEdit() { return m_box.GetSkinEdit().m_hWnd; }
    HWND GetInnerToolBar() const { return m_inner.m_hWnd; }
    const std::map<UINT, std::wstring>& GetWordMap() const { return m_words; }
    UINT GetCurrentButton() const { return m_currentButton; }
    // The button whose menu opens; for a marker's button, the marker the button shows, which the
    // menu's commands act on wherever another frame moved it since the bar was filled.
    void SetCurrentButton(UINT id);
    bool IsReflectSelect() const { return m_reflectSelect != 0; }
    bool IsWordButtonHighlight() const { return m_wordBtnIsHilight != 0; }
    // The checked state of the marker option commands.
    bool IsOptionChecked(UINT id);
    // The words of all word buttons but the current one, in id order, joined by single blanks.
    std::wstring GetOtherWords() const;
    // The settings in Vemo.ini [SearchBar] (the path: empty means the one given to SetIniPath,
    // else the settings folder's file).
    void SetIniPath(const std::wstring& iniPath) { m_iniPath = iniPath; }
    void LoadSettings(const std::wstring& iniPath = std::wstring());
    void SaveSettings(const std::wstring& iniPath = std::wstring()) const;

    // A word button or a marker button was clicked.
    void OnButtonClick(UINT id);

    // ---- Rules without a window ----
    // At most ten distinct words of at least two characters, cut at blanks, ideographic blanks
    // and tabs, each trimmed of control characters.
    static std::vector<std::wstring> SplitWords(const std::wstring& text);
    // The colour slot of a new marker: the first of the ten marker slots no marker uses, else the
    // least used one (the lowest on a tie).
    static int32_t ChooseMarkerSlot(const std::vector<int32_t>& usedSlots);
    // A selected text as the box takes it: blanks, then ideographic blanks, then tabs off both
    // ends, then cut to the box's size. Costs what it skips and keeps, not the selection's length.
    static std::wstring TrimReflectedText(const wchar_t* text, size_t length);
    static std::wstring TrimReflectedText(const std::wstring& text) { return TrimReflectedText(text.data(), text.size()); }
    // At most kMaxBoxText units of the text, one fewer where the cut would split a surrogate pair.
    static std::wstring CutBoxText(const wchar_t* text, size_t length);
    // The two selection ends in text order, an end at the start of the line after the start line
    // pulled back to that line's end (wholeLine then set).
    static void OrderSelection(CQVDocument* document, const CQVCursor& cursor, QV_TEXT_POS& start, QV_TEXT_POS& end,
                               bool& wholeLine);

    // ---- CQVDropTargetEventer: text is taken, files refused ----
    int32_t OnDragEnter(IDataObject* data, DWORD keyState, POINT screenPoint, DWORD* effect) override;
    int32_t OnDragLeave() override;
    int32_t OnDragOver(POINT point, DWORD keyState, DWORD* effect) override;
    int32_t OnDragOverData(POINT point, IDataObject* data, DWORD keyState, DWORD* effect, int32_t* handled) override;
    int32_t OnDrop(POINT point, const CQVText& text, DWORD keyState, DWORD* effect) override;
    int32_t OnDropData(POINT point, IDataObject* data, DWORD keyState, DWORD* effect, int32_t* handled) override;

private:
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnRButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnComboKey(UINT, WPARAM key, LPARAM, BOOL&);
    LRESULT OnComboDeleteButton(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSearchBarUpdate(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnOwnCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnOwnNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled);

    void CreateControls();
    void SetPlaceholder();
    void ShowDropDown(HWND toolBar, UINT id);
    // Enter in the box: the next occurrence, Shift the previous one.
    void Find();
    // The text typed or chosen: an incremental step when the option asks for it.
    void IncrementalFind(const std::wstring& text);
    void Clear();
    void SendFind(const CQVFindCondition& condition, bool incremental);
    void ToggleFindOption(int32_t CQVFindCondition::*field);
    void FindInFolder();
    void ShowFindDialog();
    // Marker commands (CQVSearchToolBarMarkers.cpp).
    bool HandleMarkerCommand(UINT id);
    bool IsMarkerCurrent() const;
    bool IsWordCurrent() const;
    // The marker the current menu was opened on, where it stands now; false when it was deleted
    // meanwhile or the menu is no marker's.
    bool FindCurrentMarker(const CQVMarkerList& markers, CQVMarkerItem* item, int32_t* index = nullptr) const;
    void RegisterWordAsMarker();
    void EditMarker();
    void RenameMarker();
    // The marker a dialog was about was deleted while the dialog was open.
    void TellMarkerGone();
    // The marker a button or its menu showed was deleted by another frame: the user is told and
    // the buttons are filled again from the list as it is now.
    void RefuseDeletedMarker();
    void ToggleBuiltinMarker(UINT id);
    std::wstring CurrentButtonText();
    int AddMarkerButtons();
    void BuildMarkerImages(CQVFormat* format);
    void AddButton(UINT id, int image, const std::wstring& label);
    void AddSeparator();
    void UpdateBandWidth();
    // Applies a marker command's change to the file type's markers and saves it alone; true when
    // it changed the live list (false also when it left the markers as they were).
    bool SaveFormat(CQVFormat* format, const std::function<bool(CQVMarkerList&)>& change);
    // The drop frame, drawn by inverting: a second call erases it.
    void InvertDropFrame();

    IQVSearchBarHost* const m_host;
    CQVSkinComboBox m_box;
    CQVDropTarget* m_pDropTarget = nullptr;  // one reference held
    std::map<UINT, std::wstring> m_words;
    std::map<UINT, uint64_t> m_markerIds;  // the marker each marker button shows, by its id
    CQVInnnerToolBar m_inner;
    UINT m_currentButton = 0;
    uint64_t m_currentMarkerId = 0;  // the marker of m_currentButton; 0 for another button
    int32_t m_reflectSelect = 1;
    int32_t m_wordBtnIsHilight = 0;
    // The two settings as the file held them when this bar read or last wrote them.
    mutable int32_t m_savedReflectSelect = 1;
    mutable int32_t m_savedWordBtnIsHilight = 0;
    HIMAGELIST m_baseImages = nullptr;
    std::map<std::wstring, HIMAGELIST> m_imageCache;
    std::wstring m_iniPath;
    bool m_themed = false;
    bool m_dropFrameShown = false;
    // Set while the bar's own find runs: the selection it makes is not reflected into the box.
    bool m_finding = false;
};
