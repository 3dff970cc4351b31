// ParallelLineWriter: a ring of jobs, each a run of lines, encoded by workers and written in order.
#include "text/ParallelLineWriter.h"

#include <algorithm>
#include <new>

ParallelLineWriter::ParallelLineWriter(FileW& out, const LineEncoding& encoding, int workers)
    : m_out(out), m_encoding(encoding)
{
    if (!m_encoding.encode || m_encoding.maxBytesPerUnit == 0 || m_encoding.maxBytesPerUnit > 4)
        return;
    workers = std::min(workers, static_cast<int>(sizeof m_threads / sizeof m_threads[0]));
    for (int i = 0; i < workers; ++i) {
        // The encoders keep nothing on the stack worth more than a few words.
        HANDLE thread = CreateThread(nullptr, 64 * 1024, &WorkerProc, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (!thread)
            break;
        m_threads[m_threadCount++] = thread;
    }
}

ParallelLineWriter::~ParallelLineWriter()
{
    AcquireSRWLockExclusive(&m_lock);
    m_stop = true;
    ReleaseSRWLockExclusive(&m_lock);
    WakeAllConditionVariable(&m_workReady);
    // The workers read lines and write into the jobs: none may outlive them.
    for (int i = 0; i < m_threadCount; ++i) {
        WaitForSingleObject(m_threads[i], INFINITE);
        CloseHandle(m_threads[i]);
    }
}

DWORD WINAPI ParallelLineWriter::WorkerProc(void* self)
{
    static_cast<ParallelLineWriter*>(self)->Work();
    return 0;
}

void ParallelLineWriter::Work()
{
    AcquireSRWLockExclusive(&m_lock);
    for (;;) {
        while (!m_stop && m_taken == m_submitted)
            SleepConditionVariableSRW(&m_workReady, &m_lock, INFINITE, 0);
        if (m_stop)
            break;
        Job& job = m_jobs[m_taken++ % kSlots];
        ReleaseSRWLockExclusive(&m_lock);
        // The bound was summed line by line as the job was filled: the room is enough.
        bool lossless = true;
        job.length = m_encoding.encode(m_encoding.context, job.lines.data(), job.lines.size(), job.bytes.get(), lossless);
        job.lossless = lossless;
        AcquireSRWLockExclusive(&m_lock);
        job.done = true;
        WakeAllConditionVariable(&m_jobDone);
    }
    ReleaseSRWLockExclusive(&m_lock);
}

size_t ParallelLineWriter::Add(const LineToWrite* lines, size_t count)
{
    for (size_t k = 0; k < count; ++k) {
        const LineToWrite& line = lines[k];
        // Lines are at most 2^31 units and the factor at most 4: no overflow.
        const size_t worst = m_encoding.maxBytesPerUnit * (line.count + line.eolCount);
        if (worst > kJobBytes) {
            Submit();
            return k;
        }
        Job* job = &Filling();
        if (job->lines.size() == kJobLines || job->worstBytes + worst > kJobBytes) {
            Submit();
            job = &Filling();
        }
        if (job->lines.empty() && !MakeRoom(*job)) {
            // The target may be cut already: the caller writes on without the workers.
            return k;
        }
        job->lines.push_back(line);
        job->worstBytes += worst;
    }
    return count;
}

bool ParallelLineWriter::MakeRoom(Job& job)
{
    // Made while filling, so that Finish (also run on the way out of a failed save) allocates nothing.
    if (!job.bytes)
        job.bytes.reset(new (std::nothrow) uint8_t[kJobBytes]);
    if (!job.bytes)
        return false;
    try {
        job.lines.reserve(kJobLines);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void ParallelLineWriter::Submit()
{
    Job& job = Filling();
    if (job.lines.empty())
        return;
    AcquireSRWLockExclusive(&m_lock);
    job.done = false;
    ++m_submitted;
    ReleaseSRWLockExclusive(&m_lock);
    WakeConditionVariable(&m_workReady);
    // Writes what is done already, so that the file fills while the workers go on.
    while (m_written < m_submitted && WriteOldest(false)) {
    }
    if (m_submitted - m_written == kSlots)
        WriteOldest(true);
}

bool ParallelLineWriter::WriteOldest(bool wait)
{
    Job& job = m_jobs[m_written % kSlots];
    AcquireSRWLockExclusive(&m_lock);
    while (wait && !job.done)
        SleepConditionVariableSRW(&m_jobDone, &m_lock, INFINITE, 0);
    const bool done = job.done;
    ReleaseSRWLockExclusive(&m_lock);
    if (!done)
        return false;
    m_out.Write(job.bytes.get(), job.length);
    m_lossless = m_lossless && job.lossless;
    job.lines.clear();
    job.worstBytes = 0;
    job.length = 0;
    ++m_written;
    return true;
}

void ParallelLineWriter::Finish()
{
    Submit();
    while (m_written < m_submitted)
        WriteOldest(true);
}
