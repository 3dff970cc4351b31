// Tool macros: one pass over the text that finds the macros, values computed only for those that
// occur, command-line quoting by the rules CommandLineToArgvW reads, and the folder variables.
#include "base/ToolMacros.h"
#include <windows.h>
#include <shlwapi.h>
#include <algorithm>
#include <cwctype>
#include <string_view>
#include "base/Folders.h"
#include "base/Utility.h"
#include "platform/WideFormat.h"

namespace {

enum Macro {
    kFilePath, kFileDir, kFileName, kFileExt, kCurLine, kCurColumn, kSelFilePath, kSelFileDir,
    kAppDir, kLineText, kWordText, kDocText, kSelText, kMacroCount
};
// Table order is the order values are computed in: "$(FileName)" and "$(FileExt)" of a document
// without a file read the temporary copy that "$(FilePath)" made.
const std::wstring_view kNames[kMacroCount] = {
    L"$(FilePath)", L"$(FileDir)",    L"$(FileName)", L"$(FileExt)", L"$(CurLine)",
    L"$(CurColumn)", L"$(SelFilePath)", L"$(SelFileDir)", L"$(AppDir)", L"$(LineText)",
    L"$(WordText)", L"$(DocText)", L"$(SelText)",
};
constexpr int kFileMacroCount = kSelFileDir + 1;  // the macros that need a document

// The macro that starts at pos, or -1.
int MacroAt(const std::wstring& text, size_t pos, int count)
{
    if (text.compare(pos, 2, L"$(") != 0)
        return -1;
    for (int m = 0; m < count; ++m)
        if (text.compare(pos, kNames[m].size(), kNames[m]) == 0)
            return m;
    return -1;
}

// Characters a command shell acts on, and blanks: a value holding one is quoted.
bool NeedsQuotes(const std::wstring& value)
{
    return value.find_first_of(L" \t\"&|<>^%(),;=") != std::wstring::npos;
}

// The value as CommandLineToArgvW reads it back: inside the user's quotes escaped, outside them
// quoted when it needs to be.
std::wstring CommandLineValue(const std::wstring& value, bool inQuotes, bool quoteFollows)
{
    if (!inQuotes && NeedsQuotes(value))
        return QuoteArgument(value);
    return EscapeArgumentText(value, quoteFollows);
}

bool IsCommandPrompt(const std::wstring& name)
{
    return _wcsicmp(name.c_str(), L"cmd.exe") == 0 || _wcsicmp(name.c_str(), L"cmd") == 0;
}

// How the program a tool names reads its command line.
enum class ProgramKind {
    Plain,     // a program that splits its command line itself
    Prompt,    // the command prompt, started as named with /V:OFF put first
    Batch,     // a batch file, run through a command prompt started here with /V:OFF
    AnyShell,  // may reach the command prompt in a way not seen here (a shortcut, a file type
               // opened by the prompt, a name the search may find as a batch file): nothing
               // the prompt acts on is handed to it
};

bool IsBatchExtension(const wchar_t* extension)
{
    return _wcsicmp(extension, L".bat") == 0 || _wcsicmp(extension, L".cmd") == 0;
}

// The program's path as the system takes it: without the quotes and blanks around it, and
// without the dots and blanks at its end, which the system drops.
std::wstring ProgramPath(const std::wstring& program)
{
    const size_t first = program.find_first_not_of(L" \t\"");
    if (first == std::wstring::npos)
        return std::wstring();
    std::wstring path = program.substr(first, program.find_last_not_of(L" \t\"") - first + 1);
    const size_t last = path.find_last_not_of(L". ");
    path.resize(last == std::wstring::npos ? 0 : last + 1);
    return path;
}

// Whether a name without an extension may be found as a batch file where the system looks for
// programs (the tool's folder first, then the usual search).
bool SearchFindsBatchFile(const std::wstring& path, const std::wstring& folder)
{
    for (const wchar_t* extension : {L".bat", L".cmd"}) {
        wchar_t found[MAX_PATH] = {};
        if ((!folder.empty() && SearchPathW(folder.c_str(), path.c_str(), extension, MAX_PATH, found, nullptr) > 0) ||
            SearchPathW(nullptr, path.c_str(), extension, MAX_PATH, found, nullptr) > 0)
            return true;
    }
    return false;
}

// Whether the file type's open command runs through the command prompt, or runs the file
// itself as a program ("%1").
bool FileTypeOpensInPrompt(const wchar_t* extension)
{
    wchar_t executable[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (FAILED(AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE, extension, L"open", executable, &size)))
        return false;  // no program opens it: the system cannot start it either
    const std::wstring name = PathFindFileNameW(executable);
    return IsCommandPrompt(name) || name.find(L"%1") != std::wstring::npos || wcsstr(executable, L"%1");
}

ProgramKind ClassifyProgram(const std::wstring& program, const std::wstring& folder)
{
    const std::wstring path = ProgramPath(program);
    const std::wstring name = PathFindFileNameW(path.c_str());
    const wchar_t* extension = PathFindExtensionW(name.c_str());
    if (IsCommandPrompt(name))
        return ProgramKind::Prompt;
    if (IsBatchExtension(extension))
        return ProgramKind::Batch;
    if (*extension == L'\0')
        return SearchFindsBatchFile(path, folder) ? ProgramKind::AnyShell : ProgramKind::Plain;
    if (_wcsicmp(extension, L".exe") == 0 || _wcsicmp(extension, L".com") == 0)
        return ProgramKind::Plain;
    // A shortcut may lead to a batch file; another file is opened by its type's program.
    static const wchar_t* const kLinks[] = {L".lnk", L".pif", L".url", L".scf"};
    for (const wchar_t* link : kLinks)
        if (_wcsicmp(extension, link) == 0)
            return ProgramKind::AnyShell;
    return FileTypeOpensInPrompt(extension) ? ProgramKind::AnyShell : ProgramKind::Plain;
}

std::wstring CommandPromptProgram()
{
    wchar_t folder[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return L"cmd.exe";
    return std::wstring(folder) + L"\\cmd.exe";
}

// Where the command of the prompt's /C, /K or /R begins in its parameters (after the switches
// and the blanks), or npos.
size_t CommandPromptCommand(const std::wstring& parameters)
{
    for (size_t pos = parameters.find_first_not_of(L" \t"); pos != std::wstring::npos;
         pos = parameters.find_first_not_of(L" \t", parameters.find_first_of(L" \t", pos))) {
        if (parameters[pos] != L'/')
            return std::wstring::npos;
        const wint_t option = pos + 1 < parameters.size() ? towlower(parameters[pos + 1]) : 0;
        if (option == L'c' || option == L'k' || option == L'r') {
            const size_t command = parameters.find_first_not_of(L" \t", pos + 2);
            return command == std::wstring::npos ? parameters.size() : command;
        }
    }
    return std::wstring::npos;
}

// Whether the text names a macro whose value is the document's text or a part of it.
bool NamesDocumentText(const std::wstring& text)
{
    for (size_t pos = text.find(L"$("); pos != std::wstring::npos; pos = text.find(L"$(", pos + 1)) {
        const int m = MacroAt(text, pos, kMacroCount);
        if (m == kLineText || m == kWordText || m == kDocText || m == kSelText)
            return true;
    }
    return false;
}

std::wstring FileNameWithoutExtension(const std::wstring& path)
{
    std::wstring name = PathFindFileNameW(path.c_str());
    size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring ExtensionWithoutDot(const std::wstring& path)
{
    const wchar_t* ext = PathFindExtensionW(path.c_str());
    return *ext == L'.' ? std::wstring(ext + 1) : std::wstring();
}

// A text value by its length first: one that alone fills a command line is not copied, and its
// length is answered instead.
size_t TakeText(IQVToolMacroSource* source, size_t (IQVToolMacroSource::*lengthOf)(),
                std::wstring (IQVToolMacroSource::*textOf)(), std::wstring& value)
{
    const size_t length = (source->*lengthOf)();
    if (length >= kMaxToolCommandLine)
        return length;
    value = (source->*textOf)();
    return 0;
}

// Values of the macros that occur (the others stay empty), in table order. A text that no
// command line could hold is not copied: it stays empty and its length goes into leftOut.
void ComputeValues(IQVToolMacroSource* source, const bool used[kMacroCount], std::wstring values[kMacroCount],
                   size_t leftOut[kMacroCount], bool* noFile)
{
    std::wstring path = source->GetPathName();
    if (used[kFilePath]) {
        if (path.empty())
            path = source->WriteTempCopy();
        values[kFilePath] = path;
        if (path.empty() && noFile)
            *noFile = true;
    }
    if (used[kFileDir])
        values[kFileDir] = source->GetFolder();
    if (used[kFileName])
        values[kFileName] = path.empty() ? std::wstring() : FileNameWithoutExtension(path);
    if (used[kFileExt])
        values[kFileExt] = ExtensionWithoutDot(path);
    if (used[kCurLine] || used[kCurColumn]) {
        int32_t column = 0, line = 0;
        source->GetCaret(&column, &line);
        values[kCurLine] = FormatText(L"%d", static_cast<int>(line + 1));
        values[kCurColumn] = FormatText(L"%d", static_cast<int>(column + 1));
    }
    if (used[kSelFilePath] || used[kSelFileDir]) {
        std::wstring selected = source->GetSelectedTabPath();
        if (selected.empty() && noFile)
            *noFile = true;
        values[kSelFilePath] = selected;
        values[kSelFileDir] = selected.empty() ? std::wstring() : GetFileFolder(selected);
    }
    if (used[kAppDir])
        values[kAppDir] = GetModuleFolder();
    if (used[kLineText])
        leftOut[kLineText] = TakeText(source, &IQVToolMacroSource::GetLineTextLength, &IQVToolMacroSource::GetLineText,
                                      values[kLineText]);
    if (used[kWordText])
        leftOut[kWordText] = TakeText(source, &IQVToolMacroSource::GetWordTextLength, &IQVToolMacroSource::GetWordText,
                                      values[kWordText]);
    if (used[kDocText])
        leftOut[kDocText] = TakeText(source, &IQVToolMacroSource::GetDocTextLength, &IQVToolMacroSource::GetDocText,
                                     values[kDocText]);
    if (used[kSelText])
        leftOut[kSelText] = TakeText(source, &IQVToolMacroSource::GetSelTextLength, &IQVToolMacroSource::GetSelText,
                                     values[kSelText]);
}

// The one pass: macros among the first count of the table become their values, every other
// text is copied; values are never looked at again.
std::wstring Replace(const std::wstring& text, int count, const std::wstring values[kMacroCount], bool commandLine,
                     bool* shellUnsafe = nullptr, bool* bang = nullptr)
{
    std::wstring out;
    out.reserve(text.size());
    bool inQuotes = false;
    bool inPromptQuotes = false;  // as the command prompt reads quotes: each one toggles
    size_t backslashes = 0;  // run of backslashes just copied from the text
    for (size_t pos = 0; pos < text.size();) {
        int m = MacroAt(text, pos, count);
        if (m < 0) {
            wchar_t c = text[pos++];
            if (c == L'"' && backslashes % 2 == 0)
                inQuotes = !inQuotes;
            if (c == L'"')
                inPromptQuotes = !inPromptQuotes;
            backslashes = c == L'\\' ? backslashes + 1 : 0;
            out += c;
            continue;
        }
        pos += kNames[m].size();
        // After a backslash and a quote of the user's the prompt is inside quotes where the
        // program is not, or the other way round: no quoting serves both.
        if (shellUnsafe && (values[m].find_first_of(L"\"%\r\n") != std::wstring::npos ||
                            (inQuotes != inPromptQuotes && !values[m].empty())))
            *shellUnsafe = true;
        if (bang && values[m].find(L'!') != std::wstring::npos)
            *bang = true;
        if (commandLine) {
            // Backslashes meet a quote across the value's edges: the value's own trailing ones
            // join a run of the user's that ends in a quote, and the run written before it stood
            // before ordinary text, so it is doubled when the value puts a quote right after it.
            const size_t next = text.find_first_not_of(L'\\', pos);
            const bool quoteFollows = next != std::wstring::npos && text[next] == L'"';
            const std::wstring value = CommandLineValue(values[m], inQuotes, quoteFollows);
            const size_t lead = value.find_first_not_of(L'\\');
            if (lead == std::wstring::npos ? quoteFollows : value[lead] == L'"')
                out.append(out.size() - out.find_last_not_of(L'\\') - 1, L'\\');
            out += value;
        } else {
            out += values[m];
        }
        backslashes = 0;
    }
    return out;
}

}  // namespace

bool NamesToolFile(const std::wstring& text, bool selectedTab)
{
    for (size_t pos = text.find(L"$("); pos != std::wstring::npos; pos = text.find(L"$(", pos + 1)) {
        const int m = MacroAt(text, pos, kMacroCount);
        if (selectedTab ? m == kSelFilePath : (m == kFilePath || m == kFileName || m == kFileExt))
            return true;
    }
    return false;
}

std::wstring StripFileMacros(const std::wstring& text)
{
    static const std::wstring empty[kMacroCount];
    return Replace(text, kFileMacroCount, empty, false);
}

std::wstring ExpandToolMacros(IQVToolMacroSource* source, const std::wstring& text, bool commandLine,
                             bool* shellUnsafe, size_t* leftOut, bool* bang, bool* noFile)
{
    if (!source || !source->HasDocument())
        return StripFileMacros(text);
    bool used[kMacroCount] = {};
    size_t occurrences[kMacroCount] = {};
    for (size_t pos = 0; pos < text.size();) {
        int m = MacroAt(text, pos, kMacroCount);
        if (m < 0) {
            ++pos;
            continue;
        }
        used[m] = true;
        ++occurrences[m];
        pos += kNames[m].size();
    }
    std::wstring values[kMacroCount];
    size_t valuesLeftOut[kMacroCount] = {};
    ComputeValues(source, used, values, valuesLeftOut, noFile);
    if (leftOut)
        for (int m = 0; m < kMacroCount; ++m)
            *leftOut += valuesLeftOut[m] * occurrences[m];
    return Replace(text, kMacroCount, values, commandLine, shellUnsafe, bang);
}

std::wstring ExpandEnvironmentFolders(const std::wstring& text)
{
    static const wchar_t* const kVariables[] = {
        L"%WINDIR%", L"%WinDir%", L"%PROGRAMFILES%", L"%ProgramFiles%", L"%SYSTEMROOT%", L"%SystemRoot%",
    };
    std::wstring out = text;
    for (const wchar_t* variable : kVariables) {
        const std::wstring name = variable;
        if (out.find(name) == std::wstring::npos)
            continue;
        DWORD n = ExpandEnvironmentStringsW(variable, nullptr, 0);
        if (n == 0)
            continue;
        std::wstring value(n, L'\0');
        n = ExpandEnvironmentStringsW(variable, value.data(), n);
        if (n == 0 || n > value.size())
            continue;
        value.resize(n - 1);
        for (size_t pos = out.find(name); pos != std::wstring::npos; pos = out.find(name, pos + value.size()))
            out.replace(pos, name.size(), value);
    }
    return out;
}

bool PrepareToolCommand(IQVToolMacroSource* source, const std::wstring& toolPath, const std::wstring& commandLine,
                        const std::wstring& workPath, QV_TOOL_COMMAND& command, std::wstring& refusal)
{
    // A document still being read gives only the part read so far: the tool would run on it
    // as if it were the whole text.
    if (source && source->HasDocument() && !source->IsTextComplete() &&
        (NamesDocumentText(toolPath) || NamesDocumentText(commandLine) || NamesDocumentText(workPath))) {
        refusal = L"文書をまだ読み込んでいるため、その本文を渡すツールは実行できません。\n読み込みが終わってから、もう一度実行してください。";
        return false;
    }
    size_t leftOut = 0;
    bool noFile = false;
    command.program = ExpandToolMacros(source, ExpandEnvironmentFolders(toolPath), false, nullptr, &leftOut, nullptr, &noFile);
    // The command prompt drops the first quote of a command that begins with one, and the last
    // quote of the line, before it reads the command: what it reads then is not what the values
    // were quoted for, and a value's "&" could end up outside quotes. So the command is expanded
    // as the prompt will read it (without a pair the user wrapped around it for the prompt to
    // drop) and then wrapped in one pair for the prompt to drop.
    const ProgramKind kind = ClassifyProgram(command.program, ExpandToolMacros(source, workPath, false));
    const bool prompt = kind == ProgramKind::Prompt;
    std::wstring parameters = commandLine;
    if (prompt) {
        const size_t start = CommandPromptCommand(parameters);
        const size_t last = parameters.find_last_not_of(L" \t");
        if (start != std::wstring::npos && parameters.compare(start, 2, L"\"\"") == 0 && last > start + 1 &&
            parameters[last] == L'"')
            parameters = parameters.substr(0, start) + parameters.substr(start + 1, last - start - 1) + parameters.substr(last + 1);
    }
    bool shellUnsafe = false, bang = false;
    command.parameters = ExpandToolMacros(source, parameters, true, &shellUnsafe, &leftOut, &bang, &noFile);
    if (prompt) {
        const size_t start = CommandPromptCommand(command.parameters);
        if (start < command.parameters.size() && command.parameters[start] == L'"')
            command.parameters = command.parameters.substr(0, start) + L'"' + command.parameters.substr(start) + L'"';
    }
    size_t folderLeftOut = 0;
    command.folder = ExpandToolMacros(source, workPath, false, nullptr, &folderLeftOut, nullptr, &noFile);
    // An empty name would start the tool on no file, or on another one, as if all went well.
    if (noFile) {
        refusal = L"ツールに渡すファイルを用意できなかったため、実行できません。\n(無題の文書を一時ファイルに書き出せなかったか、選択したタブの文書がありません。)";
        return false;
    }
    // A value left out of the folder would start the tool in another folder than the one asked for.
    if (folderLeftOut > 0 || command.folder.size() >= kMaxToolCommandLine) {
        refusal = FormatText(L"ツールの作業フォルダーが長すぎるため、実行できません。\n(%zu 文字。)",
                             command.folder.size() + folderLeftOut);
        return false;
    }
    // The command prompt, which also runs every batch file, takes the backslash before a quote
    // for a plain character, expands "%...%" before it looks at quotes (a variable can bring a
    // quote of its own) and ends the command at a line break: with any of them in the text,
    // what follows could run as a command of its own. Where delayed expansion is on, "!name!" is
    // expanded after the quotes were read, and a caret that would keep a "!" stays where it is
    // off: no quoting holds a "!" in both. The prompt is started here with /V:OFF (for the
    // user's own text), but a batch file turns it on for itself with setlocal, and the command
    // of /C may start another prompt with /V:ON: a "!" from a value is refused as well.
    const bool shell = kind != ProgramKind::Plain;
    if (shell && (shellUnsafe || bang)) {
        refusal = L"ツールに渡す文字列に二重引用符 (\")、%、! または改行が含まれているため、バッチ ファイルやコマンド プロンプトでは実行できません。";
        return false;
    }
    if (prompt) {
        command.parameters = L"/V:OFF " + command.parameters;
    } else if (kind == ProgramKind::Batch) {
        // /S: the prompt drops the outer pair of quotes and runs the rest as written.
        command.parameters = L"/D /V:OFF /S /C \"\"" + ProgramPath(command.program) + L"\"" +
                             (command.parameters.empty() ? L"" : L" " + command.parameters) + L"\"";
        command.program = CommandPromptProgram();
    }
    // The system starts the program with its quoted path, a blank and the parameters.
    const size_t length = command.program.size() + 2 + 1 + command.parameters.size() + 1 + leftOut;
    if (length <= kMaxToolCommandLine)
        return true;
    refusal = FormatText(L"ツールのコマンドラインが長すぎるため、実行できません。\n(%zu 文字。実行できるのは %zu 文字までです。)",
                         length - 1, kMaxToolCommandLine - 1);
    return false;
}
