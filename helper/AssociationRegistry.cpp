// The association registry writes, in the order that keeps every stop consistent.
#include "helper/AssociationRegistry.h"

#include <set>
#include "base/RegistryKey.h"

namespace helper {

namespace {

constexpr wchar_t kPreviousValue[] = L"previous-value";
// Set on an extension key that did not exist before the association, so that its removal leaves
// no key behind that was not there.
constexpr wchar_t kPreviousKey[] = L"previous-key";
constexpr wchar_t kNoPreviousKey[] = L"none";
constexpr wchar_t kRegisteredApplications[] = L"SOFTWARE\\RegisteredApplications";
constexpr wchar_t kMaker[] = L"SOFTWARE\\Velqor";
constexpr wchar_t kApplication[] = L"SOFTWARE\\Velqor\\Vemo";
constexpr wchar_t kCapabilities[] = L"SOFTWARE\\Velqor\\Vemo\\Capabilities";
constexpr wchar_t kFileAssociations[] = L"SOFTWARE\\Velqor\\Vemo\\Capabilities\\FileAssociations";
constexpr wchar_t kDescription[] =
    L"Vemo はテキストエディタです。関連付け可能な拡張子は、Vemo の「オプション」→[関連付け]で変更できます。";
// Longest value the association keys are read with: a ProgID or an owner's name.
constexpr size_t kMaxNameChars = 1024;

// Creates the key and sets one string value; false (noted) when either fails.
bool WriteValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value,
                QV_REGISTRY_FAILURE& failure)
{
    RegistryKey k;
    LONG error = k.Create(root, key.c_str());
    if (error == ERROR_SUCCESS)
        error = k.SetString(name, value);
    failure.Note(key, error);
    return error == ERROR_SUCCESS;
}

bool CreateKey(HKEY root, const std::wstring& key, QV_REGISTRY_FAILURE& failure)
{
    RegistryKey k;
    const LONG error = k.Create(root, key.c_str());
    failure.Note(key, error);
    return error == ERROR_SUCCESS;
}

}  // namespace

void QV_REGISTRY_FAILURE::Note(const std::wstring& failedKey, LONG failedError)
{
    if (failedError == ERROR_SUCCESS || Failed())
        return;
    key = failedKey;
    error = failedError;
}

bool IsAssociatedExtension(HKEY classes, const std::wstring& extension)
{
    RegistryKey key;
    return key.Open(classes, (L"." + extension).c_str(), KEY_READ) == ERROR_SUCCESS &&
           key.ReadString(nullptr, kMaxNameChars) == MakeProgId(extension);
}

bool RegisterExtension(HKEY classes, const std::wstring& extension, const QV_ASSOCIATION_INFO& info,
                       const std::wstring& programFolder, QV_REGISTRY_FAILURE& failure)
{
    const std::wstring progId = MakeProgId(extension);
    return WriteValue(classes, progId, nullptr, info.typeName, failure) &&
           WriteValue(classes, progId + L"\\DefaultIcon", nullptr, FormatIconLocation(info.iconFile, info.iconIndex),
                      failure) &&
           CreateKey(classes, progId + L"\\shell", failure) && CreateKey(classes, progId + L"\\shell\\open", failure) &&
           WriteValue(classes, progId + L"\\shell\\open\\command", nullptr,
                      L"\"" + programFolder + L"Vemo.exe\" \"%1\"", failure);
}

