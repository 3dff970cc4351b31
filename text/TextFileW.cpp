// TextFileW: picks the encoding writer for a character-code id and owns the output file.
#include "text/TextFileW.h"

#include <algorithm>

#include "text/CharCode.h"
#include "text/CodeConv.h"

// Encoded text reaches m_file either through m_writer on the calling thread or, for large runs of
// WriteLines, through the threads of m_parallel. Calls that write directly, change the target or
// the writer, or ask about loss go through FinishParallel first, so bytes land in call order. The
// sequence is a target, then CreateWriter, whose lead-in must come first, then text, then Close.
// m_lossless gathers the answers of workers and deleted writers. TextBlocks is separate: it joins
// short pieces before they reach a sink.
TextBlocks::TextBlocks(std::function<void(const wchar_t*, size_t)> sink, bool join)
    : m_sink(std::move(sink)), m_join(join)
{
    if (m_join)
        m_block.reserve(kUnits);
}

void TextBlocks::Add(const wchar_t* units, size_t count)
{
    // Leaves before units[0] is read below; a line without a line end arrives here as an empty
    // piece.
    if (count == 0)
        return;
    if (!m_join) {
        m_sink(units, count);
        return;
    }
    // With 65,000 units waiting, a piece of 536 just fills the block and stays, while one of 600
    // sends the block off first. The block thus never outgrows what the constructor reserved.
    if (!m_block.empty() &&
        (m_block.size() + count > kUnits || (IsHighSurrogate(m_block.back()) && IsLowSurrogate(units[0]))))
        Flush();
    // Text that waited has already gone out: any waiting unit plus a piece this long exceeds
    // kUnits. Order holds, and the piece is passed on without a copy.
    if (count >= kUnits)
        m_sink(units, count);
    else
        m_block.append(units, count);
}

void TextBlocks::Flush()
{
    // The destructor also ends here, so whatever the sink refers to must outlive this object.
    if (!m_block.empty())
        m_sink(m_block.data(), m_block.size());
    m_block.clear();
}

namespace {

// The processors this process may run on (its affinity), not all the system has.
int AllowedProcessors()
{
    DWORD_PTR process = 0, system = 0;
    // A mask of 0 gives no count; answering 1 keeps WriteLines on the calling thread.
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0)
        return 1;
    return __builtin_popcountll(static_cast<unsigned long long>(process));
}

}  // namespace

TextFileW::TextFileW(int code) : m_code(code) {}

TextFileW::~TextFileW() { Close(); }

