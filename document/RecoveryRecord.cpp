#include "document/RecoveryRecord.h"

std::wstring RecordField(const std::wstring& text, const wchar_t* name)
{
    const std::wstring start = std::wstring(L"\n") + name + L"=";
    const size_t at = (L"\n" + text).find(start);
    if (at == std::wstring::npos)
        return std::wstring();
    const size_t from = at + start.size() - 1;
    const size_t end = text.find_first_of(L"\r\n", from);
    return text.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from);
}

RecoveryGate::RecoveryGate(const wchar_t* name) : m_mutex(CreateMutexW(nullptr, FALSE, name))
{
    const DWORD got = m_mutex ? WaitForSingleObject(m_mutex, 0) : WAIT_FAILED;
    m_held = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
}

RecoveryGate::~RecoveryGate()
{
    if (m_held)
        ReleaseMutex(m_mutex);
    if (m_mutex)
        CloseHandle(m_mutex);
}
