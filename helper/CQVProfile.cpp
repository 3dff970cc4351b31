// CQVProfile (VemoHelper): reading a file into lines and its index, rewriting single lines, and
// writing the lines back through a temporary file.
#include "helper/CQVProfile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>
#include "base/CustomFileIO.h"
#include "helper/CQVFileR.h"
#include "settings/CQVSharedFileLock.h"

namespace helper {

namespace {

std::unique_ptr<CQVProfile>& Instance()
{
    static std::unique_ptr<CQVProfile> instance;
    return instance;
}

bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsAsciiSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsAsciiSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Calls visit with each character, a double-byte one as its two bytes: the second byte may look
// like ASCII (in code page 932 "ー" is 0x81 0x5B, whose second byte is "[").
template <class Visit>
void ForEachCharacter(std::string_view s, Visit visit)
{
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsDBCSLeadByte(static_cast<BYTE>(s[i])) && i + 1 < s.size()) {
            visit(s.substr(i, 2));
            ++i;
        } else {
            visit(s.substr(i, 1));
        }
    }
}

// In UTF-8 no byte of a character is an ASCII one, so there the brackets are single bytes.
std::string SectionName(std::string_view line, bool utf8 = false)
{
    std::string name;
    if (utf8) {
        for (char c : line)
            if (c != '[' && c != ']')
                name += c;
        return name;
    }
    ForEachCharacter(line, [&](std::string_view c) {
        if (c != "[" && c != "]")
            name.append(c);
    });
    return name;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string Recode(const std::string& text, UINT from, UINT to)
{
    if (text.empty())
        return text;
    const int units = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (units <= 0)
        return std::string();
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    const int bytes = WideCharToMultiByte(to, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(to, 0, wide.data(), units, out.data(), bytes, nullptr, nullptr);
    return out;
}

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// The count of a ":List@n" line as the editor reads it; -1 for any other line.
long ListCount(std::string_view line)
{
    if (line.size() < 7 || line.substr(0, 6) != ":List@")
        return -1;
    const std::string number(line.substr(6));
    long n = std::strtol(number.c_str(), nullptr, 10);
    return n < 0 ? 0 : n;
}

}  // namespace

CQVProfile* CQVProfile::GetInstance()
{
    std::unique_ptr<CQVProfile>& instance = Instance();
    if (!instance)
        instance = std::make_unique<CQVProfile>();
    return instance.get();
}

void CQVProfile::DestroyInstance()
{
    std::unique_ptr<CQVProfile>& instance = Instance();
    if (instance)
        instance->Flush();
    instance.reset();
}

CQVProfile::File& CQVProfile::LoadFile(const std::wstring& path)
{
    auto found = m_files.find(path);
    if (found != m_files.end())
        return found->second;
    File& file = m_files[path];
    CQVFileR reader;
    if (!reader.Open(path)) {
        // A missing file reads as empty and is made by the first write; one that is there but
        // cannot be read must never be replaced by what this run writes alone.
        DWORD error = reader.GetError();
        file.readable = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return file;
    }
    bool eolSeen = false;
    while (reader.HasMore()) {
        const char* start;
        size_t length;
        int32_t eol;
        reader.GetLine(start, length, eol);
        const size_t eolLength = static_cast<size_t>(GetEolLength(eol));
        file.lines.push_back(Line{std::string(start, length + eolLength), eolLength});
        if (file.lines.size() == 1)
            file.utf8 = std::string_view(start, length).substr(0, kUtf8Mark.size()) == kUtf8Mark;
        if (!eolSeen && eolLength) {
            file.eol.assign(start + length, eolLength);
            eolSeen = true;
        }
    }
    Index(file);
    return file;
}

void CQVProfile::Index(File& file)
{
    file.sections.clear();
    std::string name;  // of the section being collected; empty: its lines are dropped
    Section current{};
    long pendingList = 0;
    bool exactList = false;
    auto store = [&] {
        // A later section of the same name replaces the earlier one whole.
        if (!name.empty())
            file.sections[name] = current;
    };
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const Line& l = file.lines[i];
        std::string_view bytes = std::string_view(l.bytes).substr(0, l.bytes.size() - l.eolLength);
        if (i == 0 && file.utf8)
            bytes.remove_prefix(kUtf8Mark.size());
        const std::string_view line = Trim(bytes);
        if (line.empty())
            continue;
        // The editor's list blocks: the lines they hold are no keys or sections of anybody's. As
        // the editor reads them, a header ends a block whatever its count says, unless the count
        // is marked exact (":List@3!"), as the editor writes it for a list holding such lines.
        if (pendingList > 0 && !exactList && line.size() >= 2 && line.front() == '[' && line.back() == ']')
            pendingList = 0;
        if (pendingList > 0) {
            --pendingList;
            continue;
        }
        if (line.front() == '#' || line.front() == ';')
            continue;
        if (line.front() == ':') {
            pendingList = std::max(ListCount(line), 0L);
            exactList = line.back() == '!';
            continue;
        }
        if (line.front() == '[') {
            store();
            name = SectionName(line, file.utf8);
            current = Section{i, {}};
            continue;
        }
        if (name.empty())
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const auto [entry, added] = current.keys.try_emplace(std::string(line.substr(0, equals)));
        if (!added)
            entry->second.earlier.push_back(entry->second.line);
        entry->second.value = std::string(line.substr(equals + 1));
        entry->second.line = i;
        current.lastLine = i;
    }
    store();
    file.openList = pendingList > 0;
}

