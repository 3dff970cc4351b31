// An update archive of many small files: unpacking it and putting its files in place, at two
// sizes (four times as many entries must cost four times as much, not more), against writing the
// same files plainly, one CreateFile and WriteFile each, measured in the same run. Prints figures
// only.
// Usage: UpdateUnpackBench.exe [entries of the smaller archive, 500 by default]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "helper/UpdateArchive.h"
#include "helper/UpdateFiles.h"

// The order matters: the I/O header needs the declarations the archive header brings.
#include "zip.h"
#include "iowin32.h"

namespace {

using bench::Now;

// The temp path ends in a backslash and so does the result, so callers append names directly. The
// process id keeps runs going on at the same time apart, but both sizes measured in one process
// get the same folder, so each run has to clear it before the next.
std::wstring MakeFolder(const std::wstring& name)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + name + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::string Content(size_t n)
{
    return "file " + std::to_string(n) + " of the release, a few bytes long\r\n";
}

// Entries "Vemo/dK/fN.txt", forty files a folder.
std::string EntryName(size_t n)
{
    return "Vemo/d" + std::to_string(n / 40) + "/f" + std::to_string(n) + ".txt";
}

// Each entry is opened, written and closed before the next. The && chain stops at the first call
// that fails and ok then ends the loop, so a partly written archive is reported as a failure.
bool WriteArchive(const std::wstring& path, size_t entries)
{
    zlib_filefunc64_def functions;
    fill_win32_filefunc64W(&functions);
    zipFile zip = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
    if (!zip)
        return false;
    bool ok = true;
    for (size_t n = 0; ok && n < entries; ++n) {
        const std::string name = EntryName(n);
        const std::string bytes = Content(n);
        zip_fileinfo info{};
        // The first two of the three closing zeros are the method and the level: entries are
        // stored, not compressed, so the unpack time contains no inflating.
        ok = zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands before ok so that it runs after a failed entry too; otherwise the file would
    // stay open.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// The same files written plainly, each into its folder.
double PlainWrite(const std::wstring& folder, size_t entries)
{
    const double start = Now();
    for (size_t n = 0; n < entries; ++n) {
        std::string name = EntryName(n);
        std::replace(name.begin(), name.end(), '/', '\\');
        // Widening char by char is enough because EntryName yields ASCII only.
        const std::wstring path = folder + std::wstring(name.begin(), name.end());
        // CreateDirectoryW makes one level at a time, so the parent comes first. From the second
        // file on this call finds the folder there already and fails, which is ignored; its cost
        // is part of the plain figure.
        CreateDirectoryW((folder + L"Vemo").c_str(), nullptr);
        // File 81 has the path "Vemo\d2\f81.txt" below the folder; cutting at the last backslash
        // leaves "Vemo\d2".
        CreateDirectoryW(path.substr(0, path.rfind(L'\\')).c_str(), nullptr);
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        const std::string bytes = Content(n);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    return Now() - start;
}

struct Figures {
    double unpack = 0;   // seconds
    double install = 0;  // seconds
    double plain = 0;    // seconds
};

// The steps depend on each other: the install reads what the unpack left in Unzip. Opening the
// archive, building the expected list and cleaning up lie outside the timed spans.
Figures Run(size_t entries)
{
    Figures figures;
    const std::wstring work = MakeFolder(L"vemo_unpack_bench_");
    const std::wstring archive = work + L"u.zip";
    if (!WriteArchive(archive, entries)) {
        std::printf("cannot write the archive of %zu entries\n", entries);
        return figures;
    }
    const std::wstring unzip = work + L"Unzip\\";
    const std::wstring target = work + L"Program\\";
    const std::wstring plain = work + L"Plain\\";
    CreateDirectoryW(target.c_str(), nullptr);
    CreateDirectoryW(plain.c_str(), nullptr);

    HANDLE file = CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::vector<helper::QV_UNPACKED_FILE> written;
    double start = Now();
    const helper::QV_UNZIP_RESULT unpacked = helper::UnzipToFolder(file, unzip, &written);
    figures.unpack = Now() - start;
    CloseHandle(file);

    std::vector<helper::QV_UNPACKED_FILE> expected;
    // The install starts inside "Vemo\", so the expected names must be relative to it: the five
    // characters go and "Vemo\d2\f81.txt" becomes "d2\f81.txt".
    for (const helper::QV_UNPACKED_FILE& entry : written)
        expected.push_back({entry.name.substr(5), entry.sha256});  // below "Vemo\"
    start = Now();
    const helper::QV_INSTALL_RESULT installed =
        helper::InstallFolderTree(unzip + L"Vemo\\", target, nullptr, nullptr, &expected);
    figures.install = Now() - start;
    figures.plain = PlainWrite(plain, entries);
    // A failure is only reported; the times are still returned and printed.
    if (unpacked != helper::QV_UNZIP_RESULT::Done || !installed.done)
        std::printf("%zu entries: the unpack or the install failed\n", entries);

    helper::DeleteFolderTreeBelow(unzip, work);
    helper::DeleteFolderTreeBelow(target, work);
    helper::DeleteFolderTreeBelow(plain, work);
    DeleteFileW(archive.c_str());
    // RemoveDirectoryW takes only an empty folder, so the three trees and the archive go first.
    RemoveDirectoryW(work.c_str());
    return figures;
}

}  // namespace

int main(int argc, char** argv)
{
    size_t entries = argc > 1 ? static_cast<size_t>(std::atol(argv[1])) : 500;
    // Text that is no number gives 0 and is raised to 50; a negative number wraps to a huge size_t
    // and is cut to the upper limit. That limit is a quarter of kMaxEntries because the second run
    // uses four times as many.
    entries = std::clamp<size_t>(entries, 50, helper::kMaxEntries / 4);
    const Figures small = Run(entries);
    const Figures large = Run(entries * 4);
    const Figures* both[] = {&small, &large};
    for (size_t i = 0; i < 2; ++i) {
        const size_t n = entries * (i ? 4 : 1);
        const Figures& f = *both[i];
        std::printf("%zu entries: unpack %.3f s = %.2f x the plain writing, install %.3f s = %.2f x the plain writing "
                    "(plain %.3f s)\n",
                    n, f.unpack, f.unpack / f.plain, f.install, f.install / f.plain, f.plain);
    }
    // With 0.10 s for the small archive and 0.48 s for the large one this prints 0.48 / 0.10 / 4 =
    // 1.20.
    std::printf("cost per entry at four times the entries: unpack %.2f x, install %.2f x, plain writing %.2f x "
                "(1 = linear)\n",
                large.unpack / small.unpack / 4, large.install / small.install / 4, large.plain / small.plain / 4);
    return 0;
}
