// The large blocks that the lines of a file load are carved from.
#include "text/LineBlock.h"

#include <windows.h>
#include <algorithm>
#include <atomic>
#include <new>

#include "platform/ThreadLocal.h"

namespace {

// Memory is committed in steps of this many bytes as the carver reaches it, from the front and
// from the back, so that a block a load fills only in part costs only what it holds; a step
// that no piece uses any more once the carver has left is given back (decommitted).
constexpr size_t kCommitStep = 64 * 1024;
constexpr size_t kSteps = CQVLineCarver::kBlockBytes / kCommitStep;
static_assert(kSteps == CQVLineCarver::kCommitSteps, "the carver counts every step");
static_assert(CQVLineCarver::kBlockBytes % kCommitStep == 0 && kCommitStep >= CQVLineCarver::kMaxTextBytes, "a block is whole commit steps, and a piece spans at most two");

// While its carver carves, a block's counts hold this much on top of what they count: the
// carver counts its pieces on its own and settles them when it leaves, so carving a line takes
// no interlocked operation, and no count can reach 0 before the carver has left.
constexpr uint32_t kCarving = 0x40000000u;

struct BlockHeader {
    std::atomic<uint32_t> pieces;          // pieces in use (with kCarving while a carver carves here)
    std::atomic<uint32_t> steps[kSteps];   // pieces that have bytes in each step (likewise)
    std::atomic<uint32_t> carved;          // pieces carved here in all, set as the carver leaves (0 before)
    void* reservation;                     // what VirtualAlloc reserved, given back whole
};
constexpr size_t kHeaderBytes = 80;
static_assert(sizeof(BlockHeader) <= kHeaderBytes && kHeaderBytes % 16 == 0, "the header takes the first bytes");

std::atomic<size_t> s_blocksInUse{0};
std::atomic<size_t> s_decommits{0};
// The release that pieces given back on this thread go through, or null. Made on first use, so
// no piece given back while other files' statics are made can meet it unmade.
const platform::ThreadValue<CarvedPieceRelease*>& ThisThreadsRelease()
{
    static const platform::ThreadValue<CarvedPieceRelease*> release;
    return release;
}

// The page size of the system's memory calls (a power of two).
size_t PageBytes()
{
    static const size_t bytes = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return size_t(info.dwPageSize);
    }();
    return bytes;
}

void Decommit(void* from, size_t bytes)
{
    VirtualFree(from, bytes, MEM_DECOMMIT);
    s_decommits.fetch_add(1, std::memory_order_relaxed);
}

BlockHeader* HeaderOf(const void* piece)
{
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<uintptr_t>(piece) &
                                          ~uintptr_t(CQVLineCarver::kBlockBytes - 1));
}

void FreeBlock(BlockHeader* header)
{
    VirtualFree(header->reservation, 0, MEM_RELEASE);
    s_blocksInUse.fetch_sub(1, std::memory_order_relaxed);
}

// A step that no piece uses any more. The first holds the header and stays. Decommitting a
// step that was never committed does no harm.
void StepEmptied(BlockHeader* header, size_t step)
{
    if (step != 0)
        Decommit(reinterpret_cast<uint8_t*>(header) + step * kCommitStep, kCommitStep);
}

// The steps of the bytes [piece, piece + bytes): the first and the last (a piece is at most a step).
void StepsOf(const BlockHeader* header, const void* piece, size_t bytes, size_t& first, size_t& last)
{
    const size_t offset = size_t(static_cast<const uint8_t*>(piece) - reinterpret_cast<const uint8_t*>(header));
    first = offset / kCommitStep;
    last = (offset + bytes - 1) / kCommitStep;
}

// Commits the bytes, which the carver fills next, and brings them into memory in one call: a
// page faulted in on first touch costs an exception each, and a load touches every page of its
// blocks. When the pages cannot be locked (the working-set quota), they come in as touched.
bool Commit(uint8_t* from, size_t bytes)
{
    if (!VirtualAlloc(from, bytes, MEM_COMMIT, PAGE_READWRITE))
        return false;
    if (VirtualLock(from, bytes))
        VirtualUnlock(from, bytes);
    return true;
}

// A piece's size as carved: records whole 8-byte words, texts whole units. Throws std::bad_alloc
// for a piece larger than a carver gives (callers make such lines the usual way).
void RoundPieces(size_t& recordBytes, size_t& textBytes)
{
    recordBytes = (recordBytes + 7) & ~size_t(7);
    textBytes = (textBytes + 1) & ~size_t(1);
    if (textBytes > CQVLineCarver::kMaxTextBytes || recordBytes > CQVLineCarver::kMaxTextBytes)
        throw std::bad_alloc();
}

