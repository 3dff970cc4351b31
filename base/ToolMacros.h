// Tool macros: the "$(...)" placeholders of external-tool command lines replaced by values of
// the active document, and the few Windows folder variables tools may name.
#pragma once
#include <cstdint>
#include <string>

// What the macros read; the frame that runs a tool fills it from its active document, that
// document's view and cursor, and its tab bar. A value is asked for only when its macro occurs.
class IQVToolMacroSource {
public:
    virtual ~IQVToolMacroSource() = default;
    // False without an active document with a view: the file macros are then removed.
    virtual bool HasDocument() = 0;
    // False while the document is still being read from its file: its texts are not whole yet.
    virtual bool IsTextComplete() { return true; }
    // The document's file; empty for a document without one.
    virtual std::wstring GetPathName() = 0;
    // Writes the text to a temporary file and answers its path (empty when that failed).
    virtual std::wstring WriteTempCopy() = 0;
    // The folder of the document's own file; empty without one.
    virtual std::wstring GetFolder() = 0;
    // Zero-based caret position.
    virtual void GetCaret(int32_t* column, int32_t* line) = 0;
    // The first tab marked selected: its file, or a temporary copy of a document without one;
    // empty when no tab is marked.
    virtual std::wstring GetSelectedTabPath() = 0;
    // Each text comes with the length it would have, found without copying the text, so that
    // one no command line could hold is never copied.
    virtual std::wstring GetLineText() = 0;
    virtual size_t GetLineTextLength() = 0;
    // The selection as one text, or the word at the caret.
    virtual std::wstring GetWordText() = 0;
    virtual size_t GetWordTextLength() = 0;
    virtual std::wstring GetDocText() = 0;
    virtual size_t GetDocTextLength() = 0;
    // The selection; empty without one.
    virtual std::wstring GetSelText() = 0;
    virtual size_t GetSelTextLength() = 0;
};

// Replaces every macro of the text in one pass: a value that itself holds "$(...)" stays as it
// is. Without a document the eight file macros are removed and the others kept as written.
// With commandLine set the text is a command line that CommandLineToArgvW splits: every value
// is inserted so that it reads back exactly (quoted where it holds blanks, quotes or characters
// a command shell acts on, escaped inside quotes the user wrote). shellUnsafe, when given, is
// set once a value holding a double quote, "%" or a line break was inserted, or a value where
// the command prompt's reading of the user's quotes (each quote toggles) differs from the
// program's (a backslash escapes a quote). A text value (the document, the selection, the word,
// the line) is never copied when it alone is as long as a command line can be: it is left out,
// and leftOut, when given, grows by its length once for each place it would have gone; bang,
// when given, is set once a value holding "!" was inserted; noFile, when given, once
// "$(FilePath)" or "$(SelFilePath)" had no file to name (a temporary copy that failed).
std::wstring ExpandToolMacros(IQVToolMacroSource* source, const std::wstring& text, bool commandLine,
                             bool* shellUnsafe = nullptr, size_t* leftOut = nullptr, bool* bang = nullptr,
                             bool* noFile = nullptr);
// Whether the text hands a tool a file by name: the document's ("$(FilePath)", "$(FileName)",
// "$(FileExt)") or, with selectedTab, the marked tab's ("$(SelFilePath)").
bool NamesToolFile(const std::wstring& text, bool selectedTab);
// Removes "$(FilePath)", "$(FileDir)", "$(FileName)", "$(FileExt)", "$(CurLine)",
// "$(CurColumn)", "$(SelFilePath)" and "$(SelFileDir)".
std::wstring StripFileMacros(const std::wstring& text);
// Expands "%WINDIR%", "%WinDir%", "%PROGRAMFILES%", "%ProgramFiles%", "%SYSTEMROOT%" and
// "%SystemRoot%" (exactly so spelt); every other text stays.
std::wstring ExpandEnvironmentFolders(const std::wstring& text);

// The longest command line the system starts a program with, terminating zero included.
constexpr size_t kMaxToolCommandLine = 32767;

struct QV_TOOL_COMMAND {
    std::wstring program;     // for ShellExecute's file
    std::wstring parameters;  // its parameters
    std::wstring folder;      // its working folder
};
// A tool's command: the program gets the folder variables and then the macros, the parameters
// the macros as a command line, the folder the macros. False, with the text to show the user in
// refusal, when the program and its parameters would not fit in one command line, when a value
// was too long for the working folder, when a text of a document still being read is asked for,
// when "$(FilePath)" or "$(SelFilePath)" has no file to name (a temporary copy failed),
// or when the program reads its command line by the command prompt's rules and a value holds a
// double quote, "%" or a line break, or sits where the prompt and the program read the user's
// quotes differently. The program is judged as the system finds it: a batch file also when named
// with dots at its end, a name without an extension that the search may find as a batch file, a
// shortcut or a file type the prompt opens. A value with a "!" is refused there too: a batch
// file or a command the prompt runs may turn delayed expansion on, and no quoting keeps a "!"
// both where it is on and where it is off. The prompt is started with /V:OFF (a batch file
// through "cmd.exe /D /V:OFF /S /C", the system's cmd.exe), for the user's own text. For the
// command prompt the command of /C, /K or /R is wrapped in the pair of quotes the prompt drops
// from a command that begins with a quote.
bool PrepareToolCommand(IQVToolMacroSource* source, const std::wstring& toolPath, const std::wstring& commandLine,
                        const std::wstring& workPath, QV_TOOL_COMMAND& command, std::wstring& refusal);
