// Replace in folders at two sizes in one run: a small tree (the reference), the same tree with a
// hundred times the files, and one file a hundred times as long as a file of the small tree.
// Every round writes the trees afresh, then replaces a word that every tenth line holds; the
// figure is the time per megabyte at the larger size against the reference's, the median of
// paired rounds (target: within 1.2, so that the cost grows with the bytes and nothing faster).
// A tree of files without the word is timed the same way: those files are only read.
// In the same rounds each large tree is first searched for the word as a folder search does (the
// same files, the same threads by cores), and the replace is timed against that search: when every
// file changes (target: within 3 times the search), and when one file in fifty does or none
// (target: within 1.0, never slower than the search).
// Usage: FolderReplaceBench.exe [files of the small tree] [rounds]
#include <windows.h>
#include <shellapi.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "bench/BenchSupport.h"
#include "search/CQVFindInFolderThread.h"

namespace {

struct NoOutput : IQVFindInFolderOutput {
    void Append(const std::wstring&) override {}
};

// About 64 KB of Japanese prose in UTF-8; with the word, every tenth line holds it.
std::string MakeFileBytes(int kilobytes, bool withWord)
{
    bench::ProseGenerator prose(11);
    std::wstring text;
    size_t line = 0;
    while (text.size() * 3 < static_cast<size_t>(kilobytes) * 1024) {
        std::wstring next = prose.NovelLine();
        if (withWord && ++line % 10 == 0)
            next += L" 予定表";
        text += next + L"\r\n";
    }
    return bench::Encode(text, CP_UTF8);
}

std::wstring MakeFolder(const std::wstring& root, const std::wstring& name)
{
    const std::wstring folder = root + L"\\" + name;
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

bool WriteTree(const std::wstring& folder, int files, const std::string& bytes)
{
    for (int i = 0; i < files; ++i)
        if (!bench::WriteAll(folder + L"\\f" + std::to_wstring(i) + L".txt", bytes))
            return false;
    return true;
}

// One file in fifty with the word, the others without.
bool WriteFewTree(const std::wstring& folder, int files, const std::string& withWord, const std::string& without)
{
    for (int i = 0; i < files; ++i)
        if (!bench::WriteAll(folder + L"\\f" + std::to_wstring(i) + L".txt", i % 50 == 0 ? withWord : without))
            return false;
    return true;
}

// Seconds of one folder job for the word over the folder (a search, or a replace when a
// replacement is given), with the threads a job takes by cores; the files found or changed are
// checked against what was written.
double RunJob(const std::wstring& folder, int expectedFiles, const wchar_t* replacement)
{
    QV_FIND_IN_FOLDER_REQUEST request;
    request.job = replacement ? QV_GREP_REPLACE_FOLDER : QV_GREP_FOLDER;
    request.condition.Text = L"予定表";
    request.condition.Folder = folder;
    request.condition.FileTypes = L"*.txt";
    request.condition.MatchCase = 1;
    if (replacement)
        request.replacement = replacement;
    request.output = std::make_shared<NoOutput>();
    CQVFindInFolderThread job;
    const double start = bench::Now();
    job.Run(request);
    const double seconds = bench::Now() - start;
    if (job.GetCounts().matchedFiles != expectedFiles) {
        std::printf("wrong count: %d files %s, %d expected\n", job.GetCounts().matchedFiles,
                    replacement ? "changed" : "found", expectedFiles);
        std::exit(1);
    }
    return seconds;
}

double Search(const std::wstring& folder, int expectedFiles) { return RunJob(folder, expectedFiles, nullptr); }
double Replace(const std::wstring& folder, int expectedFiles) { return RunJob(folder, expectedFiles, L"日程表"); }

void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do
            DeleteFileW((folder + L"\\" + data.cFileName).c_str());
        while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const int files = argc > 1 ? _wtoi(argv[1]) : 10;
    const int rounds = argc > 2 ? _wtoi(argv[2]) : 5;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring root = std::wstring(temp) + L"VemoFolderReplaceBench" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(root.c_str(), nullptr);
    const int kilobytes = 64;
    const std::string withWord = MakeFileBytes(kilobytes, true);
    const std::string withoutWord = MakeFileBytes(kilobytes, false);
    const std::string longFile = [&] {
        std::string bytes;
        for (int i = 0; i < 100 * files; ++i)
            bytes += withWord;
        return bytes;
    }();

    std::vector<double> manyFiles, oneLongFile, unchanged, everyVsSearch, fewVsSearch, noneVsSearch;
    const int few = (100 * files + 49) / 50;
    for (int round = 0; round < rounds; ++round) {
        const std::wstring small = MakeFolder(root, L"small"), many = MakeFolder(root, L"many"),
                           single = MakeFolder(root, L"long"), plainSmall = MakeFolder(root, L"plain-small"),
                           plainMany = MakeFolder(root, L"plain-many"), fewMany = MakeFolder(root, L"few-many");
        if (!WriteTree(small, files, withWord) || !WriteTree(many, 100 * files, withWord) ||
            !WriteTree(single, 1, longFile) || !WriteTree(plainSmall, files, withoutWord) ||
            !WriteTree(plainMany, 100 * files, withoutWord) ||
            !WriteFewTree(fewMany, 100 * files, withWord, withoutWord)) {
            std::printf("cannot write the trees under %ls\n", root.c_str());
            return 1;
        }
        const double reference = Replace(small, files);
        const double searchMany = Search(many, 100 * files);
        const double replaceMany = Replace(many, 100 * files);
        manyFiles.push_back(replaceMany / (100 * reference));
        everyVsSearch.push_back(replaceMany / searchMany);
        oneLongFile.push_back(Replace(single, 1) / (100 * reference));
        const double plainReference = Replace(plainSmall, 0);
        const double searchPlain = Search(plainMany, 0);
        const double replacePlain = Replace(plainMany, 0);
        unchanged.push_back(replacePlain / (100 * plainReference));
        noneVsSearch.push_back(replacePlain / searchPlain);
        const double searchFew = Search(fewMany, few);
        const double replaceFew = Replace(fewMany, few);
        fewVsSearch.push_back(replaceFew / searchFew);
        std::printf("round %d: reference %.1f ms (%d files of %d KB); %d files: every one changes: search %.1f ms, "
                    "replace %.1f ms; one in fifty: search %.1f ms, replace %.1f ms; none: search %.1f ms, replace "
                    "%.1f ms\n",
                    round + 1, reference * 1000, files, kilobytes, 100 * files, searchMany * 1000, replaceMany * 1000,
                    searchFew * 1000, replaceFew * 1000, searchPlain * 1000, replacePlain * 1000);
        for (const std::wstring& folder : {small, many, single, plainSmall, plainMany, fewMany})
            RemoveTree(folder);
    }
    RemoveDirectoryW(root.c_str());
    std::printf("per MB, 100 times the files / reference: %.2f\n", bench::Median(manyFiles));
    std::printf("per MB, one file 100 times as long / reference: %.2f\n", bench::Median(oneLongFile));
    std::printf("per MB, 100 times the files without the word / reference: %.2f\n", bench::Median(unchanged));
    std::printf("replace / folder search of the same tree, every file changes: %.2f (target <= 3)\n",
                bench::Median(everyVsSearch));
    std::printf("replace / folder search of the same tree, one file in fifty changes: %.2f (target <= 1.0)\n",
                bench::Median(fewVsSearch));
    std::printf("replace / folder search of the same tree, no file changes: %.2f (target <= 1.0)\n",
                bench::Median(noneVsSearch));
    return 0;
}
