// The tag file model: CQVTagLine, one line of a tag file ("tags", written by ctags) and its
// fields; CQVTagsItem, a copy of one that a tag jump keeps; CQVTags, the tags of one folder;
// CQVTagsManager, the process-wide cache that finds the tag file nearest to a document; and the
// narrowing of a tag jump's candidates.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>
#include "base/CQVString.h"
#include "base/GapBuffer.h"
#include "search/IQVTagLines.h"

class CQVKeywordTable;

// Kind groups: by the first letter of the kind field, as it is ('F' is no function).
enum QV_TAGS_GROUP : int32_t {
    QV_TAGS_GROUP_FUNCTION = 1,  // kind f
    QV_TAGS_GROUP_MEMBER = 2,    // kind m
    QV_TAGS_GROUP_OTHER = 4,     // every other kind, and none
    QV_TAGS_GROUP_SPARE = 8,     // nothing is ever filed here
};

// One line of a tag file seen where it is held: name, TAB, file, TAB, address, TAB, kind, then
// optional TAB-separated extension fields. Fields are found in the line on demand; the views it
// gives live as long as the line's text.
class CQVTagLine {
public:
    CQVTagLine(const wchar_t* text, size_t length) : m_text(text, length) {}

    std::wstring_view GetText() const { return m_text; }
    // Field 0 runs from the start of the line to the first TAB; field k from just after the
    // k-th TAB to the next TAB or the end. A field the line lacks is empty.
    std::wstring_view GetField(int32_t index) const;
    // The decimal number at the start of field 2, the address ("12;\""); 0 without one. A
    // number too large for the type reads as the largest.
    int32_t GetLineNumber() const;
    // S_OK with the scope that field 4 names ("class:A::B" gives B, "struct:point" gives point);
    // E_NOTIMPL for any other field 4, "class:" and "struct:" alone included.
    HRESULT GetScope(std::wstring_view& name) const;
    // Field 0 has exactly that length and those characters (case counts).
    bool IsName(const wchar_t* name, int32_t length) const;
    // The kind group the first letter of field 3 files the line in (never the spare group).
    QV_TAGS_GROUP GetGroup() const;

private:
    std::wstring_view m_text;
};

// A pooled copy of one line of a tag file with the folder of the file it came from: a tag
// jump's candidate, which outlives a reload of the file.
class CQVTagsItem : public Object {
public:
    CQVTagsItem(const wchar_t* folder, int32_t folderLength, const wchar_t* line, int32_t lineLength);

    const CQVString& GetFolder() const { return m_folder; }
    const CQVString& GetLine() const { return m_line; }
    // The field rules of CQVTagLine.
    CQVString GetField(int32_t index) const;
    // The tag's file: the folder, a backslash and field 1 (always relative to the folder).
    std::wstring GetFilePath() const;
    int32_t GetLineNumber() const { return View().GetLineNumber(); }
    // "..\\" repeated depth times, then field 1: the tag's file as seen from the document's path.
    std::wstring GetRelativePath() const;
    CQVString GetKind() const { return GetField(3); }
    // Field 4 alone, such as "class:NAME".
    CQVString GetExtension() const { return GetField(4); }
    HRESULT GetScope(std::wstring& name) const;
    bool IsName(const wchar_t* name, int32_t length) const { return View().IsName(name, length); }
    // The number of path levels between the document that asked and the tag file's folder.
    int32_t GetDepth() const { return m_depth; }
    void SetDepth(int32_t depth) { m_depth = depth; }

private:
    CQVTagLine View() const { return CQVTagLine(m_line.GetString(), static_cast<size_t>(m_line.GetLength())); }

    CQVString m_folder;
    CQVString m_line;
    int32_t m_depth = 0;
};

// The tags of one folder as one load read them. Never changed after Load: a loaded object is
// handed out shared and read by several threads at once without a lock.
//
// A tag file may come with any folder the user opens, so its cost is bounded by its size: the
// lines are kept as one text, each ended by a 0 unit, in blocks that never move (two bytes a
// character and one terminator a line, nothing per line besides), and every question walks that
// text. The mapped file and the text together stay within three times the file's size.
class CQVTags {
public:
    // Tag files of real projects stay far below this; a larger file is not read.
    static constexpr uint64_t kMaxFileBytes = 64u << 20;
    // A tag jump offers at most this many candidates: more cannot be chosen from a list, and
    // a copy of each would cost many times the line it came from.
    static constexpr uint32_t kMaxCandidates = 10000;

    CQVTags() = default;
    CQVTags(const CQVTags&) = delete;
    CQVTags& operator=(const CQVTags&) = delete;

