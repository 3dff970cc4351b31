// A document while its worker loads: the UI thread's edits, saves, reloads, format changes and
// timer registrations against the loader, and random use from two threads checked against a model.
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include "base/SingleLock.h"
#include "document/CQVCmdDelete.h"
#include "tests/document/DocumentFileFixture.h"
#include "tests/document/DocumentTestDoubles.h"
#include "tests/support/LoadGate.h"
#include "tests/support/probes/FailingAllocations.h"
#include "text/CharCode.h"
#include "text/LineBlock.h"
#include "text/LoadWorkers.h"

namespace {

std::string NumberedLines(int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += "line " + std::to_string(i) + "\r\n";
    return s;
}

std::wstring Widen(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// Opens and loads the file on the load's own worker, as the program does; false when the open
// fails or the load does not end within a minute.
bool LoadOnWorker(CQVDocument& document, const std::wstring& path)
{
    if (document.Open(path, {}, 0) != S_OK)
        return false;
    document.StartLoad();
    return WaitIdle(document, 60000);
}

class DocumentLoadTest : public ::testing::Test {
protected:
    DocumentLoadTest() { host.settingsFolder = folder / L"settings\\"; }

    // Opens a file large enough that the loader is mid-file at its first notice and holds it there.
    void OpenHeld(CQVDocument& document, LoadGate& gate)
    {
        ASSERT_TRUE(WriteBytes(path, bytes));
        ASSERT_EQ(document.Open(path, {}, 0), S_OK);
        document.StartLoad();
        ASSERT_TRUE(gate.WaitHeld());
    }

    ScratchFolder folder;
    FakeDocumentHost host;
    HostScope scope{&host};
    const std::wstring path = folder / L"big.txt";
    const std::string bytes = NumberedLines(30000);
};

// While the worker appends lines the text is the loader's: what the UI thread tries meanwhile is
// refused or waits for the load's end, and the loaded text is the file's, whole and unmodified.
TEST_F(DocumentLoadTest, DuringALoadTheTextIsTheLoaders)
{
    enum Action { kEdit, kUndoRedo, kSave, kFormatThenSave, kOutlineSettings, kReload, kDisplayMode };
    TestFormat csv;
    csv.settings.DisplayMode = QV_DISPLAY_CSV;
    TestArea area;
    for (Action action : {kEdit, kUndoRedo, kSave, kFormatThenSave, kOutlineSettings, kReload, kDisplayMode}) {
        SCOPED_TRACE(static_cast<int>(action));
        host.messages.clear();
        CQVDocument document;
        document.AddArea(&area);
        LoadGate gate(&document);
        OpenHeld(document, gate);
        ASSERT_EQ(document.GetLoadState(), QV_LOAD_LOADING);
        EXPECT_FALSE(document.CanChangeText());
        switch (action) {
        case kEdit: {
            CQVCmdInsert insert(MakeTextPos(0, 1), L"typed", 5);
            EXPECT_FALSE(document.ExecuteCommand(&insert));
            break;
        }
        case kUndoRedo:
            EXPECT_FALSE(document.Undo());
            EXPECT_FALSE(document.Redo());
            break;
        case kFormatThenSave:
            document.SetFormat(&csv);
            [[fallthrough]];
        case kSave:
            EXPECT_EQ(document.Save(path, 0, false, 0), E_FAIL);
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0].rfind(L"ファイルを保存できませんでした。", 0), 0u);
            EXPECT_NE(host.messages[0].find(L"読み込み"), std::wstring::npos);
            break;
        case kOutlineSettings:
            document.OnFormatChanged(QV_FORMAT_CHANGE_OUTLINE | QV_FORMAT_CHANGE_COMMENTS);
            break;
        case kReload:
            EXPECT_EQ(document.Reload(0), HRESULT_FROM_WIN32(ERROR_BUSY));
            break;
        case kDisplayMode:
            document.SetDisplayMode(QV_DISPLAY_TSV);
            break;
        }
        // Nothing may end the load but the loader.
        EXPECT_EQ(document.GetLoadState(), QV_LOAD_LOADING);
        EXPECT_TRUE(document.IsLoadRunning());
        gate.Release();
        ASSERT_TRUE(WaitIdle(document));
        EXPECT_EQ(ReadBytes(path), bytes);
        EXPECT_EQ(DocumentText(document), Widen(bytes));
        EXPECT_FALSE(document.IsModified());
        EXPECT_FALSE(document.CanUndo());
        if (action == kFormatThenSave) {
            // Applied once the load ended: the columns of every line are measured.
            EXPECT_EQ(document.GetFormat(), &csv);
            EXPECT_EQ(document.GetDisplayMode(), QV_DISPLAY_CSV);
            EXPECT_EQ(document.GetColumnWidths().size(), 1u);
            EXPECT_EQ(document.GetLine(29999)->GetColumnCount(), 1);
        }
        if (action == kDisplayMode) {
            EXPECT_EQ(document.GetDisplayMode(), QV_DISPLAY_TSV);
            EXPECT_EQ(document.GetLine(29999)->GetColumnCount(), 1);
        }
        // After the load the document is the UI thread's again.
        CQVCmdInsert insert(MakeTextPos(0, 0), L"x", 1);
        EXPECT_TRUE(document.ExecuteCommand(&insert));
        EXPECT_EQ(document.Save(path, 0, false, 0), S_OK);
        EXPECT_EQ(ReadBytes(path), "x" + bytes);
        document.RemoveArea(&area);
        if (document.GetFormat() == &csv)
            document.SetFormat(GetBuiltinDocumentFormat(0));
    }
}

