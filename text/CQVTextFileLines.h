// The lines of the customisation files' text exports and keyword files, read one at a time and
// written in code page 932 through a temporary file beside the target.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Exchange and keyword files hold a few hundred lines; a file larger than this is not one.
constexpr uint64_t kMaxExchangeFileBytes = 16u << 20;

// Lines handed out one at a time, without their line ends, so that a reader of a file of
// millions of lines never holds more than one of them.
class IQVLineSource {
public:
    virtual ~IQVLineSource() = default;
    // The next line; false once none is left.
    virtual bool Next(std::wstring& line) = 0;
};

// Lines held in memory.
class CQVLineList : public IQVLineSource {
public:
    explicit CQVLineList(const std::vector<std::wstring>& lines) : m_lines(lines) {}
    bool Next(std::wstring& line) override;

private:
    const std::vector<std::wstring>& m_lines;
    size_t m_next = 0;
};

// The lines of a text file, read as they are asked for: character code detected with code
// page 932 as the fallback, every line-end kind ends a line.
class CQVTextFileLines : public IQVLineSource {
public:
    CQVTextFileLines();
    ~CQVTextFileLines() override;
    // False when the file cannot be opened or is larger than maxBytes.
    bool Open(const std::wstring& path, uint64_t maxBytes = kMaxExchangeFileBytes);
    bool Next(std::wstring& line) override;

private:
    struct Reader;
    std::unique_ptr<Reader> m_reader;
};

// Reads the first line of an exchange file and tells whether it is exactly the tag, a tab and
// the version "1".
bool ReadFormatTag(IQVLineSource& lines, const wchar_t* tag);

bool WriteTextLinesCp932(const std::wstring& path, const std::vector<std::wstring>& lines);
