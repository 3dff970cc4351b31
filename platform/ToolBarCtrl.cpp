// ToolBarCtrl: creation, from the tool bar resource too.
#include "platform/ToolBarCtrl.h"
#include "platform/ModuleInstance.h"

// Turns a tool bar resource into a window with buttons. Load finds the raw bytes and Parse checks
// them and copies them into a template. CreateFromResource then creates the bar, builds the image
// list and adds what MakeButtons yields. Buttons and images are matched by position alone, so
// MakeButtons and ImageCommands must skip separators alike.
BOOL ToolBarTemplate::Parse(const void* data, size_t size, ToolBarTemplate* out)
{
    if (!data || !out || size < 4 * sizeof(WORD))
        return FALSE;
    const WORD* w = static_cast<const WORD*>(data);
    if (w[0] != 1 || w[1] == 0 || w[2] == 0)
        return FALSE;
    size_t count = w[3];
    if (size < (4 + count) * sizeof(WORD))
        return FALSE;
    out->width = w[1];
    out->height = w[2];
    out->ids.assign(w + 4, w + 4 + count);
    return TRUE;
}

BOOL ToolBarTemplate::Load(UINT resourceId, ToolBarTemplate* out)
{
    HINSTANCE inst = platform::ThisModule();
    HRSRC res = ::FindResourceW(inst, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(241));
    HGLOBAL loaded = res ? ::LoadResource(inst, res) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    return data && Parse(data, ::SizeofResource(inst, res), out);
}

std::vector<TBBUTTON> ToolBarTemplate::MakeButtons() const
{
    std::vector<TBBUTTON> buttons;
    int image = 0;
    for (WORD cmd : ids) {
        TBBUTTON b{};
        if (cmd == 0) {
            b.fsStyle = BTNS_SEP;
        } else {
            // Separators use up no image: ids 100, 0, 101 give images 0 and 1, with the separator
            // between them.
            b.iBitmap = image++;
            b.idCommand = cmd;
            b.fsState = TBSTATE_ENABLED;
            b.fsStyle = BTNS_BUTTON;
        }
        buttons.push_back(b);
    }
    return buttons;
}

std::vector<UINT> ToolBarTemplate::ImageCommands() const
{
    std::vector<UINT> commands;
    for (WORD cmd : ids)
        if (cmd != 0)
            commands.push_back(cmd);
    return commands;
}

int GetBitmapResourceBitCount(UINT resourceId)
{
    HINSTANCE inst = platform::ThisModule();
    HRSRC res = ::FindResourceW(inst, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(2));  // RT_BITMAP
    HGLOBAL loaded = res ? ::LoadResource(inst, res) : nullptr;
    const auto* header = loaded ? static_cast<const BITMAPINFOHEADER*>(::LockResource(loaded)) : nullptr;
    // The header is read in place, so a resource shorter than it counts as missing.
    if (!header || ::SizeofResource(inst, res) < sizeof(BITMAPINFOHEADER))
        return 0;
    return header->biBitCount;
}

HWND ToolBarCtrl::Create(HWND hWndParent, UINT id, DWORD style)
{
    if (!Window::Create(TOOLBARCLASSNAMEW, hWndParent, nullptr, nullptr, style, 0, id))
        return nullptr;
    // The control needs the structure's size before it is given buttons, as it tells versions of
    // TBBUTTON apart by it.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    return m_hWnd;
}

HWND ToolBarCtrl::CreateFromResource(HWND hWndParent, UINT resourceId, UINT id, DWORD style)
{
    ToolBarTemplate tpl;
    if (!ToolBarTemplate::Load(resourceId, &tpl))
        return nullptr;
    if (!Create(hWndParent, id, style))
        return nullptr;
    // The image size must be set before buttons are added. If the image list cannot be made, the
    // bar still comes up, without these pictures.
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(tpl.width, tpl.height));
    if (m_images.CreateFromBitmap(resourceId, tpl.width, RGB(192, 192, 192)))
        SetImageList(m_images);
    const std::vector<TBBUTTON> buttons = tpl.MakeButtons();
    if (!buttons.empty())
        AddButtons((int)buttons.size(), buttons.data());
    return m_hWnd;
}
