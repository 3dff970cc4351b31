/*
 * Fills the macro popup from the settings folder and plays the chosen file: the two Accept methods
 * decide what is listed, and RunEntry makes the file current before it posts the play command.
 */
#include "panes/CQVMacroMenu.h"

#include "base/Folders.h"
#include "resources/MainFrameIds.h"
#include "view/CQVMacroManager.h"

CQVMacroMenu::CQVMacroMenu(IQVMenuHost* host) : CQVExplorerMenu(host)
{
    SetFolder(GetSettingsFolder() + L"Macro");
}

bool CQVMacroMenu::AcceptFile(const std::wstring& path)
{
    return CQVMacroFiles::IsShownName(path) && m_files.IsMacroFile(path);
}

bool CQVMacroMenu::AcceptFolder(const std::wstring& path)
{
    return CQVMacroFiles::IsShownName(path);
}

void CQVMacroMenu::DrawFileImage(HDC dc, POINT point, const std::wstring& path)
{
    // The index may come from an icon added by this very call, so it is fetched before drawing.
    const int index = m_images.GetIconIndex(path);
    if (HIMAGELIST list = m_images.GetList())
        ImageList_Draw(list, index, dc, point.x, point.y, ILD_TRANSPARENT);
}

void CQVMacroMenu::RunEntry(const std::wstring& path)
{
    if (!m_frame)
        return;
    // A key macro that could not be read was told; the earlier macro must not run in its place.
    const HRESULT opened = m_open ? m_open(path) : CQVMacroManager::GetInstance().OpenMacro(m_frame, path);
    if (FAILED(opened))
        return;
    // The command names no file; it plays the macro made current above.
    PostMessageW(m_frame, WM_COMMAND, MAKEWPARAM(ID_MACRO_PLAY, 0), 0);
}