std::string CQVProfile::ToFile(const File& file, const std::string& text)
{
    return file.utf8 ? Recode(text, CP_ACP, CP_UTF8) : text;
}

std::string CQVProfile::FromFile(const File& file, const std::string& text)
{
    return file.utf8 ? Recode(text, CP_UTF8, CP_ACP) : text;
}

const CQVProfile::Entry* CQVProfile::FindEntry(const File& file, const std::string& section, const std::string& key)
{
    auto s = file.sections.find(ToFile(file, section));
    if (s == file.sections.end())
        return nullptr;
    auto k = s->second.keys.find(ToFile(file, key));
    return k == s->second.keys.end() ? nullptr : &k->second;
}

std::string CQVProfile::GetString(const std::string& section, const std::string& key, const char* defaultValue,
                                  const std::wstring& path)
{
    const File& file = LoadFile(path);
    if (const Entry* entry = FindEntry(file, section, key))
        return FromFile(file, entry->value);
    return defaultValue ? defaultValue : "";
}

bool CQVProfile::HasKey(const std::string& section, const std::string& key, const std::wstring& path)
{
    return FindEntry(LoadFile(path), section, key) != nullptr;
}

int CQVProfile::GetInt(const std::string& section, const std::string& key, int defaultValue,
                       const std::wstring& path)
{
    const File& file = LoadFile(path);
    const Entry* k = FindEntry(file, section, key);
    if (!k)
        return defaultValue;
    long n = std::strtol(k->value.c_str(), nullptr, 10);
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
}

