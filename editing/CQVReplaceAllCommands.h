// CQVReplaceAllCommands: the commands a replace all makes of the lines it changes, in document
// order. Changes inside lines gather in one CQVCmdReplaceLines; a line whose change takes in its
// line end or puts line breaks in is rebuilt whole, and so are the lines it joins, into runs of new
// lines that take the old lines' place in one CQVCmdExchangeLines. Joining a hundred thousand lines
// into one is then one exchange of lines, and so are its undo and its redo, where a command per
// joined line would copy the growing line once for every line it takes in.
// Threads: used by the UI thread during one replace all.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "document/CQVCmdBase.h"

class CQVCmdReplaceLines;
class CQVLine;

class CQVReplaceAllCommands {
public:
    // A match of a line: [position, position + length) of its text becomes by. Only a line's
    // last match may reach past the text, into the line end, which it then takes.
    struct Match {
        size_t position;
        size_t length;
        std::wstring_view by;
    };

    // lineEnd: the kind every line break in a replacement makes; QV_EOL_NONE keeps each break's
    // own kind (CR LF, LF CR, LF or CR as a reader reads them).
    explicit CQVReplaceAllCommands(int32_t lineEnd);
    // Deletes the lines of a run not handed over.
    ~CQVReplaceAllCommands();
    CQVReplaceAllCommands(const CQVReplaceAllCommands&) = delete;
    CQVReplaceAllCommands& operator=(const CQVReplaceAllCommands&) = delete;

    // One line of the range with its matches, lines in order. A line without matches is needed
    // only while TakesNextLine says so.
    void AddLine(int32_t line, const wchar_t* text, size_t length, int32_t kind, const std::vector<Match>& matches);
    // True after a line whose line end a match took in: the next line joins its run.
    bool TakesNextLine() const { return m_open; }
    // The commands, in document order; a run still open takes the next line (which must be given
    // then) as it stands.
    std::vector<std::unique_ptr<CQVCmdBase>> Finish(int32_t nextLine, const wchar_t* text, size_t length, int32_t kind);
    // Whether a line break of a replacement took a kind other than defaultLineEnd.
    bool MadeOtherLineEnds(int32_t defaultLineEnd) const;

private:
    void AppendBreaking(std::wstring_view by);
    void EndNewLine(int32_t kind);
    void CloseRun(int32_t lastLine);
    void PushInPlace();

    int32_t m_lineEnd;
    std::vector<std::unique_ptr<CQVCmdBase>> m_commands;
    std::unique_ptr<CQVCmdReplaceLines> m_inPlace;
    // The run being rebuilt: its first old line, the new lines made so far and the text of the next.
    bool m_open = false;
    int32_t m_runFirst = 0;
    std::vector<CQVLine*> m_lines;
    std::wstring m_current;
    // Kinds line breaks of replacements made, one bit each.
    uint32_t m_breakKinds = 0;
};
