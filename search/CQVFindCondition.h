// CQVFindCondition: every option of one search, as the dialogs, the search bar, the views, the
// folder workers and the markers pass it around, with its load and save in an ini section.
#pragma once
#include <cstdint>
#include <map>
#include <string>

// A plain value. It has no lock: a thread that keeps a condition longer than one call takes its
// own copy (the strings are owned values, so copies share nothing).
struct CQVFindCondition {
    std::wstring Text;          // the search text, or the expression when Regexp is set
    int32_t MatchCase = 0;
    int32_t WordLap = 0;        // whole words only
    int32_t Reverse = 0;        // towards the start of the document
    int32_t Regexp = 0;
    std::wstring Folder;        // folder, one of the two fixed target names, or a result caption
    std::wstring FileTypes;     // ';'-separated name patterns of a folder search
    int32_t SubFolder = 0;
    int32_t Hilight = 1;        // highlight every occurrence in the view
    int32_t Loop = 1;           // go on from the other end
    int32_t SelectOnly = 0;
    int32_t AutoClose = 0;
    int32_t Incremental = 0;    // a file without the key loads 1
    int32_t AdvanceFind = 0;    // Refine, FindtFileName and FilenameList apply only while set
    int32_t Refine = 0;         // search inside a result instead of files
    int32_t FindtFileName = 0;  // match file paths instead of contents
    int32_t FilenameList = 0;   // one result line per file
    int32_t ExistLineNo = 0;    // with FilenameList: 1 with the first line number, 0 without, -1 unset
    std::wstring Exclude;       // ';'-separated patterns of names a folder search skips

    // Every field counts, the ones never stored included; strings compare unit by unit.
    bool operator==(const CQVFindCondition&) const = default;

    // The file default when the "Exclude" key is missing.
    static const wchar_t* const kDefaultExclude;

    // Reads every stored key (prefix + key name) of the section through the process's ini
    // store. Null arguments mean section "Find", no prefix and "Vemo.ini" in the settings
    // folder. A missing key gives the file default (Hilight, Loop and Incremental 1, Exclude
    // kDefaultExclude, the rest 0 or empty); Folder, FileTypes and Refine are left as they are.
    void Load(const wchar_t* section = nullptr, const wchar_t* prefix = nullptr, const wchar_t* path = nullptr);
    // The same rules over keys already read (key name without prefix -> stored text), as a
    // marker of a format keeps them.
    void LoadKeys(const std::map<std::wstring, std::wstring>& keys);
    // Every stored key with its text as Save writes it, into keys (other keys there stay).
    void SaveKeys(std::map<std::wstring, std::wstring>& keys) const;
    // Writes the same keys, in the same order; flushing the file is the caller's business.
    void Save(const wchar_t* section = nullptr, const wchar_t* prefix = nullptr, const wchar_t* path = nullptr) const;
};
