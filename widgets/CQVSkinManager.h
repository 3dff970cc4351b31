// CQVSkinManager: the one current skin of the process (a folder with "skin.ini" and PNG parts
// under "controls"), the answers the painters ask of it, and DrawSkinImage, which draws a skin
// picture into a rectangle by draw mode.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "widgets/CQVSkinImage.h"

// The pictures, one file each under the skin's "controls" folder.
enum QV_SKIN_PART : int {
    QV_SKIN_PART_TOP_LEFT = 0,
    QV_SKIN_PART_TOP_RIGHT = 1,
    QV_SKIN_PART_TOP_CENTER = 2,
    QV_SKIN_PART_MIDDLE_LEFT = 3,
    QV_SKIN_PART_MIDDLE_RIGHT = 4,
    QV_SKIN_PART_BOTTOM_LEFT = 5,
    QV_SKIN_PART_BOTTOM_RIGHT = 6,
    QV_SKIN_PART_BOTTOM_CENTER = 7,
    QV_SKIN_PART_CAPTION = 8,
    QV_SKIN_PART_CAPTION_INACTIVE = 9,
    QV_SKIN_PART_REBAR = 10,
    QV_SKIN_PART_GRIPPER = 11,
    QV_SKIN_PART_CHEVRON = 12,
    QV_SKIN_PART_STATUSBAR = 13,
    QV_SKIN_PART_SYS_MIN = 14,
    QV_SKIN_PART_SYS_MAX = 15,
    QV_SKIN_PART_SYS_RESTORE = 16,
    QV_SKIN_PART_SYS_CLOSE = 17,
    QV_SKIN_PART_MINI_MIN = 18,
    QV_SKIN_PART_MINI_RESTORE = 19,
    QV_SKIN_PART_MINI_CLOSE = 20,
    QV_SKIN_PART_COUNT = 21
};

// Groups, draw types, flags and caption-button offsets share one id space.
enum QV_SKIN_ITEM : int {
    QV_SKIN_ITEM_FRAME = 0,                // group: every frame part
    QV_SKIN_ITEM_REBAR = 1,                // group: "rebar.png"; type: "ReBarSkinType"
    QV_SKIN_ITEM_GRIPPER = 2,              // group: "gripper.png" and "chevron.png"
    QV_SKIN_ITEM_REBAR_HORZ_BORDER = 3,    // flag: separators between rebar rows
    QV_SKIN_ITEM_REBAR_VERT_BORDER = 4,    // flag: separators between the bands of a row
    QV_SKIN_ITEM_REBAR_TEXT_SHADOW = 5,    // flag: shadows of caption, menu bar and combo box text
    QV_SKIN_ITEM_STATUSBAR_TEXT_SHADOW = 6,  // flag: shadow under status bar text
    QV_SKIN_ITEM_REBAR_GRIP = 7,           // type: "ReBarGripSkinType"
    QV_SKIN_ITEM_CAPTION = 9,              // type: "CaptionSkinType"
    QV_SKIN_ITEM_STATUSBAR = 10,           // group: "statusbar.png"
    QV_SKIN_ITEM_MIN_BUTTON = 12,          // offset of the minimize button
    QV_SKIN_ITEM_MAXRES_BUTTON = 13,       // offset of the maximize/restore button
    QV_SKIN_ITEM_CLOSE_BUTTON = 14,        // offset of the close button
    QV_SKIN_ITEM_MINI_BUTTONS = 15,        // group: the three small buttons of the menu bar
    QV_SKIN_ITEM_APP_ICON = 16,            // flag: the application icon in the caption
};

// Metrics taken from the picture sizes.
enum QV_SKIN_METRIC : int {
    QV_SKIN_METRIC_BORDER_WIDTH = 0,
    QV_SKIN_METRIC_TOP_HEIGHT = 1,
    QV_SKIN_METRIC_CAPTION_HEIGHT = 2,
    QV_SKIN_METRIC_BUTTON_WIDTH = 3,
    QV_SKIN_METRIC_BUTTON_HEIGHT = 4,
    QV_SKIN_METRIC_MINI_BUTTON_WIDTH = 5,
    QV_SKIN_METRIC_MINI_BUTTON_HEIGHT = 6,
};