// A block aligned to its size: twice its size is reserved, and the first commit step of its
// aligned part committed. The rest of the reservation is never committed: it costs address
// space, not memory.
uint8_t* AllocateBlock()
{
    constexpr size_t size = CQVLineCarver::kBlockBytes;
    void* reservation = VirtualAlloc(nullptr, 2 * size, MEM_RESERVE, PAGE_NOACCESS);
    if (!reservation)
        throw std::bad_alloc();
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(reservation) + size - 1) & ~uintptr_t(size - 1);
    void* block = reinterpret_cast<void*>(aligned);
    if (!Commit(static_cast<uint8_t*>(block), kCommitStep)) {
        VirtualFree(reservation, 0, MEM_RELEASE);
        throw std::bad_alloc();
    }
    auto* header = new (block) BlockHeader;
    header->pieces.store(kCarving, std::memory_order_relaxed);
    for (std::atomic<uint32_t>& step : header->steps)
        step.store(kCarving, std::memory_order_relaxed);
    header->carved.store(0, std::memory_order_relaxed);
    header->reservation = reservation;
    s_blocksInUse.fetch_add(1, std::memory_order_relaxed);
    return static_cast<uint8_t*>(block);
}

}  // namespace

CQVLineCarver::~CQVLineCarver() { LeaveBlock(); }