bool CQVProfile::WriteString(const std::string& section, const std::string& key, const std::string& value,
                             const std::wstring& path)
{
    const std::string_view k(key);
    if (section.empty() || HasLineBreak(section) || SectionName(section) != section || k.empty() ||
        HasLineBreak(k) || k.find('=') != std::string_view::npos || IsAsciiSpace(k.front()) ||
        k.front() == '#' || k.front() == ';' || k.front() == '[' || k.front() == ':' || HasLineBreak(value))
        return false;
    File& file = LoadFile(path);
    const std::string fileSection = ToFile(file, section), fileKey = ToFile(file, key), fileValue = ToFile(file, value);
    const std::string text = fileKey + "=" + fileValue;
    auto s = file.sections.find(fileSection);
    if (s != file.sections.end()) {
        auto found = s->second.keys.find(fileKey);
        if (found != s->second.keys.end()) {
            if (found->second.value == fileValue)
                return true;
            Line& line = file.lines[found->second.line];
            line.bytes = text + line.bytes.substr(line.bytes.size() - line.eolLength);
        } else {
            const size_t after = s->second.lastLine;
            Line& previous = file.lines[after];
            if (previous.eolLength == 0) {
                previous.bytes += file.eol;
                previous.eolLength = file.eol.size();
            }
            file.lines.insert(file.lines.begin() + static_cast<ptrdiff_t>(after) + 1,
                              Line{text + file.eol, file.eol.size()});
        }
    } else {
        // A list block that runs past the end would take the new lines as its own.
        if (file.openList)
            return false;
        if (!file.lines.empty()) {
            Line& last = file.lines.back();
            if (last.eolLength == 0) {
                last.bytes += file.eol;
                last.eolLength = file.eol.size();
            }
            if (!Trim(last.bytes).empty())
                file.lines.push_back(Line{file.eol, file.eol.size()});
        }
        file.lines.push_back(Line{"[" + fileSection + "]" + file.eol, file.eol.size()});
        file.lines.push_back(Line{text + file.eol, file.eol.size()});
    }
    file.changed = true;
    file.written[{section, key}] = value;
    Index(file);
    return true;
}

bool CQVProfile::WriteInt(const std::string& section, const std::string& key, int value, const std::wstring& path)
{
    return WriteString(section, key, std::to_string(value), path);
}

void CQVProfile::DeleteKey(const std::string& section, const std::string& key, const std::wstring& path)
{
    File& file = LoadFile(path);
    auto s = file.sections.find(ToFile(file, section));
    if (s == file.sections.end())
        return;
    auto k = s->second.keys.find(ToFile(file, key));
    if (k == s->second.keys.end())
        return;
    // Every line of the key in the section: an earlier one would otherwise be read in its place.
    std::vector<size_t> lines = k->second.earlier;
    lines.push_back(k->second.line);
    std::sort(lines.rbegin(), lines.rend());
    for (size_t line : lines)
        file.lines.erase(file.lines.begin() + static_cast<ptrdiff_t>(line));
    file.changed = true;
    file.written[{section, key}] = std::nullopt;
    Index(file);
}

bool CQVProfile::SaveFile(const std::wstring& path)
{
    auto found = m_files.find(path);
    if (found == m_files.end() || !found->second.changed)
        return true;
    if (!found->second.readable) {
        found->second.changed = false;
        return false;
    }
    // The editor (or another helper) may have written the file since this store read it: under
    // the file's lock, which the editor's writes take too, the file is read again and only the
    // keys this store wrote are written over it. A lock that cannot be had writes nothing; the
    // file stays changed.
    CQVSharedFileLock lock(path, kFileLockWaitMs);
    if (!lock.Held())
        return false;
    const std::map<std::pair<std::string, std::string>, std::optional<std::string>> written =
        std::move(found->second.written);
    m_files.erase(found);
    bool refused = false;
    for (const auto& [name, value] : written) {
        if (value)
            refused = !WriteString(name.first, name.second, *value, path) || refused;
        else
            DeleteKey(name.first, name.second, path);
    }
    if (refused) {
        // The file as it is now cannot take one of the keys (a list block of the editor's runs
        // to its end): nothing is written, the save fails, and the keys wait for a later one.
        m_files.erase(path);
        File& again = LoadFile(path);
        again.written = written;
        again.changed = true;
        return false;
    }
    File& file = LoadFile(path);
    if (!file.changed)
        return file.readable;
    file.changed = false;
    file.written.clear();
    if (!file.readable)
        return false;
    std::string bytes;
    for (const Line& line : file.lines)
        bytes += line.bytes;
    return ReplaceFileContents(path, bytes.data(), bytes.size());
}

bool CQVProfile::CloseFile(const std::wstring& path)
{
    bool saved = SaveFile(path);
    m_files.erase(path);
    return saved;
}

bool CQVProfile::Flush()
{
    std::vector<std::wstring> paths;
    for (const auto& [path, file] : m_files)
        paths.push_back(path);
    bool all = true;
    for (const std::wstring& path : paths)
        all = SaveFile(path) && all;
    return all;
}

}  // namespace helper