    // Reads "<folder>\tags" line by line (character code detected, code page 932 when nothing
    // decides): every line that is not empty and does not begin with '!' becomes an item; a line
    // longer than the reader's line buffer comes as several items. False, with nothing loaded,
    // when the file is missing or unreadable, and, with IsTooLarge, when it is larger than
    // maxBytes or its text cannot be held.
    bool Load(const std::wstring& folder, uint64_t maxBytes = kMaxFileBytes);
    // Whether the last Load found the file but refused it as too large to hold.
    bool IsTooLarge() const { return m_tooLarge; }

    const std::wstring& GetFolder() const { return m_folder; }
    const std::wstring& GetFilePath() const { return m_path; }
    // The tag file's last-write time when it was loaded.
    const SYSTEMTIME& GetWriteTime() const { return m_writeTime; }
    size_t GetCount() const { return m_count; }

    // Calls visit with each item in file order until it returns false. The line lives as long
    // as this object.
    void ForEachLine(const std::function<bool(const CQVTagLine&)>& visit) const;

    // Appends the line number of every item whose file is the path (compared ignoring case),
    // then sorts the whole vector ascending. Returns its size.
    int32_t GetFileLines(const std::wstring& path, std::vector<int32_t>& lines) const;

    // Appends to the list a copy of every item named so (case counts), in file order, with the
    // depth stamped on the copy, while the list holds fewer than kMaxCandidates; the caller owns
    // the copies, so they outlive a reload of the file. True when the list is not empty
    // afterwards (what it held before counts).
    bool FindByName(const wchar_t* name, int32_t length, GapBuffer<CQVTagsItem*>& list, int32_t depth) const;
    // Adds field 0 of each item whose scope (CQVTagLine::GetScope) is the scope and whose kind
    // group the selector names (one of the four) to the table, in file order. False without
    // touching the table when no item has the scope or it is empty; else whether the table
    // holds any word afterwards.
    bool CollectScopeWords(const std::wstring& scope, int32_t group, CQVKeywordTable& table) const;

private:
    // A piece of the text: lines and their terminators, never split between blocks.
    struct Block {
        std::unique_ptr<wchar_t[]> text;
        size_t used = 0;
        size_t size = 0;
    };
    // Appends a line and its terminator; budget is the units the whole text is expected to take.
    void Append(const wchar_t* line, size_t length, size_t budget);
    void Clear();

    std::wstring m_folder;
    std::wstring m_path;
    SYSTEMTIME m_writeTime{};
    bool m_tooLarge = false;
    std::vector<Block> m_blocks;
    size_t m_units = 0;  // in all blocks, terminators included
    size_t m_count = 0;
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
    // is gone is dropped and the search goes on upwards. The search stops at a tag file too large
    // to read: null, with its path in tooLarge.
    std::shared_ptr<const CQVTags> GetTags(const std::wstring& path, std::wstring* tooLarge = nullptr);
    bool GetFileLines(const std::wstring& path, std::vector<int32_t>& lines) override;
    // 1 when no tag file belongs to the path (nothing added); 2 when the nearest one is too large
    // to read (its path in tooLarge, nothing added); else 0, with copies of the tags of that name
    // appended (possibly none), each stamped with the number of path levels from the path up to
    // the tag file's folder (a tag file in the document's own folder gives 1).
    int32_t FindTag(const std::wstring& path, const wchar_t* name, GapBuffer<CQVTagsItem*>& list,
                    std::wstring* tooLarge = nullptr);
    // The words of a scope's group from the path's tag file; false for group 0, without a tag
    // file, or when the scope gives none.
    bool CollectWords(const std::wstring& path, const std::wstring& scope, int32_t group, CQVKeywordTable& table);

private:
    CQVTagsManager() = default;

    std::mutex m_lock;
    std::map<std::wstring, std::shared_ptr<const CQVTags>> m_cache;  // by folder in lower case
};

// Narrowing a tag jump's candidates (copies the caller owns: what goes is deleted). Kinds
// compare ignoring case; a class is a case-sensitive substring of field 4 from index 6 on, in an
// item whose field 4 holds "class:" (so Foo also matches class:FooBar and class:ns::Foo).
bool TagsHasKind(const GapBuffer<CQVTagsItem*>& list, const wchar_t* kind);
void TagsKeepKind(GapBufferObj<CQVTagsItem>& list, const wchar_t* kind);
bool TagsHasClass(const GapBuffer<CQVTagsItem*>& list, const wchar_t* className);
// Items without "class:" stay; with a null class every item with "class:" goes.
void TagsKeepClass(GapBufferObj<CQVTagsItem>& list, const wchar_t* className);
