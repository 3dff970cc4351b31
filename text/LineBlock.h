// CQVLineCarver: the large blocks that the lines of a file load are carved from, so that a load
// of millions of lines makes a few hundred allocations instead of millions.
#pragma once
#include <cstddef>
#include <cstdint>

// A block is kBlockBytes, aligned to its size, so the block of any carved piece is found from
// the piece's address alone; its memory is committed as carving reaches it. Texts are carved
// from the front of a block, one after another, so that a reader can write a line's text in
// place before it knows its length (TextRoom, then CarveWritten); line records are carved from
// its back, each one below the one before. A block counts the pieces carved from
// it that are still in use, in all and in each 64 KB step of it; the carver counts its own
// pieces and adds them when it leaves the block (for the next one, or when it is destroyed).
// Once the carver has left, a step no piece uses any more is decommitted, so that the texts of
// lines that grew (an edit that grows a line moves its text to the small-object pool, as for
// any other line) cost nothing while their records keep the block; the block is given back to
// the system when its last piece goes (the last of its lines was deleted, or the document closed).
//
// Threads: a carver belongs to the thread that carves with it (a load worker); it needs no
// lock. A piece may be released on any thread (the lines of a load are deleted by the UI thread,
// the undo history or the document's worker): the counts of a block are atomic, and while a
// carver carves in a block they hold a large amount on top of the pieces, so none reaches 0
// before the carver has left and added its own. The release that takes a step's count to 0
// decommits the step, the one that takes the block's count to 0 frees the block. The number of
// pieces carved from a block is written once, by its carver as it leaves, and read by any thread
// (IsInSparseLineBlock).
class CQVLineCarver {
public:
    static constexpr size_t kBlockBytes = size_t(1) << 20;
    // Longer texts are not carved: a block holds many lines, never just one or two.
    static constexpr size_t kMaxTextBytes = kBlockBytes / 16;
    // A block is committed and given back in this many steps of 64 KB.
    static constexpr size_t kCommitSteps = 16;

    CQVLineCarver() = default;
    // Lets go of the block it carves from; its lines keep it until they are gone.
    ~CQVLineCarver();
    CQVLineCarver(const CQVLineCarver&) = delete;
    CQVLineCarver& operator=(const CQVLineCarver&) = delete;

    // Room for one record of recordBytes (8-byte aligned) and a text of textBytes (2-byte
    // aligned, at most kMaxTextBytes) in the same block. Throws std::bad_alloc when no block can
    // be had.
    void Carve(size_t recordBytes, size_t textBytes, void*& record, void*& text);
    // The free, committed bytes where the next text will be carved, left by a record of
    // recordBytes: bytes of them (even, at least minBytes, at most kMaxTextBytes), at the address
    // returned. A block is started when the one carved from has less. The caller may write there
    // and then carve what it wrote with CarveWritten, before anything else is carved: a block left
    // meanwhile (a new one started, or the carver's end) gives the room back, what was written
    // with it. Throws std::bad_alloc when no block can be had.
    void* TextRoom(size_t recordBytes, size_t minBytes, size_t& bytes);
    // Carves the text of textBytes (at most the bytes TextRoom gave) written at TextRoom's address,
    // and a record of recordBytes, as Carve. Throws std::bad_alloc when the record's memory cannot
    // be committed, or the text and record do not fit the room; the text stays where it was
    // written, uncarved.
    void CarveWritten(size_t recordBytes, size_t textBytes, void*& record, void*& text);

    // Blocks this carver started.
    size_t GetBlocksStarted() const { return m_started; }

    // A value of the change counter for a line carved here: the carver takes them from the
    // counter a range at a time (next, from the counter, takes count values and returns the first).
    int32_t TakeStamp(int32_t (*next)(int32_t count))
    {
        if (m_stampsLeft == 0) {
            m_stamp = static_cast<uint32_t>(next(kStampRange));
            m_stampsLeft = kStampRange;
        }
        --m_stampsLeft;
        return static_cast<int32_t>(m_stamp++);  // the counter wraps as it does
    }

private:
    static constexpr int32_t kStampRange = 256;
    void StartBlock();
    void LeaveBlock();
    // Commits the front up to end, and the back down to start (both in the block).
    void CommitFront(uint8_t* end);
    void CommitBack(uint8_t* start);
    // Takes the text (committed already) at the front and the record at the back, both of which
    // fit the room, and counts them.
    void TakePieces(size_t recordBytes, size_t textBytes, void*& record, void*& text);
    // Counts a piece carved at piece, bytes long, in the block and in its steps.
    void Count(const void* piece, size_t bytes);

