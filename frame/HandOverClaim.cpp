// The claim that tells a start and a running frame which of them opens a handed-over file.
#include "frame/HandOverClaim.h"

#include <ntsecapi.h>

#include <atomic>
#include <string>

#include "base/ThisUserAccess.h"
#include "platform/WideFormat.h"

namespace {

std::atomic<CQVHandOverTicket::ValueSource> g_valueSource{nullptr};

// 64 random bits from the system's generator; 0 when it fails (no ticket then).
ULONG_PTR RandomValue()
{
    ULONG_PTR value = 0;
    if (!RtlGenRandom(&value, sizeof value))
        return 0;
    return value;
}

std::wstring ObjectName(ULONG_PTR value, const wchar_t* what)
{
    return FormatText(L"Vemo.HandOver.%016llX.%ls", static_cast<unsigned long long>(value), what);
}

}  // namespace

CQVHandOverTicket::CQVHandOverTicket()
{
    // Random, so that no other program can make the names first and keep this start from ever
    // getting a ticket (or claim its records).
    const ValueSource source = g_valueSource.load();
    const ULONG_PTR value = source ? source() : RandomValue();
    if (!value)
        return;
    // The frame may run at another level than this start (as administrator, or not): both
    // objects let every process of this user in.
    CQVThisUserAccess claimAccess(SEMAPHORE_ALL_ACCESS), answerAccess(EVENT_ALL_ACCESS);
    m_claim = CreateSemaphoreW(claimAccess.Get(), 1, 1, ObjectName(value, L"Claim").c_str());
    if (m_claim && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(m_claim);
        m_claim = nullptr;
    }
    m_answered = m_claim ? CreateEventW(answerAccess.Get(), TRUE, FALSE, ObjectName(value, L"Answered").c_str()) : nullptr;
    if (m_claim && m_answered)
        m_value = value;
}

CQVHandOverTicket::~CQVHandOverTicket()
{
    if (m_answered)
        CloseHandle(m_answered);
    if (m_claim)
        CloseHandle(m_claim);
}

bool CQVHandOverTicket::TakenByFrame(bool frameStillThere)
{
    if (!m_value)
        return frameStillThere;
    const bool answered = Answered(0);
    // Taking the one count here leaves nothing for the frame: from now on it refuses the record.
    const bool frameClaimed = WaitForSingleObject(m_claim, 0) != WAIT_OBJECT_0;
    // A frame that claimed and went away without answering never opened the file.
    return frameClaimed && (answered || frameStillThere);
}

bool CQVHandOverTicket::Answered(DWORD waitMs) const
{
    return !m_value || WaitForSingleObject(m_answered, waitMs) == WAIT_OBJECT_0;
}

bool CQVHandOverTicket::Claim(ULONG_PTR value)
{
    if (!value)
        return true;
    HANDLE claim = OpenSemaphoreW(SYNCHRONIZE, FALSE, ObjectName(value, L"Claim").c_str());
    if (!claim)
        return false;  // the start has decided and closed its ticket
    const bool taken = WaitForSingleObject(claim, 0) == WAIT_OBJECT_0;
    CloseHandle(claim);
    return taken;
}

void CQVHandOverTicket::Answer(ULONG_PTR value)
{
    if (!value)
        return;
    if (HANDLE answered = OpenEventW(EVENT_MODIFY_STATE, FALSE, ObjectName(value, L"Answered").c_str())) {
        SetEvent(answered);
        CloseHandle(answered);
    }
}

CQVHandOverTicket::ValueSource CQVHandOverTicket::SetValueSource(ValueSource source)
{
    return g_valueSource.exchange(source);
}
