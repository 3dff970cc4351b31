// The script host: the engine by extension, the joined text with its includes, and one run.
#include "automation/CQVWshHost.h"

#include <shlwapi.h>

#include <algorithm>

#include "automation/CQVScriptCalls.h"
#include "automation/CQVScriptRun.h"
#include "automation/CQVWshSite.h"
#include "automation/IQVScriptFrame.h"
#include "base/Folders.h"
#include "base/Utility.h"
#include "resources/AutomationIds.h"
#include "text/TextFileR.h"

namespace {

// The 64-bit parse interface; older headers of the toolchain may lack its id.
const IID kIIDActiveScriptParse64 = {0xc7ef7658, 0xe1ee, 0x480e, {0x97, 0xea, 0xd5, 0x2c, 0xb4, 0xd7, 0x6d, 0x17}};

// Item names given to every engine, in this order; the empty name is the global Window object.
const wchar_t* const kWshItemNames[] = {L"", L"Editor", L"ClipboardData", L"Document"};

// The default string value of a key under HKEY_CLASSES_ROOT, at most kMaxPath characters.
bool ReadClassString(const std::wstring& key, std::wstring& value)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    wchar_t buffer[CQVWshEngine::kMaxPath + 1] = {};
    DWORD type = 0;
    DWORD bytes = sizeof buffer - sizeof(wchar_t);
    const LONG rc = RegQueryValueExW(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    RegCloseKey(handle);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    buffer[std::min<size_t>(bytes / sizeof(wchar_t), CQVWshEngine::kMaxPath)] = 0;
    value = buffer;
    return !value.empty();
}

std::wstring LowerAscii(std::wstring text)
{
    for (wchar_t& ch : text) {
        if (ch >= L'A' && ch <= L'Z')
            ch = static_cast<wchar_t>(ch + 32);
    }
    return text;
}

bool StartsWith(const std::wstring& text, size_t at, const wchar_t* prefix)
{
    return text.compare(at, wcslen(prefix), prefix) == 0;
}

}  // namespace

// ---- The engine of an extension and the joined text ----------------------------------------------

std::wstring CQVWshEngine::FindForExtension(const std::wstring& extension)
{
    std::wstring fileClass;
    std::wstring progId;
    if (extension.empty() || !ReadClassString(extension, fileClass) ||
        !ReadClassString(fileClass + L"\\ScriptEngine", progId))
        return std::wstring();
    return progId;
}

void CQVWshEngine::ReadScript(const std::wstring& path, std::vector<std::wstring>& lines)
{
    m_scriptPath = path;
    m_root = QV_WSH_INCLUDE();
    m_loaded.clear();
    m_units = 0;
    m_tooLarge = false;
    m_unreadable = false;
    lines.clear();
    LoadScript(path, lines, m_root);
}

HRESULT CQVWshEngine::Run(IQVScriptFrame* frame, const std::wstring& path)
{
    std::vector<std::wstring> lines;
    ReadScript(path, lines);
    if (m_tooLarge) {
        ShowScriptError(frame, FormatResource(IDS_WSH_SCRIPT_TOO_LARGE, path));
        m_loaded.clear();
        return E_FAIL;
    }
    // A script gone or held by another program since it was chosen would otherwise run as an
    // empty text, and the macro end as if it had done its work.
    if (m_unreadable) {
        ShowScriptError(frame, FormatResource(IDS_WSH_SCRIPT_UNREADABLE, path));
        m_loaded.clear();
        return E_FAIL;
    }
    CQVScriptRun run(frame, path);
    std::shared_ptr<CQVScriptCalls> calls = run.GetCalls();
    // Closing the frame stops the run as Escape does.
    CQVWshHost::GetInstance().SetRunningCalls(calls);
    const HWND window = frame->GetScriptFrameWindow();
    // The engine runs on the run's own thread. What the body refers to lives there or is reached
    // only through the calls, which an abandoned run no longer makes.
    const std::wstring progId = m_progId;
    bool created = false;
    const QV_SCRIPT_END end = run.Run([this, frame, window, calls, progId, text = Join(lines), &created] {
        CQVWshInstance* instance = CQVWshInstance::Create(frame, window, calls, progId, this);
        if (!instance)
            return;
        created = true;
        instance->Start(text);
        delete instance;
    });
    if (end == QV_SCRIPT_END::Abandoned)
        return QV_WSH_STOPPED;
    m_loaded.clear();
    m_root.children.clear();
    if (end == QV_SCRIPT_END::Stopped)
        return QV_WSH_STOPPED;
    return created ? S_OK : E_FAIL;
}

