// ParallelTextReader: reads a text file into lines on worker threads, run by run, and hands the
// runs over in the order of the file.
#pragma once
#include <windows.h>

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CQVLine;
class TextFileR;
struct RunScratch;

// Lines one record after another, from the line at first down.
struct RunLinesStretch {
    uintptr_t first;
    size_t count;
};

// The lines of a run in order, owned: deleted with the object unless taken out. Lines carved one
// after another lie one record after another, each just below the one before, so they are kept as
// stretches (the first line and how many follow it): a run of tens of thousands of lines keeps a
// few entries, not a pointer each.
// It belongs to one thread at a time (the worker that fills it, then the loader).
class RunLines {
public:
    RunLines() = default;
    ~RunLines() { Clear(); }
    RunLines(const RunLines&) = delete;
    RunLines& operator=(const RunLines&) = delete;
    void swap(RunLines& other) noexcept;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    CQVLine* front() const { return At(m_stretches[m_head], 0); }
    CQVLine* back() const { return At(m_stretches.back(), m_stretches.back().count - 1); }

    // Room for Add to take one more line without allocating. Throws std::bad_alloc.
    void Prepare();
    // Adds a line at the end (Prepare made room for it).
    void Add(CQVLine* line) noexcept;
    // Takes the last line out; the caller owns it.
    CQVLine* TakeBack() noexcept;
    // Moves the first count lines (at most all) to the end of out, which owns them then. Throws
    // std::bad_alloc when out cannot grow; nothing moves then.
    void TakeFront(size_t count, std::vector<CQVLine*>& out);
    // Deletes the lines.
    void Clear();

    class const_iterator {
    public:
        CQVLine* operator*() const { return At((*m_stretches)[m_stretch], m_index); }
        const_iterator& operator++()
        {
            if (++m_index == (*m_stretches)[m_stretch].count) {
                ++m_stretch;
                m_index = 0;
            }
            return *this;
        }
        bool operator!=(const const_iterator& other) const
        {
            return m_stretch != other.m_stretch || m_index != other.m_index;
        }

    private:
        friend class RunLines;
        const std::vector<RunLinesStretch>* m_stretches = nullptr;
        size_t m_stretch = 0;
        size_t m_index = 0;
    };
    const_iterator begin() const;
    const_iterator end() const;

private:
    using Stretch = RunLinesStretch;
    static CQVLine* At(const Stretch& stretch, size_t index)
    {
        return reinterpret_cast<CQVLine*>(stretch.first - index * kRecordBytes);
    }
    static const size_t kRecordBytes;
    std::vector<Stretch> m_stretches;
    size_t m_head = 0;  // the stretches before it were taken
    size_t m_size = 0;
};

// A text whose code reads in runs (TextFileR::CanReadInRuns) is cut into runs at line ends that
// are certain from the bytes alone, and each worker reads the runs it takes with a reader of its
// own; any other text (UTF-7, ISO-2022, UTF-32), and any text on one worker, is read by one worker
// with the file's own reader, handed over in runs all the same. Either way the lines, their
// line ends and their escape units are those that one reader reading the whole text makes. The
// first runs are small, so that the first lines are there soon; later ones are larger.
//
// Threads: the thread that made the object owns it and alone calls Next and Stop. The workers
// read the text's bytes and their own readers and carvers, and make the lines of the runs they
// took. What passes between them goes under m_lock: where the next run starts, the runs taken,
// handed over (a worker waits while two runs a worker are taken and not yet handed over) and
// finished (each run's result is the worker's until it is marked done, the owner's afterwards),
// the first failure and stopping. Stop also sets m_abandon, an atomic that workers read without
// the lock while they read a run, so that a run being read ends soon. The workers are started by
// the owner, the first by the constructor and the others in Next while it would wait for a run;
// the thread handles are the owner's, and m_runsAhead, which grows with each worker, is under
// m_lock. The TextFileR and its bytes must outlive the object, and nobody else may read with it
// meanwhile. Until a worker has begun (m_workerBegan, under m_lock), Next reads runs itself, with
// scratch of its own, as a worker would; it looks at m_workerBegan again as it takes a run and
// gives way once a worker has begun. Whichever thread reads with the file's own reader (the owner
// or a worker) marks m_fileReaderBusy (under m_lock) for the time it reads, and any other waits
// (a worker) or gives way (the owner) while it is set, so that no two read it at once.
class ParallelTextReader {
public:
    // The lines of one run, in order, with what the loader learns from them.
    struct Run {
        Run() = default;
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        void Clear();

        RunLines lines;
        int32_t widest = 0;           // the most character cells a line takes (tab width as given)
        bool mixed = false;           // a line end differs from the expected kind
        bool last = false;            // the run's last line is the text's last (no line end closed it)
        DWORD error = ERROR_SUCCESS;  // why reading stopped in this run (memory, a stuck reader,
                                      // bytes that changed since the run was cut)
    };

    // Starts one worker thread on reader, which stands at its start (Next starts the others). expectedEol:
    // the kind a line end must have for mixed to stay clear; tabWidth: for the widths.
    ParallelTextReader(TextFileR& reader, int workers, int32_t expectedEol, int32_t tabWidth);
    // Stops and joins the workers; the lines of runs not handed over are deleted.
    ~ParallelTextReader();
    ParallelTextReader(const ParallelTextReader&) = delete;
    ParallelTextReader& operator=(const ParallelTextReader&) = delete;

