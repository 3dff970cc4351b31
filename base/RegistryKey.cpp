// RegistryKey: thin checked wrappers of the registry functions.
#include "base/RegistryKey.h"

#include <vector>

// Holds at most one registry handle and wraps the system calls that open, create, read, write and
// delete under it. Open and Create close the old handle first and store a new one only on success,
// so a failed call leaves the object closed. The value and tree calls then answer
// ERROR_INVALID_HANDLE, and the two queries answer false. Moving hands the handle over, so exactly
// one object closes it.
RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept
{
    if (this != &other) {
        Close();
        m_key = other.m_key;
        other.m_key = nullptr;
    }
    return *this;
}

LONG RegistryKey::Open(HKEY parent, const wchar_t* subKey, REGSAM access)
{
    // Runs before parent is used, so parent must not be the handle this object itself holds.
    Close();
    HKEY key = nullptr;
    LONG error = RegOpenKeyExW(parent, subKey && *subKey ? subKey : nullptr, 0, access, &key);
    if (error == ERROR_SUCCESS)
        m_key = key;
    return error;
}

LONG RegistryKey::Create(HKEY parent, const wchar_t* subKey, REGSAM access)
{
    Close();
    HKEY key = nullptr;
    LONG error = RegCreateKeyExW(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr);
    if (error == ERROR_SUCCESS)
        m_key = key;
    return error;
}

void RegistryKey::Close()
{
    if (m_key)
        RegCloseKey(m_key);
    m_key = nullptr;
}

LONG RegistryKey::SetString(const wchar_t* name, const std::wstring& value)
{
    if (!m_key)
        return ERROR_INVALID_HANDLE;
    // The size is in bytes and counts the NUL: "ab" gives (2 + 1) * 2 = 6.
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
}

LONG RegistryKey::GetString(const wchar_t* name, std::wstring& value, size_t maxChars) const
{
    if (!m_key)
        return ERROR_INVALID_HANDLE;
    DWORD type = 0;
    DWORD bytes = 0;
    // Without a buffer this call reports only the type and the size in bytes.
    LONG error = RegQueryValueExW(m_key, name, nullptr, &type, nullptr, &bytes);
    if (error != ERROR_SUCCESS)
        return error;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_DATATYPE_MISMATCH;
    // The extra one leaves room for a NUL: with maxChars 5, "hello" takes 12 bytes, or 6 units,
    // and passes.
    if (bytes / sizeof(wchar_t) > maxChars + 1)
        return ERROR_MORE_DATA;
    // The value may change between the two calls: the second one is bounded by the buffer.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 2, L'\0');
    // Withholds the last element, which therefore stays NUL whatever the second read returns.
    DWORD size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    error = RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (error != ERROR_SUCCESS)
        return error;
    // Checked again because the value may have been replaced with another type since the first
    // read.
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_DATATYPE_MISMATCH;
    size_t length = size / sizeof(wchar_t);
    // A value stored without its NUL, or with several, reads as the text before the first NUL.
    size_t end = 0;
    while (end < length && buffer[end] != L'\0')
        ++end;
    // The first check lets an unterminated value of maxChars + 1 characters through; this one
    // stops it. The caller's string is assigned only after it, so every failure leaves value
    // untouched.
    if (end > maxChars)
        return ERROR_MORE_DATA;
    value.assign(buffer.data(), end);
    return ERROR_SUCCESS;
}

std::wstring RegistryKey::ReadString(const wchar_t* name, size_t maxChars) const
{
    std::wstring value;
    if (GetString(name, value, maxChars) != ERROR_SUCCESS)
        value.clear();
    return value;
}

LONG RegistryKey::DeleteValue(const wchar_t* name)
{
    if (!m_key)
        return ERROR_INVALID_HANDLE;
    LONG error = RegDeleteValueW(m_key, name);
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
}

LONG RegistryKey::DeleteTree(const wchar_t* subKey)
{
    if (!m_key)
        return ERROR_INVALID_HANDLE;
    if (!subKey || !*subKey)
        return ERROR_INVALID_PARAMETER;  // never the whole key itself
    LONG error = RegDeleteTreeW(m_key, subKey);
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
}

bool RegistryKey::HasSubKeys() const
{
    DWORD subKeys = 0;
    // The handle is tested first, so a closed object answers false without a system call.
    return m_key &&
           RegQueryInfoKeyW(m_key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS &&
           subKeys > 0;
}

bool RegistryKey::IsEmpty() const
{
    DWORD subKeys = 0, values = 0;
    return m_key &&
           RegQueryInfoKeyW(m_key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS &&
           subKeys == 0 && values == 0;
}

bool RegistryKeyExists(HKEY parent, const wchar_t* subKey, REGSAM access)
{
    // The temporary key closes its handle on return; a refused access also reads as false.
    RegistryKey key;
    return key.Open(parent, subKey, access) == ERROR_SUCCESS;
}
