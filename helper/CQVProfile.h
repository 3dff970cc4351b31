// CQVProfile (VemoHelper): the helper's own 8-bit ini store. Sections, keys and values are byte
// strings in the system code page (a file that starts with a UTF-8 mark, as the editor writes
// text beyond code page 932, holds them in UTF-8), read as the editor's store reads them except
// that all ASCII white space is trimmed and every bracket of a section line is dropped. The
// store keeps each file as its lines and rewrites only the lines of the keys it was asked to
// write: comments, list blocks, lines without "=", sections it never wrote, earlier duplicates
// of a section, and line ends stay byte for byte. A file is written under its cross-process lock
// (the one the editor's settings store takes): it is read again under the lock and only the keys
// this store wrote are laid over it, through a temporary file that then replaces it, so what a
// running Vemo wrote meanwhile is kept.
// Threads: the store belongs to the helper's main thread, which runs every job; no lock.
#pragma once
#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace helper {

class CQVProfile {
public:
    // The process-wide store, made on first use.
    static CQVProfile* GetInstance();
    // Writes every changed file and deletes the store (at the end of the program).
    static void DestroyInstance();

    // The value, or the default (null counts as empty) when the file, section or key is missing
    // or the file cannot be read.
    std::string GetString(const std::string& section, const std::string& key, const char* defaultValue,
                          const std::wstring& path);
    // The value read as a decimal number (leading blanks and a sign allowed, up to the first
    // other character, 0 without digits), or the default when missing.
    int GetInt(const std::string& section, const std::string& key, int defaultValue, const std::wstring& path);
    // Whether the file has the key in the section (as readers see them).
    bool HasKey(const std::string& section, const std::string& key, const std::wstring& path);

    // Stores the value, reading the file first when it is not held yet. Only a different value
    // marks the file changed. The line of that key is rewritten in place; a new key goes after
    // the last key of its section; a new section goes to the end of the file. False (and
    // nothing stored) for names or values that would not read back as themselves: a line break
    // anywhere, "=" in the key, a key that starts with a blank or that a reader would take
    // for a comment, section or list line, a bracket or nothing in the section name.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value,
                     const std::wstring& path);
    bool WriteInt(const std::string& section, const std::string& key, int value, const std::wstring& path);
    // Takes the key's lines out of its section (the section as readers see it), reading the file
    // first when it is not held yet; a missing key changes nothing.
    void DeleteKey(const std::string& section, const std::string& key, const std::wstring& path);

    // Writes the file when it changed and drops it, so that the next access reads it again.
    // False when a changed file could not be written (it stays on disk as it was).
    bool CloseFile(const std::wstring& path);
    // Writes every changed file; false when one could not be written.
    bool Flush();

    // How long a write waits for a Vemo that is writing the same file.
    static constexpr DWORD kFileLockWaitMs = 5000;

private:
    struct Line {
        std::string bytes;  // the line as read, line end included
        size_t eolLength;
    };
    struct Entry {
        std::string value;
        size_t line;                 // the line the value comes from
        std::vector<size_t> earlier; // earlier lines of the same key in the section, read over
    };
    struct Section {
        size_t lastLine;  // the header, or the last key line after it: where a new key goes
        std::map<std::string, Entry> keys;
    };
    struct File {
        std::vector<Line> lines;
        std::map<std::string, Section> sections;  // the last section of each name, as readers see it
        std::string eol = "\r\n";                 // the file's own line end, for new lines
        bool utf8 = false;      // starts with a UTF-8 mark (the editor's form for text beyond 932)
        bool openList = false;  // a list block runs past the end: new lines would join it
        bool readable = true;   // false: the file is there but could not be read; never written
        bool changed = false;
        // The keys this store changed (section, key: value, none for a deleted key), laid over
        // the file as it is on disk when it is written.
        std::map<std::pair<std::string, std::string>, std::optional<std::string>> written;
    };

    File& LoadFile(const std::wstring& path);
    // Names and values between the system code page and the file's own code.
    static std::string ToFile(const File& file, const std::string& text);
    static std::string FromFile(const File& file, const std::string& text);
    static const Entry* FindEntry(const File& file, const std::string& section, const std::string& key);
    static void Index(File& file);
    // Writes one file if it changed; false when it could not be written.
    bool SaveFile(const std::wstring& path);

    std::map<std::wstring, File> m_files;
};

}  // namespace helper