    // Waits for the next run and moves it into run. False once the last run was handed over, or
    // after a run that failed, or after Stop.
    bool Next(Run& run);
    // Workers take no more runs; a run being read is ended at its next read and dropped.
    void Stop();

    // The workers started so far (one when the text does not read in runs; more start as Next
    // waits). Zero when none could be started: Next then answers false at once, with
    // ERROR_NOT_ENOUGH_MEMORY from GetError.
    int GetWorkerCount() const { return m_threadCount; }
    // Why Next answered false before the last run: ERROR_NOT_ENOUGH_MEMORY when no worker could be
    // started or a run could not be begun; ERROR_SUCCESS otherwise (the last run came, a run
    // failed and said why, or Stop).
    DWORD GetError() const { return m_error; }
    // False when a reader met bytes that a save does not give back as they were; complete once
    // the last run was handed over.
    bool IsExact() const;

    // Sizes of the first run and of the largest, in bytes (the default when 0). Tests set them
    // small so that a run ends at every line end where one can.
    static void SetRunBytesForTesting(size_t first, size_t most);
    // Called on a worker with the bytes [from, to) of each run once it is cut, before it is read
    // (nullptr: none). Tests change the bytes there as another program might.
    using CutHook = void (*)(size_t from, size_t to);
    static void SetCutHookForTesting(CutHook hook);
    // Every worker wanted is started by the constructor, so that tests know how many read.
    static void SetStartAllForTesting(bool all);
    // The nth thread start from now on fails, as when the system has no memory for one (0: none).
    static void SetFailedStartForTesting(int nth);
    // Called on a worker, under the reader's lock, with +1 as it starts to wait for the owner to
    // take runs and -1 as it stops (nullptr: none). While every worker waits, none reads on until
    // Next or Stop.
    using WaitHook = void (*)(int change);
    static void SetWaitHookForTesting(WaitHook hook);
    // Called on each worker as it starts, before it takes any run (nullptr: none). Tests hold a
    // worker back there, so that the owner reads the first runs itself.
    using StartHook = void (*)();
    static void SetWorkerStartHookForTesting(StartHook hook);
    // Called on the thread that sets out to take a run (taken false; for the owner, after Next
    // has found no worker begun) and once it has taken one, before reading it (taken true)
    // (nullptr: none). Tests let a worker begin at those moments.
    using ReadHook = void (*)(bool owner, bool taken);
    static void SetReadHookForTesting(ReadHook hook);

private:
    struct Slot {
        std::unique_ptr<Run> run;
        bool done = false;
    };
    static DWORD WINAPI WorkerProc(void* self);
    // Starts one more worker (owner only); false when the system gives no thread, and then no
    // more are tried.
    bool StartWorker();
    void Work();
    // Takes the next run and reads it, as a worker (waiting while too many runs are ahead) or as
    // the owner (only when a run can be taken at once). False when no run was taken.
    bool ReadNextRun(struct RunScratch& scratch, bool owner);
    // The owner's scratch, made on first use; null when there is no memory for it.
    struct RunScratch* OwnerScratch();
    // Reads lines into run until the first line end at or past softEnd, or the end of the data.
    // final: the reader's data ends where the text does; otherwise the run was cut after a line
    // end, and data that ends without one fails the run (the bytes changed since the cut).
    void ReadRun(class TextFileRPimpl& reader, size_t softEnd, bool final, Run& run,
                 struct RunScratch& scratch) const;
    size_t RunBytes(size_t index) const;

    TextFileR& m_reader;
    const int32_t m_expectedEol;
    const int32_t m_tabWidth;
    const bool m_inRuns;  // runs have readers of their own
    HANDLE m_threads[8] = {};
    int m_threadCount = 0;    // started (owner only)
    int m_threadsWanted = 0;  // to be started in all (owner only)

    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_runDone = CONDITION_VARIABLE_INIT;  // a worker finished a run (under m_lock)
    CONDITION_VARIABLE m_runHanded = CONDITION_VARIABLE_INIT;  // Next handed a run over, or Stop (under m_lock)
    std::vector<Slot> m_slots;   // by run index (under m_lock)
    size_t m_nextStart = 0;      // where the next run starts (under m_lock)
    bool m_allTaken = false;     // the last run was taken (under m_lock)
    size_t m_runsAhead = 0;      // the most runs taken and not handed over (under m_lock)
    bool m_stop = false;         // (under m_lock)
    // Set by Stop (the owner): a worker ends the run it reads at the next read (no lock).
    std::atomic<bool> m_abandon{false};
    bool m_inexact = false;      // (under m_lock)
    DWORD m_failure = ERROR_SUCCESS;  // a run could not be begun (under m_lock)
    DWORD m_error = ERROR_SUCCESS;    // what GetError answers (owner only)
    size_t m_handed = 0;         // runs handed over by Next (owner only)
    size_t m_handedShared = 0;   // m_handed as the workers see it (under m_lock)
    bool m_ended = false;        // Next answered false (owner only)
    bool m_workerBegan = false;  // a worker has begun taking runs (under m_lock)
    bool m_fileReaderBusy = false;  // a thread reads a run with the file's own reader (under m_lock)
    std::unique_ptr<struct RunScratch> m_ownerScratch;  // (owner only)
};
