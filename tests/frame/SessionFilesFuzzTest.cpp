// The files a frame reads back at start (Vemo.ini's recent lists and window place, LastOpen.ini)
// can be damaged or hand-edited: mutated copies of real files read as something safe to use.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "base/Utility.h"
#include "frame/CQVLastOpenFiles.h"
#include "frame/CQVRecentList.h"
#include "frame/SavedPlacement.h"
#include "settings/CQVProfile.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Real files as the program writes them, non-ASCII paths and a device name included.
const char kVemoIni[] =
    "[MainFrame]\r\n"
    "Placement=2C0000000200000003000000FFFFFFFFFFFFFFFF0000000000000000640000006400000084030000A4020000\r\n"
    "StatusBar=1\r\n"
    "[MruFile]\r\n"
    "Item01.Path=C:\\\xE8\xA8\xAD\xE8\xA8\x88\\\xE4\xBB\x95\xE6\xA7\x98.md\r\n"
    "Item02.Path=C:\\R&D\\plan.txt\r\n"
    "Item03.Path=\\\\server\\share\\notes.txt\r\n"
    "Item04.Path=C:\\dir\\CON\r\n"
    "[MruFolder]\r\n"
    "Item01=C:\\\xE8\xA8\xAD\xE8\xA8\x88\\\r\n"
    "Item02=C:\\R&D\\\r\n"
    "[MruFileTime]\r\n"
    "Item01.Path=01DC6E1F2A3B4C5D C:\\\xE8\xA8\xAD\xE8\xA8\x88\\\xE4\xBB\x95\xE6\xA7\x98.md\r\n"
    "Item02.Path=01DC6E1F2A3B4C00 C:\\R&D\\plan.txt\r\n"
    "[MruFolderTime]\r\n"
    "Item01=01DC6E1F2A3B4C5D C:\\\xE8\xA8\xAD\xE8\xA8\x88\\\r\n"
    "Item02=FFFFFFFFFFFFFFFF C:\\R&D\\\r\n";

// Item01 has no owner and Item02, a device path, has neither owner nor placement, so even before a
// mutation the reader meets incomplete entries and one name it must not give back.
const char kLastOpenIni[] =
    "[FileOpenState]\r\n"
    "Item00=C:\\a.txt\r\n"
    "Placement00=2C0000000000000003000000FFFFFFFFFFFFFFFF00000000000000000000000090010000C8000000\r\n"
    "Owner00=4660 134093510000000000 134093520000000000\r\n"
    "Item01=C:\\\xE4\xB8\x80.txt\r\n"
    "Placement01=2C0000000000000001000000FFFFFFFFFFFFFFFF0000000000000000640000006400000084030000A4020000\r\n"
    "Item02=\\\\.\\PhysicalDrive0\r\n"
    "Count=3\r\n"
    "Active=1\r\n"
    "Maximize=1\r\n";