// A view registers the auto-save timer when its document completes loading, and the frame does
// so for every tab when the options change: that must not wait for a load still running.
TEST_F(DocumentLoadTest, RegisteringWithTheWorkerDoesNotWaitForTheLoad)
{
    host.fileFlag = QV_FILE_AUTOSAVE | (1u << 24) | (5u << 16);
    CQVDocument document;
    LoadGate gate(&document);
    OpenHeld(document, gate);
    CQVDocument::UpdateAutoSaveTimer(&document, true);
    EXPECT_TRUE(gate.IsHeld());  // returned while the worker was still in the load
    EXPECT_TRUE(document.HasAutoSaveTimer());
    CQVDocument::UpdateAutoSaveTimer(&document, false);
    EXPECT_TRUE(gate.IsHeld());
    EXPECT_FALSE(document.HasAutoSaveTimer());
    gate.Release();
    ASSERT_TRUE(WaitIdle(document));
}

// One line of a generated file as the document must hold it.
struct ModelLine {
    std::wstring text;
    int32_t eol;
};

// Lines of ASCII and Japanese text (every character in Shift_JIS), now and then a line long
// enough to arrive in pieces, empty lines, and every kind of line end. An empty line ends like
// the line before it, so that no two line ends read as one pair.
std::vector<ModelLine> GenerateModel(int count, bool endsWithLineEnd, uint32_t seed)
{
    static const wchar_t kJapanese[] = L"日本語の文章を読み込むテキストエディタ検索置換";
    std::mt19937 rng(seed);
    std::vector<ModelLine> lines;
    int32_t previous = QV_EOL_CRLF;
    for (int i = 0; i < count; ++i) {
        ModelLine line;
        const uint32_t shape = rng() % 20000;
        size_t length = shape < 2000 ? 0 : shape < 19999 ? rng() % 60 : 110000 + rng() % 100000;
        for (size_t k = 0; k < length; ++k)
            line.text += rng() % 3 ? kJapanese[rng() % (sizeof kJapanese / sizeof kJapanese[0] - 1)]
                                   : static_cast<wchar_t>(L' ' + rng() % 95);
        const int32_t kinds[] = {QV_EOL_CRLF, QV_EOL_CRLF, QV_EOL_CRLF, QV_EOL_LF, QV_EOL_CR, QV_EOL_LFCR};
        line.eol = line.text.empty() ? previous : kinds[rng() % 6];
        previous = line.eol;
        lines.push_back(std::move(line));
    }
    // The last line has no line end of its own: it reads with the kind of the first line's end.
    if (endsWithLineEnd)
        lines.push_back({L"", QV_EOL_NONE});
    else
        lines.back().text += L"末尾";
    lines.back().eol = lines.size() > 1 ? lines.front().eol : QV_EOL_NONE;
    return lines;
}

// The file's bytes in the code of a character-code choice (1 Shift_JIS, 4 UTF-8, 6/7 UTF-16
// little/big-endian, 8/9 UTF-32), with a byte-order mark where asked.
std::string EncodeModel(const std::vector<ModelLine>& lines, int32_t choice, bool mark)
{
    std::wstring text = mark ? L"\xFEFF" : L"";
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i].text;
        if (i + 1 < lines.size())
            text += GetEolText(lines[i].eol);
    }
    std::string bytes;
    if (choice == 1 || choice == 4) {
        const UINT cp = choice == 1 ? 932 : CP_UTF8;
        const int n = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                          nullptr);
        bytes.resize(static_cast<size_t>(n));
        WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
        return bytes;
    }
    const int width = choice >= 8 ? 4 : 2;
    const bool big = choice == 7 || choice == 9;
    for (wchar_t u : text) {
        for (int b = 0; b < width; ++b) {
            const int shift = 8 * (big ? width - 1 - b : b);
            bytes += static_cast<char>(shift < 16 ? (u >> shift) & 0xFF : 0);
        }
    }
    return bytes;
}

