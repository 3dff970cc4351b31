// RegistryKey: one open registry key, closed with its owner, and the few reads and writes the
// helper's association and integration jobs and the shell extension's registration make.
// Every call answers the system's error code (ERROR_SUCCESS when it worked), so that callers
// can tell the user which key failed and why. No state is shared; one thread uses a key.
#pragma once
#include <windows.h>
#include <string>

class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() { Close(); }
    RegistryKey(RegistryKey&& other) noexcept : m_key(other.m_key) { other.m_key = nullptr; }
    RegistryKey& operator=(RegistryKey&& other) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens an existing key (a null or empty subKey opens parent itself anew).
    LONG Open(HKEY parent, const wchar_t* subKey, REGSAM access);
    // Creates the key, or opens it when it exists.
    LONG Create(HKEY parent, const wchar_t* subKey, REGSAM access = KEY_READ | KEY_WRITE);
    void Close();
    bool IsOpen() const { return m_key != nullptr; }
    HKEY Get() const { return m_key; }
    operator HKEY() const { return m_key; }

    // A REG_SZ value stored with its terminating NUL; a null name is the key's default value.
    LONG SetString(const wchar_t* name, const std::wstring& value);
    // A REG_SZ or REG_EXPAND_SZ value (not expanded) of at most maxChars characters; longer
    // values and values of other types fail with ERROR_MORE_DATA or ERROR_DATATYPE_MISMATCH.
    LONG GetString(const wchar_t* name, std::wstring& value, size_t maxChars = 32767) const;
    // The value's text, or empty when it is missing, of another type or too long.
    std::wstring ReadString(const wchar_t* name, size_t maxChars = 32767) const;
    // A missing value is no failure.
    LONG DeleteValue(const wchar_t* name);
    // The subkey with everything below it; a missing subkey is no failure.
    LONG DeleteTree(const wchar_t* subKey);
    // Whether the key has any subkey (false also when it cannot be asked).
    bool HasSubKeys() const;
    // Whether the key holds neither a value nor a subkey (false also when it cannot be asked).
    bool IsEmpty() const;

private:
    HKEY m_key = nullptr;
};

// Whether the key exists and can be opened with the access.
bool RegistryKeyExists(HKEY parent, const wchar_t* subKey, REGSAM access = KEY_READ);
