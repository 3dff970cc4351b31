// The tab history pane with a long history: the refresh after one recorded set of tabs against
// filling the pane from scratch, with 100 and with 1 000 items. The refresh keeps every node and
// touches no file node of an unchanged item, so it must stay a small part of a fill.
// Usage: TabHistoryPaneBench.exe
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "panes/CQVTabHistoryForm.h"
#include "platform/WindowImpl.h"

namespace {

class BenchHost : public WindowImpl<BenchHost> {
public:
    VM_BEGIN_MSG_MAP(BenchHost)
    VM_END_MSG_MAP()
};

std::wstring BenchFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"VemoTabHistoryBench" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

struct Figures {
    double fill = 0;
    double refresh = 0;
};

Figures Measure(const std::wstring& folder, int items)
{
    CQVTabHistory store(folder);
    for (int i = 0; i < items; ++i)
        store.AddCurrentTabs(std::to_wstring(i).c_str(), {L"C:\\work\\" + std::to_wstring(i) + L"\\a.txt",
                                                          L"C:\\work\\" + std::to_wstring(i) + L"\\b.cpp"});
    BenchHost host;
    host.Create(nullptr, nullptr, L"bench", WS_OVERLAPPEDWINDOW);
    Figures figures;
    double start = bench::Now();
    auto form = std::make_unique<CQVTabHistoryForm>(nullptr, &store, std::wstring());
    form->Create(host);
    figures.fill = bench::Now() - start;
    std::vector<double> rounds;
    for (int round = 0; round < 5; ++round) {
        store.AddCurrentTabs((L"new" + std::to_wstring(round)).c_str(), {L"C:\\new\\" + std::to_wstring(round) + L".txt"});
        start = bench::Now();
        form->Refresh();
        rounds.push_back(bench::Now() - start);
    }
    figures.refresh = bench::Median(rounds);
    form->DestroyWindow();
    host.DestroyWindow();
    return figures;
}

}  // namespace

int main()
{
    InitCommonControls();
    const std::wstring folder = BenchFolder();
    const Figures small = Measure(folder, 100);
    const Figures large = Measure(folder, 1000);
    std::printf("fill 100 items   %8.2f ms, refresh after one new item %8.3f ms (%.3f of the fill)\n", small.fill * 1e3,
                small.refresh * 1e3, small.refresh / small.fill);
    std::printf("fill 1000 items  %8.2f ms, refresh after one new item %8.3f ms (%.3f of the fill)\n", large.fill * 1e3,
                large.refresh * 1e3, large.refresh / large.fill);
    std::printf("refresh 1000 / refresh 100: %.1f (items 10 times as many)\n", large.refresh / small.refresh);
    RemoveDirectoryW(folder.c_str());
    return 0;
}
