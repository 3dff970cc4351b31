// CQVLineSubject: the text a search of one document line looks at, and where its matches stand in
// the line.
//
// A plain search sees the line end as the LF that follows every line's text in memory. A regular
// expression sees a line end only when it names one itself (\n, \r, \R, or a CR or LF character
// in the pattern): as one LF whatever the line's own kind when it names LF only, so that \n and
// ",\n" find every line end; as the line's own line end (CR, LF, CR LF or LF CR) when it names CR,
// so that "\r" finds no line end of an LF file and "\r(?!\n)" finds the lone CRs. Without that, "\s+$" takes the blanks before a line end
// and not the line end with them, and "[^x]" stops at the end of the line. A match that takes in
// any of the line end takes the whole line end.
// Threads: an object is used by one thread; it keeps a copy of a line only for the own-kind form.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class CQVLineSubject {
public:
    // How the line end shows in the searched text.
    enum Form { kUnseen, kLf, kOwnKind };
    static Form GetForm(const wchar_t* pattern, size_t patternLength, int32_t regex);

    CQVLineSubject(const wchar_t* pattern, size_t patternLength, int32_t regex);

    // The line: its text, which a document line keeps followed by an LF unit, its length, and
    // whether the searched text takes its line end (a line end follows it, and the search may
    // look at it), and the kind of that line end (QV_EOL_*). Pointers stay valid until the next
    // call or until the line changes.
    void SetLine(const wchar_t* text, size_t length, bool lineEnd, int32_t lineEndKind);
    const wchar_t* GetText() const { return m_text; }
    size_t GetLength() const { return m_length; }
    size_t GetLineLength() const { return m_lineLength; }
    Form GetForm() const { return m_form; }

    // A match of the searched text as a range of the line: one that begins inside the line end
    // begins where the line end does. False for an empty match after the line's text, which
    // belongs to the next line. A range that ends past the line's length takes the line end.
    bool Place(size_t& position, size_t& matchLength) const;

private:
    Form m_form;
    const wchar_t* m_text = nullptr;
    size_t m_length = 0;
    size_t m_lineLength = 0;
    std::wstring m_copy;
};
