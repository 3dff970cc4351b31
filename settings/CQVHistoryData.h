// CQVHistoryData: the input histories of one main frame (texts searched for, replacements, file
// filters, folders of folder searches, tag-file folders, folders of the close-results dialog),
// each read from its section of "Vemo.ini" on first use and written back when the frame closes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum QV_HISTORY_KIND : int32_t {
    QV_HISTORY_FIND = 0,
    QV_HISTORY_REPLACE = 1,
    QV_HISTORY_FILEEXT = 2,
    QV_HISTORY_FOLDER = 3,
    QV_HISTORY_TAGS = 4,
    QV_HISTORY_GREPCLOSE = 5,
    QV_HISTORY_KIND_COUNT = 6,
};

// Belongs to its main frame and is used on that frame's thread only; it has no lock.
class CQVHistoryData {
public:
    // A list grown by AddItem keeps at most this many entries.
    static constexpr size_t kMaxItems = 40;

    // Null uses "Vemo.ini" in the settings folder.
    explicit CQVHistoryData(const wchar_t* iniPath = nullptr);
    virtual ~CQVHistoryData() = default;

    // Reads the kind unless it was read (or cleared) before: Count, Item00..., Current. A file
    // filter list that reads empty gets the four default filters.
    void Load(QV_HISTORY_KIND kind);
    // Puts the text at the front (loading first); an equal entry (case-sensitive) moves there.
    void AddItem(QV_HISTORY_KIND kind, const std::wstring& text);
    void SetCurrent(QV_HISTORY_KIND kind, const std::wstring& text);
    // The entries, newest first, and the current text, as last loaded or changed.
    const std::vector<std::wstring>& GetItems(QV_HISTORY_KIND kind) const { return m_kinds[kind].items; }
    const std::wstring& GetCurrent(QV_HISTORY_KIND kind) const { return m_kinds[kind].current; }
    // Writes every loaded kind the History options allow (the tag and close-results kinds always).
    void Save();
    // Writes one kind now, in place of its section; without force only when the options allow it.
    void SaveHistory(QV_HISTORY_KIND kind, bool force);
    // Empties a kind (the file filters keep "*.*").
    void Clear(QV_HISTORY_KIND kind);
    // The History option bit that allows saving a kind; 0 for the kinds always saved.
    static int32_t GetSaveBit(QV_HISTORY_KIND kind);

private:
    struct Kind {
        bool loaded = false;
        std::vector<std::wstring> items;
        std::wstring current;
    };
    bool MaySave(QV_HISTORY_KIND kind) const;

    std::wstring m_iniPath;
    Kind m_kinds[QV_HISTORY_KIND_COUNT];
};
