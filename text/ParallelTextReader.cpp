// Reading a text file into lines on worker threads, run by run.
#include "text/ParallelTextReader.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <new>

#include "text/CQVLine.h"
#include "text/CharClass.h"
#include "text/LineBlock.h"
#include "text/LoadWorkers.h"
#include "text/TextFileR.h"

namespace {

// The first runs are small, of one size, and read side by side, so that the lines of the first
// notice (ten thousand lines, a few hundred KB) are there after the time one small run takes;
// later runs double up to the largest, which keeps the lines a run hands over (and the table of
// them) small against the document.
constexpr size_t kFirstRuns = 4;
constexpr size_t kDefaultFirstRunBytes = 128 * 1024;
constexpr size_t kDefaultMostRunBytes = 1024 * 1024;
// A line longer than the read buffer arrives in pieces and is joined.
constexpr size_t kReadUnits = 32 * 1024;
// A block with less room than this for a line read in place is left for the next: the lines of
// prose fit, and the bytes left at a block's end are few against its size.
constexpr uint32_t kLeastRoomUnits = 256;
std::atomic<size_t> s_firstRunBytes{0};
std::atomic<size_t> s_mostRunBytes{0};
std::atomic<ParallelTextReader::CutHook> s_cutHook{nullptr};
std::atomic<ParallelTextReader::WaitHook> s_waitHook{nullptr};
std::atomic<ParallelTextReader::StartHook> s_startHook{nullptr};
std::atomic<ParallelTextReader::ReadHook> s_readHook{nullptr};
std::atomic<bool> s_startAll{false};
std::atomic<int> s_startsBeforeFailure{0};  // counts down; the start that makes it 0 fails

// Runs a worker may have taken ahead of the owner, per worker: one it reads and one waiting.
constexpr size_t kRunsAheadPerWorker = 2;

// An empty read while data remains is not the end; a reader that stays stuck ends the reading.
constexpr int kStuckReads = 64;

}  // namespace

// What a worker keeps from run to run: its read buffer (made the first time a line is longer than
// the room the carver gives it: lines of prose never are), the pieces of such a line, and the
// carver its lines come from.
struct RunScratch {
    std::unique_ptr<wchar_t[]> buffer;
    std::vector<wchar_t> longLine;
    CQVLineCarver carver;
};

const size_t RunLines::kRecordBytes = sizeof(CQVLine);
// A run's records lie next to each other only if the carver does not round their size up.
static_assert(sizeof(CQVLine) % 8 == 0, "line records are carved at their own size");

void RunLines::swap(RunLines& other) noexcept
{
    m_stretches.swap(other.m_stretches);
    std::swap(m_head, other.m_head);
    std::swap(m_size, other.m_size);
}

void RunLines::Prepare()
{
    if (m_stretches.size() == m_stretches.capacity())
        m_stretches.reserve(std::max<size_t>(8, 2 * m_stretches.size()));
}

void RunLines::Add(CQVLine* line) noexcept
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(line);
    if (m_stretches.size() > m_head && m_stretches.back().first - m_stretches.back().count * kRecordBytes == at)
        ++m_stretches.back().count;
    else
        m_stretches.push_back({at, 1});  // Prepare made room
    ++m_size;
}

CQVLine* RunLines::TakeBack() noexcept
{
    Stretch& last = m_stretches.back();
    CQVLine* line = At(last, --last.count);
    if (last.count == 0)
        m_stretches.pop_back();
    --m_size;
    return line;
}

void RunLines::TakeFront(size_t count, std::vector<CQVLine*>& out)
{
    count = std::min(count, m_size);
    out.reserve(out.size() + count);
    while (count) {
        Stretch& first = m_stretches[m_head];
        const size_t n = std::min(count, first.count);
        for (size_t i = 0; i < n; ++i)
            out.push_back(At(first, i));
        first.first -= n * kRecordBytes;
        first.count -= n;
        if (first.count == 0)
            ++m_head;
        count -= n;
        m_size -= n;
    }
    if (m_head == m_stretches.size()) {
        m_stretches.clear();
        m_head = 0;
    }
}