bool SavePreviousValue(HKEY classes, const std::wstring& extension, QV_REGISTRY_FAILURE& failure)
{
    const std::wstring name = L"." + extension;
    const std::wstring progId = MakeProgId(extension);
    const bool existed = RegistryKeyExists(classes, name.c_str());
    RegistryKey key;
    LONG error = key.Create(classes, name.c_str());
    if (error == ERROR_SUCCESS && !existed)
        error = key.SetString(kPreviousKey, kNoPreviousKey);
    if (error == ERROR_SUCCESS) {
        std::wstring old;
        error = key.GetString(nullptr, old, kMaxNameChars);
        if (error == ERROR_FILE_NOT_FOUND) {
            old.clear();
            error = ERROR_SUCCESS;
        }
        // An owner that cannot be read must not be forgotten by pointing the key elsewhere.
        if (error == ERROR_SUCCESS && old != progId)
            error = key.SetString(kPreviousValue, old);
        if (error == ERROR_SUCCESS)
            error = key.SetString(nullptr, progId);
    }
    failure.Note(name, error);
    return error == ERROR_SUCCESS;
}

bool RestorePreviousValue(HKEY classes, const std::wstring& extension, QV_REGISTRY_FAILURE& failure)
{
    const std::wstring name = L"." + extension;
    RegistryKey key;
    LONG error = key.Open(classes, name.c_str(), KEY_READ | KEY_WRITE);
    if (error == ERROR_FILE_NOT_FOUND)
        return true;
    if (error == ERROR_SUCCESS && key.ReadString(nullptr, kMaxNameChars) == MakeProgId(extension)) {
        // No remembered owner is an empty one; a remembered owner that cannot be read (of
        // another type, too long) is not: the extension keeps its default and the value stays.
        std::wstring previous;
        error = key.GetString(kPreviousValue, previous, kMaxNameChars);
        if (error == ERROR_FILE_NOT_FOUND) {
            previous.clear();
            error = ERROR_SUCCESS;
        }
        if (error == ERROR_SUCCESS)
            error = previous.empty() ? key.DeleteValue(nullptr) : key.SetString(nullptr, previous);
        if (error == ERROR_SUCCESS)
            error = key.DeleteValue(kPreviousValue);
        const bool made = key.ReadString(kPreviousKey, 16) == kNoPreviousKey;
        if (error == ERROR_SUCCESS && made)
            error = key.DeleteValue(kPreviousKey);
        if (error == ERROR_SUCCESS && made && key.IsEmpty()) {
            key.Close();
            RegistryKey root;
            error = root.Open(classes, nullptr, KEY_READ | KEY_WRITE);
            if (error == ERROR_SUCCESS)
                error = root.DeleteTree(name.c_str());
        }
    }
    failure.Note(name, error);
    return error == ERROR_SUCCESS;
}

bool DeleteProgId(HKEY classes, const std::wstring& extension, QV_REGISTRY_FAILURE& failure)
{
    const std::wstring progId = MakeProgId(extension);
    RegistryKey root;
    LONG error = root.Open(classes, nullptr, KEY_READ | KEY_WRITE);
    if (error == ERROR_SUCCESS)
        error = root.DeleteTree(progId.c_str());
    failure.Note(progId, error);
    return error == ERROR_SUCCESS;
}

bool RegisterCapabilities(HKEY machine, const std::vector<std::wstring>& extensions, QV_REGISTRY_FAILURE& failure)
{
    // The pointer to the capabilities is written last, so that it never names a missing key.
    if (!WriteValue(machine, kApplication, L"LocalizedString", kAssociationApplicationName, failure) ||
        !WriteValue(machine, kCapabilities, L"ApplicationName", kAssociationApplicationName, failure) ||
        !WriteValue(machine, kCapabilities, L"ApplicationDescription", kDescription, failure))
        return false;
    RegistryKey capabilities;
    LONG error = capabilities.Open(machine, kCapabilities, KEY_READ | KEY_WRITE);
    if (error == ERROR_SUCCESS)
        error = capabilities.DeleteTree(L"FileAssociations");
    failure.Note(kCapabilities, error);
    if (error != ERROR_SUCCESS)
        return false;
    for (const std::wstring& extension : extensions) {
        if (!WriteValue(machine, kFileAssociations, (L"." + extension).c_str(), MakeProgId(extension), failure))
            return false;
    }
    return WriteValue(machine, kRegisteredApplications, kAssociationApplicationName, kCapabilities, failure);
}