// One generator state runs through all picks, so the same seed and the same calls give the same
// damage. Adding a pick, a piece or a seed line changes what the later rounds test.
class Mutator {
public:
    explicit Mutator(unsigned seed) : m_seed(seed) {}
    int Pick(int n)
    {
        // Unsigned arithmetic wraps, which the generator relies on. The low 16 bits are dropped
        // because they repeat with a short period. From seed 1 the state becomes 1103527590, its
        // upper half is 16838, and Pick(6) gives 2. The result lies in 0 to n-1, and n must be
        // above zero.
        m_seed = m_seed * 1103515245u + 12345u;
        return static_cast<int>((m_seed >> 16) % static_cast<unsigned>(n));
    }
    std::string Mutate(std::string text)
    {
        static const char* const kPieces[] = {
            "-1", "99999999", "2147483648", "-2147483648", "FFFFFFFF", "ZZ", "\r\n", "=", "[", "]", "Count=",
            "Item01.Path=", "Item00=", "Owner00=", "18446744073709551616", " ", "Active=",
            "Placement=", "NUL", "\\\\.\\", "\\\\?\\", "\xE6\x97\xA5",
            "\xFF\xFE", "\xEF\xBB\xBF", "C:", "..\\", std::string(300, 'x').c_str()};
        const int edits = 1 + Pick(6);
        // Cuts can use up the text, and the empty check then stops before Pick(0) would divide by
        // zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = static_cast<size_t>(Pick(static_cast<int>(text.size())));
            switch (Pick(5)) {
            case 0:  // flip a byte
                // One bit of the byte changes: '1' (0x31) with bit 3 flipped reads '9', and a
                // space with bit 5 flipped becomes a NUL in the middle of the text.
                text[at] = static_cast<char>(text[at] ^ (1 << Pick(8)));
                break;
            case 1:  // cut a run
                // A run of 0 to 39 bytes; erase stops at the end of the text by itself when fewer
                // are left.
                text.erase(at, static_cast<size_t>(Pick(40)));
                break;
            case 2:  // insert a piece
                text.insert(at, kPieces[Pick(static_cast<int>(std::size(kPieces)))]);
                break;
            case 3: {  // repeat a line (duplicate keys)
                const size_t start = text.rfind('\n', at);
                const size_t from = start == std::string::npos ? 0 : start + 1;
                const size_t end = text.find('\n', at);
                // The line is copied with its line end and put before itself: in "A=1\r\nB=2\r\n"
                // with at 6, from is 5 and end is 9, so "B=2\r\n" appears twice. When at is on the
                // '\n' itself, from is already past it and the copy is empty.
                text.insert(from, text.substr(from, (end == std::string::npos ? text.size() : end + 1) - from));
                break;
            }
            default:  // a digit becomes another
                // On any other character this edit does nothing, and the new digit may equal the
                // old one, so a round can also read an undamaged file.
                if (text[at] >= '0' && text[at] <= '9')
                    text[at] = static_cast<char>('0' + Pick(10));
                break;
            }
        }
        return text;
    }

private:
    unsigned m_seed;
};

void WriteMutated(const std::wstring& path, const std::string& bytes)
{
    // Whatever the store holds of the file goes first, so that the next read is of these bytes.
    CQVProfile::GetInstance()->CloseFile(path.c_str());
    // CREATE_ALWAYS drops the earlier round's bytes, so no tail of a longer file stays behind. A
    // failed ASSERT leaves only this helper; the calling loop goes on with the round.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // The length comes from size(), so a NUL made by a flipped bit is written and does not end the
    // file.
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// dx and dy turn workspace coordinates into screen ones: {10, 10, 810, 610} moved by (0, 40) is
// {10, 50, 810, 650}. The rectangle must fit whole into one work area; one lying across two
// monitors fails.
bool InsideAWorkArea(const RECT& workspace, const std::vector<QV_MONITOR_AREA>& monitors, LONG dx, LONG dy)
{
    RECT screen = workspace;
    OffsetRect(&screen, dx, dy);
    // An inverted rectangle could pass the four edge comparisons below, so it is refused first.
    if (screen.right <= screen.left || screen.bottom <= screen.top)
        return false;
    for (const QV_MONITOR_AREA& m : monitors) {
        if (screen.left >= m.work.left && screen.top >= m.work.top && screen.right <= m.work.right &&
            screen.bottom <= m.work.bottom)
            return true;
    }
    return false;
}

}  // namespace

