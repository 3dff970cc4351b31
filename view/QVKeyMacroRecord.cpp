// The user variables of key macros and the installed key-macro recorder.
#include "view/QVKeyMacroRecord.h"

#include <atomic>
#include <map>
#include <mutex>

namespace {

std::mutex g_lock;
std::map<std::wstring, std::wstring>& Variables()
{
    static std::map<std::wstring, std::wstring> variables;
    return variables;
}

}  // namespace

bool CQVMacroUserData::Get(const std::wstring& name, std::wstring& value)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Variables().find(name);
    if (it == Variables().end())
        return false;
    value = it->second;
    return true;
}

void CQVMacroUserData::Set(const std::wstring& name, const std::wstring& value)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Variables()[name] = value;
}

void CQVMacroUserData::Remove(const std::wstring& name)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Variables().erase(name);
}

void CQVMacroUserData::Clear()
{
    std::lock_guard<std::mutex> guard(g_lock);
    Variables().clear();
}

namespace {
std::atomic<IQVKeyMacroRecorder*> g_keyRecorder{nullptr};
}  // namespace

IQVKeyMacroRecorder* GetKeyMacroRecorder() { return g_keyRecorder.load(); }

IQVKeyMacroRecorder* SetKeyMacroRecorder(IQVKeyMacroRecorder* recorder) { return g_keyRecorder.exchange(recorder); }
