// ToolBarCtrl: a typed wrapper of the system tool bar, and the tool bar resource (the button
// ids of a bitmap strip of the same resource id).
#pragma once
#include "platform/ImageList.h"
#include "platform/Window.h"
#include <commctrl.h>
#include <vector>

// The tool bar resource (type 241): version 1, image width and height, then the command id of
// each button in order, 0 for a separator.
struct ToolBarTemplate {
    int width = 0;
    int height = 0;
    std::vector<WORD> ids;

    // FALSE for data that is short, of another version, or whose count does not fit.
    static BOOL Parse(const void* data, size_t size, ToolBarTemplate* out);
    // The program's tool bar resource of that id; FALSE when it is missing or broken.
    static BOOL Load(UINT resourceId, ToolBarTemplate* out);
    // One enabled button per id, in order: each command takes the next image of the strip, a
    // separator none.
    std::vector<TBBUTTON> MakeButtons() const;
    // The command of each image of the strip, in order.
    std::vector<UINT> ImageCommands() const;
};

// The bits per pixel in the header of one of the program's bitmap resources; 0 when it is missing.
int GetBitmapResourceBitCount(UINT resourceId);
inline bool IsBitmapResource32Bit(UINT resourceId) { return GetBitmapResourceBitCount(resourceId) == 32; }

class ToolBarCtrl : public Window {
public:
    using Window::Window;
    static LPCWSTR GetWndClassName() { return TOOLBARCLASSNAMEW; }

    HWND Create(HWND hWndParent, UINT id,
                DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS
                              | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER
                              | CCS_NOPARENTALIGN | CCS_NORESIZE);
    // Creates the bar with the buttons of tool bar resource resourceId and the images of the
    // bitmap of the same id (light grey is transparent). The image list belongs to this
    // object, which must outlive the window. Null when the resource is missing or broken.
    HWND CreateFromResource(HWND hWndParent, UINT resourceId, UINT id, DWORD style);

    int GetButtonCount() const { return (int)SendMessage(TB_BUTTONCOUNT); }
    BOOL AddButtons(int count, const TBBUTTON* buttons) const
    {
        return (BOOL)SendMessage(TB_ADDBUTTONSW, count, (LPARAM)buttons);
    }
    BOOL InsertButton(int index, const TBBUTTON* button) const
    {
        return (BOOL)SendMessage(TB_INSERTBUTTONW, index, (LPARAM)button);
    }
    BOOL DeleteButton(int index) const { return (BOOL)SendMessage(TB_DELETEBUTTON, index); }
    BOOL GetButton(int index, TBBUTTON* button) const
    {
        return (BOOL)SendMessage(TB_GETBUTTON, index, (LPARAM)button);
    }
    // -1 when no button has the id.
    int CommandToIndex(UINT id) const { return (int)SendMessage(TB_COMMANDTOINDEX, id); }
    int GetButtonInfo(UINT id, TBBUTTONINFOW* info) const
    {
        info->cbSize = sizeof(TBBUTTONINFOW);
        return (int)SendMessage(TB_GETBUTTONINFOW, id, (LPARAM)info);
    }
    BOOL SetButtonInfo(UINT id, TBBUTTONINFOW* info) const
    {
        info->cbSize = sizeof(TBBUTTONINFOW);
        return (BOOL)SendMessage(TB_SETBUTTONINFOW, id, (LPARAM)info);
    }
    BOOL EnableButton(UINT id, BOOL enable = TRUE) const
    {
        return (BOOL)SendMessage(TB_ENABLEBUTTON, id, MAKELPARAM(enable, 0));
    }
    BOOL CheckButton(UINT id, BOOL check = TRUE) const
    {
        return (BOOL)SendMessage(TB_CHECKBUTTON, id, MAKELPARAM(check, 0));
    }
    BOOL IsButtonEnabled(UINT id) const { return (BOOL)SendMessage(TB_ISBUTTONENABLED, id); }
    BOOL IsButtonChecked(UINT id) const { return (BOOL)SendMessage(TB_ISBUTTONCHECKED, id); }
    // -1 when no button has the id.
    int GetState(UINT id) const { return (int)SendMessage(TB_GETSTATE, id); }
    BOOL SetState(UINT id, UINT state) const { return (BOOL)SendMessage(TB_SETSTATE, id, MAKELPARAM(state, 0)); }
    BOOL GetItemRect(int index, RECT* rect) const
    {
        return (BOOL)SendMessage(TB_GETITEMRECT, index, (LPARAM)rect);
    }
    DWORD SetExtendedStyle(DWORD exStyle) const
    {
        return (DWORD)SendMessage(TB_SETEXTENDEDSTYLE, 0, exStyle);
    }
    HIMAGELIST SetImageList(HIMAGELIST images) const
    {
        return (HIMAGELIST)SendMessage(TB_SETIMAGELIST, 0, (LPARAM)images);
    }
    // Adds a bitmap of button images (one of the system's IDB_ sets with HINST_COMMCTRL); the
    // index of its first image.
    int LoadImages(UINT bitmapId, HINSTANCE instance) const
    {
        return (int)SendMessage(TB_LOADIMAGES, bitmapId, (LPARAM)instance);
    }
    void AutoSize() const { SendMessage(TB_AUTOSIZE); }
    // The size of all visible buttons and separators.
    BOOL GetMaxSize(SIZE* size) const { return (BOOL)SendMessage(TB_GETMAXSIZE, 0, (LPARAM)size); }

private:
    ImageList m_images;
};
