// Reading a text in runs on workers gives the lines, line ends and escape units that one reader
// reading the whole text gives, in every code, with a run cut at every line end where one can be.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/text/TempFile.h"
#include "tests/text/TextLine.h"
#include "text/CQVLine.h"
#include "text/CharCode.h"
#include "text/LineBlock.h"
#include "text/LoadWorkers.h"
#include "text/ParallelTextReader.h"
#include "text/TextFileR.h"

namespace {

struct Reading {
    std::vector<TextLine> lines;
    int32_t widest = 0;
    bool mixed = false;
    bool exact = true;
    DWORD error = ERROR_SUCCESS;
    DWORD readerError = ERROR_SUCCESS;
    size_t runs = 0;
    int workers = 0;
};

Reading ReadInRuns(const Bytes& bytes, int code, int workers)
{
    TextFileR file(code, 932);
    EXPECT_TRUE(file.CreateReader(bytes.data(), bytes.size()));
    Reading out;
    ParallelTextReader reader(file, workers, QV_EOL_CRLF, 4);
    ParallelTextReader::Run run;
    while (reader.Next(run)) {
        ++out.runs;
        for (const CQVLine* line : run.lines)
            out.lines.push_back({std::wstring(line->GetText(), line->GetLength()), line->GetEol()});
        out.widest = std::max(out.widest, run.widest);
        out.mixed = out.mixed || run.mixed;
        if (run.error != ERROR_SUCCESS)
            out.error = run.error;
    }
    out.exact = reader.IsExact();
    out.readerError = reader.GetError();
    out.workers = reader.GetWorkerCount();
    return out;
}

// Pieces of text in each code, line ends among them: characters, undecodable bytes, marks and
// whatever else a reader must treat alike wherever a run begins.
struct Palette {
    int code;
    std::vector<Bytes> pieces;
};

std::vector<Palette> Palettes()
{
    const Bytes cr{'\r'}, lf{'\n'};
    return {
        {QV_CP_SJIS, {{'a'}, {0x82, 0xA0}, {0xB1}, {0x81}, {0xFF}, {0x82, 0x0A}, cr, lf, lf}},
        {QV_CP_EUCJP, {{'a'}, {0xA4, 0xA2}, {0x8E, 0xB1}, {0x8F}, {0xA4}, {0xFF}, cr, lf, lf}},
        {QV_CP_UTF8_PAGE, {{'a'}, {0xE3, 0x81, 0x82}, {0xEF, 0xBB, 0xBF}, {0xF0, 0x9F, 0x98, 0x80}, {0xC0, 0xAF},
                           {0xE3, 0x81}, {0xED, 0xA0, 0x80}, cr, lf, lf}},
        {QV_CP_UTF16LE, {{'a', 0}, {0x42, 0x30}, {0xFF, 0xFE}, {0x00, 0xD8}, {0x0A, 0x30}, {0x0D, 0}, {0x0A, 0},
                         {0x0A, 0}}},
        {QV_CP_UTF16BE, {{0, 'a'}, {0x30, 0x42}, {0xFE, 0xFF}, {0xD8, 0x00}, {0x30, 0x0A}, {0, 0x0D}, {0, 0x0A},
                         {0, 0x0A}}},
        {QV_CP_UTF32LE, {{'a', 0, 0, 0}, {0x00, 0xF6, 0x01, 0}, {0x0D, 0, 0, 0}, {0x0A, 0, 0, 0}}},
        {QV_CP_UTF7_PAGE, {{'a'}, {'+', 'M', 'E', 'I', '-'}, {'+', '-'}, cr, lf}},
        {QV_CP_ISO2022JP, {{'a'}, {0x1B, '$', 'B', '$', '"', 0x1B, '(', 'B'}, cr, lf}},
    };
}

Bytes Generate(const Palette& palette, std::mt19937& rng, size_t pieces, const Bytes& start, bool oddEnd)
{
    Bytes bytes = start;
    for (size_t i = 0; i < pieces; ++i) {
        const Bytes& piece = palette.pieces[rng() % palette.pieces.size()];
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    if (oddEnd)
        bytes.push_back('\r');
    return bytes;
}

TEST(ParallelTextReader, RunsReadAsOneReaderInEveryCode)
{
    // A run ends at every line end where one can; the one-worker reading keeps the usual runs.
    ParallelTextReader::SetRunBytesForTesting(1, 1);
    ParallelTextReader::SetStartAllForTesting(true);
    std::mt19937 rng(76);
    for (const Palette& palette : Palettes()) {
        const bool wide = palette.code == QV_CP_UTF16LE || palette.code == QV_CP_UTF16BE;
        const Bytes mark = palette.code == QV_CP_UTF16LE   ? Bytes{0xFF, 0xFE}
                           : palette.code == QV_CP_UTF16BE ? Bytes{0xFE, 0xFF}
                           : palette.code == QV_CP_UTF8_PAGE ? Bytes{0xEF, 0xBB, 0xBF}
                                                              : Bytes{};
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(testing::Message() << "code " << palette.code << " round " << round);
            Bytes bytes = Generate(palette, rng, round == 0 ? 0 : round < 4 ? size_t(round) : 3000,
                                   round % 2 ? mark : Bytes{}, wide && round % 3 == 0);
            ParallelTextReader::SetRunBytesForTesting(1, 1);
            const Reading parallel = ReadInRuns(bytes, palette.code, 8);
            ParallelTextReader::SetRunBytesForTesting(0, 0);
            const Reading one = ReadInRuns(bytes, palette.code, 1);
            ASSERT_EQ(parallel.lines, one.lines);
            EXPECT_EQ(parallel.widest, one.widest);
            EXPECT_EQ(parallel.mixed, one.mixed);
            EXPECT_EQ(parallel.exact, one.exact);
            EXPECT_EQ(parallel.error, static_cast<DWORD>(ERROR_SUCCESS));
            EXPECT_EQ(one.error, static_cast<DWORD>(ERROR_SUCCESS));
            ASSERT_FALSE(one.lines.empty());
            EXPECT_EQ(one.lines.back().eol, QV_EOL_NONE);  // the last line, which no line end closed
            const bool inRuns = palette.code != QV_CP_UTF32LE && palette.code != QV_CP_UTF7_PAGE &&
                                palette.code != QV_CP_ISO2022JP;
            if (inRuns && round > 4) {
                EXPECT_GT(parallel.runs, 100u);  // cut at the line ends
                EXPECT_EQ(parallel.workers, 8);
            }
        }
    }
    ParallelTextReader::SetRunBytesForTesting(0, 0);
    ParallelTextReader::SetStartAllForTesting(false);
}

// Texts whose lines end in CR alone or in LF CR are cut into runs too, with the run sizes a load
// uses, and read as one reader reads them.
TEST(ParallelTextReader, CrOnlyAndLfCrTextsAreReadInRuns)
{
    const struct {
        int code;
        bool wide;
        const char* eol;
    } cases[] = {
        {QV_CP_SJIS, false, "\r"},
        {QV_CP_SJIS, false, "\n\r"},
        {QV_CP_UTF16LE, true, "\r"},
        {QV_CP_UTF16LE, true, "\n\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " line end of " << strlen(c.eol) << " bytes");
        Bytes bytes;
        for (int i = 0; bytes.size() < 4 * 1024 * 1024; ++i) {
            // A lead byte (Shift_JIS) or a high unit before the line end, as a character might end.
            // Some text units in UTF-16 have a high byte (U+3082 and so on).
            const std::string text = "line " + std::to_string(i) + (i % 7 ? "" : "\x82");
            const std::string line = text + c.eol;
            for (size_t k = 0; k < line.size(); ++k) {
                bytes.push_back(static_cast<uint8_t>(line[k]));
                if (c.wide)
                    bytes.push_back(k < text.size() && i % 11 == 0 ? 0x30 : 0);
            }
        }
        ParallelTextReader::SetStartAllForTesting(true);
        const Reading parallel = ReadInRuns(bytes, c.code, 8);
        ParallelTextReader::SetStartAllForTesting(false);
        const Reading one = ReadInRuns(bytes, c.code, 1);
        EXPECT_GT(parallel.runs, 1u);
        EXPECT_EQ(parallel.workers, 8);
        ASSERT_EQ(parallel.lines, one.lines);
        EXPECT_EQ(parallel.error, static_cast<DWORD>(ERROR_SUCCESS));
    }
}

// A line longer than the read buffer arrives in pieces and is still made once, whole, also when
// runs are cut right before and after it.
TEST(ParallelTextReader, ALongLineIsMadeWhole)
{
    std::string text = "first\r\n" + std::string(TextFileR::kLineBufferUnits * 2 + 17, 'x') + "\nlast";
    const Bytes bytes(text.begin(), text.end());
    ParallelTextReader::SetRunBytesForTesting(1, 1);
    ParallelTextReader::SetStartAllForTesting(true);
    const Reading parallel = ReadInRuns(bytes, QV_CP_SJIS, 4);
    ParallelTextReader::SetStartAllForTesting(false);
    ParallelTextReader::SetRunBytesForTesting(0, 0);
    EXPECT_EQ(parallel.workers, 4);
    ASSERT_EQ(parallel.lines.size(), 3u);
    EXPECT_EQ(parallel.lines[1].text.size(), TextFileR::kLineBufferUnits * 2 + 17);
    EXPECT_EQ(parallel.lines[1].eol, QV_EOL_LF);
    EXPECT_EQ(parallel.lines[2].text, L"last");
    EXPECT_TRUE(parallel.mixed);
}

// The bytes a cut hook changes, and whether it changed them yet.
uint8_t* s_changing = nullptr;
size_t s_changeFrom = 0;
std::atomic<bool> s_changed{false};

// Another program rewrites the line end that closes a run in the middle of the file after the
// run was cut there: the run ends without its line end. The reading must fail rather than take
// that line for the file's last and drop the rest of the file.
TEST(ParallelTextReader, AMiddleRunThatLostItsLineEndFailsTheReading)
{
    const struct {
        int code;
        bool wide;
    } cases[] = {{QV_CP_SJIS, false}, {QV_CP_UTF16LE, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Bytes bytes;
        for (int i = 0; i < 3000; ++i) {
            for (char ch : "line " + std::to_string(i) + "\n") {
                bytes.push_back(static_cast<uint8_t>(ch));
                if (c.wide)
                    bytes.push_back(0);
            }
        }
        s_changing = bytes.data();
        s_changeFrom = bytes.size() / 2;
        s_changed = false;
        ParallelTextReader::SetCutHookForTesting([](size_t from, size_t to) {
            // LF becomes 'x' (Shift_JIS); in UTF-16LE the LF unit becomes U+010A.
            if (from > s_changeFrom && !s_changed.exchange(true))
                s_changing[to - 1] = s_changing[to - 1] == '\n' ? 'x' : 1;
        });
        ParallelTextReader::SetRunBytesForTesting(1, 1);
        const Reading reading = ReadInRuns(bytes, c.code, 8);
        ParallelTextReader::SetRunBytesForTesting(0, 0);
        ParallelTextReader::SetCutHookForTesting(nullptr);
        ASSERT_TRUE(s_changed);
        EXPECT_EQ(reading.error, static_cast<DWORD>(ERROR_READ_FAULT));
        ASSERT_FALSE(reading.lines.empty());
        EXPECT_NE(reading.lines.back().eol, QV_EOL_NONE);  // no line taken for the last
        EXPECT_LT(reading.lines.size(), 3000u);
        EXPECT_GT(reading.lines.size(), 1000u);  // the lines before that run stay
    }
}

std::atomic<int> s_cuts{0};
std::atomic<int> s_waiting{0};
HANDLE s_allWaiting = nullptr;
int s_workers = 0;

// Workers take only a few runs ahead of an owner that does not take them. Once every worker waits
// for the owner at the same time none can read on, so the runs cut by then are all there will be.
TEST(ParallelTextReader, WorkersWaitForAnOwnerThatFallsBehind)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + "\n";
    const Bytes bytes(text.begin(), text.end());
    TextFileR file(QV_CP_SJIS, 932);
    ASSERT_TRUE(file.CreateReader(bytes.data(), bytes.size()));
    s_cuts = 0;
    ParallelTextReader::SetCutHookForTesting([](size_t, size_t) { ++s_cuts; });
    ParallelTextReader::SetRunBytesForTesting(1, 1);
    ParallelTextReader::SetStartAllForTesting(true);
    s_waiting = 0;
    s_workers = 4;
    s_allWaiting = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(s_allWaiting, nullptr);
    ParallelTextReader::SetWaitHookForTesting([](int change) {
        if ((s_waiting += change) == s_workers)
            SetEvent(s_allWaiting);
    });
    {
        ParallelTextReader reader(file, 4, QV_EOL_LF, 4);
        ASSERT_EQ(reader.GetWorkerCount(), 4);
        ParallelTextReader::Run run;
        ASSERT_TRUE(reader.Next(run));
        // Workers that never wait read the whole text and end: the wait then fails, it does not pass.
        EXPECT_EQ(WaitForSingleObject(s_allWaiting, 60000), WAIT_OBJECT_0);
        EXPECT_EQ(GetRunningLoadWorkers(), 4) << "a worker that waits still runs";
        EXPECT_LE(s_cuts, 1 + 2 * reader.GetWorkerCount());
        EXPECT_TRUE(reader.Next(run));
    }
    EXPECT_EQ(GetRunningLoadWorkers(), 0) << "the workers ended with the reader";
    ParallelTextReader::SetWaitHookForTesting(nullptr);
    CloseHandle(s_allWaiting);
    s_allWaiting = nullptr;
    ParallelTextReader::SetStartAllForTesting(false);
    ParallelTextReader::SetRunBytesForTesting(0, 0);
    ParallelTextReader::SetCutHookForTesting(nullptr);
}

// A thread the system does not give: with none the reading fails at once and says why; with
// some, those there read the whole text.
TEST(ParallelTextReader, AWorkerThatCannotStart)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    const Bytes bytes(text.begin(), text.end());
    const Reading one = ReadInRuns(bytes, QV_CP_SJIS, 1);
    const struct {
        const char* name;
        int failedStart;
        bool read;
    } cases[] = {{"first start fails", 1, false}, {"third start fails", 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParallelTextReader::SetRunBytesForTesting(1, 1);
        ParallelTextReader::SetStartAllForTesting(true);
        ParallelTextReader::SetFailedStartForTesting(c.failedStart);
        const Reading reading = ReadInRuns(bytes, QV_CP_SJIS, 8);
        ParallelTextReader::SetFailedStartForTesting(0);
        ParallelTextReader::SetStartAllForTesting(false);
        ParallelTextReader::SetRunBytesForTesting(0, 0);
        if (c.read) {
            EXPECT_EQ(reading.workers, c.failedStart - 1);
            EXPECT_EQ(reading.lines, one.lines);
            EXPECT_EQ(reading.readerError, static_cast<DWORD>(ERROR_SUCCESS));
        } else {
            EXPECT_EQ(reading.workers, 0);
            EXPECT_EQ(reading.runs, 0u);
            EXPECT_TRUE(reading.lines.empty());
            EXPECT_EQ(reading.readerError, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        }
        EXPECT_EQ(reading.error, static_cast<DWORD>(ERROR_SUCCESS));
    }
}

// Workers held back at their start until the test lets them go.
HANDLE s_letWorkersGo = nullptr;

void HoldWorker() { WaitForSingleObject(s_letWorkersGo, INFINITE); }

// Lets the held workers go when it leaves scope. Declared after a reader, it goes first, so a
// failed check that returns early cannot leave the reader's end waiting for workers held forever.
struct WorkersLetGoAtExit {
    ~WorkersLetGoAtExit() { SetEvent(s_letWorkersGo); }
};

// The loading thread lets the workers go as it sets out to read a run itself for the nth time
// and waits until a worker has taken a run; that worker then waits a moment for the loading
// thread to take one too, so that both would read at once if the loading thread went on.
struct LetGo {
    size_t ownerSetOuts = 0;  // (loading thread)
    size_t letGoAt = 0;
    HANDLE workerTook = nullptr;
    HANDLE ownerTook = nullptr;
    std::atomic<bool> tookOnce{false};
};
LetGo s_letGo;

void LetWorkersGoWhileTheLoaderReads(bool owner, bool taken)
{
    if (owner && !taken && ++s_letGo.ownerSetOuts == s_letGo.letGoAt) {
        SetEvent(s_letWorkersGo);
        WaitForSingleObject(s_letGo.workerTook, 10000);
    } else if (owner && taken) {
        SetEvent(s_letGo.ownerTook);
    } else if (!owner && taken && !s_letGo.tookOnce.exchange(true)) {
        SetEvent(s_letGo.workerTook);
        WaitForSingleObject(s_letGo.ownerTook, 100);
    }
}

// Readings whose workers a test holds back at their start. Whatever check fails, the hooks and
// run sizes are the usual ones again afterwards and no worker stays held, so later tests neither
// hang nor run with a hook of this one.
class ParallelTextReaderHeldWorkers : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_letWorkersGo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        s_letGo.workerTook = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        s_letGo.ownerTook = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ASSERT_TRUE(s_letWorkersGo && s_letGo.workerTook && s_letGo.ownerTook);
    }
    void TearDown() override
    {
        ParallelTextReader::SetReadHookForTesting(nullptr);
        ParallelTextReader::SetWorkerStartHookForTesting(nullptr);
        ParallelTextReader::SetStartAllForTesting(false);
        ParallelTextReader::SetRunBytesForTesting(0, 0);
        for (HANDLE* event : {&s_letWorkersGo, &s_letGo.workerTook, &s_letGo.ownerTook}) {
            if (*event) {
                SetEvent(*event);
                CloseHandle(*event);
                *event = nullptr;
            }
        }
    }
};

// While no worker has begun the loading thread reads the first runs itself; a worker that begins
// meanwhile takes over, even as the loading thread sets out to read one more. In every code, and
// wherever the worker begins, the text is the one a single worker makes: no two threads read the
// file's own reader at once.
TEST_F(ParallelTextReaderHeldWorkers, AWorkerBeginningWhileTheLoaderReadsTakesOver)
{
    ParallelTextReader::SetStartAllForTesting(true);
    std::mt19937 rng(761);
    for (const Palette& palette : Palettes()) {
        const Bytes bytes = Generate(palette, rng, 600, Bytes{}, false);
        ParallelTextReader::SetRunBytesForTesting(0, 0);
        const Reading one = ReadInRuns(bytes, palette.code, 1);
        for (size_t letGoAt : {1, 2, 4, 9, 40}) {
            SCOPED_TRACE(testing::Message() << "code " << palette.code << " let go at " << letGoAt);
            for (HANDLE event : {s_letWorkersGo, s_letGo.workerTook, s_letGo.ownerTook})
                ResetEvent(event);
            s_letGo.ownerSetOuts = 0;
            s_letGo.letGoAt = letGoAt;
            s_letGo.tookOnce = false;
            ParallelTextReader::SetWorkerStartHookForTesting(&HoldWorker);
            ParallelTextReader::SetReadHookForTesting(&LetWorkersGoWhileTheLoaderReads);
            ParallelTextReader::SetRunBytesForTesting(1, 1);
            TextFileR file(palette.code, 932);
            ASSERT_TRUE(file.CreateReader(bytes.data(), bytes.size()));
            std::vector<TextLine> lines;
            {
                ParallelTextReader reader(file, 8, QV_EOL_CRLF, 4);
                WorkersLetGoAtExit letGo;  // a text read whole before the workers were let go
                ParallelTextReader::Run run;
                while (reader.Next(run)) {
                    EXPECT_EQ(run.error, static_cast<DWORD>(ERROR_SUCCESS));
                    for (const CQVLine* line : run.lines)
                        lines.push_back({std::wstring(line->GetText(), line->GetLength()), line->GetEol()});
                }
            }
            ParallelTextReader::SetReadHookForTesting(nullptr);
            ParallelTextReader::SetWorkerStartHookForTesting(nullptr);
            ASSERT_EQ(lines, one.lines);
        }
    }
}

// Stopping after the loading thread has read the first runs itself, while the workers are still
// held at their start, drops every line made, and the workers let go afterwards read nothing.
TEST_F(ParallelTextReaderHeldWorkers, StoppingBeforeAnyWorkerBeginsLeavesNothingBehind)
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    const Bytes bytes(text.begin(), text.end());
    ParallelTextReader::SetRunBytesForTesting(64, 64);
    ParallelTextReader::SetWorkerStartHookForTesting(&HoldWorker);
    for (int code : {QV_CP_SJIS, QV_CP_UTF7_PAGE}) {
        SCOPED_TRACE(testing::Message() << "code " << code);
        ResetEvent(s_letWorkersGo);
        const size_t before = GetLineBlocksInUse();
        {
            TextFileR file(code, 932);
            ASSERT_TRUE(file.CreateReader(bytes.data(), bytes.size()));
            ParallelTextReader reader(file, 4, QV_EOL_CRLF, 4);
            WorkersLetGoAtExit letGo;
            ParallelTextReader::Run run;
            std::vector<TextLine> lines;
            for (int i = 0; i < 3; ++i) {
                ASSERT_TRUE(reader.Next(run));
                for (const CQVLine* line : run.lines)
                    lines.push_back({std::wstring(line->GetText(), line->GetLength()), line->GetEol()});
            }
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0].text, L"line 0");
            reader.Stop();
            SetEvent(s_letWorkersGo);
            EXPECT_FALSE(reader.Next(run));
            EXPECT_TRUE(run.lines.empty());
            run.Clear();
        }
        EXPECT_EQ(GetLineBlocksInUse(), before);
    }
}

