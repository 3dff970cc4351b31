// CQVFindCondition: the stored keys and their load and save.
#include "search/CQVFindCondition.h"
#include "base/Folders.h"
#include "settings/CQVProfile.h"
#include "settings/IniDialect.h"

// Moves the stored fields of a search condition between memory and either an ini section or a map
// of key texts. Both loads go through one template that takes a reader callback, and both saves
// walk the same switch table, so a switch added to the table is loaded and saved on every path.
// The two strings, Text and Exclude, are handled by hand around that table.
const wchar_t* const CQVFindCondition::kDefaultExclude = L"*.zip;*.exe;*.dll;*.bmp;*.png;.svn;.hg;.git";

namespace {

// The stored switches in file order, with the value a missing key gives. Text comes before
// them and Exclude after them.
struct SwitchKey {
    const wchar_t* name;
    // A pointer to member, bound to an object only at use (c.*key.field, this->*key.field), so one
    // constant table serves every condition.
    int32_t CQVFindCondition::*field;
    int32_t missing;
};
// The names are the keys as stored, odd spelling included: after a rename, values saved under the
// old name are no longer found and the field falls back to its missing value.
constexpr SwitchKey kSwitches[] = {
    {L"MatchCase", &CQVFindCondition::MatchCase, 0},
    {L"WordLap", &CQVFindCondition::WordLap, 0},
    {L"Reverse", &CQVFindCondition::Reverse, 0},
    {L"Regexp", &CQVFindCondition::Regexp, 0},
    {L"SubFolder", &CQVFindCondition::SubFolder, 0},
    {L"Hilight", &CQVFindCondition::Hilight, 1},
    {L"Loop", &CQVFindCondition::Loop, 1},
    {L"SelectOnly", &CQVFindCondition::SelectOnly, 0},
    {L"AutoClose", &CQVFindCondition::AutoClose, 0},
    {L"AdvanceFind", &CQVFindCondition::AdvanceFind, 0},
    {L"FindtFileName", &CQVFindCondition::FindtFileName, 0},
    {L"FilenameList", &CQVFindCondition::FilenameList, 0},
    {L"ExistLineNo", &CQVFindCondition::ExistLineNo, 0},
    {L"Incremental", &CQVFindCondition::Incremental, 1},
};

// Load and Save resolve their null arguments here, so both end up at the same section, prefix and
// file. The strings are owned copies.
struct Place {
    std::wstring section, prefix, path;

    Place(const wchar_t* s, const wchar_t* p, const wchar_t* f)
        : section(s ? s : L"Find"), prefix(p ? p : L""), path(f ? f : GetSettingsIniPath())
    {
    }
    // With prefix L"Grep", L"Loop" becomes L"GrepLoop". The result is a temporary, so its c_str()
    // holds only to the end of the calling expression.
    std::wstring Key(const wchar_t* name) const { return prefix + name; }
};

// Every stored field from a reader of key names (without prefix); a missing key gives its default.
template <class Read>
void LoadFields(CQVFindCondition& c, Read read)
{
    std::wstring value;
    c.Text = read(L"Text", value) ? value : std::wstring();
    for (const SwitchKey& key : kSwitches)
        c.*key.field = read(key.name, value) ? ParseIniInt(value.c_str()) : key.missing;
    // Only a missing key brings the default patterns; a reader that reports an empty stored text
    // leaves Exclude empty.
    c.Exclude = read(L"Exclude", value) ? value : std::wstring(CQVFindCondition::kDefaultExclude);
}

}  // namespace

void CQVFindCondition::Load(const wchar_t* section, const wchar_t* prefix, const wchar_t* path)
{
    const Place at(section, prefix, path);
    CQVProfile& profile = *CQVProfile::GetInstance();
    LoadFields(*this, [&](const wchar_t* name, std::wstring& value) {
        return profile.GetString(at.section.c_str(), at.Key(name).c_str(), at.path.c_str(), value);
    });
}

void CQVFindCondition::LoadKeys(const std::map<std::wstring, std::wstring>& keys)
{
    LoadFields(*this, [&](const wchar_t* name, std::wstring& value) {
        auto it = keys.find(name);
        // The value is left untouched here, which is fine because LoadFields looks at it only
        // after a true.
        if (it == keys.end())
            return false;
        value = it->second;
        return true;
    });
}

void CQVFindCondition::Save(const wchar_t* section, const wchar_t* prefix, const wchar_t* path) const
{
    const Place at(section, prefix, path);
    CQVProfile& profile = *CQVProfile::GetInstance();
    profile.WriteString(at.section.c_str(), at.Key(L"Text").c_str(), Text.c_str(), at.path.c_str());
    for (const SwitchKey& key : kSwitches)
        profile.WriteInt(at.section.c_str(), at.Key(key.name).c_str(), this->*key.field, at.path.c_str());
    profile.WriteString(at.section.c_str(), at.Key(L"Exclude").c_str(), Exclude.c_str(), at.path.c_str());
}

void CQVFindCondition::SaveKeys(std::map<std::wstring, std::wstring>& keys) const
{
    keys[L"Text"] = Text;
    for (const SwitchKey& key : kSwitches)
        keys[key.name] = std::to_wstring(this->*key.field);
    keys[L"Exclude"] = Exclude;
}