HRESULT CQVWshEngine::LoadScript(const std::wstring& path, std::vector<std::wstring>& lines, QV_WSH_INCLUDE& node)
{
    const std::wstring key = LowerAscii(path);
    if (std::find(m_loaded.begin(), m_loaded.end(), key) != m_loaded.end())
        return E_FAIL;
    m_loaded.push_back(key);
    node.path = path;
    node.children.clear();
    node.firstLine = static_cast<int32_t>(lines.size());
    node.lastLine = node.firstLine - 1;

    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info) &&
        (uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow) > kMaxScriptUnits * sizeof(wchar_t)) {
        m_tooLarge = true;
        return S_OK;
    }
    TextFileR reader(0, 932);
    const bool opened = reader.Open(path.c_str());
    if (!opened && &node == &m_root)
        m_unreadable = true;
    if (opened) {
        constexpr size_t kPiece = 4096;
        wchar_t* buffer = reader.GetScratch(kPiece + 1);
        bool including = true;
        bool inComment = false;
        std::wstring line;
        while (!m_tooLarge && reader.GetStatus() != TextFileRPimpl::kStatusEnd) {
            int32_t eol = 0;
            const size_t n = reader.ReadBuf(buffer, kPiece, eol);
            line.append(buffer, std::find(buffer, buffer + n, L'\0'));
            // A long line comes in pieces without a line end; it is one line of the script.
            if (eol == 0 && reader.GetStatus() != TextFileRPimpl::kStatusEnd)
                continue;
            m_units += line.size() + 2;
            if (m_units > kMaxScriptUnits) {
                m_tooLarge = true;
                break;
            }
            lines.push_back(std::move(line));
            line.clear();
            if (including && FAILED(ExpandInclude(lines, node, path, inComment)))
                including = false;
        }
    }
    node.lastLine = static_cast<int32_t>(lines.size()) - 1;
    return S_OK;
}

HRESULT CQVWshEngine::ExpandInclude(std::vector<std::wstring>& lines, QV_WSH_INCLUDE& node, const std::wstring& path,
                                    bool& inComment)
{
    const std::wstring& line = lines.back();
    const size_t start = line.find_first_not_of(L"\t ");
    if (start == std::wstring::npos)
        return 1;
    if (StartsWith(line, start, L"'") || StartsWith(line, start, L"//"))
        return 1;
    if (inComment) {
        if (line.size() - start >= 2 && line.compare(line.size() - 2, 2, L"*/") == 0)
            inComment = false;
        return 1;
    }
    if (StartsWith(line, start, L"/*")) {
        // Also a comment that closes on its own line: the next line ending in "*/" ends it.
        inComment = true;
        return 1;
    }
    const std::wstring rest = line.substr(start, kDirectiveLook);
    if (rest.compare(0, 8, L"#include") != 0)
        return E_ABORT;
    std::wstring name;
    const size_t open = rest.find(L'"', 8);
    if (open != std::wstring::npos) {
        const size_t close = rest.find(L'"', open + 1);
        if (close != std::wstring::npos)
            name = rest.substr(open + 1, close - open - 1);
    }
    const std::wstring joined = name.find(L':') != std::wstring::npos ? name : GetParentFolder(path) + L"\\" + name;
    wchar_t canonical[MAX_PATH] = {};
    if (name.empty() || joined.size() > kMaxPath || !PathCanonicalizeW(canonical, joined.c_str()) ||
        !PathFileExistsW(canonical))
        return E_ABORT;
    lines.pop_back();
    m_units -= std::min(m_units, line.size() + 2);
    // A file read already adds no lines, but stays in the tree as an empty part: its directive
    // line is gone from the text all the same, and the lines below it count on from there.
    QV_WSH_INCLUDE child;
    child.path = canonical;
    child.firstLine = static_cast<int32_t>(lines.size());
    child.lastLine = child.firstLine - 1;
    LoadScript(canonical, lines, child);
    node.children.push_back(std::move(child));
    return 1;
}

HRESULT CQVWshEngine::MapLine(const QV_WSH_INCLUDE& node, int32_t line, std::wstring& pathOut, int32_t& lineOut)
{
    if (line < node.firstLine || line > node.lastLine)
        return E_FAIL;
    int32_t relative = line - node.firstLine;
    for (const QV_WSH_INCLUDE& child : node.children) {
        if (child.firstLine > line)
            break;
        if (SUCCEEDED(MapLine(child, line, pathOut, lineOut)))
            return S_OK;
        // The child's lines stand in for its one directive line, which is gone from the text.
        relative -= child.lastLine - child.firstLine;
    }
    pathOut = node.path;
    lineOut = relative;
    return S_OK;
}

std::wstring CQVWshEngine::Join(const std::vector<std::wstring>& lines)
{
    size_t units = 0;
    for (const std::wstring& line : lines)
        units += line.size() + 2;
    std::wstring text;
    text.reserve(units);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += L"\r\n";
        text += lines[i];
    }
    return text;
}

// ---- One run -------------------------------------------------------------------------------------

CQVWshInstance::~CQVWshInstance()
{
    if (m_pScript)
        m_pScript->Release();
}