// Text colours of [Colors].
enum QV_SKIN_COLOR : int {
    QV_SKIN_COLOR_TITLEBAR_ACTIVE_TEXT = 0,
    QV_SKIN_COLOR_TITLEBAR_TEXT_SHADOW = 1,
    QV_SKIN_COLOR_TITLEBAR_INACTIVE_TEXT = 2,
    QV_SKIN_COLOR_STATUSBAR_TEXT = 3,
    QV_SKIN_COLOR_STATUSBAR_TEXT_SHADOW = 4,
    QV_SKIN_COLOR_COMMANDBAR_TEXT = 5,
    QV_SKIN_COLOR_COMMANDBAR_TEXT_SHADOW = 6,
    QV_SKIN_COLOR_COMMANDBAR_HOT_TEXT = 7,
    QV_SKIN_COLOR_COMMANDBAR_SELECT_TEXT = 8,
    QV_SKIN_COLOR_REBAR_BORDER_TL = 9,
    QV_SKIN_COLOR_REBAR_BORDER_BR = 10,
};

// How DrawSkinImage fills a rectangle from a picture.
enum QV_SKIN_DRAW : int {
    QV_SKIN_DRAW_TILE = 0,       // copies side by side, the last one cut
    QV_SKIN_DRAW_STRETCH = 1,    // both end thirds as they are, the middle third stretched
    QV_SKIN_DRAW_STRETCH_R = 2,  // the left part as it is, its next column stretched to the right
    QV_SKIN_DRAW_STRETCH_L = 3,  // the right part as it is, the first column stretched to the left
};

// A draw word of "skin.ini", without regard to case: "tile", "stretch", "stretch_r",
// "stretch_l"; anything else is stretch.
QV_SKIN_DRAW ParseSkinDrawMode(const std::wstring& text);
// 0 for "false" without regard to case, 1 for any other text.
int ParseSkinBool(const std::wstring& text);

// Why a skin's frame pictures give no frame: the picture, and for one too large its size (width
// of a border, height of a band) against the largest taken; limit 0: missing or not readable.
struct QV_SKIN_FRAME_REFUSAL {
    std::wstring file;
    int size = 0;
    int limit = 0;
};

// What one skin holds: its pictures and six tables by id. An id without an entry answers 0.
struct QV_SKIN_DATA {
    CQVSkinImage images[QV_SKIN_PART_COUNT];
    std::map<int, int> groups;
    std::map<int, int> metrics;
    std::map<int, int> types;
    std::map<int, POINT> offsets;
    std::map<int, int> flags;
    std::map<int, COLORREF> colors;
    // Set when frame pictures are there but give no frame (file empty otherwise).
    QV_SKIN_FRAME_REFUSAL frameRefusal;
    // The runs of pure magenta (RGB 255, 0, 255) of each corner picture (top left, top right,
    // bottom left, bottom right) that lie on the borders along the corner's two window edges, in
    // the picture's own coordinates: found once, when the skin is read.
    std::vector<RECT> cornerCuts[4];
};

// Threads: one manager serves the UI threads of every main frame. The current skin is replaced
// whole: LoadSkin builds the new one aside and swaps it in while holding the manager's lock, the
// same lock that painters hold while they draw (LockSkinManager or CQVSkinLock), so no picture
// goes away under a painter. The answers take the lock themselves; a picture from GetImage stays
// valid only while the caller holds it. Loads are serialised among themselves by a second lock
// that painters never wait for.
class CQVSkinManager {
public:
    // The skins are read from skinsFolder (no trailing backslash).
    explicit CQVSkinManager(std::wstring skinsFolder);
    ~CQVSkinManager();
    CQVSkinManager(const CQVSkinManager&) = delete;
    CQVSkinManager& operator=(const CQVSkinManager&) = delete;

    // The process's manager over the settings folder's "resources\skins", made on first use.
    static CQVSkinManager* GetInstance();
    static void DestroyInstance();
    // The settings folder's skins folder, without a trailing backslash.
    static std::wstring GetDefaultSkinsFolder();

