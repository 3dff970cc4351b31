// HandOverClaim: decides, between a start that hands a file over and the running frame that
// gets it, which of the two opens the file, when the start could not wait for the frame's answer.
#pragma once
#include <windows.h>

// The start makes a ticket for each record it sends and carries it in the record's dwData. The
// frame claims the ticket before it opens the file, and marks it answered once it is done with
// the record: the file opened (or its open failed), or the record refused. A start whose send
// timed out waits for that answer; when the frame's window goes away without answering (it
// crashed, perhaps after claiming), or the user stops waiting, the start takes the claim itself
// if it is still there and opens the file: the file is opened once, never twice, and never lost
// with a frame that claimed it and died.
// Ticket values are random, so no other program can take a start's ticket names beforehand.
// Threads: a ticket is made, waited on and closed by the start's one thread; the frame's UI
// thread only opens the ticket's two named objects by name. The value source is process-wide,
// set by tests only, before any ticket is made.
class CQVHandOverTicket {
public:
    CQVHandOverTicket();
    ~CQVHandOverTicket();
    CQVHandOverTicket(const CQVHandOverTicket&) = delete;
    CQVHandOverTicket& operator=(const CQVHandOverTicket&) = delete;

    // The value for dwData; 0 when the ticket's objects could not be made (the record then goes
    // without one, as from a program of another build).
    ULONG_PTR Value() const { return m_value; }

    // Once the frame answered: true when it claimed the record (it opened the file). Before an
    // answer (the frame is gone, or the user stopped waiting): takes the claim when the frame has
    // not, so that a frame getting to the record later refuses it. True only when the frame holds
    // the claim and, unless it answered, still has its window (answered or not yet done).
    bool TakenByFrame(bool frameStillThere);
    // Waits at most waitMs for the frame's answer: true once it has answered (or there is no ticket).
    bool Answered(DWORD waitMs) const;
    // The event set by the frame's answer, for a wait on several things; nullptr without a ticket.
    HANDLE AnsweredEvent() const { return m_answered; }

    // The frame's side. Claims the ticket of a record before its file is opened: false when the
    // start has claimed it (or has given up on it and gone). A record without a ticket (0) is
    // always the frame's.
    static bool Claim(ULONG_PTR value);
    // Tells the start that the frame is done with the record (after the open, or on refusing it).
    static void Answer(ULONG_PTR value);

    // Tests: where ticket values come from (nullptr: random). Returns the previous source.
    using ValueSource = ULONG_PTR (*)();
    static ValueSource SetValueSource(ValueSource source);

private:
    ULONG_PTR m_value = 0;
    HANDLE m_claim = nullptr;     // a semaphore with one count: whoever takes it opens the file
    HANDLE m_answered = nullptr;  // set by the frame once it is done with the record
};