// Checks, on its own thread and under the document lock, that every line the document shows
// while it loads is the file's line and stays so: all of them at each progress notice (the
// loader waits for the check), a few at random between notices.
class LoadWatcher : public CQVDocumentEventer {
public:
    LoadWatcher(CQVDocument* document, const std::vector<ModelLine>* model)
        : m_document(document),
          m_model(model),
          m_checkNow(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          m_checked(CreateEventW(nullptr, FALSE, FALSE, nullptr))
    {
        document->AddEventer(this);
        m_thread = std::thread([this] { Watch(); });
    }
    ~LoadWatcher() override
    {
        m_stop = true;
        m_thread.join();
        m_document->RemoveEventer(this);
        CloseHandle(m_checkNow);
        CloseHandle(m_checked);
    }
    LoadWatcher(const LoadWatcher&) = delete;
    LoadWatcher& operator=(const LoadWatcher&) = delete;

    void OnLoadProgress(int32_t kind, const QV_DOCUMENT_OPEN_INFO*) override
    {
        if (kind != QV_LOADPROGRESS_LINES || m_document->GetLoadState() != QV_LOAD_LOADING)
            return;
        SetEvent(m_checkNow);
        WaitForSingleObject(m_checked, 60000);
    }
    int notices = 0;          // notices at which every shown line was checked
    int spotChecks = 0;       // checks between notices that found lines to read
    std::vector<std::string> faults;

private:
    void Watch()
    {
        std::mt19937 rng(7);
        bool atNotice = false;
        while (!m_stop) {
            // Right after a notice the loader samples the file and grows its table: look again at
            // once then, whatever the system's timer makes of a short wait.
            atNotice = WaitForSingleObject(m_checkNow, atNotice ? 0 : 1) == WAIT_OBJECT_0;
            {
                CSingleLock lock(m_document->GetLock());
                if (m_document->GetLoadState() == QV_LOAD_LOADING) {
                    const int32_t count = m_document->GetLineCount();
                    if (count < m_lastCount)
                        Fault("the line count fell from " + std::to_string(m_lastCount) + " to " + std::to_string(count));
                    m_lastCount = count;
                    if (atNotice) {
                        for (int32_t i = 0; i < count; ++i)
                            Check(i, count);
                        ++notices;
                    } else if (count > 1) {
                        for (int k = 0; k < 20; ++k)
                            Check(static_cast<int32_t>(rng() % static_cast<uint32_t>(count)), count);
                        ++spotChecks;
                    }
                }
            }
            if (atNotice)
                SetEvent(m_checked);
        }
    }
    // Every line but the last shown is whole; the last may be the line being read, of which only
    // a beginning may show.
    void Check(int32_t i, int32_t count)
    {
        const ModelLine& want = (*m_model)[static_cast<size_t>(i)];
        const std::wstring got(m_document->GetLineText(i), static_cast<size_t>(m_document->GetLineLength(i)));
        if (i + 1 < count) {
            if (got != want.text || m_document->GetLineEnd(i) != want.eol)
                Fault("line " + std::to_string(i) + " differs while loading");
        } else if (want.text.compare(0, got.size(), got) != 0) {
            Fault("the line being read, " + std::to_string(i) + ", is not a beginning of the file's line");
        }
    }
    void Fault(const std::string& what)
    {
        if (faults.size() < 10)
            faults.push_back(what);
    }

    CQVDocument* m_document;
    const std::vector<ModelLine>* m_model;
    HANDLE m_checkNow;
    HANDLE m_checked;
    std::atomic<bool> m_stop{false};
    int32_t m_lastCount = 0;
    std::thread m_thread;
};

// Memory that runs out while the worker loads (at a line longer than the memory left, or at the
// line table a file over 1 MiB is given up front) ends the load with the lines read before it,
// as a load cut short: the program goes on, the reason is kept for the user, and the part that
// was read is never saved over the file.
TEST_F(DocumentLoadTest, MemoryRunningOutEndsTheLoadAsCut)
{
    const std::string files[] = {
        NumberedLines(1000) + std::string(600000, 'x') + "\r\ntail\r\n",
        NumberedLines(150000),
    };
    for (const std::string& original : files) {
        SCOPED_TRACE(original.size());
        host.messages.clear();
        ASSERT_TRUE(WriteBytes(path, original));
        CQVDocument document;
        ASSERT_EQ(document.Open(path, {}, 0), S_OK);
        FailLargeAllocationsElsewhere(300000);
        document.StartLoad();
        const bool ended = WaitIdle(document, 60000);
        FailLargeAllocationsElsewhere(0);
        ASSERT_TRUE(ended);
        EXPECT_EQ(document.GetOpenError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        ASSERT_GE(document.GetLineCount(), 1000);
        EXPECT_EQ(std::wstring(document.GetLineText(999), static_cast<size_t>(document.GetLineLength(999))),
                  L"line 999");
        EXPECT_EQ(document.Save(path, 0, false, 0), E_FAIL);
        EXPECT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(ReadBytes(path), original);
    }
}

// A large file loads into exactly its lines and line ends, in every unit width and byte order,
// on the workers the machine gives and on one, while another thread reads the lines loaded so far.
TEST_F(DocumentLoadTest, LargeFileLoadsLineForLineWhileAnotherThreadReads)
{
    const struct {
        int32_t choice;
        bool mark;
        bool endsWithLineEnd;
        int workers;  // 0: as many as the machine gives
    } cases[] = {
        {1, false, true, 0}, {1, false, false, 1}, {4, true, false, 0}, {4, false, true, 1}, {6, true, true, 0},
        {7, false, false, 1}, {8, false, true, 0}, {9, true, false, 0},
    };
    struct WorkerLimit {
        ~WorkerLimit() { SetLoadWorkerLimit(0); }
    } workerLimit;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "choice " << c.choice << " workers " << c.workers);
        SetLoadWorkerLimit(c.workers);
        const std::vector<ModelLine> model = GenerateModel(230000, c.endsWithLineEnd, static_cast<uint32_t>(c.choice));
        ASSERT_TRUE(WriteBytes(path, EncodeModel(model, c.choice, c.mark)));
        CQVDocument document;
        {
            LoadWatcher watcher(&document, &model);
            ASSERT_EQ(document.Open(path, {}, c.choice), S_OK);
            document.StartLoad();
            ASSERT_TRUE(WaitIdle(document, 60000));
            EXPECT_EQ(watcher.notices, 3);  // after 10001, 110001 and 210001 lines
            EXPECT_TRUE(watcher.faults.empty()) << watcher.faults.front();
        }
        ASSERT_EQ(document.GetLineCount(), static_cast<int32_t>(model.size()));
        int differing = 0;
        for (int32_t i = 0; i < document.GetLineCount(); ++i) {
            const std::wstring got(document.GetLineText(i), static_cast<size_t>(document.GetLineLength(i)));
            const ModelLine& want = model[static_cast<size_t>(i)];
            if ((got != want.text || document.GetLineEnd(i) != want.eol) && ++differing <= 3)
                ADD_FAILURE() << "line " << i << " of " << model.size() << ": length " << got.size() << " kind "
                              << document.GetLineEnd(i) << ", expected length " << want.text.size() << " kind "
                              << want.eol;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_FALSE(document.IsModified());
    }
}

// A reload with the caret far down has its first notice that far into the file, and only then is
// the line table sized for the whole file, with every slot loaded so far copied into the larger
// one. Another thread reading meanwhile sees whole lines, the file's, before, while and after
// the larger table takes the old one's place; and the document ends with the file's lines.
TEST_F(DocumentLoadTest, AReloadWithTheCaretFarDownShowsAnotherThreadWholeLines)
{
    struct WorkerLimit {
        ~WorkerLimit() { SetLoadWorkerLimit(0); }
    } workerLimit;
    const std::vector<ModelLine> model = GenerateModel(230000, false, 110);
    for (int workers : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "workers " << workers);
        SetLoadWorkerLimit(workers);
        // A small file first, so that the reload's table grows from a few slots.
        ASSERT_TRUE(WriteBytes(path, NumberedLines(10)));
        CQVDocument document;
        QV_DOCUMENT_OPEN_INFO info;
        info.caretLine = 110000;
        ASSERT_EQ(document.Open(path, info, 1), S_OK);
        document.StartLoad();
        ASSERT_TRUE(WaitIdle(document, 60000));
        ASSERT_TRUE(WriteBytes(path, EncodeModel(model, 1, false)));
        {
            LoadWatcher watcher(&document, &model);
            ASSERT_EQ(document.Reload(0), S_OK);
            ASSERT_TRUE(WaitIdle(document, 60000));
            EXPECT_EQ(watcher.notices, 2);  // after 120001 and 220001 lines
            EXPECT_GT(watcher.spotChecks, 0);
            EXPECT_TRUE(watcher.faults.empty()) << watcher.faults.front();
        }
        ASSERT_EQ(document.GetLineCount(), static_cast<int32_t>(model.size()));
        int32_t firstDiffering = -1;
        for (int32_t i = 0; i < document.GetLineCount() && firstDiffering < 0; ++i) {
            const ModelLine& want = model[static_cast<size_t>(i)];
            if (std::wstring(document.GetLineText(i), static_cast<size_t>(document.GetLineLength(i))) != want.text ||
                document.GetLineEnd(i) != want.eol)
                firstDiffering = i;
        }
        EXPECT_EQ(firstDiffering, -1);
    }
}

