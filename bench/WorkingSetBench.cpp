// Memory of Vemo.exe as the system sees it: the working set with one empty document (the start-up
// action's) and with three (two more from 新規作成), for the GDI and the DirectWrite back end,
// against Wine's notepad with its empty document, measured the same way in the same run. Vemo
// runs as a portable copy in a scratch folder, so the back end is chosen through that copy's
// standard format and no other settings are touched.
//   bash tools/wine-run.sh build/x64/bench/WorkingSetBench.exe   (under xvfb-run without a display)
#include <windows.h>
#include <shellapi.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/Folders.h"
#include "bench/BenchSupport.h"
#include "bench/ProgramRun.h"
#include "resources/MainFrameIds.h"

namespace {

// [DirectWrite] Flag of the default format: the bit that asks for DirectWrite, and the rest of
// the default value.
constexpr unsigned kDirectWriteBit = 0x10000;
constexpr unsigned kDefaultFlag = 0xFFFF0003;

// The working set once it stops changing: drawing, fonts and caches settle a little after the
// window first answers.
double SettledWorkingSetMb(HANDLE process)
{
    double last = bench::WorkingSetMb(process);
    for (int i = 0; i < 25; ++i) {
        Sleep(200);
        const double now = bench::WorkingSetMb(process);
        if (now > 0 && std::abs(now - last) < 0.005 * now)
            return now;
        last = now;
    }
    return last;
}

int DocumentWindows(HWND frame)
{
    HWND client = GetDlgItem(frame, ID_MDI_CLIENT);
    int count = 0;
    for (HWND child = client ? GetWindow(client, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT))
        ++count;
    return count;
}

// A portable copy of Vemo in a scratch folder, removed with the object.
class PortableCopy {
public:
    explicit PortableCopy(const std::wstring& buildFolder)
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        m_folder = std::wstring(temp) + L"vemo-workingset-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(m_folder.c_str(), nullptr);
        m_ok = CopyFileW((buildFolder + L"Vemo.exe").c_str(), Program().c_str(), FALSE) &&
               CopyFileW((buildFolder + L"VemoHelper.exe").c_str(), (m_folder + L"VemoHelper.exe").c_str(), FALSE);
        CloseHandle(CreateFileW((m_folder + L"Vemo.portable").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                nullptr));
        CreateDirectoryW((m_folder + L"Temp").c_str(), nullptr);
    }
    ~PortableCopy()
    {
        std::wstring from = m_folder.substr(0, m_folder.size() - 1);
        from.push_back(L'\0');
        SHFILEOPSTRUCTW op = {};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_NO_UI;
        SHFileOperationW(&op);
    }
    bool Ok() const { return m_ok; }
    std::wstring Program() const { return m_folder + L"Vemo.exe"; }
    std::wstring Folder() const { return m_folder; }
    // The standard format's back end; the copy must have started once (its settings folder is
    // made then).
    void ChooseBackEnd(bool directWrite) const
    {
        const std::wstring format = m_folder + L"users\\portable\\Format\\Default\\";
        CreateDirectoryW((m_folder + L"users\\portable\\Format").c_str(), nullptr);
        CreateDirectoryW(format.c_str(), nullptr);
        const unsigned flag = directWrite ? kDefaultFlag : kDefaultFlag & ~kDirectWriteBit;
        WritePrivateProfileStringW(L"DirectWrite", L"Flag", std::to_wstring(static_cast<int>(flag)).c_str(),
                                   (format + L"Standard.ini").c_str());
    }

private:
    std::wstring m_folder;
    bool m_ok = false;
};

struct Figures {
    double one = 0;
    double three = 0;
};

bool MeasureVemo(const PortableCopy& copy, Figures& figures)
{
    bench::RunningProgram run(copy.Program(), L"", copy.Folder());
    HWND frame = run.WaitUntilAnswering(bench::IsVemoFrameWithDocument);
    if (!frame)
        return false;
    figures.one = SettledWorkingSetMb(run.Process());
    for (int i = 0; i < 2; ++i)
        PostMessageW(frame, WM_COMMAND, ID_FILE_NEW, 0);
    const double start = bench::Now();
    while (DocumentWindows(frame) < 3 && bench::Now() - start < 30)
        Sleep(10);
    if (DocumentWindows(frame) < 3)
        return false;
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer);
    figures.three = SettledWorkingSetMb(run.Process());
    return true;
}

double MeasureNotepad()
{
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    bench::RunningProgram run(std::wstring(system) + L"\\notepad.exe", L"");
    if (!run.WaitUntilAnswering([](HWND) { return true; }))
        return 0;
    return SettledWorkingSetMb(run.Process());
}

}  // namespace

int main()
{
    const std::wstring buildFolder = GetParentFolder(GetModuleFolder()) + L"\\";
    PortableCopy copy(buildFolder);
    if (!copy.Ok()) {
        printf("could not copy Vemo.exe and VemoHelper.exe from %ls\n", buildFolder.c_str());
        return 1;
    }
    // The first start makes the settings folder.
    Figures ignored;
    MeasureVemo(copy, ignored);

    const double notepad = MeasureNotepad();
    printf("notepad                one document %7.1f MB\n", notepad);
    for (bool directWrite : {false, true}) {
        copy.ChooseBackEnd(directWrite);
        Figures figures;
        const char* name = directWrite ? "DirectWrite" : "GDI";
        if (!MeasureVemo(copy, figures)) {
            printf("Vemo (%s) could not be measured\n", name);
            continue;
        }
        printf("Vemo (%-11s)   one document %7.1f MB, three %7.1f MB: each further one %6.1f MB "
               "(target: at most 10)",
               name, figures.one, figures.three, (figures.three - figures.one) / 2);
        if (!directWrite && notepad > 0)
            printf("; one document is %.2f times notepad's (target: at most 3)", figures.one / notepad);
        printf("\n");
    }
    return 0;
}
