// Section "Relation" of "Vemo.ini" through the helper's 8-bit store.
#include "helper/RelationList.h"

#include <windows.h>
#include <algorithm>
#include <cstdio>
#include "helper/CQVProfile.h"
#include "helper/HelperUi.h"

namespace helper {

namespace {

constexpr char kSection[] = "Relation";
// A count no list comes near: a damaged "Count" must not make the reader ask for billions of
// keys that are not there.
constexpr int kMaxItems = 65536;

std::string ItemKey(int index)
{
    char key[32];
    std::snprintf(key, sizeof key, "Item%02d", index);
    return key;
}

std::wstring FromSystemCodePage(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

}  // namespace

std::vector<std::wstring> ReadRelationList(const std::wstring& iniPath)
{
    CQVProfile* store = CQVProfile::GetInstance();
    const int count = std::min(store->GetInt(kSection, "Count", 0, iniPath), kMaxItems);
    std::vector<std::wstring> extensions;
    for (int i = 0; i < count; ++i)
        extensions.push_back(FromSystemCodePage(store->GetString(kSection, ItemKey(i), "", iniPath)));
    return extensions;
}

bool SaveRelationList(const std::wstring& iniPath, const std::vector<std::wstring>& extensions)
{
    CQVProfile* store = CQVProfile::GetInstance();
    const int before = std::min(store->GetInt(kSection, "Count", 0, iniPath), kMaxItems);
    bool stored = store->WriteInt(kSection, "Count", static_cast<int>(extensions.size()), iniPath);
    for (size_t i = 0; stored && i < extensions.size(); ++i)
        stored = store->WriteString(kSection, ItemKey(static_cast<int>(i)), ToSystemCodePage(extensions[i]), iniPath);
    // The items of a longer list before, and any left past it by an older helper.
    for (int i = static_cast<int>(extensions.size()); stored && i < kMaxItems; ++i) {
        const std::string key = ItemKey(i);
        if (i >= before && !store->HasKey(kSection, key, iniPath))
            break;
        store->DeleteKey(kSection, key, iniPath);
    }
    // The store refuses only names that would not read back, and a new section that a list block
    // running past the end of the file would swallow; the names here are plain, and the section
    // is the first thing written. A refusal thus changes nothing, and the file leaves the store
    // either way, so that the next read sees the disk.
    const bool written = store->CloseFile(iniPath);
    return stored && written;
}

}  // namespace helper
