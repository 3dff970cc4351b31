// CQVOutline: building, scheduling, the incremental updates' entry and the listeners.
#include "outline/CQVOutline.h"
#include <algorithm>
#include <new>
#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "outline/QVOutlineUpdate.h"
#include "search/IQVTagLines.h"

CQVOutline::CQVOutline(CQVDocument* document, DWORD debounceMs) : m_document(document), m_debounceMs(debounceMs)
{
    InitializeCriticalSection(&m_lock);
    m_timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    IQVDocumentFormat* format = m_document->GetFormat();
    ApplySettings(QV_OUTLINE_SETTINGS::From(*format->GetDocumentSettings(),
                                            m_document->GetDisplayMode() != QV_DISPLAY_NORMAL));
    // The tree starts empty: the first build follows the pause unless a refresh comes first. A
    // timer due before the worker waits on it stays signalled until it does.
    CSingleLock lock(&m_lock);
    ArmTimer();
}

CQVOutline::~CQVOutline()
{
    if (m_timer) {
        m_document->GetWorker().RemoveHandle(m_timer);
        CancelWaitableTimer(m_timer);
        ::CloseHandle(m_timer);
    }
    m_root.ClearChildren();
    DeleteCriticalSection(&m_lock);
}

IQVDocumentOutline* CQVOutline::Create(CQVDocument* document)
{
    return new CQVOutline(document);
}

// ---- Settings ----------------------------------------------------------------------------------

void CQVOutline::ApplySettings(std::shared_ptr<const QV_OUTLINE_SETTINGS> settings)
{
    CSingleLock lock(&m_lock);
    const uint32_t flag = settings->flag;
    m_sort = (flag & QV_OUTLINE_FLAG_SORT) != 0;
    m_groupByClass = (flag & QV_OUTLINE_FLAG_GROUP_BY_CLASS) != 0;
    m_skipComments = (flag & QV_OUTLINE_FLAG_SKIP_COMMENTS) != 0;
    m_type = settings->GetType();
    m_syncLevel = settings->syncLevel;
    m_settings = std::move(settings);
    ++m_generation;
    m_stale = true;
    m_failed = false;
}

void CQVOutline::UpdateSettings(bool notify)
{
    IQVDocumentFormat* format = m_document->GetFormat();
    ApplySettings(QV_OUTLINE_SETTINGS::From(*format->GetDocumentSettings(),
                                            m_document->GetDisplayMode() != QV_DISPLAY_NORMAL));
    {
        CSingleLock lock(&m_lock);
        ScheduleLocked();
    }
    if (notify)
        Notify({QV_OUTLINE_EVENT_CLEARED, {}});
}

int32_t CQVOutline::GetType()
{
    CSingleLock lock(&m_lock);
    return m_type;
}

void CQVOutline::SetType(int32_t type)
{
    {
        CSingleLock lock(&m_lock);
        m_type = type;
        m_failed = false;
        ScheduleLocked();
    }
    Notify({QV_OUTLINE_EVENT_CLEARED, {}});
}

bool CQVOutline::GetSort()
{
    CSingleLock lock(&m_lock);
    return m_sort;
}

void CQVOutline::SetSort(bool sort)
{
    CSingleLock lock(&m_lock);
    m_sort = sort;
}

bool CQVOutline::GetGroupByClass()
{
    CSingleLock lock(&m_lock);
    return m_groupByClass;
}

void CQVOutline::SetGroupByClass(bool group)
{
    CSingleLock lock(&m_lock);
    m_groupByClass = group;
}

bool CQVOutline::GetSkipComments()
{
    CSingleLock lock(&m_lock);
    return m_skipComments;
}

int32_t CQVOutline::GetSyncLevel()
{
    CSingleLock lock(&m_lock);
    return m_syncLevel;
}

std::wstring CQVOutline::GetFilter()
{
    CSingleLock lock(&m_lock);
    return m_filter;
}

void CQVOutline::SetFilter(const std::wstring& filter)
{
    CSingleLock lock(&m_lock);
    m_filter = filter;
}

bool CQVOutline::IsRebuildPending()
{
    CSingleLock lock(&m_lock);
    return m_stale;
}

