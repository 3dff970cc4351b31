// The providers of the formats documents take, and the plain format they fall back to.
#include "settings/IQVDocumentFormat.h"

#include "text/CQVLine.h"

namespace {

// The plain format documents fall back to when no format manager is installed.
class CQVPlainDocumentFormat : public IQVDocumentFormat {
public:
    explicit CQVPlainDocumentFormat(int index) : m_settings(MakeSettings()) { (void)index; }
    std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> GetDocumentSettings() const override { return m_settings; }
    int ParseLine(CQVLine* line, int state) override
    {
        line->SetParserState(static_cast<uint8_t>(state));
        return state;
    }
    void AddFormatEventer(CQVFormatLink&) override {}
    void RemoveFormatEventer(CQVFormatLink&) override {}

private:
    static std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> MakeSettings()
    {
        auto settings = std::make_shared<QV_DOCUMENT_FORMAT_SETTINGS>();
        settings->DefaultEOL = QV_EOL_CRLF;
        return settings;
    }

    // Set once when made, never changed: any thread reads it.
    std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> m_settings;
};

QVBuiltinFormatProvider g_builtinFormatProvider = nullptr;
QVFileFormatProvider g_fileFormatProvider = nullptr;

}  // namespace

void SetBuiltinFormatProvider(QVBuiltinFormatProvider provider)
{
    g_builtinFormatProvider = provider;
}

IQVDocumentFormat* GetBuiltinDocumentFormat(int index)
{
    if (g_builtinFormatProvider) {
        if (IQVDocumentFormat* f = g_builtinFormatProvider(index))
            return f;
    }
    static CQVPlainDocumentFormat standard(0), searchResult(1);
    return index == 1 ? &searchResult : &standard;
}

void SetFileFormatProvider(QVFileFormatProvider provider)
{
    g_fileFormatProvider = provider;
}

IQVDocumentFormat* GetDocumentFormatForFile(const wchar_t* extension)
{
    if (g_fileFormatProvider && extension) {
        if (IQVDocumentFormat* f = g_fileFormatProvider(extension))
            return f;
    }
    return GetBuiltinDocumentFormat(0);
}
