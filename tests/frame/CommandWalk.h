// The command walk: every command of a menu or a tool bar, put into the state the frame gives it
// as the user would see it (each popup opened through the frame), and every one left enabled
// asked whether a handler is reached for it. A command that is enabled but reaches no handler
// would do nothing when chosen: the walk lists it. Parts that bring menus, tool bars or command
// tables of their own add their menus and situations to the walk's test.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

class CMainFrame;

// "where: id text" for each enabled command of the popup menu (and its sub-menus) that reaches
// no handler through the owner, which gets WM_INITMENUPOPUP for every popup first.
std::vector<std::wstring> FindEnabledWithoutHandler(HWND owner, HMENU popup, const std::wstring& where);
// The same for every popup of the frame's menu bar.
std::vector<std::wstring> FindMenuBarWithoutHandler(HWND frame, const std::wstring& where);
// The same for every button of the frame's tool bars, after the frame updated their states.
std::vector<std::wstring> FindToolBarButtonsWithoutHandler(CMainFrame& frame, const std::wstring& where);