TEST(SessionFilesFuzz, MutatedFilesReadAsSomethingSafe)
{
    ScratchFolder dir;
    const std::wstring vemoIni = dir / L"Vemo.ini", lastOpenIni = dir / L"LastOpen.ini";
    // Made-up monitors keep the result independent of the machine's screens. The first one's work
    // area starts at y 40, so workspace and screen coordinates differ, and the check after the
    // clamp passes that same 40.
    const std::vector<QV_MONITOR_AREA> monitors = {
        {{0, 0, 1920, 1080}, {0, 40, 1920, 1080}, true},
        {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}, false},
    };
    Mutator mutator(20261214);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Each round damages the intact text afresh, so damage does not pile up over the rounds.
        WriteMutated(vemoIni, mutator.Mutate(kVemoIni));
        WriteMutated(lastOpenIni, mutator.Mutate(kLastOpenIni));

        for (CQVRecentList::Kind kind : {CQVRecentList::Kind::Files, CQVRecentList::Kind::Folders}) {
            CQVRecentList list(kind, CQVRecentList::KeyLimit(kind));
            list.Load(vemoIni.c_str());
            ASSERT_LE(list.GetCount(), CQVRecentList::KeyLimit(kind));
            for (int i = 0; i < list.GetCount(); ++i) {
                const std::wstring& entry = list.GetEntry(i);
                EXPECT_FALSE(entry.empty());
                EXPECT_LE(entry.size(), CQVRecentList::kMaxPathLength);
                EXPECT_FALSE(IsDevicePath(entry));
            }
        }

        WINDOWPLACEMENT placement{sizeof(placement)};
        placement.showCmd = SW_SHOWNORMAL;
        placement.rcNormalPosition = {10, 10, 810, 610};
        // Refusing a damaged placement is a valid outcome; only an accepted one is checked
        // further.
        if (ReadPlacement(L"MainFrame", L"Placement", vemoIni.c_str(), placement)) {
            EXPECT_EQ(placement.length, sizeof(WINDOWPLACEMENT));
            // The rectangle read may lie anywhere, so it is clamped before its position is
            // checked.
            ClampPlacementToMonitors(placement, monitors);
            EXPECT_TRUE(InsideAWorkArea(placement.rcNormalPosition, monitors, 0, 40));
            const UINT show = RestoredShowCommand(placement);
            EXPECT_TRUE(show > SW_HIDE && show <= SW_MAX);
            // A window restored minimized or hidden would leave the user without a visible frame
            // at start.
            EXPECT_NE(show, static_cast<UINT>(SW_SHOWMINIMIZED));
        }

        const QV_LAST_OPEN_FILES files = CQVLastOpenFiles::Read(lastOpenIni.c_str());
        EXPECT_GE(files.active, -1);
        // The cast keeps the comparison signed, as -1 would turn into a huge number against
        // size(). With no items the two checks together leave -1 as the only value.
        EXPECT_LT(files.active, static_cast<int>(files.items.size()));
        for (const QV_LAST_OPEN_ITEM& item : files.items) {
            EXPECT_FALSE(item.path.empty());
            // A relative path would depend on the current folder of the process that reads it.
            EXPECT_FALSE(PathIsRelativeW(item.path.c_str()));
            EXPECT_FALSE(IsDevicePath(item.path));
            EXPECT_EQ(item.placement.length, sizeof(WINDOWPLACEMENT));
        }
        // What another instance is said to have left merges into a session that is just as safe.
        QV_SESSION_WRITER writer;
        writer.me = {1, 134093515000000000ull, 0};
        writer.now = writer.me.started + 1;
        // An invented process table: even pids count as running and odd ones as ended, whatever
        // really runs on the machine.
        writer.isRunning = [](const QV_SESSION_OWNER& owner) { return owner.pid % 2 == 0; };
        QV_LAST_OPEN_FILES mine;
        // The same path as Item00 of the intact file, so the merge often meets a file that both
        // sides name.
        mine.items.push_back({L"C:\\a.txt"});
        mine.active = 0;
        const QV_LAST_OPEN_FILES merged = CQVLastOpenFiles::MergeSession(files, mine, writer);
        EXPECT_LE(merged.items.size(), files.items.size() + 1);
        // Unlike after a plain read, -1 is not accepted here: this session brings a file of its
        // own, so the merged list must have an item and an active one.
        EXPECT_GE(merged.active, 0);
        EXPECT_LT(merged.active, static_cast<int>(merged.items.size()));
    }
    // The store outlives the test, so both files are released before the scratch folder goes out
    // of scope.
    CQVProfile::GetInstance()->CloseFile(vemoIni.c_str());
    CQVProfile::GetInstance()->CloseFile(lastOpenIni.c_str());
}
