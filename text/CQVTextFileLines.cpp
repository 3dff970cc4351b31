// The lines of the customisation files' text exports and keyword files.
#include "text/CQVTextFileLines.h"

#include <windows.h>
#include "base/CustomFileIO.h"
#include "base/Utility.h"
#include "text/TextFileR.h"
#include "text/TextFileW.h"

// The line is consumed whatever the answer, so after a match the caller's next read gives the
// second line.
bool ReadFormatTag(IQVLineSource& lines, const wchar_t* tag)
{
    std::wstring line;
    if (!lines.Next(line)) return false;
    auto f = SplitString(line, L'\t', 3);
    return f.size() == 2 && f[0] == tag && f[1] == L"1";
}

// The vector is held by reference and must outlive this object.
bool CQVLineList::Next(std::wstring& line)
{
    if (m_next >= m_lines.size()) return false;
    line = m_lines[m_next++];
    return true;
}

struct CQVTextFileLines::Reader {
    TextFileR file{0, 932};
    CQVString line;
};

CQVTextFileLines::CQVTextFileLines() = default;
CQVTextFileLines::~CQVTextFileLines() = default;

// The old reader is dropped first and the new one is kept only once its file is open, so after a
// failed call Next returns false. A file of exactly maxBytes is accepted.
bool CQVTextFileLines::Open(const std::wstring& path, uint64_t maxBytes)
{
    m_reader.reset();
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info) ||
        (uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow) > maxBytes)
        return false;
    auto reader = std::make_unique<Reader>();
    if (!reader->file.Open(path.c_str())) return false;
    m_reader = std::move(reader);
    return true;
}

bool CQVTextFileLines::Next(std::wstring& line)
{
    if (!m_reader || !m_reader->file.ReadLine(m_reader->line)) return false;
    // Passing the length keeps any 0 units inside the line.
    line.assign(m_reader->line.GetString(), size_t(m_reader->line.GetLength()));
    return true;
}

// The target is left alone until CommitTempFile, and each line, the last included, is followed by
// CR LF.
bool WriteTextLinesCp932(const std::wstring& path, const std::vector<std::wstring>& lines)
{
    const std::wstring temp = MakeSiblingTempFile(path);
    if (temp.empty()) return false;
    bool ok;
    {
        // The text writer turns escape units back into the bytes they stand for.
        TextFileW out(932);
        ok = out.Open(temp.c_str()) && out.CreateWriter();
        if (ok) {
            static const wchar_t crlf[] = L"\r\n";
            for (const auto& l : lines) {
                out.Write(l.data(), l.size());
                out.WriteEol(crlf, 2);
            }
        }
        // Close comes first in the expression so that it runs even after a failed open. The block
        // then destroys the writer before the temporary file is discarded or committed.
        ok = out.Close() && ok;
    }
    if (!ok) {
        DiscardTempFile(temp);
        return false;
    }
    return CommitTempFile(temp, path);
}