// Holds the loader in its first "lines" notice until the document is closing, and counts the
// notices. It outlives the document, which never calls it after its worker has ended.
class HoldUntilClosing : public CQVDocumentEventer {
public:
    explicit HoldUntilClosing(CQVDocument* document) : m_document(document) {}
    void OnLoadProgress(int32_t kind, const QV_DOCUMENT_OPEN_INFO*) override
    {
        if (kind != QV_LOADPROGRESS_LINES || lineNotices++ > 0)
            return;
        reached = true;
        for (int i = 0; i < 60000 && !m_document->IsClosing(); ++i)
            Sleep(1);
    }
    std::atomic<int> lineNotices{0};
    std::atomic<bool> reached{false};

private:
    CQVDocument* m_document;
};

// Closing a document while it loads ends the load at the next run: no more lines are made, and
// those made go with the document, blocks and all. Lines ended by CR alone or by LF CR too.
TEST_F(DocumentLoadTest, ClosingDuringALoadStopsItAndFreesItsLines)
{
    for (const char* eol : {"\r\n", "\r", "\n\r"}) {
        SCOPED_TRACE(testing::Message() << "line end of " << strlen(eol) << " bytes, " << int(eol[0]));
        const size_t blocks = GetLineBlocksInUse();
        std::string text;
        for (int i = 0; i < 400000; ++i)
            text += "line " + std::to_string(i) + eol;
        ASSERT_TRUE(WriteBytes(path, text));  // a whole load would notify 4 times
        auto* document = new CQVDocument;
        HoldUntilClosing hold(document);
        document->AddEventer(&hold);
        ASSERT_EQ(document->Open(path, {}, 0), S_OK);
        document->StartLoad();
        for (int i = 0; i < 60000 && !hold.reached; ++i)
            Sleep(1);
        ASSERT_TRUE(hold.reached);
        delete document;
        EXPECT_EQ(hold.lineNotices, 1);
        EXPECT_EQ(GetLineBlocksInUse(), blocks);
    }
}

// The loaded lines go whole blocks at a time whichever way they go: the document cleared, its text
// kept as an undo step by a reload and then closed, or dropped from the history with the step.
// No emptied step is given back on the way, one call at a time, before its block is freed.
TEST_F(DocumentLoadTest, LoadedLinesGoWithTheirBlocksWhole)
{
    enum Way { kClear, kReloadThenClose, kReloadThenClearHistory };
    const struct {
        const char* what;
        Way way;
    } cases[] = {
        {"cleared", kClear},
        {"reloaded, then closed", kReloadThenClose},
        {"reloaded, then the history cleared", kReloadThenClearHistory},
    };
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(WriteBytes(path, text));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t blocks = GetLineBlocksInUse();
        auto* document = new CQVDocument;
        ASSERT_EQ(document->Open(path, {}, 0), S_OK);
        document->StartLoad();
        ASSERT_TRUE(WaitIdle(*document, 60000));
        ASSERT_GT(GetLineBlocksInUse(), blocks + 2);
        if (c.way != kClear) {
            ASSERT_EQ(document->Reload(0), S_OK);
            ASSERT_TRUE(WaitIdle(*document, 60000));
            ASSERT_TRUE(document->CanUndo());
        }
        const size_t decommits = GetLineStepDecommits();
        switch (c.way) {
        case kClear:
            document->Clear();
            EXPECT_EQ(GetLineBlocksInUse(), blocks);
            break;
        case kReloadThenClose:
            delete document;
            document = nullptr;
            EXPECT_EQ(GetLineBlocksInUse(), blocks);
            break;
        case kReloadThenClearHistory:
            document->GetUndoList().Clear();
            EXPECT_FALSE(document->CanUndo());
            EXPECT_EQ(document->GetLineCount(), 200001);
            break;
        }
        EXPECT_EQ(GetLineStepDecommits(), decommits);
        delete document;
        EXPECT_EQ(GetLineBlocksInUse(), blocks);
    }
}

