// CQVCmdInsert: inserts text from a flat buffer, a text block or stored lines, or an empty line.
#pragma once
#include <cstdint>
#include "document/CQVCmdBase.h"
#include "document/QVTextPos.h"

class CQVLineVector;
class CQVText;

class CQVCmdInsert : public CQVCmdBase {
public:
    // A flat buffer: copied; a trailing NUL unit is not part of the text.
    CQVCmdInsert(const QV_TEXT_POS& position, const wchar_t* text, int32_t length, int32_t autoIndent = 0,
                 uint8_t tab = 0);
    // A text block, owned from now on.
    CQVCmdInsert(const QV_TEXT_POS& position, CQVText* text);
    // Stored lines and pieces, owned (with their lines) until the command runs.
    CQVCmdInsert(const QV_TEXT_POS& position, CQVLineVector* lines);
    // No text source: a new empty line at the position's line.
    explicit CQVCmdInsert(const QV_TEXT_POS& position, int32_t autoIndent = 0);
    ~CQVCmdInsert() override;

    std::unique_ptr<CQVCmdBase> Execute(CQVDocument* document, bool wantInverse) override;
    void SetSaveDistance(int n) override;
    bool ChangesLineCount() const override;

    void SetFlag2(uint8_t flag2) { m_flag2 = flag2; }
    const QV_TEXT_POS& GetPosition() const { return m_position; }
    const CQVLineVector* GetLines() const { return m_pLines; }

protected:
    virtual std::unique_ptr<CQVCmdBase> InsertLines(CQVDocument* document, CQVLineVector* lines, bool wantInverse);
    virtual std::unique_ptr<CQVCmdBase> InsertBuffer(CQVDocument* document, const wchar_t* buffer, int32_t length,
                                                     bool wantInverse);
    virtual std::unique_ptr<CQVCmdBase> InsertTextBlock(CQVDocument* document, const CQVText* text,
                                                        bool wantInverse);
    virtual std::unique_ptr<CQVCmdBase> InsertEmptyLine(CQVDocument* document, bool wantInverse);
    virtual std::unique_ptr<CQVCmdBase> InsertTabBlanks(CQVDocument* document, const wchar_t* buffer,
                                                        int32_t length, bool wantInverse);

private:
    void FreeSource();

    QV_TEXT_POS m_position;
    CQVText* m_pText = nullptr;          // one text source at most
    wchar_t* m_pBuffer = nullptr;        // pool block of m_nBuffer units
    int32_t m_nBuffer = 0;
    CQVLineVector* m_pLines = nullptr;
    int32_t m_autoIndent = 0;
    uint8_t m_tab = 0;                   // the text is a typed TAB
    uint8_t m_flag2 = 0;                 // carried from a delete: views select the re-inserted text
};