void RunLines::Clear()
{
    {
        CarvedPieceRelease release;
        for (size_t s = m_head; s < m_stretches.size(); ++s)
            for (size_t i = 0; i < m_stretches[s].count; ++i)
                delete At(m_stretches[s], i);
    }
    m_stretches.clear();
    m_head = 0;
    m_size = 0;
}

RunLines::const_iterator RunLines::begin() const
{
    const_iterator it;
    it.m_stretches = &m_stretches;
    it.m_stretch = m_head;
    return it;
}

RunLines::const_iterator RunLines::end() const
{
    const_iterator it;
    it.m_stretches = &m_stretches;
    it.m_stretch = m_stretches.size();
    return it;
}

ParallelTextReader::Run::~Run() { Clear(); }

void ParallelTextReader::Run::Clear()
{
    lines.Clear();
    widest = 0;
    mixed = false;
    last = false;
    error = ERROR_SUCCESS;
}

void ParallelTextReader::SetRunBytesForTesting(size_t first, size_t most)
{
    s_firstRunBytes.store(first, std::memory_order_relaxed);
    s_mostRunBytes.store(most, std::memory_order_relaxed);
}

void ParallelTextReader::SetCutHookForTesting(CutHook hook) { s_cutHook.store(hook); }

void ParallelTextReader::SetWaitHookForTesting(WaitHook hook) { s_waitHook.store(hook); }

void ParallelTextReader::SetStartAllForTesting(bool all) { s_startAll.store(all); }

void ParallelTextReader::SetWorkerStartHookForTesting(StartHook hook) { s_startHook.store(hook); }

void ParallelTextReader::SetReadHookForTesting(ReadHook hook) { s_readHook.store(hook); }

void ParallelTextReader::SetFailedStartForTesting(int nth) { s_startsBeforeFailure.store(nth); }

size_t ParallelTextReader::RunBytes(size_t index) const
{
    size_t first = s_firstRunBytes.load(std::memory_order_relaxed);
    size_t most = s_mostRunBytes.load(std::memory_order_relaxed);
    first = first ? first : kDefaultFirstRunBytes;
    most = std::max(first, most ? most : kDefaultMostRunBytes);
    size_t bytes = first;
    for (size_t i = kFirstRuns - 1; i < index && bytes < most; ++i)
        bytes *= 2;
    return std::min(bytes, most);
}

ParallelTextReader::ParallelTextReader(TextFileR& reader, int workers, int32_t expectedEol, int32_t tabWidth)
    : m_reader(reader), m_expectedEol(expectedEol), m_tabWidth(tabWidth),
      m_inRuns(workers > 1 && reader.CanReadInRuns())
{
    int wanted = m_inRuns ? std::clamp(workers, 1, static_cast<int>(std::size(m_threads))) : 1;
    // No more workers than the first runs need: a small file is read by one.
    const size_t size = reader.GetDataSize();
    for (int n = 1; n < wanted; ++n) {
        size_t covered = 0;
        for (int i = 0; i < n; ++i)
            covered += RunBytes(size_t(i));
        if (covered >= size) {
            wanted = n;
            break;
        }
    }
    // One worker starts here, so that the first run is read at once; starting a thread takes
    // long on some systems, and the others are started by Next while it would wait anyway.
    m_threadsWanted = wanted;
    if (!StartWorker())
        m_error = ERROR_NOT_ENOUGH_MEMORY;
    if (s_startAll.load())
        while (m_threadCount < m_threadsWanted && StartWorker()) {
        }
}

