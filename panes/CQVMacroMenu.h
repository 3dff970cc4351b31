// CQVMacroMenu: the "マクロの一覧" popup of the Tools menu: the settings folder's "Macro" folder,
// its subfolders as submenus and its macro files as items; choosing one makes it the current
// macro and runs it once.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "panes/CQVExplorerMenu.h"
#include "panes/CQVMacroFiles.h"
#include "panes/CQVMacroImages.h"

// Threads: the UI thread of its frame.
class CQVMacroMenu : public CQVExplorerMenu {
public:
    explicit CQVMacroMenu(IQVMenuHost* host);

    // The frame the chosen macro runs in.
    void SetFrameWindow(HWND frame) { m_frame = frame; }
    // How the frame makes a file its current macro, telling the user of a failure; without one
    // the macro manager does it with a box.
    void SetOpener(std::function<HRESULT(const std::wstring&)> open) { m_open = std::move(open); }

    bool AcceptFile(const std::wstring& path) override;
    bool AcceptFolder(const std::wstring& path) override;
    // The picture the macro pane shows for the file.
    void DrawFileImage(HDC dc, POINT point, const std::wstring& path) override;
    void RunEntry(const std::wstring& path) override;

private:
    HWND m_frame = nullptr;
    std::function<HRESULT(const std::wstring&)> m_open;
    CQVMacroFiles m_files;
    CQVMacroImages m_images;
};
