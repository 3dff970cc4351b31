// The walk of a folder search over a tree: the file-type and exclusion filters, the listing of a
// folder, and the order in which files and sub-folders are visited. The folder searches and the
// folder conversion share it, so that they take and skip the same files.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CQVFormatManager;
class TextFileR;

// The folder as the paths of open documents name it: full (relative to the current directory,
// "." and ".." folded), with long names for short ones, and no trailing backslash except at a
// drive's root. Names that are not there keep the form GetFullPathNameW gives them.
std::wstring MakeFullFolderPath(const std::wstring& folder);

// A folder and a name joined by one backslash.
std::wstring JoinFolderPath(const std::wstring& folder, const std::wstring& name);

struct QV_FOLDER_ENTRY {
    std::wstring name;
    DWORD attributes = 0;
    DWORD reparseTag = 0;  // with FILE_ATTRIBUTE_REPARSE_POINT: the kind of reparse point
};

// A symbolic link, junction or mount point: a name for something elsewhere, maybe outside the
// tree or back up it. Other reparse points (files kept in the cloud, deduplicated files) are the
// files themselves.
bool IsLinkEntry(const QV_FOLDER_ENTRY& entry);

// Every entry of the folder ("." and ".." included) in the order the file system gives them,
// taken at once. False, with error set, when the folder cannot be listed to its end.
bool ListFolderEntries(const std::wstring& folder, std::vector<QV_FOLDER_ENTRY>& entries, DWORD& error);

// The ';'-separated type and exclusion patterns, each trimmed of blanks. A file passes when its
// name matches a type pattern (any name when one of them is "*.*") and no exclusion pattern; a
// folder is entered when its name matches no exclusion pattern. Immutable once made.
class CQVFolderFilter {
public:
    CQVFolderFilter(const std::wstring& types, const std::wstring& excludes);
    bool TakesFile(const std::wstring& name) const;
    bool IsExcluded(const std::wstring& name) const;

private:
    std::vector<std::wstring> m_types;
    std::vector<std::wstring> m_excludes;
    bool m_filterTypes = true;
};

// What a walk reports; every call comes on the walking thread.
class IQVFolderVisitor {
public:
    // A folder is entered (before its files).
    virtual void OnFolder(const std::wstring& folder) {}
    // A folder that could not be listed contributes nothing else.
    virtual void OnFolderError(const std::wstring& folder, DWORD error) {}
    // A file the filter takes, with its full path and bare name.
    virtual void OnFile(const std::wstring& path, const std::wstring& name) = 0;
    // A link to a file that the filter would take: it is not visited.
    virtual void OnLinkSkipped(const std::wstring& path) {}
    // Asked after every file entry (taken or not) and after every folder: true ends the walk.
    virtual bool IsStopped() { return false; }

protected:
    ~IQVFolderVisitor() = default;
};

// Depth first: a folder's files in listing order, then each sub-folder (with subFolders) walked
// whole before the next. Reparse points (junctions, symbolic links) are not entered, and links
// to files are not visited, so the walk never loops and never reads or writes outside the tree;
// the depth is held on the heap, not the stack.
void WalkFolderTree(const std::wstring& root, bool subFolders, const CQVFolderFilter& filter,
                    IQVFolderVisitor& visitor);

// The code a reader of the file falls back to when detection cannot decide: the code chosen in
// the format assigned to the file's extension, Shift_JIS for an automatic choice. It reads the
// formats: for a thread that may (a window's UI thread).
int GetFallbackCharCode(const std::wstring& path);

// GetFallbackCharCode's answers as the formats gave them when the copy was made: the extensions
// of every registered format with its code, and the standard format's code for the rest.
//
// Threads: a copy is made by Publish on a thread that may read the formats (a window's UI
// thread), before the job it is for starts: it loads the registered formats not loaded yet and
// reads each one's extensions and code under that format's record lock (HoldRecord), the lock
// the file-type dialog holds while it stores its pages in the record. Once made, a copy is never
// changed: the jobs of a folder search, replace or conversion each hold their own and read it on
// any of their threads without a lock, and read no format.
class CQVFallbackCodes {
public:
    // A copy made directly, for a thread that may read the formats; Publish is the usual way.
    explicit CQVFallbackCodes(CQVFormatManager& formats);
    int Get(const std::wstring& path) const;

    // Makes a copy from the formats now, for a job to hold.
    static std::shared_ptr<const CQVFallbackCodes> Publish(CQVFormatManager& formats);

private:
    struct Registered {
        std::vector<std::wstring> extensions;
        int code = 0;
    };
    std::vector<Registered> m_registered;  // in the formats' order: the first listing an extension serves
    int m_standard = 0;
};
// Whether the read file holds NUL bytes in a code that has none in text (not UTF-16 or UTF-32).
bool IsBinaryText(const TextFileR& reader);
// The same over the bytes a reader of the code was made on.
bool IsBinaryText(int code, const uint8_t* bytes, size_t size);
