// CQVKeywordLibrary: the process-wide list of named keyword sets shipped in the settings
// folder ("Keyword\KeywordList.ini" and one word file per set), read once and never written.
//
// Threads: any thread may ask for the library and its sets (the formats of every frame's UI
// thread load through it). The process-wide instance is made under a lock; m_lock guards the
// tables made on first use, and a table once made is never changed. Load belongs to the thread
// that makes the library.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "settings/CQVKeywordTable.h"

class CQVProfile;

struct QV_KEYWORD_SET {
    int32_t index;
    std::wstring name;
    std::unique_ptr<CQVKeywordTable> table;  // null until the set is first used
};

class CQVKeywordLibrary {
public:
    // settingsFolder ends in a backslash; the list is read through profile.
    CQVKeywordLibrary(CQVProfile* profile, const std::wstring& settingsFolder);
    CQVKeywordLibrary(const CQVKeywordLibrary&) = delete;
    CQVKeywordLibrary& operator=(const CQVKeywordLibrary&) = delete;

    // Made and loaded on first use; deleted by DestroySingletons.
    static CQVKeywordLibrary* GetInstance();
    static void DestroyInstance();

    // Reads the set names of "KeywordList.ini" (no tables yet).
    void Load();
    // The table of the first set named exactly so, filled from its word file on first use;
    // null when no set has the name.
    CQVKeywordTable* FindSet(const std::wstring& name);

    std::wstring GetListPath() const;
    std::wstring GetWordFilePath(int32_t index) const;
    const std::vector<QV_KEYWORD_SET>& GetSets() const { return m_sets; }

private:
    std::mutex m_lock;  // guards the sets' tables while they are made
    CQVProfile* m_pProfile;  // not owned
    std::wstring m_folder;   // the settings folder, with trailing backslash
    std::vector<QV_KEYWORD_SET> m_sets;
};
