// ParallelLineWriter: encodes whole lines on worker threads and writes their bytes to a file in the
// order the lines came, for the writers whose every line encodes on its own.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "text/FileW.h"
#include "text/TextFileWPimpl.h"

// Threads: the caller's thread owns the object. It fills the job it is building, writes finished
// jobs to the file and alone touches the file, the lossless answer and the written count. The
// workers only read the lines of a job they took and write that job's bytes. Everything that
// passes between them (the submitted and taken counts, a job's done flag, stopping) goes under
// m_lock; a job belongs to the caller until it is submitted, to one worker from the moment it is
// taken until it is done, and to the caller again from then on.
//
// The texts of the lines handed to Add are read by the workers until Finish returns: the caller
// keeps them alive and unchanged until then.
class ParallelLineWriter {
public:
    // Lines a job holds at most, and the bytes its encoding may need at most.
    static constexpr size_t kJobLines = 16384;
    static constexpr size_t kJobBytes = 512 * 1024;

    // Starts up to workers threads that encode with encoding (encode set, maxBytesPerUnit from 1 to 4).
    ParallelLineWriter(FileW& out, const LineEncoding& encoding, int workers);
    // Stops the workers once each is done with the job it holds; jobs not written by Finish are dropped.
    ~ParallelLineWriter();
    ParallelLineWriter(const ParallelLineWriter&) = delete;
    ParallelLineWriter& operator=(const ParallelLineWriter&) = delete;

    // False when no worker could be started; nothing may be added then.
    bool IsRunning() const { return m_threadCount > 0; }

    // Takes lines in order; returns how many it took. It stops short only before a line whose
    // encoding alone may need more than a job's bytes, or when memory for a job runs out: the
    // caller writes that one itself, after Finish.
    size_t Add(const LineToWrite* lines, size_t count);
    // Encodes what waits and writes every job to the file, in order.
    void Finish();

    // False once an encoded job replaced or dropped something; complete after Finish.
    bool IsLossless() const { return m_lossless; }

private:
    struct Job {
        std::vector<LineToWrite> lines;
        size_t worstBytes = 0;              // the encoding's bound for the lines held
        std::unique_ptr<uint8_t[]> bytes;   // kJobBytes, made when the slot is first used
        size_t length = 0;
        bool lossless = true;
        bool done = false;
    };
    // Jobs in flight at most: the workers can be busy while as many wait and one is being filled.
    static constexpr size_t kSlots = 10;

    static DWORD WINAPI WorkerProc(void* self);
    void Work();
    Job& Filling() { return m_jobs[m_submitted % kSlots]; }
    // Gives an empty job its lines' and bytes' room; false without the memory.
    static bool MakeRoom(Job& job);
    // Hands the job being filled to the workers (when it holds lines); waits for a free slot.
    void Submit();
    // Writes the oldest job not yet written to the file, waiting for it when wait is set; false
    // when it is not done and wait is clear.
    bool WriteOldest(bool wait);

    FileW& m_out;
    const LineEncoding m_encoding;
    Job m_jobs[kSlots];
    HANDLE m_threads[4] = {};
    int m_threadCount = 0;

    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_workReady = CONDITION_VARIABLE_INIT;  // a job was submitted, or stop
    CONDITION_VARIABLE m_jobDone = CONDITION_VARIABLE_INIT;    // a worker finished a job
    uint64_t m_submitted = 0;  // jobs handed over (under m_lock)
    uint64_t m_taken = 0;      // of which workers took (under m_lock)
    bool m_stop = false;       // (under m_lock)
    uint64_t m_written = 0;    // of which the caller wrote to the file (caller only)
    bool m_lossless = true;    // caller only
};