// Deleting every other line of a loaded file one step at a time: the undo steps keep the deleted
// lines out of the load's blocks, and undoing them all gives the file back; once the steps are
// dropped, the lines left move out of the load's blocks and every block goes.
TEST_F(DocumentLoadTest, ScatteredDeletionsKeepWhatTheirUndoOrTheLinesLeftNeed)
{
    const struct {
        const char* what;
        bool keepUndo;
    } cases[] = {{"undo steps kept, then undone", true}, {"undo steps dropped", false}};
    constexpr int kLines = 100000;  // about six blocks
    ASSERT_TRUE(WriteBytes(path, NumberedLines(kLines)));
    std::string odd;
    for (int i = 1; i < kLines; i += 2)
        odd += "line " + std::to_string(i) + "\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t blocks = GetLineBlocksInUse();
        {
            CQVDocument document;
            ASSERT_TRUE(LoadOnWorker(document, path));
            ASSERT_EQ(document.GetLineCount(), kLines + 1);
            const size_t loaded = GetLineBlocksInUse();
            ASSERT_GT(loaded, blocks + 2);
            // The marks an edit and the lexer leave on the lines to be deleted, varied from line to
            // line, come back with them. Whether a line is parsed, and the state it starts in, are
            // given again where it goes back, from the line above.
            constexpr uint8_t kKept = uint8_t(~QV_LINE_PARSED);
            std::vector<uint8_t> marks;
            for (int line = 0; line < kLines; line += 2) {
                CQVLine* l = document.GetLine(line);
                l->AddFlags(line % 4 == 0 ? QV_LINE_COMBINING | QV_LINE_COMBINING_CHECKED : QV_LINE_COMBINING_CHECKED);
                if (line % 6 == 0)
                    l->AddFlags(QV_LINE_MODIFIED);
                marks.push_back(l->GetFlags() & kKept);
            }
            for (int line = kLines - 2; line >= 0; line -= 2) {
                CQVCmdDelete cmd(MakeTextPos(0, line), MakeTextPos(0, line + 1));
                ASSERT_TRUE(document.ExecuteCommand(&cmd));
            }
            ASSERT_EQ(DocumentText(document), Widen(odd));
            if (c.keepUndo) {
                EXPECT_LT(GetLineBlocksInUse(), loaded);
                while (document.Undo()) {
                }
                ASSERT_EQ(DocumentText(document), Widen(NumberedLines(kLines)));
                int lost = 0, carved = 0;
                for (int line = 0; line < kLines; line += 2) {
                    const CQVLine* l = document.GetLine(line);
                    lost += (l->GetFlags() & kKept) != marks[size_t(line / 2)];
                    carved += l->IsCarved();
                }
                EXPECT_EQ(lost, 0);
                EXPECT_EQ(carved, 0);
                EXPECT_FALSE(document.IsModified());
                EXPECT_LE(GetLineBlocksInUse(), loaded);
            } else {
                // A painter reads the lines under the lock while they move.
                std::atomic<bool> stop{false};
                std::atomic<int> wrong{0};
                std::thread painter([&] {
                    std::mt19937 random(7);
                    while (!stop) {
                        CSingleLock lock(document.GetLock());
                        const int i = int(random() % uint32_t(kLines / 2));
                        const std::wstring got(document.GetLineText(i), size_t(document.GetLineLength(i)));
                        wrong += got != Widen("line " + std::to_string(2 * i + 1));
                    }
                });
                document.ClearUndo();
                stop = true;
                painter.join();
                EXPECT_EQ(wrong, 0);
                EXPECT_FALSE(document.CanUndo());
                EXPECT_EQ(GetLineBlocksInUse(), blocks);
                EXPECT_EQ(DocumentText(document), Widen(odd));
            }
        }
        EXPECT_EQ(GetLineBlocksInUse(), blocks);
    }
}

