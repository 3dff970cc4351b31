// CQVSkinManager: reading "skin.ini" and the PNG parts of a skin, swapping the current skin,
// the painters' questions, and DrawSkinImage.
#include "widgets/CQVSkinManager.h"

#include <algorithm>
#include <utility>

#include "base/Folders.h"
#include "base/SingleLock.h"
#include "base/Singletons.h"
#include "settings/CQVProfile.h"

namespace {

// Reads a skin folder into one QV_SKIN_DATA and answers painters from it. LoadSkin fills a new
// data object from "skin.ini" and the PNG files while the old one is still being drawn, then swaps
// the two under m_cs. The answers look up ids in that object under the same lock; references to
// pictures and corner cuts outlive the call only while the caller holds the lock. DrawSkinImage
// and PaintFromSkin sit on top: the latter checks that a group is loaded, and the painter passes
// the pictures to the former.
CQVSkinManager* g_skinManager = nullptr;
// Guards only the pointer above, not the manager's contents. It is statically initialised, so
// GetInstance can run even during the start-up of other globals.
SRWLOCK g_skinManagerCreation = SRWLOCK_INIT;
const CQVSingletonRegistrar g_skinManagerRegistrar(QV_SINGLETON_SKIN_MANAGER, &CQVSkinManager::DestroyInstance);

// Compares ordinally with explicit lengths, so the user's locale plays no part. A failed
// comparison returns 0, which is not CSTR_EQUAL, and so counts as different.
bool EqualsNoCase(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// One colour of [Colors], in the order they are read (the title shadow follows the command bar
// shadow, whose value is its default).
struct SkinColorKey {
    int id;
    const wchar_t* key;
    // Used when the file gives no colour; kSkinNoDefault means the fallback is worked out while
    // reading.
    COLORREF fallback;
};
// RGB() leaves the top byte zero, so this marker can't collide with a real fallback colour.
constexpr COLORREF kSkinNoDefault = 0xFFFFFFFF;
// The largest frame a skin may draw: a border or top band of 32 pixels and a caption of 96.
constexpr int kMaxFrameBorder = 32;
constexpr int kMaxCaptionHeight = 96;
// Caption buttons sit within this many pixels of the caption's right and top edges.
constexpr int kMaxButtonOffset = 1000;
const SkinColorKey kSkinColorKeys[] = {
    {QV_SKIN_COLOR_STATUSBAR_TEXT, L"StatusBarText", RGB(0, 0, 0)},
    {QV_SKIN_COLOR_STATUSBAR_TEXT_SHADOW, L"StatusBarTextShadow", RGB(0, 0, 0)},
    {QV_SKIN_COLOR_COMMANDBAR_TEXT, L"CommandBarText", RGB(0, 0, 0)},
    {QV_SKIN_COLOR_COMMANDBAR_TEXT_SHADOW, L"CommandBarTextShadow", RGB(0xC0, 0xC0, 0xC0)},
    {QV_SKIN_COLOR_COMMANDBAR_HOT_TEXT, L"CommandBarHotText", RGB(0, 0, 0)},
    {QV_SKIN_COLOR_COMMANDBAR_SELECT_TEXT, L"CommandBarSelectText", RGB(0, 0, 0)},
    {QV_SKIN_COLOR_TITLEBAR_ACTIVE_TEXT, L"TitleBarActiveText", RGB(0xFF, 0xFF, 0xFF)},
    {QV_SKIN_COLOR_TITLEBAR_INACTIVE_TEXT, L"TitleBarInactiveText", RGB(0xC0, 0xC0, 0xC0)},
    {QV_SKIN_COLOR_TITLEBAR_TEXT_SHADOW, L"TitleBarTextShadow", kSkinNoDefault},
    {QV_SKIN_COLOR_REBAR_BORDER_TL, L"ReBarBorderTL", RGB(0xAC, 0xA8, 0x99)},
    {QV_SKIN_COLOR_REBAR_BORDER_BR, L"ReBarBorderBR", RGB(0xFF, 0xFF, 0xFF)},
};

// The picture files by part, as the skins name them.
const wchar_t* const kSkinPartFiles[QV_SKIN_PART_COUNT] = {
    L"topleft.png",     L"topright.png",     L"topcenter.png",    L"middleleft.png",   L"middleright.png",
    L"bottomleft.png",  L"bottomright.png",  L"bottomcenter.png", L"caption.png",      L"caption_ia.png",
    L"rebar.png",       L"gripper.png",      L"chevron.png",      L"statusbar.png",    L"sys_min.PNG",
    L"sys_max.png",     L"sys_res.png",      L"sys_cls.png",      L"mini_sys_min.PNG", L"mini_sys_res.png",
    L"mini_sys_cls.png",
};

// Loading follows this order and stops at the first failure. The top left corner must stay first:
// its absence is what tells a skin without a frame from a broken one.
const QV_SKIN_PART kFrameRun[] = {
    QV_SKIN_PART_TOP_LEFT,    QV_SKIN_PART_TOP_RIGHT,     QV_SKIN_PART_TOP_CENTER,    QV_SKIN_PART_MIDDLE_LEFT,
    QV_SKIN_PART_MIDDLE_RIGHT, QV_SKIN_PART_BOTTOM_LEFT,  QV_SKIN_PART_BOTTOM_RIGHT,  QV_SKIN_PART_BOTTOM_CENTER,
    QV_SKIN_PART_CAPTION,     QV_SKIN_PART_CAPTION_INACTIVE, QV_SKIN_PART_SYS_MIN,    QV_SKIN_PART_SYS_MAX,
    QV_SKIN_PART_SYS_RESTORE, QV_SKIN_PART_SYS_CLOSE,
};
const QV_SKIN_PART kMiniRun[] = {QV_SKIN_PART_MINI_MIN, QV_SKIN_PART_MINI_RESTORE, QV_SKIN_PART_MINI_CLOSE};

// The part id indexes both the picture array and kSkinPartFiles, so the file table must keep the
// order of QV_SKIN_PART.
bool LoadSkinPart(const std::wstring& folder, QV_SKIN_DATA& data, QV_SKIN_PART part)
{
    return data.images[part].LoadFile(folder + L"\\" + kSkinPartFiles[part]);
}

// The magenta runs of a corner picture on the borders along its two window edges (right: the
// corner sits at the window's right edge; bottom: at its bottom edge), in the picture's own
// coordinates; none when there are more than a corner ever needs.
std::vector<RECT> FindCornerCuts(const CQVSkinImage& image, bool right, bool bottom, int border, int band)
{
    std::vector<RECT> cuts;
    const int w = image.GetWidth(), h = image.GetHeight();
    auto cut = [&](int x, int y) {
        // A pixel counts when it lies in either strip, not only where they cross. For a 20 by 20
        // bottom right corner with border and band of 4, that is x >= 16 or y >= 16.
        const bool onBorder = (bottom ? y >= h - band : y < band) || (right ? x >= w - border : x < border);
        // The mask drops the alpha byte. Pixels are held premultiplied, so half-transparent
        // magenta has red and blue near 0x80 and does not match.
        return onBorder && (image.GetPixel(x, y) & 0xFFFFFFu) == 0xFF00FFu;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w;) {
            if (!cut(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            // Leaves x on the first pixel past the run, which makes the rectangle half-open:
            // magenta at x 3 to 5 in row 2 gives {3, 2, 6, 3}.
            while (x < w && cut(x, y))
                ++x;
            // Checked before adding, so exactly kMaxCornerCuts runs are still kept; one more
            // discards them all and leaves the corner uncut.
            if (cuts.size() == CQVSkinManager::kMaxCornerCuts)
                return {};
            cuts.push_back(RECT{start, y, x, y + 1});
        }
    }
    return cuts;
}

// A missing key becomes an empty string, which ParseSkinDrawMode turns into stretch and
// ParseSkinBool into 1. Those are the defaults of the entries read this way.
std::wstring ReadSkinControl(CQVProfile* profile, const wchar_t* key, const std::wstring& path)
{
    std::wstring value;
    return profile->GetString(L"Controls", key, path.c_str(), value) ? value : std::wstring();
}

}  // namespace

QV_SKIN_DRAW ParseSkinDrawMode(const std::wstring& text)
{
    if (EqualsNoCase(text, L"tile"))
        return QV_SKIN_DRAW_TILE;
    if (EqualsNoCase(text, L"stretch_r"))
        return QV_SKIN_DRAW_STRETCH_R;
    if (EqualsNoCase(text, L"stretch_l"))
        return QV_SKIN_DRAW_STRETCH_L;
    return QV_SKIN_DRAW_STRETCH;
}

int ParseSkinBool(const std::wstring& text) { return EqualsNoCase(text, L"false") ? 0 : 1; }

// m_data is never null from here on: it starts as an empty set and is later only swapped for
// another, so the answers use it without a check.
CQVSkinManager::CQVSkinManager(std::wstring skinsFolder)
    : m_skinsFolder(std::move(skinsFolder)), m_data(std::make_unique<QV_SKIN_DATA>())
{
    InitializeCriticalSectionAndSpinCount(&m_cs, 0);
    InitializeCriticalSection(&m_loadCs);
}

// No thread may still hold or wait for either lock, nor use a picture of this manager.
CQVSkinManager::~CQVSkinManager()
{
    m_data.reset();
    DeleteCriticalSection(&m_loadCs);
    DeleteCriticalSection(&m_cs);
}

// The lock keeps two first callers from making two managers. The pointer returned is not counted:
// it is valid until DestroyInstance, and a call after that makes a new manager.
CQVSkinManager* CQVSkinManager::GetInstance()
{
    AcquireSRWLockExclusive(&g_skinManagerCreation);
    if (!g_skinManager)
        g_skinManager = new CQVSkinManager(GetDefaultSkinsFolder());
    CQVSkinManager* manager = g_skinManager;
    ReleaseSRWLockExclusive(&g_skinManagerCreation);
    return manager;
}

void CQVSkinManager::DestroyInstance()
{
    AcquireSRWLockExclusive(&g_skinManagerCreation);
    // The pointer is taken out under the lock but deleted outside it. An SRW lock is not
    // recursive, so cleanup that came back to GetInstance while it was held would deadlock.
    CQVSkinManager* manager = std::exchange(g_skinManager, nullptr);
    ReleaseSRWLockExclusive(&g_skinManagerCreation);
    delete manager;
}

// Joined without a separator, so this relies on GetSettingsFolder ending in a backslash.
std::wstring CQVSkinManager::GetDefaultSkinsFolder() { return GetSettingsFolder() + L"resources\\skins"; }

std::vector<std::wstring> CQVSkinManager::ListSkinFolders() const
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    // The directory limit is only a hint that file systems may ignore, hence the attribute test
    // below. If the search fails the list is empty, and LoadSkin then refuses every name but the
    // empty one.
    HANDLE find = FindFirstFileExW((m_skinsFolder + L"\\*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchLimitToDirectories, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        // LoadSkin takes this list as the names it may load, so leaving out ".." also keeps a skin
        // name from leading to the parent folder.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
}

bool CQVSkinManager::LoadSkin(const std::wstring& name)
{
    // Lock order is m_loadCs, then m_cs. A caller that already holds the manager's lock could
    // deadlock with another load, which owns m_loadCs and waits for m_cs.
    CSingleLock loading(&m_loadCs);
    {
        Lock();
        const bool same = name == m_name;
        Unlock();
        if (same)
            return true;
    }
    if (!name.empty()) {
        const std::vector<std::wstring> installed = ListSkinFolders();
        // The whole name must equal a listed folder, so a name with a path in it, such as
        // "..\other", is refused before any path is built from it.
        if (std::none_of(installed.begin(), installed.end(),
                         [&](const std::wstring& folder) { return EqualsNoCase(folder, name); }))
            return false;
    }
    const std::wstring folder = m_skinsFolder + L"\\" + name;
    auto fresh = std::make_unique<QV_SKIN_DATA>();
    // Both reading steps run without m_cs, so painters go on with the old skin during slow file
    // work. Neither reports failure: a skin with missing files still becomes current, with
    // defaults and absent groups.
    ReadSkinIni(folder + L"\\skin.ini", *fresh);
    LoadImages(folder + L"\\controls", *fresh);
    Lock();
    std::swap(m_data, fresh);
    m_name = name;
    // Reset together with the swap, so that a refusal belonging to the new skin can be told once.
    m_refusalTold = false;
    Unlock();
    return true;  // the old skin goes with `fresh`, after the lock is left
}

std::wstring CQVSkinManager::GetSkinName() const
{
    Lock();
    std::wstring name = m_name;
    Unlock();
    return name;
}

std::wstring CQVSkinManager::GetReadmePath() const
{
    // Works on a copy of the name, so no lock is held while the path is built. Whether the file
    // exists is not checked.
    const std::wstring name = GetSkinName();
    if (name.empty())
        return m_skinsFolder + L"\\readme_default.html";
    return m_skinsFolder + L"\\" + name + L"\\readme.html";
}

void CQVSkinManager::ReadSkinIni(const std::wstring& path, QV_SKIN_DATA& data)
{
    CQVProfile* profile = CQVProfile::GetInstance();
    for (const SkinColorKey& c : kSkinColorKeys) {
        // The command bar shadow must already be in the table here; read in the other order, the
        // lookup would insert 0 and the title shadow would default to black.
        const COLORREF fallback =
            c.fallback == kSkinNoDefault ? data.colors[QV_SKIN_COLOR_COMMANDBAR_TEXT_SHADOW] : c.fallback;
        data.colors[c.id] = profile->GetColor(c.key, fallback, path.c_str());
    }
    auto control = [&](const wchar_t* key) { return ReadSkinControl(profile, key, path); };
    // The two shadows are off unless the skin turns them on; the other switches are on unless
    // it turns them off.
    auto switchedOn = [&](const wchar_t* key) {
        // Asks the profile directly, since ReadSkinControl would turn a missing key into an empty
        // string, which ParseSkinBool reads as on.
        std::wstring value;
        return profile->GetString(L"Controls", key, path.c_str(), value) ? ParseSkinBool(value) : 0;
    };
    data.types[QV_SKIN_ITEM_REBAR] = ParseSkinDrawMode(control(L"ReBarSkinType"));
    data.flags[QV_SKIN_ITEM_REBAR_HORZ_BORDER] = ParseSkinBool(control(L"ReBarDrawHorzBorder"));
    data.flags[QV_SKIN_ITEM_REBAR_VERT_BORDER] = ParseSkinBool(control(L"ReBarDrawVertBorder"));
    data.types[QV_SKIN_ITEM_REBAR_GRIP] = ParseSkinDrawMode(control(L"ReBarGripSkinType"));
    data.flags[QV_SKIN_ITEM_REBAR_TEXT_SHADOW] = switchedOn(L"ReBarTextShadow");
    data.flags[QV_SKIN_ITEM_STATUSBAR_TEXT_SHADOW] = switchedOn(L"StatusBarTextShadow");
    data.types[QV_SKIN_ITEM_CAPTION] = ParseSkinDrawMode(control(L"CaptionSkinType"));
    const struct {
        int item;
        const wchar_t* x;
        const wchar_t* y;
    } buttons[] = {
        {QV_SKIN_ITEM_MIN_BUTTON, L"TitleBarMinimizeButtonX", L"TitleBarMinimizeButtonY"},
        {QV_SKIN_ITEM_MAXRES_BUTTON, L"TitleBarMaximizeRestoreButtonX", L"TitleBarMaximizeRestoreButtonY"},
        {QV_SKIN_ITEM_CLOSE_BUTTON, L"TitleBarCloseButtonX", L"TitleBarCloseButtonY"},
    };
    for (const auto& b : buttons) {
        const std::wstring x = control(b.x);
        // X decides whether the skin places the button. Without it no entry is made, Y is ignored,
        // and GetCaptionButtonOffset computes a default. With X alone, Y becomes 0, as does text
        // that is not a number. An X of -5000 is held at -1000.
        if (!x.empty())
            data.offsets[b.item] = POINT{std::clamp(_wtoi(x.c_str()), -kMaxButtonOffset, kMaxButtonOffset),
                                         std::clamp(_wtoi(control(b.y).c_str()), -kMaxButtonOffset, kMaxButtonOffset)};
    }
    data.flags[QV_SKIN_ITEM_APP_ICON] = ParseSkinBool(control(L"ApplicationIconVisible"));
    // Nothing was written; the next load reads the file from disk again.
    profile->CloseFile(path.c_str());
}

void CQVSkinManager::LoadImages(const std::wstring& folder, QV_SKIN_DATA& data)
{
    // Within a run the first file that fails ends the run; its group stays absent.
    // A skin without the first picture has no frame; one that has some of them but not a
    // readable set is told to the user.
    bool frame = true;
    bool started = false;
    for (QV_SKIN_PART part : kFrameRun) {
        // Needed for the first picture only: a missing "topleft.png" is a skin without a frame and
        // is not reported, while one that exists but can't be decoded is.
        const bool there = GetFileAttributesW((folder + L"\\" + kSkinPartFiles[part]).c_str()) != INVALID_FILE_ATTRIBUTES;
        // The inactive caption may fail without ending the run, because GetImage puts the active
        // caption in its place.
        if (!LoadSkinPart(folder, data, part) && part != QV_SKIN_PART_CAPTION_INACTIVE) {
            frame = false;
            if (started || there)
                data.frameRefusal = QV_SKIN_FRAME_REFUSAL{kSkinPartFiles[part], 0, 0};
            break;
        }
        started = true;
    }
    // Frame parts larger than a frame ever needs would leave no room for the text: such a skin
    // draws no frame, and the window keeps the system's.
    if (frame) {
        const struct {
            QV_SKIN_PART part;
            int size;
            int limit;
        } caps[] = {
            {QV_SKIN_PART_MIDDLE_LEFT, data.images[QV_SKIN_PART_MIDDLE_LEFT].GetWidth(), kMaxFrameBorder},
            {QV_SKIN_PART_TOP_CENTER, data.images[QV_SKIN_PART_TOP_CENTER].GetHeight(), kMaxFrameBorder},
            {QV_SKIN_PART_CAPTION, data.images[QV_SKIN_PART_CAPTION].GetHeight(), kMaxCaptionHeight},
        };
        for (const auto& cap : caps) {
            // Equality is allowed. A caption picture 120 pixels high gives the refusal
            // {"caption.png", 120, 96}; only the first part over its limit is reported.
            if (cap.size > cap.limit) {
                frame = false;
                data.frameRefusal = QV_SKIN_FRAME_REFUSAL{kSkinPartFiles[cap.part], cap.size, cap.limit};
                break;
            }
        }
    }
    // Pictures loaded before a refusal stay in data.images, so painters must go by the group, not
    // by whether a single picture is there. The frame metrics, too, are set only here and
    // otherwise answer 0.
    if (frame) {
        const int border = data.images[QV_SKIN_PART_MIDDLE_LEFT].GetWidth();
        const int band = data.images[QV_SKIN_PART_TOP_CENTER].GetHeight();
        const QV_SKIN_PART corners[] = {QV_SKIN_PART_TOP_LEFT, QV_SKIN_PART_TOP_RIGHT, QV_SKIN_PART_BOTTOM_LEFT,
                                        QV_SKIN_PART_BOTTOM_RIGHT};
        // Bit 0 of the index means right and bit 1 means bottom, so 3 is the bottom right corner.
        // The order of corners and the index callers pass to GetCornerCuts must both match this.
        for (int i = 0; i < 4; ++i)
            data.cornerCuts[i] = FindCornerCuts(data.images[corners[i]], (i & 1) != 0, (i & 2) != 0, border, band);
        data.groups[QV_SKIN_ITEM_FRAME] = 1;
        data.metrics[QV_SKIN_METRIC_BORDER_WIDTH] = data.images[QV_SKIN_PART_MIDDLE_LEFT].GetWidth();
        data.metrics[QV_SKIN_METRIC_TOP_HEIGHT] = data.images[QV_SKIN_PART_TOP_CENTER].GetHeight();
        data.metrics[QV_SKIN_METRIC_CAPTION_HEIGHT] = data.images[QV_SKIN_PART_CAPTION].GetHeight();
        // One third of the picture's width, remainder dropped: 63 and 64 both give 21.
        data.metrics[QV_SKIN_METRIC_BUTTON_WIDTH] = data.images[QV_SKIN_PART_SYS_MIN].GetWidth() / 3;
        data.metrics[QV_SKIN_METRIC_BUTTON_HEIGHT] = data.images[QV_SKIN_PART_SYS_MIN].GetHeight();
        // Tried only for a skin with a frame. all_of stops at the first failure, and the group is
        // set only when all three pictures are loaded.
        if (std::all_of(std::begin(kMiniRun), std::end(kMiniRun),
                        [&](QV_SKIN_PART part) { return LoadSkinPart(folder, data, part); })) {
            data.groups[QV_SKIN_ITEM_MINI_BUTTONS] = 1;
            data.metrics[QV_SKIN_METRIC_MINI_BUTTON_WIDTH] = data.images[QV_SKIN_PART_MINI_MIN].GetWidth() / 3;
            data.metrics[QV_SKIN_METRIC_MINI_BUTTON_HEIGHT] = data.images[QV_SKIN_PART_MINI_MIN].GetHeight();
        }
    }
    if (LoadSkinPart(folder, data, QV_SKIN_PART_REBAR)) {
        data.groups[QV_SKIN_ITEM_REBAR] = 1;
        // Gripper and chevron count only together, and only on top of a rebar picture.
        if (LoadSkinPart(folder, data, QV_SKIN_PART_GRIPPER) && LoadSkinPart(folder, data, QV_SKIN_PART_CHEVRON))
            data.groups[QV_SKIN_ITEM_GRIPPER] = 1;
    }
    if (LoadSkinPart(folder, data, QV_SKIN_PART_STATUSBAR))
        data.groups[QV_SKIN_ITEM_STATUSBAR] = 1;
}

// Copies the value out under the lock, so the result stays good after a skin swap. It uses find
// because operator[] would add entries to a shared table. Painters that already hold the lock may
// call this, as a critical section can be entered again by its owner.
template <typename Value>
Value CQVSkinManager::Find(const std::map<int, Value> QV_SKIN_DATA::*table, int id) const
{
    Lock();
    const std::map<int, Value>& entries = (*m_data).*table;
    auto it = entries.find(id);
    Value value = it != entries.end() ? it->second : Value{};
    Unlock();
    return value;
}

bool CQVSkinManager::TakeFrameRefusal(std::wstring* skin, QV_SKIN_FRAME_REFUSAL* refusal)
{
    CSingleLock hold(&m_cs);
    if (m_refusalTold || m_data->frameRefusal.file.empty())
        return false;
    // Set only when there is something to tell, and under the lock, so of several windows asking
    // after a load just one gets the answer.
    m_refusalTold = true;
    *skin = m_name;
    *refusal = m_data->frameRefusal;
    return true;
}

const std::vector<RECT>& CQVSkinManager::GetCornerCuts(int corner) const
{
    static const std::vector<RECT> kNone;
    if (corner < 0 || corner >= 4)
        return kNone;
    Lock();
    // The lock is left before the caller uses the reference, so only the caller's own hold on it
    // keeps a swap from freeing the vector.
    const std::vector<RECT>& cuts = m_data->cornerCuts[corner];
    Unlock();
    return cuts;
}

const CQVSkinImage& CQVSkinManager::GetImage(int part) const
{
    static const CQVSkinImage kNoImage;
    if (part < 0 || part >= QV_SKIN_PART_COUNT)
        return kNoImage;
    Lock();
    const CQVSkinImage* image = &m_data->images[part];
    // Decided under the lock, so both pictures come from the same skin.
    if (part == QV_SKIN_PART_CAPTION_INACTIVE && image->IsNull())
        image = &m_data->images[QV_SKIN_PART_CAPTION];
    Unlock();
    return *image;
}

bool CQVSkinManager::IsGroupLoaded(int item) const { return Find(&QV_SKIN_DATA::groups, item) != 0; }

int CQVSkinManager::GetMetric(int metric) const { return Find(&QV_SKIN_DATA::metrics, metric); }

QV_SKIN_DRAW CQVSkinManager::GetSkinType(int item) const
{
    // An id without an entry answers 0, which is QV_SKIN_DRAW_TILE, not the stretch that
    // ReadSkinIni stores for a missing key.
    return static_cast<QV_SKIN_DRAW>(Find(&QV_SKIN_DATA::types, item));
}

int CQVSkinManager::GetFlag(int item) const { return Find(&QV_SKIN_DATA::flags, item); }

COLORREF CQVSkinManager::GetColor(int color) const { return Find(&QV_SKIN_DATA::colors, color); }

POINT CQVSkinManager::GetCaptionButtonOffset(int item) const
{
    Lock();
    auto it = m_data->offsets.find(item);
    const bool given = it != m_data->offsets.end();
    const POINT offset = given ? it->second : POINT{0, 0};
    Unlock();
    if (given)
        return offset;
    // Each metric takes the lock by itself. A caller that holds the lock around the whole call
    // gets the values from one skin even if another is being loaded.
    const int top = GetMetric(QV_SKIN_METRIC_TOP_HEIGHT);
    const int caption = GetMetric(QV_SKIN_METRIC_CAPTION_HEIGHT);
    const int button = GetMetric(QV_SKIN_METRIC_BUTTON_WIDTH);
    const int y = caption / 2 - button / 2 + top;
    switch (item) {
    case QV_SKIN_ITEM_MIN_BUTTON:
        // X counts leftwards from the window's right edge. With buttons 21 wide the three start at
        // -74, -51 and -28, which leaves 2 pixels between neighbours and 7 after the close button.
        return POINT{-11 - 3 * button, y};
    case QV_SKIN_ITEM_MAXRES_BUTTON:
        return POINT{-9 - 2 * button, y};
    case QV_SKIN_ITEM_CLOSE_BUTTON:
        return POINT{-7 - button, y};
    default:
        return POINT{0, 0};
    }
}

RECT CQVSkinManager::GetAppIconRect(const RECT& windowRect, bool noBorder) const
{
    const int border = noBorder ? 0 : GetMetric(QV_SKIN_METRIC_BORDER_WIDTH);
    const int top = noBorder ? 0 : GetMetric(QV_SKIN_METRIC_TOP_HEIGHT);
    const int caption = GetMetric(QV_SKIN_METRIC_CAPTION_HEIGHT);
    RECT icon;
    icon.left = windowRect.left + border + 2;
    // Centres the 16 pixel icon on the caption's middle. For a window top of 50, a top band of 4
    // and a caption of 30 this is 50 + 4 + 15 - 8 = 61, so the icon ends at 77.
    icon.top = windowRect.top + top + caption / 2 - 8;
    icon.right = icon.left + 16;
    icon.bottom = icon.top + 16;
    return icon;
}

// Calls may nest, but each needs its own UnlockSkinManager on the same thread, and the manager
// must not be destroyed in between, since both look it up anew.
void LockSkinManager() { CQVSkinManager::GetInstance()->Lock(); }

void UnlockSkinManager() { CQVSkinManager::GetInstance()->Unlock(); }

std::vector<std::wstring> GetSkinFolders() { return CQVSkinManager::GetInstance()->ListSkinFolders(); }

void DrawSkinImage(HDC dc, const CQVSkinImage& image, int mode, const RECT& rect)
{
    if (image.IsNull())
        return;
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    const int r = rect.right - rect.left;
    const int top = rect.top;
    // Source and destination share the height h, so pictures are only ever stretched sideways.
    auto part = [&](int x, int width, int sourceX, int sourceWidth) {
        image.Draw(dc, RECT{x, top, x + width, top + h}, RECT{sourceX, 0, sourceX + sourceWidth, h});
    };
    switch (mode) {
    case QV_SKIN_DRAW_TILE:
        for (int x = rect.left; x < rect.right; x += w) {
            // The source is cut to the same width, so the last tile is clipped rather than
            // squeezed: a picture 10 wide over 25 pixels draws 10, 10 and 5.
            const int width = std::min(w, static_cast<int>(rect.right - x));
            part(x, width, 0, width);
        }
        break;
    case QV_SKIN_DRAW_STRETCH_R: {
        // Holds back at least the last column for stretching. With w 10 and r 25, columns 0 to 8
        // are copied and column 9 fills the other 16 pixels. With r 6 only columns 0 to 5 are
        // drawn; a picture one pixel wide is all stretch.
        const int a = std::min(r, w - 1);
        if (a > 0)
            part(rect.left, a, 0, a);
        if (r - a > 0)
            part(rect.left + a, r - a, a, 1);
        break;
    }
    case QV_SKIN_DRAW_STRETCH_L: {
        // The mirror of the case above: with w 10 and r 25, columns 1 to 9 end at the right edge
        // and column 0 fills the 16 pixels before them. With r 6, columns 4 to 9 are drawn.
        const int a = std::min(r, w - 1);
        if (a > 0)
            part(rect.right - a, a, w - a, a);
        if (r - a > 0)
            part(rect.left, r - a, 0, 1);
        break;
    }
    default: {
        // With w 10 and r 25, t is 3: three columns stay at each end and the middle 4 spread over
        // 19 pixels. Pictures under 3 wide have no ends and are stretched whole. When r is less
        // than 2 * t the middle is skipped and the right end is drawn over part of the left.
        const int t = w / 3;
        // COLORONCOLOR drops or repeats columns instead of mixing them. The device context belongs
        // to the caller, so its mode is put back below; 0 means the call failed and there is
        // nothing to restore.
        const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
        if (t > 0) {
            part(rect.left, t, 0, t);
            part(rect.right - t, t, w - t, t);
        }
        if (r - 2 * t > 0)
            part(rect.left + t, r - 2 * t, t, w - 2 * t);
        if (oldMode)
            SetStretchBltMode(dc, oldMode);
        break;
    }
    }
}

LRESULT PaintFromSkin(HWND window, int group, WPARAM wParam, BOOL& handled, const std::function<bool(HDC)>& paint)
{
    // Left before BeginPaint, so the update region is still there for the window's own painting.
    if (wParam || !CQVSkinManager::GetInstance()->IsGroupLoaded(group)) {
        handled = FALSE;
        return 0;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // The lock is not held between the group check and this call, so the skin may change in the
    // meantime; paint therefore reports whether it still found the group.
    const bool painted = paint(dc);
    EndPaint(window, &ps);
    // BeginPaint has already validated the window, so without this no new WM_PAINT would come. On
    // the next one the group check fails and the window paints itself.
    if (!painted)
        InvalidateRect(window, nullptr, TRUE);
    return 0;
}