bool ParallelTextReader::StartWorker()
{
    HANDLE thread = nullptr;
    if (s_startsBeforeFailure.load() == 0 || --s_startsBeforeFailure != 0)
        thread = CreateThread(nullptr, 64 * 1024, &WorkerProc, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) {
        m_threadsWanted = m_threadCount;  // the workers there are read on
        return false;
    }
    m_threads[m_threadCount++] = thread;
    // The new worker may take runs ahead too; the workers already there wait for this.
    AcquireSRWLockExclusive(&m_lock);
    m_runsAhead += kRunsAheadPerWorker;
    WakeAllConditionVariable(&m_runHanded);
    ReleaseSRWLockExclusive(&m_lock);
    return true;
}

RunScratch* ParallelTextReader::OwnerScratch()
{
    if (!m_ownerScratch) {
        try {
            m_ownerScratch = std::make_unique<RunScratch>();
        } catch (const std::bad_alloc&) {
            // The workers read it all.
        }
    }
    return m_ownerScratch.get();
}

ParallelTextReader::~ParallelTextReader()
{
    Stop();
    for (int i = 0; i < m_threadCount; ++i) {
        WaitForSingleObject(m_threads[i], INFINITE);
        CloseHandle(m_threads[i]);
    }
}

void ParallelTextReader::Stop()
{
    m_abandon.store(true, std::memory_order_relaxed);
    AcquireSRWLockExclusive(&m_lock);
    m_stop = true;
    WakeAllConditionVariable(&m_runHanded);
    ReleaseSRWLockExclusive(&m_lock);
    m_ended = true;
}

bool ParallelTextReader::IsExact() const
{
    AcquireSRWLockExclusive(const_cast<SRWLOCK*>(&m_lock));
    const bool inexact = m_inexact;
    ReleaseSRWLockExclusive(const_cast<SRWLOCK*>(&m_lock));
    return !inexact && (m_inRuns || m_reader.IsExact());
}

bool ParallelTextReader::Next(Run& run)
{
    run.Clear();
    if (m_ended || m_threadCount == 0)
        return false;
    // The scratch this thread reads the first runs with is made before the lock is taken, so that
    // the workers do not wait on the allocation.
    if (m_handed == 0)
        OwnerScratch();
    AcquireSRWLockExclusive(&m_lock);
    while (!(m_handed < m_slots.size() && m_slots[m_handed].done)) {
        // Stopped by a failure with nothing more on the way.
        if (m_stop && m_handed >= m_slots.size())
            break;
        // Until the first runs are handed over, only their workers read: the first lines do not
        // share the processors with runs far behind them.
        const int startable = m_handed < kFirstRuns ? std::min<int>(m_threadsWanted, kFirstRuns) : m_threadsWanted;
        if (m_threadCount < startable && !m_stop && !m_allTaken) {
            // Rather than wait, start one more worker, then look again: a run that is done
            // meanwhile waits for one thread's start at most.
            ReleaseSRWLockExclusive(&m_lock);
            StartWorker();
            AcquireSRWLockExclusive(&m_lock);
            continue;
        }
        // A thread takes long to begin on some systems: until one has, this thread reads runs
        // itself, so that the first lines do not wait for it.
        if (!m_workerBegan && !m_stop && !m_allTaken && !m_fileReaderBusy && m_ownerScratch) {
            ReleaseSRWLockExclusive(&m_lock);
            const bool read = ReadNextRun(*m_ownerScratch, true);
            AcquireSRWLockExclusive(&m_lock);
            // A run finished while the lock was let go was signalled to nobody: look again
            // rather than wait for a signal that may never come.
            if (read || m_stop || (m_handed < m_slots.size() && m_slots[m_handed].done))
                continue;
        }
        SleepConditionVariableSRW(&m_runDone, &m_lock, INFINITE, 0);
    }
    if (m_handed >= m_slots.size() || !m_slots[m_handed].done) {
        m_error = m_failure;
        ReleaseSRWLockExclusive(&m_lock);
        m_ended = true;
        return false;
    }
    std::unique_ptr<Run> done = std::move(m_slots[m_handed].run);
    ++m_handed;
    m_handedShared = m_handed;
    WakeAllConditionVariable(&m_runHanded);
    const bool workerBegan = m_workerBegan;
    ReleaseSRWLockExclusive(&m_lock);
    if (workerBegan)
        m_ownerScratch.reset();  // the workers read on: its buffer and block go
    run.lines.swap(done->lines);
    run.widest = done->widest;
    run.mixed = done->mixed;
    run.last = done->last;
    run.error = done->error;
    if (run.last || run.error != ERROR_SUCCESS)
        Stop();
    return true;
}

