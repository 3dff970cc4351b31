// CQVFindStopScope: the thread's scope in a slot of its own.
#include "search/FindStop.h"
#include "platform/ThreadLocal.h"

namespace {

platform::ThreadValue<CQVFindStopScope*> t_scope;

}  // namespace

CQVFindStopScope::CQVFindStopScope(const std::function<bool()>* stop) : m_stop(stop)
{
    // The slot is taken only when free. A second scope leaves the first registered, and its
    // m_installed stays false, so its destructor does not clear a slot it never filled.
    if (!t_scope.Get()) {
        t_scope.Set(this);
        m_installed = true;
    }
}

CQVFindStopScope::~CQVFindStopScope()
{
    if (m_installed)
        t_scope.Set(nullptr);
}

bool CQVFindStopScope::StopRequested()
{
    // An empty function is ruled out as well as a null pointer, since calling one would throw.
    if (!m_stopped && m_stop && *m_stop && (*m_stop)())
        m_stopped = true;
    return m_stopped;
}

bool IsFindStopRequested()
{
    CQVFindStopScope* scope = t_scope.Get();
    return scope && scope->StopRequested();
}
