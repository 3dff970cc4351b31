// CSingleLock: a scope guard that holds a critical section from construction to destruction.
#pragma once
#include <windows.h>

class CSingleLockBase {
public:
    explicit CSingleLockBase(CRITICAL_SECTION* cs) : m_pSection(cs), m_bLocked(false) {}
    virtual ~CSingleLockBase() = default;
    CSingleLockBase(const CSingleLockBase&) = delete;
    CSingleLockBase& operator=(const CSingleLockBase&) = delete;

protected:
    CRITICAL_SECTION* m_pSection;
    bool m_bLocked;  // true while this guard holds the section
};

class CSingleLock : public CSingleLockBase {
public:
    explicit CSingleLock(CRITICAL_SECTION* cs) : CSingleLockBase(cs)
    {
        EnterCriticalSection(m_pSection);
        m_bLocked = true;
    }
    ~CSingleLock() override
    {
        if (m_bLocked)
            LeaveCriticalSection(m_pSection);
    }
};