DWORD WINAPI ParallelTextReader::WorkerProc(void* self)
{
    static_cast<ParallelTextReader*>(self)->Work();
    return 0;
}

void ParallelTextReader::Work()
{
    const LoadWorkerRunning running;
    RunScratch scratch;
    if (const StartHook hook = s_startHook.load())
        hook();
    AcquireSRWLockExclusive(&m_lock);
    m_workerBegan = true;
    ReleaseSRWLockExclusive(&m_lock);
    while (ReadNextRun(scratch, false)) {
    }
}

bool ParallelTextReader::ReadNextRun(RunScratch& scratch, bool owner)
{
    const size_t size = m_reader.GetDataSize();
    std::unique_ptr<Run> made;
    try {
        made.reset(new Run);
    } catch (const std::bad_alloc&) {
    }
    Run* run = made.get();
    size_t from = 0, to = 0;
    const ReadHook readHook = s_readHook.load();
    if (readHook)
        readHook(owner, false);
    AcquireSRWLockExclusive(&m_lock);
    // The runs taken but not handed over stay few, so that the lines and line tables of
    // finished runs do not pile up ahead of the owner; and the file's own reader reads one
    // run at a time. The owner reads only until a worker has begun: one may have begun since
    // Next looked.
    while (!m_stop && !m_allTaken &&
           (m_slots.size() - m_handedShared >= m_runsAhead || m_fileReaderBusy || (owner && m_workerBegan))) {
        if (owner) {
            ReleaseSRWLockExclusive(&m_lock);
            return false;
        }
        const WaitHook hook = s_waitHook.load();
        if (hook)
            hook(+1);
        SleepConditionVariableSRW(&m_runHanded, &m_lock, INFINITE, 0);
        if (hook)
            hook(-1);
    }
    if (m_stop || m_allTaken) {
        ReleaseSRWLockExclusive(&m_lock);
        return false;
    }
    // Out of memory for the run's own bookkeeping: a worker stops the reading and says why; the
    // owner leaves it to the workers, which meet it too.
    const auto noMemory = [this, owner] {
        if (!owner) {
            m_failure = ERROR_NOT_ENOUGH_MEMORY;
            m_stop = true;
            WakeAllConditionVariable(&m_runDone);
        }
        ReleaseSRWLockExclusive(&m_lock);
        return false;
    };
    if (!run)
        return noMemory();
    const size_t index = m_slots.size();
    try {
        m_slots.emplace_back();
    } catch (const std::bad_alloc&) {
        return noMemory();
    }
    m_slots[index].run = std::move(made);
    from = m_nextStart;
    if (m_inRuns) {
        // At least the run's bytes, up to the next certain line end.
        const size_t want = from + RunBytes(index) - 1;
        to = want >= size ? size : m_reader.FindRunEnd(want);
        m_nextStart = to;
        m_allTaken = to >= size;
    } else {
        m_fileReaderBusy = true;  // whoever comes next waits until it is clear
    }
    ReleaseSRWLockExclusive(&m_lock);
    if (readHook)
        readHook(owner, true);

    bool exact = true;
    if (m_inRuns) {
        if (const CutHook hook = s_cutHook.load())
            hook(from, to);
        try {
            std::unique_ptr<TextFileRPimpl> reader = m_reader.MakeRunReader(from, to);
            ReadRun(*reader, to >= size ? SIZE_MAX : to, to >= size, *run, scratch);
            exact = reader->IsExact();
        } catch (const std::bad_alloc&) {
            run->error = ERROR_NOT_ENOUGH_MEMORY;
        }
    } else {
        // One reader reads on with the file's own reader.
        TextFileRPimpl& reader = *m_reader.GetReader();
        ReadRun(reader, from + RunBytes(index), true, *run, scratch);
    }

    AcquireSRWLockExclusive(&m_lock);
    if (!m_inRuns) {
        m_nextStart = m_reader.GetReader()->GetPosition();
        m_fileReaderBusy = false;
        WakeAllConditionVariable(&m_runHanded);
    }
    m_inexact = m_inexact || !exact;
    m_slots[index].done = true;
    if (run->error != ERROR_SUCCESS)
        m_stop = true;
    if (run->last)
        m_allTaken = true;
    WakeAllConditionVariable(&m_runDone);
    ReleaseSRWLockExclusive(&m_lock);
    return true;
}

