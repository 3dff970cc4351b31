// LastOpen.ini: the last open files of a frame, written on close and opened again on start.
#include "frame/CQVLastOpenFiles.h"

#include <shlwapi.h>

#include <algorithm>

#include "base/Utility.h"
#include "frame/CQVRecentList.h"
#include "frame/SavedPlacement.h"
#include "platform/WideFormat.h"
#include "settings/CQVProfile.h"

namespace {

const wchar_t kSection[] = L"FileOpenState";

std::wstring Numbered(const wchar_t* stem, int n)
{
    return FormatText(L"%ls%02d", stem, n);
}

int ReadInt(const wchar_t* key, int missing, const wchar_t* iniPath)
{
    std::wstring value;
    if (!CQVProfile::GetInstance()->GetString(kSection, key, iniPath, value) || value.empty())
        return missing;
    return _wtoi(value.c_str());
}

// Tabs of one frame; a count beyond this is a damaged file, not a session.
constexpr int kMaxItems = 10000;

}  // namespace

void CQVLastOpenFiles::Write(const wchar_t* iniPath, const QV_LAST_OPEN_FILES& files)
{
    CQVProfile* profile = CQVProfile::GetInstance();
    profile->DeleteSection(kSection, iniPath);
    if (files.items.empty())
        return;
    for (size_t i = 0; i < files.items.size(); ++i) {
        const int n = static_cast<int>(i);
        profile->WriteString(kSection, Numbered(L"Item", n).c_str(), files.items[i].path.c_str(), iniPath);
        if (files.items[i].hasPlacement)
            WritePlacement(kSection, Numbered(L"Placement", n).c_str(), iniPath, files.items[i].placement);
    }
    profile->WriteInt(kSection, L"Count", static_cast<int>(files.items.size()), iniPath);
    profile->WriteInt(kSection, L"Active", files.active, iniPath);
    profile->WriteInt(kSection, L"Maximize", files.maximize > 0 ? 1 : 0, iniPath);
}

QV_LAST_OPEN_FILES CQVLastOpenFiles::Read(const wchar_t* iniPath)
{
    QV_LAST_OPEN_FILES files;
    const int count = std::min(ReadInt(L"Count", 0, iniPath), kMaxItems);
    const int active = ReadInt(L"Active", -1, iniPath);
    for (int i = 0; i < count; ++i) {
        QV_LAST_OPEN_ITEM item;
        if (!CQVProfile::GetInstance()->GetString(kSection, Numbered(L"Item", i).c_str(), iniPath, item.path) ||
            item.path.empty() || PathIsRelativeW(item.path.c_str()) || IsDevicePath(item.path))
            continue;
        item.hasPlacement = ReadPlacement(kSection, Numbered(L"Placement", i).c_str(), iniPath, item.placement);
        if (i == active)
            files.active = static_cast<int>(files.items.size());
        files.items.push_back(std::move(item));
    }
    files.maximize = ReadInt(L"Maximize", -1, iniPath);
    return files;
}

QV_LAST_OPEN_FILES CQVLastOpenFiles::Merge(const QV_LAST_OPEN_FILES& stored, const QV_LAST_OPEN_FILES& mine)
{
    QV_LAST_OPEN_FILES merged = stored;
    auto indexOf = [&merged](const std::wstring& path) {
        for (size_t i = 0; i < merged.items.size(); ++i)
            if (SamePath(merged.items[i].path, path))
                return static_cast<int>(i);
        return -1;
    };
    int myActive = -1;
    for (size_t i = 0; i < mine.items.size(); ++i) {
        int at = indexOf(mine.items[i].path);
        if (at < 0 && static_cast<int>(merged.items.size()) < kMaxItems) {
            at = static_cast<int>(merged.items.size());
            merged.items.push_back(mine.items[i]);
        }
        if (static_cast<int>(i) == mine.active)
            myActive = at;
    }
    if (myActive >= 0) {
        merged.active = myActive;
        merged.maximize = mine.maximize;
    }
    return merged;
}

void CQVLastOpenFiles::Restore(const QV_LAST_OPEN_FILES& files, ILastOpenTarget& target)
{
    HWND lastPlaced = nullptr;
    bool earlierMaximized = false;
    for (const QV_LAST_OPEN_ITEM& item : files.items) {
        target.OpenPath(item.path);
        if (!item.hasPlacement)
            continue;
        WINDOWPLACEMENT placement = item.placement;
        // MDI children are maximized all together; a normal one after a maximized one would
        // bring every child back to normal.
        if (earlierMaximized)
            placement.showCmd = SW_SHOWMAXIMIZED;
        else
            earlierMaximized = placement.showCmd == SW_SHOWMAXIMIZED;
        if (HWND child = target.FindChild(item.path)) {
            target.PlaceChild(child, placement);
            lastPlaced = child;
        }
    }
    if (lastPlaced && !target.IsClosingChildren())
        target.ReactToActivation(lastPlaced);

    if (files.active >= 0 && files.active < static_cast<int>(files.items.size())) {
        if (HWND child = target.FindChild(files.items[files.active].path))
            target.ActivateAndFocus(child);
        else if (HWND first = target.FirstTab())
            target.ActivateMaximized(first);
    } else if (files.maximize != 0) {
        target.MaximizeActiveChild();
    }
}
