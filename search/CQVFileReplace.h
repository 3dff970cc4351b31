// CQVFileReplace: the replace of every match in one file. A file that a window has open is
// changed in that window's document, never on disk. Any other file is read in its
// detected code; a file with a match is written anew beside itself and put in its place in one
// step, and only when the new file's unchanged text comes out as exactly the old bytes (code,
// byte-order mark, line ends), the new text can be written in the file's code, and the file was
// not changed by anyone else since it was read. Otherwise the file stays byte for byte as it was
// and the result says why. Every line is searched together with its own line end, in the scan
// that decides whether the file changes and in the rewrite alike, so both see the same matches.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "search/IQVReplaceDocuments.h"

class CQVFileGrep;

struct QV_FILE_REPLACE_RESULT {
    enum Outcome {
        NoMatch,    // nothing to replace: the file was only read
        Replaced,   // the file holds the new text
        InDocument, // a window has the file open: its document was changed instead (see document)
        Skipped,    // left as it was; reason says why
        Stopped,    // stopped before the file was put in place: it is as it was
    };
    Outcome outcome = NoMatch;
    std::wstring reason;
    int32_t count = 0;  // replacements made
    // The changed lines: 1-based number and new text.
    std::vector<std::pair<int32_t, std::wstring>> lines;
    QV_DOCUMENT_REPLACE_RESULT document;  // InDocument: what the document's frame did
};

// Threads: an object is used by one thread at a time; stopped is asked between lines.
class CQVFileReplace {
public:
    CQVFileReplace(const QV_REPLACE_SPEC& spec, std::function<bool()> stopped, IQVReplaceDocuments* documents);
    ~CQVFileReplace();
    CQVFileReplace(const CQVFileReplace&) = delete;
    CQVFileReplace& operator=(const CQVFileReplace&) = delete;

    QV_FILE_REPLACE_RESULT ReplaceInFile(const std::wstring& path);

    // The replace of one line: the subject is the line's text followed by its line end (eolLength
    // units, 0 for a last line without one). Every match is replaced; an empty match where the
    // one before ended moves on by one unit; a match that begins inside the line end begins where
    // it does, and one that reaches into it takes all of it; an empty match after the line end
    // belongs to the next line. Line breaks of an expanded regular-expression replacement become
    // lineEnd. Answers the number of matches; out receives the new text with what is left of the
    // line end.
    static int32_t ReplaceLine(const wchar_t* subject, size_t textLength, size_t eolLength, const QV_REPLACE_SPEC& spec,
                               int32_t lineEnd, std::wstring& out);

private:
    // The file's document in a window, replaced there (result: InDocument); false when no
    // window has the file open.
    bool ReplacedInDocument(const std::wstring& path, QV_FILE_REPLACE_RESULT& result);
    bool Stopped() const { return m_stopped && m_stopped(); }
    // True when a folder search's read of the file shows it holds no match (only for plain texts).
    bool SearchedWithoutMatch(const std::wstring& path, int fallbackCodePage);

    QV_REPLACE_SPEC m_spec;
    std::function<bool()> m_stopped;
    IQVReplaceDocuments* m_documents;
    std::unique_ptr<CQVFileGrep> m_grep;  // made at the first file it may rule out
};
