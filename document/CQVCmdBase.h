// CQVCmdBase: an edit command that changes a document and answers the command that undoes it.
#pragma once
#include <cstdint>
#include <memory>

class CQVDocument;

enum {
    QV_CMD_INSERT = 1,
    QV_CMD_DELETE = 2,
    QV_CMD_REPLACE = 3,
    QV_CMD_BLOCK = 4,
    QV_CMD_EOL = 5,
    QV_CMD_REPLACE_LINES = 6,  // changes inside many lines, no line end touched
    QV_CMD_WHOLE_TEXT = 7,      // the whole text for stored lines (a reload)
    QV_CMD_EXCHANGE_LINES = 8,  // runs of whole lines exchanged for other lines
};

class CQVCmdBase {
public:
    explicit CQVCmdBase(int32_t kind) : m_kind(kind) {}
    virtual ~CQVCmdBase() = default;
    CQVCmdBase(const CQVCmdBase&) = delete;
    CQVCmdBase& operator=(const CQVCmdBase&) = delete;

    // Changes the document; with wantInverse answers the command that undoes the change.
    virtual std::unique_ptr<CQVCmdBase> Execute(CQVDocument* document, bool wantInverse) { return nullptr; }
    // Callers ask before running a command; only an empty group answers false.
    virtual bool IsApplicable() const { return true; }
    // n: the command's distance from the save point in the undo list (-1 the newest applied change).
    virtual void SetSaveDistance(int n) {}
    virtual void SetFollow(uint8_t flag) { m_follow = flag; }
    virtual bool ChangesLineCount() const { return false; }

    int32_t GetKind() const { return m_kind; }
    uint8_t GetFollow() const { return m_follow; }

protected:
    int32_t m_kind;
    // Handed to the change notice: views move their caret to the end of a change that has it.
    uint8_t m_follow = 1;
};