// Most lines of a loaded file deleted, each deletion its own undo step, as whole lines or as the
// lines between two cut lines: the load's blocks go though the history keeps every deleted line,
// and undoing every step gives the file back byte for byte.
TEST_F(DocumentLoadTest, DeletedLinesKeptForUndoLetTheirBlocksGo)
{
    const struct {
        const char* what;
        int column;  // where each deletion starts and ends in its first and last line
    } cases[] = {{"whole lines", 0}, {"from inside one line to inside another", 2}};
    constexpr int kLines = 100000, kKeep = 10;  // about six blocks; one line in ten stays
    const std::string file = NumberedLines(kLines);
    ASSERT_TRUE(WriteBytes(path, file));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t blocks = GetLineBlocksInUse();
        {
            CQVDocument document;
            ASSERT_TRUE(LoadOnWorker(document, path));
            const size_t loaded = GetLineBlocksInUse();
            ASSERT_GT(loaded, blocks + 4);
            for (int line = kLines - kKeep; line >= 0; line -= kKeep) {
                CQVCmdDelete cmd(MakeTextPos(c.column, line + 1), MakeTextPos(c.column, line + kKeep));
                ASSERT_TRUE(document.ExecuteCommand(&cmd));
            }
            ASSERT_EQ(document.GetLineCount(), kLines / kKeep + 1);
            // What the lines left and the history need fits in far fewer blocks than the load
            // took; with the deleted lines kept where they were loaded, every block would stay.
            EXPECT_LE(GetLineBlocksInUse(), blocks + (loaded - blocks) / 3);
            while (document.Undo()) {
            }
            EXPECT_FALSE(document.IsModified());
            const std::wstring backPath = folder / L"back.txt";
            ASSERT_EQ(document.Save(backPath, 0, false, 0), S_OK);
            EXPECT_TRUE(ReadBytes(backPath) == file);
        }
        EXPECT_EQ(GetLineBlocksInUse(), blocks);
    }
}

// Deleting all the text of a loaded file, or all but its first line, in one step kept for undo:
// a block that holds only lines of the step, and perhaps the line the deletion leaves, goes whole
// with the step, so its lines are not copied. Undo gives the file back byte for byte.
TEST_F(DocumentLoadTest, OneDeletionCopiesOnlyLinesSharingABlockWithTextLeft)
{
    constexpr int kLines = 100000;  // about six blocks
    const struct {
        const char* what;
        int from;           // first line deleted
        size_t mostCopies;  // deleted lines that may be copied
        bool someCopied;
    } cases[] = {{"all the text", 0, 0, false}, {"all but the first line", 1, kLines / 3, true}};
    const std::string file = NumberedLines(kLines);
    ASSERT_TRUE(WriteBytes(path, file));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CQVDocument document;
        ASSERT_TRUE(LoadOnWorker(document, path));
        const size_t copies = CQVDocument::GetDeletedLineCopies();
        CQVCmdDelete cmd(MakeTextPos(0, c.from), MakeTextPos(0, kLines));
        ASSERT_TRUE(document.ExecuteCommand(&cmd));
        ASSERT_EQ(document.GetLineCount(), c.from + 1);
        const size_t copied = CQVDocument::GetDeletedLineCopies() - copies;
        EXPECT_LE(copied, c.mostCopies);
        EXPECT_EQ(copied > 0, c.someCopied);
        ASSERT_TRUE(document.Undo());
        EXPECT_FALSE(document.IsModified());
        const std::wstring backPath = folder / L"back.txt";
        ASSERT_EQ(document.Save(backPath, 0, false, 0), S_OK);
        EXPECT_TRUE(ReadBytes(backPath) == file);
    }
}

// Joining many lines of a loaded file, each join its own undo step, as Delete at the end of a line
// does: the lines left in the emptied blocks of the load move out of them slice by slice while a
// painter reads lines under the lock, and the blocks go (passes start as the joins give back
// pieces, so the joins go on well after the first blocks are emptied). Undoing every step then gives the file
// back and redoing them the joined text, and both save as they read.
TEST_F(DocumentLoadTest, JoinsWithTheirUndoStepsLetEmptiedBlocksGo)
{
    constexpr int kLines = 100000, kJoins = 30000;
    ASSERT_TRUE(WriteBytes(path, NumberedLines(kLines)));
    std::string joined;
    for (int i = 0; i < kLines; ++i)
        joined += "line " + std::to_string(i) + (i % 2 == 1 || i >= 2 * kJoins ? "\r\n" : "");
    CQVDocument document;
    ASSERT_TRUE(LoadOnWorker(document, path));
    const size_t loaded = GetLineBlocksInUse();
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread painter([&] {
        std::mt19937 random(11);
        while (!stop) {
            CSingleLock lock(document.GetLock());
            const int i = int(random() % uint32_t(document.GetLineCount()));
            const std::wstring got(document.GetLineText(i), size_t(document.GetLineLength(i)));
            // "line N" once or twice, or the empty last line.
            const bool ok = got.empty() ? i == document.GetLineCount() - 1
                                        : got.rfind(L"line ", 0) == 0 &&
                                              got.find_first_not_of(L"line 0123456789") == std::wstring::npos;
            wrong += ok ? 0 : 1;
        }
    });
    for (int k = 0; k < kJoins; ++k) {
        CQVCmdDelete join(MakeTextPos(document.GetLineLength(k), k), MakeTextPos(0, k + 1));
        ASSERT_TRUE(document.ExecuteCommand(&join));
    }
    stop = true;
    painter.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_LT(GetLineBlocksInUse(), loaded);
    ASSERT_EQ(DocumentText(document), Widen(joined));
    int undone = 0;
    while (document.Undo())
        ++undone;
    EXPECT_EQ(undone, kJoins);
    ASSERT_EQ(DocumentText(document), Widen(NumberedLines(kLines)));
    while (document.Redo()) {
    }
    const std::wstring joinedPath = folder / L"joined.txt";
    ASSERT_EQ(document.Save(joinedPath, 0, false, 0), S_OK);
    EXPECT_TRUE(ReadBytes(joinedPath) == joined);
    while (document.Undo()) {
    }
    const std::wstring backPath = folder / L"back.txt";
    ASSERT_EQ(document.Save(backPath, 0, false, 0), S_OK);
    EXPECT_TRUE(ReadBytes(backPath) == NumberedLines(kLines));
    // The lines below go at once and start a pass over blocks the joins left sparse; joins at the
    // top run its slices and take lines out above where it has got to. Once it ended no line is
    // left in a sparse block. (Not checked after the joins above: blocks they empty after a pass
    // went by wait for the next one.)
    const int lastLine = document.GetLineCount() - 1;
    CQVCmdDelete tail(MakeTextPos(0, lastLine - 30000), MakeTextPos(0, lastLine));
    ASSERT_TRUE(document.ExecuteCommand(&tail, false));
    for (int k = 0; k < 40; ++k) {
        CQVCmdDelete join(MakeTextPos(document.GetLineLength(k), k), MakeTextPos(0, k + 1));
        ASSERT_TRUE(document.ExecuteCommand(&join, false));
    }
    int sparse = 0, first = -1;
    for (int i = 0; i < document.GetLineCount(); ++i) {
        if (document.GetLine(i)->IsInSparseBlock()) {
            first = first < 0 ? i : first;
            ++sparse;
        }
    }
    EXPECT_EQ(sparse, 0) << "the first at " << first;
}