    uint8_t* m_block = nullptr;  // the block carved from now, or null
    uint8_t* m_front = nullptr;  // first free byte after the texts
    uint8_t* m_back = nullptr;   // end of the free bytes before the records
    uint8_t* m_frontCommitted = nullptr;  // end of the committed memory at the front
    uint8_t* m_backCommitted = nullptr;   // start of the committed memory at the back
    size_t m_started = 0;
    uint32_t m_pieces = 0;            // pieces carved from the block carved from now
    uint32_t m_stepPieces[kCommitSteps] = {};  // those with bytes in each of its steps
    uint32_t m_stamp = 0;             // the next change-counter value to hand out
    int32_t m_stampsLeft = 0;
};

// Gives back one piece carved by a carver (a record or a text); bytes: the size asked of Carve.
void ReleaseCarvedPiece(const void* piece, size_t bytes);

// The block a carved piece lies in: pieces of one block give the same address.
const void* GetLineBlockOf(const void* piece);
// The pieces of the block a carved piece lies in that are still in use, not counting the hold
// this thread's CarvedPieceRelease keeps on it; far more than were carved while a carver carves
// there. Other threads may only lower the count meanwhile (pieces are never added to a block
// its carver has left), so a caller holding pieces of the block may rely on it not falling
// below those.
size_t GetLinePiecesInUse(const void* piece);

// Gives back the pieces of many lines at once (a document closing, its text cleared or replaced,
// undo steps dropped): a step emptied on the way is not decommitted while the block it lies in may
// still go with its last piece. While the object lives, every piece its thread gives back through
// ReleaseCarvedPiece (a line deleted the usual way) goes through it; the first such object on a
// thread is the one used. The object keeps a hold on the last few blocks it gave pieces back to; a
// block whose only remaining piece is that hold goes at once, as a whole, and when a hold is let go
// (more blocks than it keeps, or the object's end) the block's emptied steps are decommitted then,
// if the block stays.
//
// Threads: the object belongs to the thread that made it, and must end on it; other threads may
// release pieces of the same blocks meanwhile (the hold is one more piece in the block's atomic
// count). It keeps no lock.

class CarvedPieceRelease {
public:
    CarvedPieceRelease();
    ~CarvedPieceRelease();
    CarvedPieceRelease(const CarvedPieceRelease&) = delete;
    CarvedPieceRelease& operator=(const CarvedPieceRelease&) = delete;

    // As ReleaseCarvedPiece.
    void Release(const void* piece, size_t bytes);
    // Pieces its thread gave back since the object was made (through the object the thread's
    // releases go through, this one or an earlier one still living).
    size_t GetReleased() const;

private:
    friend size_t GetLinePiecesInUse(const void* piece);
    struct Held {
        void* header;       // the block
        uint32_t emptied;   // its steps that no piece uses any more, one bit each
    };
    static constexpr size_t kHeld = 16;
    // Lets go of m_held[i]: decommits its emptied steps if the block stays, or frees it.
    void LetGo(size_t i);

    Held m_held[kHeld] = {};
    size_t m_count = 0;
    size_t m_released = 0;          // pieces given back through it
    size_t m_releasedBefore = 0;    // those of the thread's object when this one was made
    bool m_ofThread = false;  // the one the thread's releases go through
};

// Whether the piece lies in a block its carver has left and whose pieces in use are at most two
// thirds of those carved from it: the lines still there keep a block given back in bits, if at all.
// The answer may be out of date as soon as it is given when other threads release pieces of the
// block; it is a hint for moving lines, never for freeing.
bool IsInSparseLineBlock(const void* piece);

// Blocks in use in the whole process (for tests).
size_t GetLineBlocksInUse();
// Calls that gave back the memory of emptied steps, in the whole process so far (for tests).
size_t GetLineStepDecommits();