void CQVLineCarver::LeaveBlock()
{
    if (!m_block)
        return;
    auto* header = reinterpret_cast<BlockHeader*>(m_block);
    // A block left with room (the load ended, the carver's thread has no more to carve, or a line
    // did not fit what was left) gives back the whole pages between its texts and its records:
    // its commit steps reach into them, and nothing is carved there any more. Pages never
    // committed come to no harm. This comes before the counts are settled: after that another
    // thread may free the block.
    const uintptr_t page = PageBytes();
    const uintptr_t from = (reinterpret_cast<uintptr_t>(m_front) + page - 1) & ~(page - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(m_back) & ~(page - 1);
    if (from < to)
        VirtualFree(reinterpret_cast<void*>(from), size_t(to - from), MEM_DECOMMIT);
    // The steps first: while the block's own count still holds kCarving, nobody frees it.
    for (size_t i = 0; i < kSteps; ++i) {
        const uint32_t settle = kCarving - m_stepPieces[i];
        if (header->steps[i].fetch_sub(settle, std::memory_order_acq_rel) == settle)
            StepEmptied(header, i);
        m_stepPieces[i] = 0;
    }
    const uint32_t settle = kCarving - m_pieces;
    header->carved.store(m_pieces, std::memory_order_relaxed);
    m_pieces = 0;
    m_block = nullptr;
    if (header->pieces.fetch_sub(settle, std::memory_order_acq_rel) == settle)
        FreeBlock(header);
}

void CQVLineCarver::StartBlock()
{
    uint8_t* block = AllocateBlock();
    LeaveBlock();
    m_block = block;
    m_front = block + kHeaderBytes;
    m_back = block + kBlockBytes;
    m_frontCommitted = block + kCommitStep;
    m_backCommitted = block + kBlockBytes;
    ++m_started;
}

void CQVLineCarver::Count(const void* piece, size_t bytes)
{
    size_t first, last;
    StepsOf(reinterpret_cast<const BlockHeader*>(m_block), piece, bytes, first, last);
    ++m_stepPieces[first];
    if (last != first)
        ++m_stepPieces[last];
    ++m_pieces;
}

void CQVLineCarver::CommitFront(uint8_t* end)
{
    if (end <= m_frontCommitted)
        return;
    end = m_block + ((end - m_block + kCommitStep - 1) / kCommitStep) * kCommitStep;
    if (!Commit(m_frontCommitted, size_t(end - m_frontCommitted)))
        throw std::bad_alloc();
    m_frontCommitted = end;
}

void CQVLineCarver::CommitBack(uint8_t* start)
{
    if (start >= m_backCommitted)
        return;
    start = m_block + ((start - m_block) / kCommitStep) * kCommitStep;
    if (!Commit(start, size_t(m_backCommitted - start)))
        throw std::bad_alloc();
    m_backCommitted = start;
}

void CQVLineCarver::Carve(size_t recordBytes, size_t textBytes, void*& record, void*& text)
{
    RoundPieces(recordBytes, textBytes);
    if (!m_block || size_t(m_back - m_front) < recordBytes + textBytes)
        StartBlock();
    // The front and back committed parts may meet; a page committed twice is no harm.
    CommitFront(m_front + textBytes);
    TakePieces(recordBytes, textBytes, record, text);
}

void CQVLineCarver::TakePieces(size_t recordBytes, size_t textBytes, void*& record, void*& text)
{
    CommitBack(m_back - recordBytes);
    text = m_front;
    m_front += textBytes;
    m_back -= recordBytes;
    record = m_back;
    Count(record, recordBytes);
    Count(text, textBytes);
}

void* CQVLineCarver::TextRoom(size_t recordBytes, size_t minBytes, size_t& bytes)
{
    RoundPieces(recordBytes, minBytes);
    if (!m_block || size_t(m_back - m_front) < recordBytes + minBytes)
        StartBlock();
    bytes = std::min(size_t(m_back - m_front) - recordBytes, kMaxTextBytes) & ~size_t(1);
    CommitFront(m_front + bytes);
    return m_front;
}

void CQVLineCarver::CarveWritten(size_t recordBytes, size_t textBytes, void*& record, void*& text)
{
    RoundPieces(recordBytes, textBytes);
    // A text longer than the room would run into the records below it.
    if (!m_block || size_t(m_back - m_front) < recordBytes + textBytes)
        throw std::bad_alloc();
    TakePieces(recordBytes, textBytes, record, text);  // the text's pages are committed already
}

void ReleaseCarvedPiece(const void* piece, size_t bytes)
{
    if (CarvedPieceRelease* release = ThisThreadsRelease().Get()) {
        release->Release(piece, bytes);
        return;
    }
    BlockHeader* header = HeaderOf(piece);
    size_t first, last;
    StepsOf(header, piece, bytes, first, last);
    if (header->steps[first].fetch_sub(1, std::memory_order_acq_rel) == 1)
        StepEmptied(header, first);
    if (last != first && header->steps[last].fetch_sub(1, std::memory_order_acq_rel) == 1)
        StepEmptied(header, last);
    if (header->pieces.fetch_sub(1, std::memory_order_acq_rel) == 1)
        FreeBlock(header);
}

CarvedPieceRelease::CarvedPieceRelease()
{
    if (CarvedPieceRelease* earlier = ThisThreadsRelease().Get()) {
        m_releasedBefore = earlier->m_released;
    } else {
        ThisThreadsRelease().Set(this);
        m_ofThread = true;
    }
}

size_t CarvedPieceRelease::GetReleased() const
{
    if (m_ofThread)
        return m_released;
    const CarvedPieceRelease* earlier = ThisThreadsRelease().Get();
    return earlier ? earlier->m_released - m_releasedBefore : 0;
}

CarvedPieceRelease::~CarvedPieceRelease()
{
    if (m_ofThread)
        ThisThreadsRelease().Set(nullptr);
    while (m_count)
        LetGo(m_count - 1);
}

void CarvedPieceRelease::LetGo(size_t i)
{
    auto* header = static_cast<BlockHeader*>(m_held[i].header);
    const uint32_t emptied = m_held[i].emptied;
    m_held[i] = m_held[--m_count];
    // The hold is the block's last piece: it goes whole.
    if (header->pieces.load(std::memory_order_acquire) == 1) {
        header->pieces.store(0, std::memory_order_relaxed);
        FreeBlock(header);
        return;
    }
    // Adjacent emptied steps go back in one call.
    for (size_t step = 1; step < kSteps;) {
        if (!(emptied & (1u << step))) {
            ++step;
            continue;
        }
        size_t end = step + 1;
        while (end < kSteps && (emptied & (1u << end)))
            ++end;
        Decommit(reinterpret_cast<uint8_t*>(header) + step * kCommitStep, (end - step) * kCommitStep);
        step = end;
    }
    if (header->pieces.fetch_sub(1, std::memory_order_acq_rel) == 1)
        FreeBlock(header);
}

void CarvedPieceRelease::Release(const void* piece, size_t bytes)
{
    ++m_released;
    BlockHeader* header = HeaderOf(piece);
    size_t held = m_count;
    for (size_t i = 0; i < m_count; ++i) {
        if (m_held[i].header == header) {
            held = i;
            break;
        }
    }
    if (held == m_count) {
        if (m_count == kHeld)
            LetGo(0);
        // The piece given back keeps the block until the hold is taken.
        header->pieces.fetch_add(1, std::memory_order_relaxed);
        held = m_count++;
        m_held[held] = {header, 0};
    }
    size_t first, last;
    StepsOf(header, piece, bytes, first, last);
    if (header->steps[first].fetch_sub(1, std::memory_order_acq_rel) == 1)
        m_held[held].emptied |= 1u << first;
    if (last != first && header->steps[last].fetch_sub(1, std::memory_order_acq_rel) == 1)
        m_held[held].emptied |= 1u << last;
    // Only the hold left: the block goes without its steps given back one by one.
    if (header->pieces.fetch_sub(1, std::memory_order_acq_rel) == 2) {
        header->pieces.store(0, std::memory_order_relaxed);
        FreeBlock(header);
        m_held[held] = m_held[--m_count];
    }
}

bool IsInSparseLineBlock(const void* piece)
{
    const BlockHeader* header = HeaderOf(piece);
    const uint32_t carved = header->carved.load(std::memory_order_relaxed);
    // A block still carved from counts kCarving on top and is never sparse.
    return carved != 0 && uint64_t(header->pieces.load(std::memory_order_relaxed)) * 3 <= uint64_t(carved) * 2;
}

const void* GetLineBlockOf(const void* piece)
{
    return HeaderOf(piece);
}

size_t GetLinePiecesInUse(const void* piece)
{
    const BlockHeader* header = HeaderOf(piece);
    size_t pieces = header->pieces.load(std::memory_order_acquire);
    if (const CarvedPieceRelease* release = ThisThreadsRelease().Get()) {
        for (size_t i = 0; i < release->m_count; ++i) {
            if (release->m_held[i].header == header)
                return pieces - 1;
        }
    }
    return pieces;
}

size_t GetLineBlocksInUse()
{
    return s_blocksInUse.load(std::memory_order_relaxed);
}

size_t GetLineStepDecommits()
{
    return s_decommits.load(std::memory_order_relaxed);
}
