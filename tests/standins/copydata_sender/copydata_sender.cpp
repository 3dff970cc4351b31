// Sends malformed WM_COPYDATA records to the first "VemoMainFrame" window, then one good open
// record for argv[1]; exits 0 when the window answered them all, 2 when there is no window.
#include <windows.h>
#include <cstring>
#include <vector>

int wmain(int argc, wchar_t** argv)
{
    HWND frame = FindWindowW(L"VemoMainFrame", nullptr);
    if (!frame || argc < 2)
        return 2;
    auto send = [&](ULONG_PTR dwData, const void* data, DWORD size) {
        COPYDATASTRUCT cds{dwData, size, const_cast<void*>(data)};
        DWORD_PTR result = 0;
        SendMessageTimeoutW(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_BLOCK, 5000, &result);
    };
    std::vector<unsigned char> open(1052, 0), folder(524, 0);
    // Unterminated path.
    for (size_t i = 12; i < 532; i += 2)
        open[i] = 'A';
    send(0, open.data(), 1052);
    // Unknown kind in an open-sized record.
    std::fill(open.begin(), open.end(), 0);
    open[0] = 9;
    send(0, open.data(), 1052);
    // Relative path, wrong dwData, short and long records, no data at all.
    open[0] = 0;
    memcpy(&open[12], L"a.txt", 10);
    send(0, open.data(), 1052);
    memcpy(&open[12], L"C:\\a.txt", 16);
    send(1, open.data(), 1052);
    send(0, open.data(), 1051);
    std::vector<unsigned char> big(4096, 0xFF);
    send(0, big.data(), 4096);
    send(0, nullptr, 0);
    // A folder record whose folder is unterminated.
    folder[0] = 1;
    for (size_t i = 4; i < 524; i += 2)
        folder[i] = 'B';
    send(0, folder.data(), 524);
    // The good one.
    std::fill(open.begin(), open.end(), 0);
    size_t n = wcslen(argv[1]);
    if (n >= 260)
        return 3;
    memcpy(&open[12], argv[1], n * 2);
    send(0, open.data(), 1052);
    return 0;
}