    // Makes the named skin current; the same name (compared case-sensitively) changes nothing.
    // The empty name means no skin: its tables take their defaults from the skins folder itself.
    // A name that is not one of the skins folder's sub-folders (GetSkinFolders) is refused, as a
    // name read from a settings file must not lead outside that folder: false, nothing changes.
    bool LoadSkin(const std::wstring& name);
    std::wstring GetSkinName() const;
    // The current skin's "readme.html"; for no skin the skins folder's "readme_default.html".
    std::wstring GetReadmePath() const;
    const std::wstring& GetSkinsFolder() const { return m_skinsFolder; }
    // The sub-folders of the skins folder, in the order the file system lists them.
    std::vector<std::wstring> ListSkinFolders() const;

    // Once after each load whose frame pictures give no frame: the skin's name and why; false
    // when there is nothing (more) to tell.
    bool TakeFrameRefusal(std::wstring* skin, QV_SKIN_FRAME_REFUSAL* refusal);
    // The magenta runs of corner 0-3 (QV_SKIN_DATA::cornerCuts). Hold the lock while they are used.
    const std::vector<RECT>& GetCornerCuts(int corner) const;
    // A corner with more runs than this is not cut at all: real corners have a few.
    static constexpr size_t kMaxCornerCuts = 4096;

    // A picture by QV_SKIN_PART id (an empty one for ids outside 0-20). The inactive caption is
    // the active one when the skin has none. Hold the lock while the picture is used.
    const CQVSkinImage& GetImage(int part) const;
    bool IsGroupLoaded(int item) const;
    int GetMetric(int metric) const;
    QV_SKIN_DRAW GetSkinType(int item) const;
    int GetFlag(int item) const;
    COLORREF GetColor(int color) const;
    // Where a caption button lies relative to the window's top-right corner: the skin's own
    // offset when "skin.ini" gives one, else the default computed from the frame metrics.
    POINT GetCaptionButtonOffset(int item) const;
    // The 16 by 16 place of the application icon in the caption of a window rectangle.
    RECT GetAppIconRect(const RECT& windowRect, bool noBorder) const;

    void Lock() const { EnterCriticalSection(&m_cs); }
    void Unlock() const { LeaveCriticalSection(&m_cs); }

    // The two reading steps of LoadSkin, for any folder: every colour, type and flag entry (a
    // missing file or key gives the defaults), and the three picture runs with their groups and
    // metrics.
    static void ReadSkinIni(const std::wstring& path, QV_SKIN_DATA& data);
    static void LoadImages(const std::wstring& folder, QV_SKIN_DATA& data);

private:
    template <typename Value>
    Value Find(const std::map<int, Value> QV_SKIN_DATA::*table, int id) const;

    const std::wstring m_skinsFolder;
    mutable CRITICAL_SECTION m_cs;      // painters and every answer; guards m_data, m_name and m_refusalTold
    CRITICAL_SECTION m_loadCs;          // serialises LoadSkin
    std::unique_ptr<QV_SKIN_DATA> m_data;
    std::wstring m_name;
    bool m_refusalTold = false;  // under m_cs: TakeFrameRefusal answered for this load
};

// Hold the manager's lock while drawing with skin pictures.
void LockSkinManager();
void UnlockSkinManager();

// The lock of the process's manager for a scope, released also when drawing throws.
class CQVSkinLock {
public:
    CQVSkinLock() : m_manager(CQVSkinManager::GetInstance()) { m_manager->Lock(); }
    ~CQVSkinLock() { m_manager->Unlock(); }
    CQVSkinLock(const CQVSkinLock&) = delete;
    CQVSkinLock& operator=(const CQVSkinLock&) = delete;

private:
    CQVSkinManager* m_manager;
};

// The installed skins: the sub-folders of the process manager's skins folder.
std::vector<std::wstring> GetSkinFolders();

// Draws the picture at its own height from rect.top across rect's width by the draw mode (an
// unknown mode draws as stretch); rect's bottom is not used.
void DrawSkinImage(HDC dc, const CQVSkinImage& image, int mode, const RECT& rect);

// WM_PAINT of a window that the skin draws while it has the picture group: paint draws the whole
// client area into the paint's device context and says whether the skin still had the group.
// Without the group (or for a paint into a given device context) handled is cleared and the
// window paints itself; a skin that went away during the paint gets the window painted again.
LRESULT PaintFromSkin(HWND window, int group, WPARAM wParam, BOOL& handled, const std::function<bool(HDC)>& paint);