bool TextFileW::Open(const wchar_t* path)
{
    // Lines the workers hold belong to the file open now, which the new one closes.
    FinishParallel(true);
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // CREATE_ALWAYS refuses a hidden or system file unless the new attributes match.
        if (SetFileAttributesW(path, attributes & ~(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
            SetRestoreAttributes(path, attributes);
    }
    if (m_file.Open(path))
        return true;
    // The target may still exist with its bits cleared, and no Close need follow a failed open.
    RestoreAttributes();
    return false;
}

void TextFileW::OpenCompare(const uint8_t* expected, size_t size)
{
    FinishParallel(true);
    m_file.OpenCompare(expected, size);
}

void TextFileW::OpenDigest()
{
    FinishParallel(true);
    m_file.OpenDigest();
}

void TextFileW::SetRestoreAttributes(const wchar_t* path, DWORD attributes)
{
    // A null path is stored as empty, which RestoreAttributes takes as nothing to restore.
    m_path = path ? path : L"";
    m_savedAttributes = attributes;
}

void TextFileW::RestoreAttributes()
{
    if (m_savedAttributes != 0 && !m_path.empty())
        SetFileAttributesW(m_path.c_str(), m_savedAttributes);
    // Makes a second call do nothing, as when the destructor closes again after an explicit Close.
    m_savedAttributes = 0;
}

bool TextFileW::CreateWriter()
{
    static const uint8_t kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
    static const uint8_t kUtf9Mark[] = {0x93, 0xFD, 0xFF};
    static const uint8_t kUtf1Mark[] = {0xF7, 0x64, 0x4C};
    static const uint8_t kBocuMark[] = {0xFB, 0xEE, 0x28};
    static const uint8_t kKrDesignation[] = {0x1B, 0x24, 0x29, 0x43};
    static const uint8_t kCnDesignation[] = {0x1B, 0x24, 0x29, 0x41};
    static const uint8_t kAscii[] = {0x1B, 0x28, 0x42};
    static const uint8_t kUtf32LEMark[] = {0xFF, 0xFE, 0x00, 0x00};
    static const uint8_t kUtf32BEMark[] = {0x00, 0x00, 0xFE, 0xFF};
    static const uint8_t kUtf16LEMark[] = {0xFF, 0xFE};
    static const uint8_t kUtf16BEMark[] = {0xFE, 0xFF};

    // The workers encode for the old writer, so they are ended, not just emptied; WriteLines
    // starts new ones with the new writer's encoding.
    FinishParallel(true);
    if (m_writer)
        m_lossless = m_lossless && m_writer->IsLossless();
    m_writer.reset();
    m_unitsHanded = 0;
    m_parallelTried = false;
    const uint8_t* leadIn = nullptr;
    size_t leadInLength = 0;
    // Only notes the bytes. They are written after the switch, so an id without a writer leaves
    // the file untouched.
    auto lead = [&](const uint8_t* bytes, size_t n) {
        leadIn = bytes;
        leadInLength = n;
    };
    switch (m_code) {
    case QV_CP_WEST: m_writer.reset(new wWest(m_file)); break;
    case QV_CP_UTF8_PAGE: m_writer.reset(new wUTF8(m_file)); break;
    case QV_CP_UTF8_BOM: m_writer.reset(new wUTF8(m_file)), lead(kUtf8Mark, 3); break;
    case QV_CP_UTF9: m_writer.reset(new wUtf9(m_file)); break;
    case QV_CP_UTF9_BOM: m_writer.reset(new wUtf9(m_file)), lead(kUtf9Mark, 3); break;
    case QV_CP_UTF1: m_writer.reset(new wUtf1(m_file)); break;
    case QV_CP_UTF1_BOM: m_writer.reset(new wUtf1(m_file)), lead(kUtf1Mark, 3); break;
    case QV_CP_BOCU1: m_writer.reset(new wBOCU1(m_file)), lead(kBocuMark, 3); break;
    case QV_CP_SCSU: m_writer.reset(new wSCSU(m_file)); break;
    // wIso2022 itself writes only shifts, never a designation, so the set must be named once here,
    // ahead of all text.
    case QV_CP_ISO2022KR: m_writer.reset(new wIso2022(m_file, QV_CP_KOREAN, false)), lead(kKrDesignation, 4); break;
    case QV_CP_ISO2022CN: m_writer.reset(new wIso2022(m_file, QV_CP_GB, false)), lead(kCnDesignation, 4); break;
    case QV_CP_HZ: m_writer.reset(new wIso2022(m_file, QV_CP_GB, true)); break;
    case QV_CP_ISO2022JP: m_writer.reset(new wIsoJp(m_file)), lead(kAscii, 3); break;
    case QV_CP_EUCJP: m_writer.reset(new wEucJp(m_file)); break;
    case QV_CP_UTF32LE: m_writer.reset(new wUtf32LE(m_file)); break;
    case QV_CP_UTF32LE_BOM: m_writer.reset(new wUtf32LE(m_file)), lead(kUtf32LEMark, 4); break;
    case QV_CP_UTF32BE: m_writer.reset(new wUtf32BE(m_file)); break;
    case QV_CP_UTF32BE_BOM: m_writer.reset(new wUtf32BE(m_file)), lead(kUtf32BEMark, 4); break;
    case QV_CP_UTF16LE: m_writer.reset(new wUtf16LE(m_file)); break;
    case QV_CP_UTF16LE_BOM: m_writer.reset(new wUtf16LE(m_file)), lead(kUtf16LEMark, 2); break;
    case QV_CP_UTF16BE: m_writer.reset(new wUtf16BE(m_file)); break;
    case QV_CP_UTF16BE_BOM: m_writer.reset(new wUtf16BE(m_file)), lead(kUtf16BEMark, 2); break;
    case QV_CP_UTF5: m_writer.reset(new wUtf5(m_file)); break;
    case QV_CP_UTF7_PAGE:
        if (IsValidCodePage(CP_UTF7))
            m_writer.reset(new wMBCS(m_file, CP_UTF7));
        else
            m_writer.reset(new wUTF7(m_file));
        break;
    default:
        // Negative ids are the program's own; an unknown one, or a code page this system lacks,
        // has no writer rather than one that would turn every character into a default character.
        if (m_code <= 0 || !IsValidCodePage(static_cast<UINT>(m_code)))
            return false;
        m_writer.reset(new wMBCS(m_file, static_cast<UINT>(m_code)));
        break;
    }
    if (leadIn)
        m_file.Write(leadIn, leadInLength);
    if (m_code == QV_CP_SCSU)
        m_writer->PutUnit(0xFEFF);  // the SCSU signature is the encoding of U+FEFF: 0E FE FF
    return true;
}

void TextFileW::Write(const wchar_t* units, size_t count)
{
    // The workers stay alive for the next WriteLines; only their lines must be out before this
    // text.
    FinishParallel(false);
    if (m_writer)
        m_writer->Write(units, count);
}

void TextFileW::WriteEol(const wchar_t* units, size_t count)
{
    FinishParallel(false);
    if (m_writer)
        m_writer->WriteEol(units, count);
}

void TextFileW::WriteLines(const LineToWrite* lines, size_t count)
{
    if (!m_writer)
        return;
    // Line ends count too: with lines of 80 units and a two-unit end, the 3,197th line brings the
    // sum to 262,154, past kParallelFrom. The whole batch holding that line then goes to the
    // workers.
    if (!m_parallel && !m_parallelTried) {
        // A small text is written at once: starting threads would cost more than it saves.
        for (size_t k = 0; k < count && m_unitsHanded < kParallelFrom; ++k)
            m_unitsHanded += lines[k].count + lines[k].eolCount;
        const LineEncoding encoding = m_writer->GetLineEncoding();
        if (m_unitsHanded >= kParallelFrom && encoding.encode && m_file.IsOpen()) {
            // Set before the attempt, so a single processor or a failed start is not tried again
            // on every call; CreateWriter clears it.
            m_parallelTried = true;
            const int processors = AllowedProcessors();
            if (processors > 1) {
                // One processor is left to the calling thread: 2 allowed give one worker, 4 give
                // three, 16 give four.
                m_parallel.reset(new ParallelLineWriter(m_file, encoding, std::min(processors - 1, 4)));
                if (!m_parallel->IsRunning())
                    m_parallel.reset();
            }
        }
    }
    if (!m_parallel) {
        m_writer->WriteLines(lines, count);
        return;
    }
    // If Add takes 6 of 10 lines, the seventh goes through the writer and the last three are
    // offered to the workers again.
    while (count > 0) {
        const size_t taken = m_parallel->Add(lines, count);
        lines += taken;
        count -= taken;
        if (count > 0) {
            // A line too long for the workers' room (or met without memory for it) goes after
            // everything before it, by the writer.
            m_parallel->Finish();
            m_writer->WriteLines(lines, 1);
            ++lines;
            --count;
        }
    }
}

void TextFileW::FinishParallel(bool stop)
{
    if (!m_parallel)
        return;
    m_parallel->Finish();
    // Read after Finish so that it covers the lines just written, and before the reset that
    // discards it.
    m_lossless = m_lossless && m_parallel->IsLossless();
    if (stop)
        m_parallel.reset();
}

bool TextFileW::CanEncode(const wchar_t* units, size_t count)
{
    return m_writer ? m_writer->CanEncode(units, count) : false;
}

bool TextFileW::IsLossless()
{
    FinishParallel(false);
    // The live writer's answer is not stored: a wCodePointWriter holding a high surrogate says
    // false until the low one arrives, and storing that would make the loss permanent.
    return m_lossless && (!m_writer || m_writer->IsLossless());
}

bool TextFileW::Close()
{
    FinishParallel(true);
    if (m_writer)
        m_lossless = m_lossless && m_writer->IsLossless();
    // The writer refers to m_file, so it goes before the file closes. Attributes come back last,
    // and a failure to set them does not change the result.
    m_writer.reset();
    bool ok = m_file.Close();
    RestoreAttributes();
    return ok;
}