// Dropping a reader before its last run deletes every line it made and gives their blocks back.
TEST(ParallelTextReader, StoppingEarlyLeavesNothingBehind)
{
    const size_t before = GetLineBlocksInUse();
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    const Bytes bytes(text.begin(), text.end());
    {
        TextFileR file(QV_CP_SJIS, 932);
        ASSERT_TRUE(file.CreateReader(bytes.data(), bytes.size()));
        ParallelTextReader reader(file, 4, QV_EOL_CRLF, 4);
        ParallelTextReader::Run run;
        ASSERT_TRUE(reader.Next(run));
        EXPECT_FALSE(run.lines.empty());
        reader.Stop();
        EXPECT_FALSE(reader.Next(run));
        EXPECT_TRUE(run.lines.empty());
    }
    EXPECT_EQ(GetLineBlocksInUse(), before);
}

// A run keeps its lines as stretches of consecutive records: lines from several blocks, with long
// lines made apart from the blocks among them, come out in order however they are taken.
TEST(RunLines, KeepLinesInOrderAcrossBlocksAndLongLines)
{
    const size_t before = GetLineBlocksInUse();
    std::vector<std::wstring> want;
    {
        RunLines lines;
        CQVLineCarver carver;
        for (int i = 0; i < 30000; ++i) {
            std::wstring text = L"line " + std::to_wstring(i) + std::wstring(32, L'=');
            if (i % 7001 == 5)
                text += std::wstring(40000, L'x');  // too long to carve
            want.push_back(text);
            lines.Prepare();
            lines.Add(CQVLine::MakeCarved(carver, text.c_str(), uint32_t(text.size()), QV_EOL_CRLF));
        }
        ASSERT_GE(carver.GetBlocksStarted(), 3u);
        ASSERT_EQ(lines.size(), want.size());
        size_t i = 0;
        for (const CQVLine* line : lines) {
            ASSERT_EQ(std::wstring(line->GetText(), line->GetLength()), want[i]) << "line " << i;
            ++i;
        }
        EXPECT_EQ(i, want.size());

        // Taken from the front in shares of every size, and the last line from the back.
        CQVLine* last = lines.TakeBack();
        EXPECT_EQ(std::wstring(last->GetText(), last->GetLength()), want.back());
        delete last;
        std::vector<CQVLine*> taken;
        for (size_t share : {size_t(1), size_t(4095), size_t(7000), size_t(3), size_t(9000)})
            lines.TakeFront(share, taken);
        ASSERT_EQ(taken.size(), 20099u);
        for (size_t k = 0; k < taken.size(); ++k)
            ASSERT_EQ(std::wstring(taken[k]->GetText(), taken[k]->GetLength()), want[k]) << "line " << k;
        EXPECT_EQ(lines.size(), want.size() - 1 - taken.size());
        EXPECT_EQ(lines.front(), *lines.begin());
        EXPECT_EQ(std::wstring(lines.front()->GetText(), lines.front()->GetLength()), want[taken.size()]);
        for (CQVLine* line : taken)
            delete line;
    }  // the rest are deleted with the lines
    EXPECT_EQ(GetLineBlocksInUse(), before);
}

}  // namespace