// ---- Scheduling --------------------------------------------------------------------------------

void CQVOutline::ArmTimer()
{
    if (!m_timer)
        return;
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(m_debounceMs) * 10000;  // relative, in 100 ns units
    m_armed = SetWaitableTimer(m_timer, &due, static_cast<LONG>(m_debounceMs), nullptr, nullptr, FALSE) != FALSE;
}

void CQVOutline::ScheduleLocked()
{
    ++m_generation;
    m_stale = true;
    if (!m_armed && !m_held)
        ArmTimer();
}

void CQVOutline::RestartLocked()
{
    ++m_generation;
    m_stale = true;
    if (!m_held)
        ArmTimer();
}

void CQVOutline::ScheduleBuild()
{
    CSingleLock lock(&m_lock);
    m_held = false;
    m_stale = true;
    if (m_running > 0) {
        // The running build may not see the change that asks for this one: it stops, and the
        // timer, which the worker cancelled before the build, waits again.
        ++m_generation;
        ArmTimer();
    } else if (!m_armed) {
        ArmTimer();
    }
}

void CQVOutline::CancelBuild()
{
    CSingleLock lock(&m_lock);
    ++m_generation;
    m_held = true;
    m_stale = true;
    if (m_armed && m_timer)
        CancelWaitableTimer(m_timer);
    m_armed = false;
}

// ---- Building ----------------------------------------------------------------------------------

CQVOutline::Outcome CQVOutline::Analyse(const Job& job, CQVOutlineItem& root, uint32_t* serial, int32_t* off)
{
    const QV_OUTLINE_SETTINGS& settings = *job.settings;
    const QVOutlineStop stop = [this, &job] {
        return m_generation.load(std::memory_order_relaxed) != job.generation || m_document->IsClosing();
    };
    *off = QV_OUTLINE_ON;
    int32_t count;
    {
        CSingleLock lock(m_document->GetLock());
        count = m_document->GetLineCount();
        *serial = m_document->GetTextSerial();
    }
    if (!(settings.flag & QV_OUTLINE_FLAG_ON)) {
        *off = QV_OUTLINE_OFF;
        return Outcome::Built;
    }
    if (static_cast<uint32_t>(count) >= static_cast<uint32_t>(settings.limit)) {
        *off = QV_OUTLINE_LIMITED;
        return Outcome::Built;
    }
    if (job.type < QV_OUTLINE_TYPE_NORMAL || job.type > QV_OUTLINE_TYPE_TAGS)
        return Outcome::Failed;
    if (job.type != QV_OUTLINE_TYPE_TAGS && !settings.compiled->AllCompiled())
        return Outcome::Failed;
    std::vector<int32_t> tagLines;
    if (job.type == QV_OUTLINE_TYPE_TAGS) {
        // The UI thread may be saving the document under another name meanwhile.
        const std::wstring path = m_document->CopyPathName();
        IQVTagLines* tags = GetTagLines();
        if (path.empty() || !tags || !tags->GetFileLines(path, tagLines))
            tagLines.clear();
    }
    try {
        QVOutlineSnapshot lines;
        if (!lines.Take(*m_document, job.skipComments && job.type != QV_OUTLINE_TYPE_TAGS, stop))
            return Outcome::Stopped;
        *serial = lines.GetSerial();
        QVOutlineScan scan(lines, settings, job.skipComments);
        bool done = true;
        switch (job.type) {
        case QV_OUTLINE_TYPE_NORMAL: done = BuildByRules(scan, root, stop); break;
        case QV_OUTLINE_TYPE_BRACE: done = BuildByBraces(scan, root, stop); break;
        case QV_OUTLINE_TYPE_SPACE: done = BuildByIndent(scan, root, stop); break;
        default: BuildFromTags(scan, root, tagLines); break;
        }
        return done ? Outcome::Built : Outcome::Stopped;
    } catch (const std::bad_alloc&) {
        // A text too large to copy, or a tree too large to keep: no outline, rather than half of one.
        root.ClearChildren();
        return Outcome::Failed;
    }
}

