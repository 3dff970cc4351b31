// What the association jobs know of one associated extension, and the rules every one of them
// applies to extension names, ProgIDs and icon locations. Extensions are kept without their
// leading period. The registry and the dialogs take names and paths as UTF-16, so that an icon
// file or a program folder outside the system code page reaches the registry whole; "Vemo.ini"
// holds the extensions, which are plain ASCII names.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace helper {

// The name the Default Programs registration and the default-app prompts give the editor.
inline constexpr wchar_t kAssociationApplicationName[] = L"Vemo";

struct QV_ASSOCIATION_INFO {
    std::wstring typeName;  // the text Explorer shows for the file type
    std::wstring iconFile;  // the file holding the icon
    int iconIndex = 0;      // as the shell's icon extraction reads it: negative names a resource id

    bool operator==(const QV_ASSOCIATION_INFO& other) const
    {
        return typeName == other.typeName && iconFile == other.iconFile && iconIndex == other.iconIndex;
    }
    bool operator!=(const QV_ASSOCIATION_INFO& other) const { return !(*this == other); }
};

// Extension → what is associated with it, ordered by exact comparison of the names.
using QV_ASSOCIATION_MAP = std::map<std::wstring, QV_ASSOCIATION_INFO>;

// The helper runs elevated and makes registry key names of extensions: only a plain name is
// taken (letters A-Z and a-z, digits, "_", "+" and "-"; at most 64 of them), so that no text
// from a user or a settings file can name the classes root itself, another key below it, or a
// key nested inside another program's.
bool IsPlainExtension(const std::wstring& extension);

// "Vemo." and the extension: the ProgID the editor registers an extension under.
std::wstring MakeProgId(const std::wstring& extension);

// The index of the document icon of an extension among VemoHelper's own icons (exact case):
// txt 2, c 3, cpp 4, h 5, ini 6, log 7, csv 8, tsv 9, any other 1.
int GetDefaultIconIndex(const std::wstring& extension);

// A "DefaultIcon" value split at its last comma: the file before it and the number after it
// (as strtol reads it). Without a comma the file is empty and the number is read from the whole
// text; an empty value gives an empty file and 0.
void SplitIconLocation(const std::wstring& value, std::wstring& iconFile, int& iconIndex);
// "%s,%d": the file, a comma and the index.
std::wstring FormatIconLocation(const std::wstring& iconFile, int iconIndex);

// Whether the edited list differs from the loaded one: another count of extensions, or one
// whose name, type name, icon file or icon index differs (exact comparisons).
bool IsAssociationListChanged(const QV_ASSOCIATION_MAP& loaded, const QV_ASSOCIATION_MAP& edited);

// The pieces of an added text ("txt;log"): split at ';', each trimmed of blanks and tabs, empty
// pieces dropped. A piece that is no plain extension comes back too; the caller refuses it.
std::vector<std::wstring> SplitExtensionText(const std::wstring& text);

}  // namespace helper
