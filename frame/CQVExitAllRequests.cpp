/*
 * Keeps a table of numbered requests that lets an asking thread and an asked frame agree on the
 * state of each one. Open adds an entry, BeginRequest decides what a copy that arrives leads to,
 * Answer stores the result for GetAnswer, and Close removes the entry. An absent entry is what
 * marks a request as called off.
 */
#include "frame/CQVExitAllRequests.h"

CQVExitAllRequests& CQVExitAllRequests::GetInstance()
{
    static CQVExitAllRequests requests;
    return requests;
}

uint32_t CQVExitAllRequests::Open(HWND target)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Zero is skipped when the counter wraps: after 4294967295 the next number is 1.
    if (++m_last == 0)
        ++m_last;
    Request request;
    request.target = target;
    request.asker = ::GetCurrentThreadId();
    m_table[m_last] = request;
    return m_last;
}

void CQVExitAllRequests::Close(uint32_t id)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // The kept answer goes too, so GetAnswer must come first; a copy arriving later gets
    // kCalledOff.
    m_table.erase(id);
}

bool CQVExitAllRequests::GetAnswer(uint32_t id, LRESULT* answer)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_table.find(id);
    // On false, *answer is left untouched.
    if (found == m_table.end() || !found->second.answered)
        return false;
    *answer = found->second.answer;
    return true;
}

void CQVExitAllRequests::ProbeSent(uint32_t id)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_table.find(id);
    if (found != m_table.end())
        found->second.probing = true;
}

void CQVExitAllRequests::ProbeBack(uint32_t id)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_table.find(id);
    if (found != m_table.end())
        found->second.probing = false;
}

bool CQVExitAllRequests::IsProbing(uint32_t id)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_table.find(id);
    return found != m_table.end() && found->second.probing;
}

CQVExitAllRequests::Start CQVExitAllRequests::BeginRequest(uint32_t id, HWND self, LRESULT* answer)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_table.find(id);
    if (found == m_table.end() || found->second.target != self)
        return Start::kCalledOff;
    Request& request = found->second;
    if (request.answered) {
        *answer = request.answer;
        return Start::kAnswered;
    }
    if (request.running)
        return Start::kRunning;
    // Checked and set under one lock, so a second copy arriving before Answer gets kRunning and
    // the work is not started twice.
    request.running = true;
    return Start::kCarryOut;
}

DWORD CQVExitAllRequests::Asker(uint32_t id)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_table.find(id);
    return found == m_table.end() ? 0 : found->second.asker;
}

bool CQVExitAllRequests::IsOpen(uint32_t id)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_table.find(id) != m_table.end();
}

void CQVExitAllRequests::Answer(uint32_t id, LRESULT answer)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_table.find(id);
    // The asker closed the request while it was being carried out; the answer is dropped and no
    // entry is made again.
    if (found == m_table.end())
        return;
    found->second.running = false;
    found->second.answered = true;
    found->second.answer = answer;
}