bool UnregisterCapabilities(HKEY machine, QV_REGISTRY_FAILURE& failure)
{
    RegistryKey applications;
    LONG error = applications.Open(machine, kRegisteredApplications, KEY_READ | KEY_WRITE);
    if (error == ERROR_SUCCESS)
        error = applications.DeleteValue(kAssociationApplicationName);
    else if (error == ERROR_FILE_NOT_FOUND)
        error = ERROR_SUCCESS;
    failure.Note(kRegisteredApplications, error);
    if (error != ERROR_SUCCESS)
        return false;
    RegistryKey maker;
    error = maker.Open(machine, kMaker, KEY_READ | KEY_WRITE);
    if (error == ERROR_FILE_NOT_FOUND)
        return true;
    if (error == ERROR_SUCCESS)
        error = maker.DeleteTree(L"Vemo");
    failure.Note(kApplication, error);
    if (error != ERROR_SUCCESS)
        return false;
    // Values of the maker's key do not keep it; another key of the maker does.
    if (maker.HasSubKeys())
        return true;
    maker.Close();
    RegistryKey software;
    error = software.Open(machine, L"SOFTWARE", KEY_READ | KEY_WRITE);
    if (error == ERROR_SUCCESS)
        error = software.DeleteTree(L"Velqor");
    failure.Note(kMaker, error);
    return error == ERROR_SUCCESS;
}

bool CheckAssociationRights(const QV_REGISTRY_ROOTS& roots, bool withCapabilities, QV_REGISTRY_FAILURE& failure)
{
    if (!withCapabilities)
        return true;
    // On Windows the key is always there; opening it to set values needs elevation.
    RegistryKey applications;
    const LONG error = applications.Create(roots.machine, kRegisteredApplications, KEY_SET_VALUE);
    failure.Note(kRegisteredApplications, error);
    return error == ERROR_SUCCESS;
}

QV_APPLY_OUTCOME ApplyAssociations(const QV_ASSOCIATION_CHANGE& change, const std::wstring& programFolder,
                                   bool withCapabilities, const QV_REGISTRY_ROOTS& roots)
{
    QV_APPLY_OUTCOME outcome;
    if (!CheckAssociationRights(roots, withCapabilities, outcome.failure)) {
        outcome.result = QV_APPLY_RESULT::NotAllowed;
        for (const auto& [extension, info] : change.loaded)
            outcome.associated.push_back(extension);
        return outcome;
    }
    std::set<std::wstring> touched;
    for (const auto& [extension, info] : change.edited) {
        if (!IsPlainExtension(extension))
            continue;
        touched.insert(extension);
        // The extension keeps its former owner when its ProgID could not be written whole.
        if (RegisterExtension(roots.classes, extension, info, programFolder, outcome.failure))
            SavePreviousValue(roots.classes, extension, outcome.failure);
    }
    for (const std::wstring& extension : change.removed) {
        if (!IsPlainExtension(extension) || change.edited.count(extension) || !change.loaded.count(extension))
            continue;
        touched.insert(extension);
        // A ProgID that an extension still points at stays.
        if (RestorePreviousValue(roots.classes, extension, outcome.failure))
            DeleteProgId(roots.classes, extension, outcome.failure);
    }
    // What points at the editor now is what the registry says, whatever failed on the way.
    for (const auto& [extension, info] : change.loaded) {
        if (IsPlainExtension(extension))
            touched.insert(extension);
    }
    for (const std::wstring& extension : touched) {
        if (IsAssociatedExtension(roots.classes, extension))
            outcome.associated.push_back(extension);
    }
    if (withCapabilities) {
        if (outcome.associated.empty())
            UnregisterCapabilities(roots.machine, outcome.failure);
        else
            RegisterCapabilities(roots.machine, outcome.associated, outcome.failure);
    }
    if (outcome.failure.Failed())
        outcome.result = QV_APPLY_RESULT::Partial;
    return outcome;
}

}  // namespace helper