void CQVOutline::Build(int kind)
{
    if (kind != 1 && kind != 2)
        return;
    Job job;
    {
        CSingleLock lock(&m_lock);
        if (kind == 2) {
            // The document cancelled the timer before the call.
            m_armed = false;
            if (!m_stale || m_held)
                return;
        }
        job = {kind, m_generation.load(), ++m_started, m_type, m_skipComments, m_settings};
        ++m_running;
    }
    CQVOutlineItem built(-1, 0);
    uint32_t serial = 0;
    int32_t off = QV_OUTLINE_ON;
    const Outcome outcome = Analyse(job, built, &serial, &off);
    int32_t told = 0;
    {
        CSingleLock lock(&m_lock);
        --m_running;
        // An edit bumps the text serial before it tells the outline: a build whose copy is older
        // than the text is thrown away even when the edit's notice has not come yet.
        const bool current = outcome != Outcome::Stopped && m_generation.load() == job.generation &&
                             m_document->GetTextSerial() == serial;
        if (!current || job.sequence < m_placed) {
            if (kind == 1)
                m_owedRebuilt = true;
            // Unless a newer build has placed its tree, the tree still waits for one.
            if (job.sequence > m_placed) {
                m_stale = true;
                if (!m_armed && !m_held)
                    ArmTimer();
            }
        } else {
            m_root.SwapChildren(built);
            m_placed = job.sequence;
            m_stale = false;
            m_failed = outcome == Outcome::Failed;
            m_off = off;
            if (!m_failed) {
                told = kind == 1 || m_owedRebuilt ? QV_OUTLINE_EVENT_REBUILT : QV_OUTLINE_EVENT_UPDATED;
                m_owedRebuilt = false;
            }
        }
    }
    // The tree that was replaced (or the one thrown away) goes with built, outside the lock.
    if (told)
        Notify({told, {}});
}

// ---- Edits -------------------------------------------------------------------------------------

void CQVOutline::OnTextChanged(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd,
                               int32_t spill, uint8_t, uint8_t)
{
    std::vector<QV_OUTLINE_EVENT> events;
    {
        CSingleLock lock(&m_lock);
        if (m_document->GetLoadState() == QV_LOAD_LOADING) {
            // The loader's own text: the load ends with a build.
            ++m_generation;
            m_stale = true;
            return;
        }
        if (m_failed)
            return;
        if (m_stale || m_running > 0) {
            RestartLocked();
            return;
        }
        if (m_off == QV_OUTLINE_OFF)
            return;
        const uint32_t count = static_cast<uint32_t>(m_document->GetLineCount());
        const uint32_t limit = static_cast<uint32_t>(m_settings->limit);
        if (m_off == QV_OUTLINE_LIMITED || count >= limit) {
            // Across the limit the outline appears or goes.
            if ((m_off == QV_OUTLINE_LIMITED) != (count >= limit))
                ScheduleLocked();
            return;
        }
        // Comment states that changed below the edit can change any line's part in the outline.
        if (m_skipComments && spill) {
            ScheduleLocked();
            return;
        }
        CSingleLock text(m_document->GetLock());
        QVOutlineLiveLines lines(*m_document);
        QVOutlineScan scan(lines, *m_settings, m_skipComments);
        const QV_OUTLINE_EDIT edit{start.line, oldEnd.line, newEnd.line, start.column, newEnd.column};
        if (!UpdateAfterEdit(m_type, scan, m_root, edit, events)) {
            events.clear();
            ScheduleLocked();
        }
    }
    for (const QV_OUTLINE_EVENT& event : events)
        Notify(event);
}

void CQVOutline::NotifyRebuild()
{
    Notify({QV_OUTLINE_EVENT_REBUILT, {}});
}

// ---- Listeners ---------------------------------------------------------------------------------

void CQVOutline::AddEventer(CQVOutlineEventer* eventer) { m_eventers.Add(eventer); }

void CQVOutline::RemoveEventer(CQVOutlineEventer* eventer) { m_eventers.Remove(eventer); }

void CQVOutline::Notify(const QV_OUTLINE_EVENT& event)
{
    m_eventers.Tell([&event](CQVOutlineEventer* eventer) { eventer->OnOutlineEvent(event); });
}
