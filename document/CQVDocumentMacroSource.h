// CQVDocumentMacroSource: the tool-macro values a document gives by itself. The frame that runs
// a tool derives from it to add what its cursor and tab bar know (the selection, the word at the
// caret, the selected tab).
#pragma once
#include "base/ToolMacros.h"
#include "document/QVTextPos.h"

class CQVDocument;

class CQVDocumentMacroSource : public IQVToolMacroSource {
public:
    // A null document gives a source without a document. The caret is zero-based.
    CQVDocumentMacroSource(CQVDocument* document, const QV_TEXT_POS& caret)
        : m_document(document), m_caret(caret)
    {
    }

    bool HasDocument() override { return m_document != nullptr; }
    bool IsTextComplete() override;
    std::wstring GetPathName() override;
    std::wstring WriteTempCopy() override;
    std::wstring GetFolder() override;
    void GetCaret(int32_t* column, int32_t* line) override;
    std::wstring GetSelectedTabPath() override { return std::wstring(); }
    // The caret line without its line end.
    std::wstring GetLineText() override;
    size_t GetLineTextLength() override;
    std::wstring GetWordText() override { return std::wstring(); }
    size_t GetWordTextLength() override { return 0; }
    // The lines joined by their own line ends.
    std::wstring GetDocText() override;
    size_t GetDocTextLength() override;
    std::wstring GetSelText() override { return std::wstring(); }
    size_t GetSelTextLength() override { return 0; }

protected:
    CQVDocument* m_document;
    QV_TEXT_POS m_caret;
};
