// HandOverClaim: decides, between a start that hands a file over and the running frame that
// gets it, which of the two opens the file, when the start could not wait for the frame's answer.
#pragma once
#include <windows.h>

// The start makes a ticket for each record it sends and carries it in the record's dwData. The
// frame claims the ticket before it opens the file, and marks it answered once it has decided
// (taken or refused). A start whose send timed out waits a while for that answer and then tries
// to claim the ticket itself: the one claim there is goes either to the frame or to the start,
// so the file is opened once, never twice and never not at all.
// Threads: a ticket is made, waited on and closed by the start's one thread; the frame's UI
// thread only opens the ticket's two named objects by name. Nothing else is shared.
class CQVHandOverTicket {
public:
    CQVHandOverTicket();
    ~CQVHandOverTicket();
    CQVHandOverTicket(const CQVHandOverTicket&) = delete;
    CQVHandOverTicket& operator=(const CQVHandOverTicket&) = delete;

    // The value for dwData; 0 when the ticket's objects could not be made (the record then goes
    // without one, as from a program of another build, and counts as taken once answered).
    ULONG_PTR Value() const { return m_value; }

    // After the send: waits at most waitMs for the frame to answer, then claims the ticket.
    // True when the frame claimed it first (it opens the file); false when the start holds the
    // claim now and must open the file itself (the frame refused, or has not decided yet and
    // will find the ticket taken).
    bool TakenByFrame(DWORD waitMs);
    // Waits at most waitMs for the frame's answer: true once it has answered (or there is no ticket).
    bool Answered(DWORD waitMs) const;

    // The frame's side. Claims the ticket of a record before its file is opened: false when the
    // start has claimed it (or has given up on it and gone). A record without a ticket (0) is
    // always the frame's.
    static bool Claim(ULONG_PTR value);
    // Tells the start that the frame has decided about the record.
    static void Answer(ULONG_PTR value);

private:
    ULONG_PTR m_value = 0;
    HANDLE m_claim = nullptr;     // a semaphore with one count: whoever takes it opens the file
    HANDLE m_answered = nullptr;  // set by the frame once it decided
};
