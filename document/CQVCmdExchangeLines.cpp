// CQVCmdExchangeLines: the runs exchanged last first by the document; the inverse holds the lines
// taken out, at the places the new lines took.
#include "document/CQVCmdExchangeLines.h"
#include <algorithm>
#include "document/CQVDocument.h"

CQVCmdExchangeLines::CQVCmdExchangeLines() : CQVCmdBase(QV_CMD_EXCHANGE_LINES)
{
}

CQVCmdExchangeLines::~CQVCmdExchangeLines()
{
    for (Run& run : m_runs)
        for (CQVLine* line : run.lines)
            delete line;
}

void CQVCmdExchangeLines::Add(int32_t first, int32_t count, std::vector<CQVLine*> lines)
{
    m_runs.push_back(Run{first, count, {}});
    m_runs.back().lines = std::move(lines);
}

std::unique_ptr<CQVCmdBase> CQVCmdExchangeLines::Execute(CQVDocument* document, bool wantInverse)
{
    if (!document)
        return nullptr;
    CQVDocument::OutlineScope outline(document);
    CQVDocument::NotifyScope scope(document);

    // Where each run stands once the runs before it have added or taken lines.
    std::vector<int32_t> places(m_runs.size());
    int64_t shift = 0;
    for (size_t i = 0; i < m_runs.size(); ++i) {
        places[i] = static_cast<int32_t>(m_runs[i].first + shift);
        shift += static_cast<int64_t>(m_runs[i].lines.size()) - m_runs[i].count;
    }
    // Last first: a run's numbers are those of the text before the command, which the runs after
    // it do not change.
    for (size_t i = m_runs.size(); i-- > 0;) {
        Run& run = m_runs[i];
        const int32_t added = static_cast<int32_t>(run.lines.size());
        if (!document->ExchangeLines(run.first, run.count, run.lines, i == 0 ? m_follow : 0)) {
            // Nothing was taken: the run's own lines stay with it and go with the command.
            for (CQVLine* line : run.lines)
                delete line;
            run.lines.clear();
            continue;
        }
        run.first = places[i];
        run.count = added;
    }
    m_runs.erase(std::remove_if(m_runs.begin(), m_runs.end(), [](const Run& run) { return run.lines.empty(); }),
                 m_runs.end());
    if (!wantInverse)
        return nullptr;
    auto inverse = std::make_unique<CQVCmdExchangeLines>();
    inverse->m_runs.swap(m_runs);
    return inverse;
}

void CQVCmdExchangeLines::SetSaveDistance(int)
{
    for (Run& run : m_runs)
        for (CQVLine* line : run.lines)
            line->AddFlags(QV_LINE_MODIFIED);
}

bool CQVCmdExchangeLines::ChangesLineCount() const
{
    return std::any_of(m_runs.begin(), m_runs.end(),
                       [](const Run& run) { return static_cast<int32_t>(run.lines.size()) != run.count; });
}