CQVWshInstance* CQVWshInstance::Create(IQVScriptFrame* frame, HWND window, const std::shared_ptr<CQVScriptCalls>& calls,
                                       const std::wstring& progId, CQVWshEngine* engine)
{
    const auto fail = [&](UINT textId) {
        calls->Call([&] {
            ShowScriptError(frame, LoadResourceString(textId));
            return S_OK;
        });
    };
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(progId.c_str(), &clsid))) {
        fail(IDS_WSH_ENGINE_NOT_FOUND);
        return nullptr;
    }
    IActiveScript* script = nullptr;
    if (CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript, reinterpret_cast<void**>(&script)) !=
            S_OK ||
        !script) {
        if (script)
            script->Release();
        fail(IDS_WSH_ENGINE_CREATE_FAILED);
        return nullptr;
    }
    auto* instance = new CQVWshInstance(frame, script, calls);
    auto* site = new CQVWshSite(frame, engine, instance, calls, window);
    site->AddRef();
    const HRESULT hr = script->SetScriptSite(site);
    // The engine holds the site now (or refused it); our own reference goes.
    site->Release();
    if (hr != S_OK) {
        fail(IDS_WSH_SETUP_FAILED);
        script->Close();
        delete instance;
        return nullptr;
    }
    // From here a stop reaches the engine.
    calls->PublishEngine(script);
    return instance;
}

void CQVWshInstance::ShowError(UINT textId)
{
    m_calls->Call([&] {
        ShowScriptError(m_pFrame, LoadResourceString(textId));
        return S_OK;
    });
}

void CQVWshInstance::Start(const std::wstring& text)
{
    IActiveScriptParse64* parse = nullptr;
    if (FAILED(m_pScript->QueryInterface(kIIDActiveScriptParse64, reinterpret_cast<void**>(&parse))) || !parse) {
        ShowError(IDS_WSH_SETUP_FAILED);
        m_calls->PublishEngine(nullptr);
        m_pScript->Close();
        return;
    }
    bool ready = SUCCEEDED(parse->InitNew());
    for (const wchar_t* name : kWshItemNames) {
        if (!ready)
            break;
        ready = m_pScript->AddNamedItem(name, SCRIPTITEM_ISVISIBLE | SCRIPTITEM_GLOBALMEMBERS) == S_OK;
    }
    ready = ready && m_pScript->SetScriptState(SCRIPTSTATE_STARTED) == S_OK;
    if (!ready) {
        ShowError(IDS_WSH_SETUP_FAILED);
    } else if (!m_calls->IsStopped()) {
        // The script runs to its end inside this call (or until a stop interrupts it); its errors
        // reach the site.
        parse->ParseScriptText(text.c_str(), nullptr, nullptr, nullptr, 0, 0, SCRIPTTEXT_ISVISIBLE, nullptr, nullptr);
    }
    parse->Release();
    m_calls->PublishEngine(nullptr);
    m_pScript->Close();
}

void ShowScriptError(IQVScriptFrame* frame, const std::wstring& text)
{
    frame->ShowScriptMessage(text, LoadResourceString(IDS_WSH_ERROR_CAPTION), MB_OK | MB_ICONERROR);
}

// ---- The host --------------------------------------------------------------------------------------

CQVWshHost& CQVWshHost::GetInstance()
{
    static CQVWshHost host;
    return host;
}

std::vector<CQVWshHost::Running>::iterator CQVWshHost::FindRunning(DWORD thread)
{
    return std::find_if(m_running.begin(), m_running.end(), [thread](const Running& r) { return r.thread == thread; });
}

bool CQVWshHost::IsRunning() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    const DWORD thread = GetCurrentThreadId();
    return std::any_of(m_running.begin(), m_running.end(), [thread](const Running& r) { return r.thread == thread; });
}

bool CQVWshHost::StopRunning()
{
    std::shared_ptr<CQVScriptCalls> calls;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto running = FindRunning(GetCurrentThreadId());
        if (running == m_running.end() || !running->calls)
            return false;
        calls = running->calls;
    }
    calls->Stop();
    return true;
}

void CQVWshHost::SetRunningCalls(const std::shared_ptr<CQVScriptCalls>& calls)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const auto running = FindRunning(GetCurrentThreadId());
    if (running != m_running.end())
        running->calls = calls;
}

HRESULT CQVWshHost::RunScript(IQVScriptFrame* frame, const std::wstring& path)
{
    const std::wstring extension = PathFindExtensionW(path.c_str());
    std::wstring progId;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (FindRunning(GetCurrentThreadId()) != m_running.end()) {
            frame->SetStatusMessage(LoadResourceString(IDS_WSH_SCRIPT_RUNNING));
            return E_ABORT;
        }
        const auto known = m_progIds.find(extension);
        if (known != m_progIds.end())
            progId = known->second;
    }
    if (progId.empty()) {
        progId = CQVWshEngine::FindForExtension(extension);
        if (progId.empty())
            return E_FAIL;
        std::lock_guard<std::mutex> hold(m_lock);
        m_progIds.emplace(extension, progId);
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_running.push_back({GetCurrentThreadId(), nullptr});
    }
    CQVWshEngine engine(progId);
    const HRESULT hr = engine.Run(frame, path);
    std::lock_guard<std::mutex> hold(m_lock);
    m_running.erase(FindRunning(GetCurrentThreadId()));
    return hr;
}
