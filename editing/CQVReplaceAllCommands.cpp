// CQVReplaceAllCommands: in-place pieces until a line breaks or joins, then runs of rebuilt lines.
#include "editing/CQVReplaceAllCommands.h"
#include <algorithm>
#include "document/CQVCmdExchangeLines.h"
#include "document/CQVCmdReplaceLines.h"
#include "text/CQVLine.h"

namespace {

// Turns the matches of a replace all into a short list of commands. Lines come in order through
// AddLine, which gathers changes that stay inside a line and opens a run when a line has to be
// rebuilt. A run closes with the first line whose end survives, and until then the next line must
// be given. Finish closes what is open and hands the commands over, so it is the last call to
// build anything.
bool HasLineBreak(std::wstring_view text)
{
    return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c == L'\r' || c == L'\n'; });
}

}  // namespace

CQVReplaceAllCommands::CQVReplaceAllCommands(int32_t lineEnd) : m_lineEnd(lineEnd)
{
}

CQVReplaceAllCommands::~CQVReplaceAllCommands()
{
    // CloseRun empties m_lines when a command takes them, so these have no other owner.
    for (CQVLine* line : m_lines)
        delete line;
}

void CQVReplaceAllCommands::AddLine(int32_t line, const wchar_t* text, size_t length, int32_t kind,
                                    const std::vector<Match>& matches)
{
    if (!m_open) {
        if (matches.empty())
            return;
        const bool breaks = std::any_of(matches.begin(), matches.end(), [length](const Match& m) {
            // In a line of 10 units a match at 8 of length 3 ends at 11, past the text, so it
            // takes the line end.
            return m.position + m.length > length || HasLineBreak(m.by);
        });
        if (!breaks) {
            if (!m_inPlace) {
                m_inPlace = std::make_unique<CQVCmdReplaceLines>();
                m_inPlace->SetFollow(0);
            }
            for (const Match& m : matches)
                m_inPlace->Add(line, static_cast<int32_t>(m.position), text + m.position, static_cast<int32_t>(m.length),
                               m.by.data(), static_cast<int32_t>(m.by.size()));
            return;
        }
        // The pieces changed so far go first: each command keeps the line numbers of the text
        // before it, as the commands after it run first.
        PushInPlace();
        m_open = true;
        m_runFirst = line;
        m_current.clear();
    }
    size_t at = 0;
    for (const Match& m : matches) {
        // Matches must be in order and must not overlap, or this difference would wrap around.
        m_current.append(text + at, m.position - at);
        AppendBreaking(m.by);
        at = m.position + m.length;
    }
    // A match that took in the line end joins the next line to this one.
    if (at > length)
        return;
    m_current.append(text + at, length - at);
    // The rebuilt line keeps the line end of the last old line that went into it.
    EndNewLine(kind);
    CloseRun(line);
}

std::vector<std::unique_ptr<CQVCmdBase>> CQVReplaceAllCommands::Finish(int32_t nextLine, const wchar_t* text,
                                                                        size_t length, int32_t kind)
{
    // Without matches the line is appended whole, which is sure to close the run.
    if (m_open)
        AddLine(nextLine, text, length, kind, {});
    PushInPlace();
    return std::move(m_commands);
}

bool CQVReplaceAllCommands::MadeOtherLineEnds(int32_t defaultLineEnd) const
{
    // With default kind 1 and breaks of kinds 1 and 2, the bits 110 without 010 leave 100, so the
    // answer is true.
    return (m_breakKinds & ~(1u << defaultLineEnd)) != 0;
}

void CQVReplaceAllCommands::AppendBreaking(std::wstring_view by)
{
    for (size_t i = 0; i < by.size();) {
        const int32_t eol = ReadLineEnd(by.data(), by.size(), i);
        if (eol == QV_EOL_NONE) {
            // Text up to the next break goes over in one piece; without a break the search gives
            // npos, which min turns into the end.
            const size_t next = std::min(by.find_first_of(L"\r\n", i), by.size());
            m_current.append(by.data() + i, next - i);
            i = next;
            continue;
        }
        const int32_t kind = m_lineEnd != QV_EOL_NONE ? m_lineEnd : eol;
        m_breakKinds |= 1u << kind;
        EndNewLine(kind);
        // Steps over the break as it was read, whose length may differ from that of the kind made.
        i += static_cast<size_t>(GetEolLength(eol));
    }
}

void CQVReplaceAllCommands::EndNewLine(int32_t kind)
{
    m_lines.reserve(m_lines.size() + 1);  // room first, so that a line made is never left unowned
    auto* line = new CQVLine(m_current.data(), static_cast<uint32_t>(m_current.size()), kind);
    line->AddFlags(QV_LINE_MODIFIED);
    m_lines.push_back(line);
    m_current.clear();
}

void CQVReplaceAllCommands::CloseRun(int32_t lastLine)
{
    // Runs with no in-place change between them share one exchange command.
    if (m_commands.empty() || m_commands.back()->GetKind() != QV_CMD_EXCHANGE_LINES) {
        auto exchange = std::make_unique<CQVCmdExchangeLines>();
        exchange->SetFollow(0);
        m_commands.push_back(std::move(exchange));
    }
    static_cast<CQVCmdExchangeLines*>(m_commands.back().get())->Add(m_runFirst, lastLine - m_runFirst + 1,
                                                                     std::move(m_lines));
    m_lines.clear();
    m_open = false;
}

void CQVReplaceAllCommands::PushInPlace()
{
    // The move leaves m_inPlace null, so the next change inside a line starts a new command after
    // the run.
    if (m_inPlace)
        m_commands.push_back(std::move(m_inPlace));
}
