// The tag file model: CQVTagsItem, one line of a tag file ("tags", written by ctags); CQVTags,
// the tags of one folder; and CQVTagsManager, the process-wide cache that finds the tag file
// nearest to a document.
#pragma once
#include <windows.h>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "base/CQVString.h"
#include "search/IQVTagLines.h"

// A pooled record of the folder of the tag file a line belongs to and the line itself: name,
// TAB, file, TAB, address, TAB, kind, then optional TAB-separated extension fields. Fields are
// read from the line on demand.
class CQVTagsItem : public Object {
public:
    CQVTagsItem(const wchar_t* folder, int32_t folderLength, const wchar_t* line, int32_t lineLength);

    const CQVString& GetFolder() const { return m_folder; }
    const CQVString& GetLine() const { return m_line; }
    // Field 0 runs from the start of the line to the first TAB; field k from just after the
    // k-th TAB to the next TAB or the end. A field the line lacks is empty.
    CQVString GetField(int32_t index) const;
    // The tag's file: the folder, a backslash and field 1 (always relative to the folder).
    std::wstring GetFilePath() const;
    // The decimal number at the start of field 2, the address ("12;\""); 0 without one. A
    // number too large for the type reads as the largest.
    int32_t GetLineNumber() const;
    // The number of path levels between the document that asked and the tag file's folder.
    int32_t GetDepth() const { return m_depth; }
    void SetDepth(int32_t depth) { m_depth = depth; }

private:
    CQVString m_folder;
    CQVString m_line;
    int32_t m_depth = 0;
};

// The tags of one folder as one load read them. Never changed after Load: a loaded object is
// handed out shared and read by several threads at once without a lock.
class CQVTags {
public:
    // Tag files of real projects stay far below this; a larger file is not read (it would cost
    // about three times its size in memory).
    static constexpr uint64_t kMaxFileBytes = 64u << 20;

    CQVTags() = default;
    CQVTags(const CQVTags&) = delete;
    CQVTags& operator=(const CQVTags&) = delete;

    // Reads "<folder>\tags" line by line (character code detected, code page 932 when nothing
    // decides): every line that is not empty and does not begin with '!' becomes an item; a line
    // longer than the reader's line buffer comes as several items. False, with nothing loaded,
    // when the file is missing, unreadable or larger than maxBytes.
    bool Load(const std::wstring& folder, uint64_t maxBytes = kMaxFileBytes);

    const std::wstring& GetFolder() const { return m_folder; }
    const std::wstring& GetFilePath() const { return m_path; }
    // The tag file's last-write time when it was loaded.
    const SYSTEMTIME& GetWriteTime() const { return m_writeTime; }
    size_t GetCount() const { return m_items.size(); }
    const CQVTagsItem& GetItem(size_t index) const { return *m_items[index]; }

    // Appends the line number of every item whose file is the path (compared ignoring case),
    // then sorts the whole vector ascending. Returns its size.
    int32_t GetFileLines(const std::wstring& path, std::vector<int32_t>& lines) const;

private:
    struct ItemDelete {
        void operator()(CQVTagsItem* item) const { delete item; }
    };
    std::wstring m_folder;
    std::wstring m_path;
    SYSTEMTIME m_writeTime{};
    std::vector<std::unique_ptr<CQVTagsItem, ItemDelete>> m_items;
};

// One per process. Threads: the tag jump of any UI thread, the outline builders and completion
// on workers ask at once. m_lock guards the cache map only; a tag file is read outside it, and
// what a caller gets is a shared, never-changing CQVTags: a reload puts a new object in the map
// and the old one lives on until its last reader lets it go.
class CQVTagsManager : public IQVTagLines {
public:
    static CQVTagsManager* GetInstance();  // made on first use
    static void DestroyInstance();

    // The tags of the nearest folder, from the path's folder upwards, that has a readable "tags"
    // file; null when none has. A cached folder whose file changed is read again; one whose file
    // is gone is dropped and the search goes on upwards.
    std::shared_ptr<const CQVTags> GetTags(const std::wstring& path);
    bool GetFileLines(const std::wstring& path, std::vector<int32_t>& lines) override;

private:
    CQVTagsManager() = default;

    std::mutex m_lock;
    std::map<std::wstring, std::shared_ptr<const CQVTags>> m_cache;  // by folder in lower case
};