void ParallelTextReader::ReadRun(TextFileRPimpl& reader, size_t softEnd, bool final, Run& run, RunScratch& scratch) const
{
    std::vector<wchar_t>& longLine = scratch.longLine;
    int stuck = 0;
    try {
        for (;;) {
            if (reader.GetStatus() == TextFileRPimpl::kStatusEnd) {
                if (final)
                    run.last = true;  // nothing after the last line end (a reader read to its end)
                else
                    run.error = ERROR_READ_FAULT;  // the bytes changed since the run was cut
                break;
            }
            if (m_abandon.load(std::memory_order_relaxed)) {
                run.error = ERROR_OPERATION_ABORTED;  // nobody takes this run any more
                break;
            }
            // A line is read straight into the block its text is carved from; a line longer than
            // the room there is read in pieces through the buffer and copied.
            wchar_t* to;
            uint32_t room = kReadUnits;
            if (longLine.empty()) {
                to = CQVLine::CarvingRoom(scratch.carver, kLeastRoomUnits, room);
            } else {
                if (!scratch.buffer)
                    scratch.buffer.reset(new wchar_t[kReadUnits]);
                to = scratch.buffer.get();
            }
            int32_t eol = QV_EOL_NONE;
            const size_t n = reader.Read(to, std::min<size_t>(room, kReadUnits), eol);
            const bool lineDone = eol != QV_EOL_NONE || reader.GetStatus() == TextFileRPimpl::kStatusEnd;
            if (n == 0 && !lineDone) {
                if (++stuck >= kStuckReads) {
                    run.error = ERROR_READ_FAULT;
                    break;
                }
                continue;
            }
            stuck = 0;
            if (!lineDone || !longLine.empty()) {
                if (longLine.size() + n > CQVLine::kMaxCapacity)
                    throw std::bad_alloc();  // as a line grown past its largest capacity
                longLine.insert(longLine.end(), to, to + n);
                if (!lineDone)
                    continue;
            }
            if (eol == QV_EOL_NONE && !final) {
                // The line end the run was cut after is gone: the file changed under the
                // reading. The rest of the file is not here, so the reading fails.
                std::vector<wchar_t>().swap(longLine);
                run.error = ERROR_READ_FAULT;
                break;
            }
            run.lines.Prepare();  // room first, so that a line made is never left unowned
            CQVLine* line = longLine.empty()
                                ? CQVLine::MakeCarvedInPlace(scratch.carver, static_cast<uint32_t>(n), eol)
                                : CQVLine::MakeCarved(scratch.carver, longLine.data(),
                                                      static_cast<uint32_t>(longLine.size()), eol);
            run.lines.Add(line);
            run.widest = std::max(run.widest, CountCells(line->GetText(), line->GetLength(), m_tabWidth));
            if (!longLine.empty())
                std::vector<wchar_t>().swap(longLine);
            if (eol == QV_EOL_NONE) {
                run.last = true;  // the end of the data closed it
                break;
            }
            if (eol != m_expectedEol)
                run.mixed = true;
            if (reader.GetPosition() >= softEnd)
                break;
        }
    } catch (const std::bad_alloc&) {
        std::vector<wchar_t>().swap(longLine);
        run.error = ERROR_NOT_ENOUGH_MEMORY;
    }
}
