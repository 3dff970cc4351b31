// CQVBookmarkList and CQVBookmarkStore: the bookmarked lines of every file the process has
// touched (and of untitled documents), following edits, moved or copied by save-as, and kept in
// "Bookmark.ini" of the settings folder when the user's file option asks for it.
#pragma once
#include <windows.h>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "document/QVTextPos.h"

class CQVDocument;

// File option bit ([OptionFlag] File) that keeps bookmarks across runs.
constexpr uint32_t QV_FILE_KEEP_BOOKMARKS = 0x4;

// Zero-based line numbers in ascending order (a line may stand twice after two bookmarked lines
// were joined; a list read from the file keeps the file's order). Every operation takes the
// store's lock, so the thread that edits a document and the UI thread that toggles or paints
// its bookmarks may use one list at once. Index answers are only as current as the next change.
class CQVBookmarkList {
public:
    explicit CQVBookmarkList(CRITICAL_SECTION* lock) : m_lock(lock) {}
    CQVBookmarkList(const CQVBookmarkList&) = delete;
    CQVBookmarkList& operator=(const CQVBookmarkList&) = delete;

    // Removes the line when it is there, else inserts it at its sorted place.
    void Toggle(int32_t line);
    // Inserts the line at its sorted place unless it is there; false when it was.
    bool Insert(int32_t line);
    void Clear();
    // The index of the greatest bookmark below the line among indexes low..high; false when none.
    bool FindInsertPos(int32_t line, int32_t low, int32_t high, int32_t* index) const;
    // The index of the first bookmark above the line among indexes low..high; false when none.
    bool FindNext(int32_t line, int32_t low, int32_t high, int32_t* index) const;
    // Moves and drops bookmarks for a change of the document's text (lines of the positions
    // are those before the change for start and oldEnd, after it for newEnd).
    void OnTextChanged(CQVDocument* document, const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd,
                       const QV_TEXT_POS& newEnd);

    std::vector<int32_t> GetLines() const;
    void SetLines(std::vector<int32_t> lines);
    int32_t GetCount() const;
    // -1 for an index out of range.
    int32_t GetAt(int32_t index) const;
    bool Contains(int32_t line) const;

private:
    CRITICAL_SECTION* m_lock;  // the store's
    std::vector<int32_t> m_lines;
};

// One store per process. Threads: UI threads and document workers use it; one critical section
// guards both maps and every list in them. A list pointer stays valid until the store is
// destroyed; an untitled list's until it is removed or moved to a path. Replacing a path's list
// (save-as) changes the contents of the list object that path already had.
class CQVBookmarkStore {
public:
    // A store on its own ini file.
    explicit CQVBookmarkStore(const std::wstring& iniPath);
    // Writes the file lists (SaveAll), then frees every list.
    ~CQVBookmarkStore();
    CQVBookmarkStore(const CQVBookmarkStore&) = delete;
    CQVBookmarkStore& operator=(const CQVBookmarkStore&) = delete;

    // The store of the process, created empty on first use.
    static CQVBookmarkStore* GetInstance();
    // The store of the process, or null while nothing has asked for bookmarks yet.
    static CQVBookmarkStore* FindInstance();
    // Writes and deletes the store (the end of the process); a later use makes a new one.
    static void DestroyInstance();
    // Writes the file lists of the store when it exists, keeping every list: a frame that closes
    // saves them while the documents of the other frames go on using theirs.
    static void SaveInstance();

    // The path's list; a missing one is created, read from the file when the option is on.
    CQVBookmarkList* GetList(const std::wstring& path);
    // The list a path or an untitled name has already; null when it has none (nothing is read).
    CQVBookmarkList* FindList(const std::wstring& path);
    CQVBookmarkList* FindUntitledList(const std::wstring& name);
    // The list of an untitled document, created empty when missing; never stored.
    CQVBookmarkList* GetUntitledList(const std::wstring& name);
    void RemoveUntitledList(const std::wstring& name);
    // 0 when the untitled list became the path's list (replacing what the path had), 1 when
    // there is no untitled list of that name.
    int MoveUntitledList(const std::wstring& untitledName, const std::wstring& newPath);
    // 0 when the new path got a copy of the old path's list (replacing what it had), 1 when the
    // old path has no list.
    int CopyList(const std::wstring& oldPath, const std::wstring& newPath);
    // With the option on, writes every file list to the file; the lists stay.
    void SaveAll();

    const std::wstring& GetIniPath() const { return m_iniPath; }

private:
    static bool KeepsFile();
    void LoadList(const std::wstring& path, CQVBookmarkList& list);
    void WriteList(const std::wstring& path, const std::vector<int32_t>& lines);

    std::wstring m_iniPath;
    CRITICAL_SECTION m_lock;
    // Paths and names compare as exact strings of 16-bit units.
    std::map<std::wstring, std::unique_ptr<CQVBookmarkList>> m_files;
    std::map<std::wstring, std::unique_ptr<CQVBookmarkList>> m_untitled;
};
