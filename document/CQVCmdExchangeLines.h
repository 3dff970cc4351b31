// CQVCmdExchangeLines: runs of whole lines exchanged for other lines as one command (a replace all
// whose changes join lines or break them). Each run's old lines leave the document whole and its
// new lines go in whole, so the command, its undo and its redo cost what the runs hold, however
// long a joined line grows; the inverse is the same record holding the lines taken out.
// Threads: made and run on the document's UI thread like every command.
#pragma once
#include <cstdint>
#include <vector>
#include "document/CQVCmdBase.h"

class CQVLine;

class CQVCmdExchangeLines : public CQVCmdBase {
public:
    CQVCmdExchangeLines();
    // Deletes the lines it still holds.
    ~CQVCmdExchangeLines() override;

    // Adds a run: the count lines from first (numbered as the text stands before the command) are
    // exchanged for lines, which the command owns from now on (at least one; the document takes
    // them when the command runs). Runs come in document order and do not overlap.
    void Add(int32_t first, int32_t count, std::vector<CQVLine*> lines);

    // Exchanges the runs last first, so that each run's numbers hold when it is exchanged; the
    // first run's change notice carries the follow byte. The inverse holds the lines taken out.
    std::unique_ptr<CQVCmdBase> Execute(CQVDocument* document, bool wantInverse) override;
    bool IsApplicable() const override { return !m_runs.empty(); }
    // Any place in the history but the save point: the lines it would put back differ from the
    // saved text.
    void SetSaveDistance(int n) override;
    bool ChangesLineCount() const override;

private:
    struct Run {
        int32_t first;
        int32_t count;
        std::vector<CQVLine*> lines;
    };
    std::vector<Run> m_runs;
};
