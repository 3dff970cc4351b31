// CQVInputSupportDic: the dictionary files of completion, read per format the first time
// completion needs them and kept until the format's completion settings change.
//
// Threads: the completion builders of every main frame read (GetDictionaries), the format
// dialog's thread resets. One lock guards the map and the generation; files are read outside it,
// and what a reader gets is a list that never changes afterwards (a reset drops the map's
// reference only). Every reset raises the generation, and words read under an older one are
// never kept: they may be the old files' or an old list's.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "automation/QVCompletionCandidates.h"

class CQVInputSupportDic {
public:
    // Dictionaries are plain word lists; a file larger than this is not read.
    static constexpr uint64_t kMaxFileBytes = 64u << 20;

    static CQVInputSupportDic* GetInstance();
    static void DestroyInstance();

    // The words of the files listed for the format's store ("Std" or the registered index),
    // read on the first call for that store (a file that cannot be read gives an entry without
    // words); later calls answer the same list until Reset.
    std::shared_ptr<const QV_COMPLETION_WORD_FILES> GetDictionaries(const std::wstring& store,
                                                                    const std::vector<std::wstring>& files);
    // The same for a file list taken under the given generation: read under an older one, the
    // words are answered but not kept.
    std::shared_ptr<const QV_COMPLETION_WORD_FILES> GetDictionaries(const std::wstring& store,
                                                                    const std::vector<std::wstring>& files,
                                                                    uint64_t generation);
    // Taken before the format's file list is read.
    uint64_t GetGeneration();
    // The next use reads the store's files again.
    void Reset(const std::wstring& store);
    void Clear();

private:
    std::mutex m_lock;
    std::map<std::wstring, std::shared_ptr<const QV_COMPLETION_WORD_FILES>> m_loaded;
    uint64_t m_generation = 0;
};

// Adds the words of one dictionary line: words begin with a word character or a wide character
// other than a Japanese space, full-width digit, symbol or box-drawing character; they end at a
// TAB, a blank, a Japanese space, symbol or box-drawing character. One-character words and words
// the table already finds are dropped.
void AddDictionaryLine(const wchar_t* text, int32_t length, CQVKeywordTable& table);
// A table that ignores case, filled from the file; empty when it cannot be read.
std::unique_ptr<CQVKeywordTable> LoadDictionaryFile(const std::wstring& path);
