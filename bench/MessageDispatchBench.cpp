// Cost of a message through a bound window and its map, against a plain window procedure.
// Prints nanoseconds per SendMessage for each case.
#include <windows.h>
#include <chrono>
#include <cstdio>
#include "platform/WindowImpl.h"

namespace {
// The map's entries run from WM_APP + 0 to WM_APP + 18 and end with kHit, so kHit matches only the
// twentieth, while kMiss (WM_APP + 99) matches none and falls through to default handling.
constexpr UINT kHit = WM_APP + 19;
constexpr UINT kMiss = WM_APP + 99;

// Answers kHit with 1, just as MappedWnd::On does, so the two handled cases differ in how the
// message reaches its handler and not in the work done there.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == kHit)
        return 1;
    return DefWindowProcW(h, m, w, l);
}

// Twenty entries, the measured one last: a map about as long as a frame's own section.
class MappedWnd : public WindowImpl<MappedWnd> {
public:
    VM_BEGIN_MSG_MAP(MappedWnd)
        VM_MESSAGE_HANDLER(WM_APP + 0, On) VM_MESSAGE_HANDLER(WM_APP + 1, On)
        VM_MESSAGE_HANDLER(WM_APP + 2, On) VM_MESSAGE_HANDLER(WM_APP + 3, On)
        VM_MESSAGE_HANDLER(WM_APP + 4, On) VM_MESSAGE_HANDLER(WM_APP + 5, On)
        VM_MESSAGE_HANDLER(WM_APP + 6, On) VM_MESSAGE_HANDLER(WM_APP + 7, On)
        VM_MESSAGE_HANDLER(WM_APP + 8, On) VM_MESSAGE_HANDLER(WM_APP + 9, On)
        VM_MESSAGE_HANDLER(WM_APP + 10, On) VM_MESSAGE_HANDLER(WM_APP + 11, On)
        VM_MESSAGE_HANDLER(WM_APP + 12, On) VM_MESSAGE_HANDLER(WM_APP + 13, On)
        VM_MESSAGE_HANDLER(WM_APP + 14, On) VM_MESSAGE_HANDLER(WM_APP + 15, On)
        VM_MESSAGE_HANDLER(WM_APP + 16, On) VM_MESSAGE_HANDLER(WM_APP + 17, On)
        VM_MESSAGE_HANDLER(WM_APP + 18, On) VM_MESSAGE_HANDLER(kHit, On)
    VM_END_MSG_MAP()
    LRESULT On(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
};

// The calling thread must be the one that created h: SendMessageW then calls the window procedure
// directly, with no thread switch or message loop in the figure. The mean includes the loop and
// SendMessageW itself, and count must be above zero because it divides the total.
double NanosPerSend(HWND h, UINT msg, int count)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        SendMessageW(h, msg, 0, 0);
    auto ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start);
    return ns.count() / count;
}
}  // namespace

int main()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VemoBenchPlain";
    RegisterClassW(&wc);
    // A child of HWND_MESSAGE is a message-only window: it is never shown and gets no broadcasts,
    // so painting and input stay out of the timing.
    HWND plain = CreateWindowExW(0, wc.lpszClassName, nullptr, WS_CHILD, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, wc.hInstance, nullptr);
    MappedWnd mapped;
    mapped.Create(HWND_MESSAGE, nullptr, nullptr, WS_CHILD);
    // A failed RegisterClassW also ends here, since plain is then null.
    if (!plain || !mapped.m_hWnd) {
        std::printf("could not create the windows\n");
        return 1;
    }
    const int n = 200000;
    // These results are dropped; the first sends pay for cold caches and first-touched pages.
    NanosPerSend(plain, kHit, 1000);  // warm up
    NanosPerSend(mapped, kHit, 1000);
    std::printf("plain procedure, handled:        %8.1f ns/message\n", NanosPerSend(plain, kHit, n));
    std::printf("bound window, 20th map entry:    %8.1f ns/message\n", NanosPerSend(mapped, kHit, n));
    std::printf("plain procedure, default:        %8.1f ns/message\n", NanosPerSend(plain, kMiss, n));
    std::printf("bound window, through to default:%8.1f ns/message\n", NanosPerSend(mapped, kMiss, n));
    mapped.DestroyWindow();
    DestroyWindow(plain);
    return 0;
}