// A reload while a pass is moving lines out of sparse blocks: the new text is the file's line for
// line, undo and redo swap the two texts whole, and passes over the new lines move every line out
// of its sparse block and let every block go, nothing freed twice.
TEST_F(DocumentLoadTest, AReloadInTheMiddleOfAPassStartsItAfresh)
{
    constexpr int kLines = 100000;
    const std::string file = NumberedLines(kLines);
    ASSERT_TRUE(WriteBytes(path, file));
    const size_t blocks = GetLineBlocksInUse();
    {
        CQVDocument document;
        ASSERT_TRUE(LoadOnWorker(document, path));
        // Every other line of the top half goes, the history dropped with each: the blocks there
        // are left sparse before a pass went by. Then the bottom half goes at once, which starts
        // a pass, and its first slice runs.
        for (int line = kLines / 2 - 2; line >= 0; line -= 2) {
            CQVCmdDelete cmd(MakeTextPos(0, line), MakeTextPos(0, line + 1));
            ASSERT_TRUE(document.ExecuteCommand(&cmd, false));
        }
        const int half = document.GetLineCount() - 1 - kLines / 2;
        CQVCmdDelete bottom(MakeTextPos(0, half), MakeTextPos(0, document.GetLineCount() - 1));
        ASSERT_TRUE(document.ExecuteCommand(&bottom, false));
        const std::wstring edited = DocumentText(document);
        int sparse = 0;
        for (int i = 0; i < document.GetLineCount(); ++i)
            sparse += document.GetLine(i)->IsInSparseBlock() ? 1 : 0;
        ASSERT_GT(sparse, 0) << "the pass had ended before the reload";
        ASSERT_EQ(document.Reload(0), S_OK);
        ASSERT_TRUE(WaitIdle(document, 60000));
        ASSERT_EQ(DocumentText(document), Widen(file));
        ASSERT_TRUE(document.Undo());
        ASSERT_EQ(DocumentText(document), edited);
        ASSERT_TRUE(document.Redo());
        ASSERT_EQ(DocumentText(document), Widen(file));
        // The same deletions over the reloaded text, this time kept for undo.
        for (int line = kLines / 2 - 2; line >= 0; line -= 2) {
            CQVCmdDelete cmd(MakeTextPos(0, line), MakeTextPos(0, line + 1));
            ASSERT_TRUE(document.ExecuteCommand(&cmd));
        }
        std::wstring expected;
        for (int i = 0; i < kLines; ++i) {
            if (i >= kLines / 2 || i % 2 == 1)
                expected += Widen("line " + std::to_string(i) + "\r\n");
        }
        ASSERT_EQ(DocumentText(document), expected);
        document.ClearUndo();
        EXPECT_EQ(DocumentText(document), expected);
        for (int i = 0; i < document.GetLineCount(); ++i)
            ASSERT_FALSE(document.GetLine(i)->IsInSparseBlock()) << i;
    }
    EXPECT_EQ(GetLineBlocksInUse(), blocks);
}

