// CQVToolList: the external tools the user registered, kept in "Tool.ini" of the settings
// folder. Tool n runs as command kFirstToolCommand + n.
#pragma once
#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct CQVToolItem {
    std::wstring Title;        // menu item, button tooltip, shortcut lists
    std::wstring ToolPath;     // program or file to open; folder variables and macros allowed
    std::wstring CommandLine;  // parameters; macros allowed
    std::wstring WorkPath;     // working folder; macros allowed

    bool operator==(const CQVToolItem& other) const
    {
        return Title == other.Title && ToolPath == other.ToolPath && CommandLine == other.CommandLine &&
               WorkPath == other.WorkPath;
    }
    bool operator!=(const CQVToolItem& other) const { return !(*this == other); }
};

using QV_TOOL_ITEMS = std::vector<CQVToolItem>;

class IQVToolMacroSource;

// Threads: every UI thread reads; the tools dialog replaces. A reader takes a snapshot
// (GetItems) and keeps using it while a replacement swaps a new list in whole, so no reader
// ever sees a list half changed. m_lock guards the pointer only.
class CQVToolList {
public:
    static constexpr UINT kFirstToolCommand = 33411;
    static constexpr UINT kLastToolCommand = 33461;
    // One command per tool; "Tool.ini" naming more is read up to this many.
    static constexpr size_t kMaxTools = kLastToolCommand - kFirstToolCommand + 1;

    // path: the file (the settings folder's "Tool.ini" by default). Loads it.
    explicit CQVToolList(const std::wstring& path = std::wstring());
    CQVToolList(const CQVToolList&) = delete;
    CQVToolList& operator=(const CQVToolList&) = delete;

    // The list of the process, created and loaded once on first use from any thread.
    static CQVToolList& GetInstance();

    // The two tools a missing or negative Count gives.
    static QV_TOOL_ITEMS Defaults();

    // Reads the file anew: a missing file, a missing or a negative Count give the defaults, a
    // Count of 0 an empty list; a missing item key reads as empty.
    void Load();
    std::shared_ptr<const QV_TOOL_ITEMS> GetItems() const;
    // Swaps the list in whole and writes the file. False when the file could not be written:
    // the file on disk stays as it was, the user has been told (the settings write-failure
    // reporter), and the list in memory is the new one.
    bool Replace(QV_TOOL_ITEMS items);

    // The tool's program path with its folder variables expanded; false without tool n.
    bool GetToolPath(size_t n, std::wstring& path) const;
    bool GetTitle(size_t n, std::wstring& title) const;

    // Whether the tool can run: it has a program, a document when it names "$(FilePath)", and a
    // tab marked selected when it names "$(SelFilePath)" or "$(SelFileDir)".
    static bool CanRun(const CQVToolItem& tool, bool hasDocument, bool hasSelectedTab);
    // Starts tool n with its macros taken from the source (null: no document). S_OK when it was
    // started; S_FALSE when the program expands to nothing, so there is nothing to start;
    // E_OUTOFMEMORY without tool n; E_FAIL when the command was refused or the program could
    // not be started, with the text to show the user in failure.
    HRESULT Execute(IQVToolMacroSource* source, size_t n, std::wstring& failure) const;
    const std::wstring& GetPath() const { return m_path; }

private:
    std::wstring m_path;
    mutable std::mutex m_lock;
    std::shared_ptr<const QV_TOOL_ITEMS> m_items;
};
