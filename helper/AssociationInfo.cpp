// Extension names, ProgIDs, icon locations and the change test of the association list.
#include "helper/AssociationInfo.h"

#include <cwchar>
#include "base/Utility.h"
#include <climits>

namespace helper {

// The period is not in the set, so ".txt" and "tar.gz" are both refused; 64 characters pass and 65
// do not.
bool IsPlainExtension(const std::wstring& extension)
{
    if (extension.empty() || extension.size() > 64)
        return false;
    for (wchar_t c : extension) {
        // Fixed ASCII ranges keep the answer independent of the locale, and leave out the
        // backslash that would separate registry keys.
        const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                           c == L'_' || c == L'+' || c == L'-';
        if (!plain)
            return false;
    }
    return true;
}

std::wstring MakeProgId(const std::wstring& extension)
{
    return L"Vemo." + extension;
}

int GetDefaultIconIndex(const std::wstring& extension)
{
    static const struct {
        const wchar_t* extension;
        int index;
    } kIcons[] = {
        {L"txt", 2}, {L"c", 3}, {L"cpp", 4}, {L"h", 5}, {L"ini", 6}, {L"log", 7}, {L"csv", 8}, {L"tsv", 9},
    };
    for (const auto& icon : kIcons) {
        if (extension == icon.extension)
            return icon.index;
    }
    return 1;
}

void SplitIconLocation(const std::wstring& value, std::wstring& iconFile, int& iconIndex)
{
    // The last comma is taken because a path may hold commas itself: "C:\a,b\x.dll,-3" gives
    // "C:\a,b\x.dll" and -3.
    const size_t comma = value.rfind(L',');
    const std::wstring number = comma == std::wstring::npos ? value : value.substr(comma + 1);
    iconFile = comma == std::wstring::npos ? std::wstring() : value.substr(0, comma);
    const long n = std::wcstol(number.c_str(), nullptr, 10);
    // Limits the number before the cast, so "99999999999" ends as INT_MAX instead of wrapping
    // round; text without leading digits gives 0.
    iconIndex = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
}

std::wstring FormatIconLocation(const std::wstring& iconFile, int iconIndex)
{
    return iconFile + L"," + std::to_wstring(iconIndex);
}

bool IsAssociationListChanged(const QV_ASSOCIATION_MAP& loaded, const QV_ASSOCIATION_MAP& edited)
{
    // The maps compare their sizes, then their pairs in key order, using the operator== of
    // QV_ASSOCIATION_INFO; a field left out there would go unnoticed here.
    return loaded != edited;
}

std::vector<std::wstring> SplitExtensionText(const std::wstring& text)
{
    return SplitTrimmed(text, L';');
}

}  // namespace helper