// A model of what must always hold, whatever two threads do: the UI thread edits, undoes, saves,
// auto-saves and reloads at random (a reload runs on while it goes on), while another program
// rewrites the file and a painter reads the lines under the lock.
// - Whenever the document is idle, unmodified and has not been told of an outside change, the
//   file holds exactly what the writer makes of its text.
// - The file always holds the last text that was written on purpose (a save that reported
//   success or the other program's), never a partial or mixed one.
TEST_F(DocumentLoadTest, RandomUseFromTwoThreadsNeverLosesTheSavedText)
{
    const std::wstring file = folder / L"model.txt";
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        host.fileFlag = QV_FILE_AUTOSAVE | (5u << 16) | QV_FILE_BACKUP;  // auto-save in place
        host.messages.clear();
        CRITICAL_SECTION diskLock;  // the file and the model of it change together
        InitializeCriticalSection(&diskLock);
        std::string disk = NumberedLines(12000 + static_cast<int>(seed) * 100);
        ASSERT_TRUE(WriteBytes(file, disk));
        bool outsidePending = false;  // the other program wrote since the document last synced
        CQVDocument document;
        ASSERT_TRUE(OpenNow(document, file));
        CQVDocument::UpdateAutoSaveTimer(&document, true);

        std::atomic<bool> stop{false};
        std::thread other([&] {
            std::mt19937 orng(seed * 7919);
            int version = 0;
            while (!stop) {
                if (orng() % 8 == 0) {
                    CSingleLock lock(&diskLock);
                    // Loads start only under the model's lock. The loader maps the file, and
                    // Windows refuses to cut a mapped file: no other program rewrites it then.
                    if (document.IsLoadRunning())
                        continue;
                    std::string theirs = "theirs " + std::to_string(++version) + "\r\n" + NumberedLines(50);
                    if (WriteBytes(file, theirs)) {
                        disk = theirs;
                        outsidePending = true;
                    }
                }
                {
                    // A painter: reads a few lines under the document lock.
                    CSingleLock lock(document.GetLock());
                    int32_t n = document.GetLineCount();
                    for (int32_t i = 0; i < n && i < 40; ++i) {
                        const wchar_t* text = document.GetLineText(i);
                        if (text && document.GetLineLength(i) > 0)
                            (void)text[document.GetLineLength(i) - 1];
                    }
                }
                Sleep(orng() % 3);
            }
        });

        auto expectedBytes = [&] {
            std::wstring text = DocumentText(document);
            return std::string(text.begin(), text.end());
        };
        for (int step = 0; step < 120; ++step) {
            const uint32_t op = rng() % 10;
            const bool idle = document.GetLoadState() == QV_LOAD_IDLE && document.CanChangeText();
            switch (op) {
            case 0: case 1: case 2: {
                int32_t line = static_cast<int32_t>(rng() % 20);
                CQVCmdInsert insert(MakeTextPos(static_cast<int32_t>(rng() % 4), line), L"ab\r\nc", 5);
                // Only this thread starts loads: a document that may change now still may below.
                const bool may = document.CanChangeText();
                const bool done = document.ExecuteCommand(&insert);
                if (may) {
                    EXPECT_TRUE(done);
                }
                break;
            }
            case 3: {
                CQVCmdDelete erase(MakeTextPos(0, static_cast<int32_t>(rng() % 20)),
                                   MakeTextPos(static_cast<int32_t>(rng() % 6), static_cast<int32_t>(rng() % 20) + 1));
                document.ExecuteCommand(&erase);
                break;
            }
            case 4:
                if (rng() % 2)
                    document.Undo();
                else
                    document.Redo();
                break;
            case 5: case 6: {
                CSingleLock lock(&diskLock);
                const bool wasModified = document.IsModified();
                host.answers = {rng() % 2 ? IDOK : IDCANCEL};  // to the question about an outside change
                HRESULT hr = document.Save(file, 0, false, 0);
                if (hr == S_OK) {
                    disk = expectedBytes();
                    outsidePending = false;
                } else {
                    EXPECT_TRUE(!idle || hr == E_ABORT) << std::hex << hr;
                    EXPECT_EQ(document.IsModified(), wasModified);
                }
                EXPECT_EQ(ReadBytes(file), disk);
                break;
            }
            case 7: {
                CSingleLock lock(&diskLock);
                const bool wasModified = document.IsModified();
                document.AutoSave();
                if (wasModified && !document.IsModified()) {
                    disk = expectedBytes();
                    outsidePending = false;
                }
                EXPECT_EQ(ReadBytes(file), disk);
                break;
            }
            case 8: {
                CSingleLock lock(&diskLock);
                // The user answers the change question: "yes" reloads (the file is read now,
                // under the model's lock), "no" accepts the file as it stands.
                host.reloadAnswer = rng() % 2 ? IDYES : IDNO;
                const bool changed = document.CanChangeText() && document.IsFileChanged();
                document.CheckFileChanged();
                if (changed && host.reloadAnswer == IDNO)
                    outsidePending = false;  // the document knows of it: the next save asks
                if (changed && host.reloadAnswer == IDYES)
                    outsidePending = false;  // the load reads what is on disk now
                break;
            }
            case 9:
                Sleep(rng() % 4);
                break;
            }
            CSingleLock lock(&diskLock);
            EXPECT_EQ(ReadBytes(file), disk) << "step " << step << " op " << op;
            if (document.GetLoadState() == QV_LOAD_IDLE && document.CanChangeText() && !document.IsModified() &&
                !outsidePending && !document.IsFileChanged()) {
                EXPECT_EQ(expectedBytes(), disk) << "step " << step << " op " << op;
            }
        }
        stop = true;
        other.join();
        ASSERT_TRUE(WaitIdle(document));
        DeleteCriticalSection(&diskLock);
    }
}

}  // namespace

namespace {

// A listener that notes a notice reaching it after it was taken off the document (its window and
// object would be gone by then).
class RemovedListener : public CQVDocumentEventer {
public:
    void OnLoadProgress(int32_t, const QV_DOCUMENT_OPEN_INFO*) override
    {
        if (removed)
            ++heardAfterRemoval;
    }
    std::atomic<bool> removed{false};
    std::atomic<int> heardAfterRemoval{0};
};

}  // namespace

// A view taken off its document while the loader is telling the listeners of its progress (its
// window closes mid-load) hears nothing more from the loader.
TEST_F(DocumentLoadTest, AListenerTakenOffDuringALoadHearsNoMore)
{
    CQVDocument document;
    LoadGate gate(&document);  // told first: holds the loader inside a notice
    RemovedListener later;
    document.AddEventer(&later);
    OpenHeld(document, gate);
    document.RemoveEventer(&later);
    later.removed = true;
    gate.Release();
    ASSERT_TRUE(WaitIdle(document));
    EXPECT_EQ(0, later.heardAfterRemoval.load());
}
