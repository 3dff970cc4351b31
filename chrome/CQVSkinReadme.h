// CQVSkinReadme: a skin's read-me page ("readme.html") as plain text and a list of its web links.
// The page comes with the skin from whoever made it, so nothing in it runs: its text is taken
// out of the markup, scripts and styles are dropped, and only http and https links are offered
// to the user, who opens them in the browser one at a time.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct QV_README_LINK {
    std::wstring url;    // http or https, as the page gives it (character references decoded)
    std::wstring label;  // the link's text on the page, or the url when it has none
};

struct QV_SKIN_README {
    std::wstring text;                  // lines joined with "\r\n"
    std::vector<QV_README_LINK> links;  // the web links in page order, each url once
    bool cut = false;                   // the file was larger than kReadmeMaxBytes: only its start
};

// A read-me larger than this is read only up to it.
constexpr size_t kReadmeMaxBytes = 256 * 1024;

// Reads the file in pieces, at most kReadmeMaxBytes of it, and takes its text and links. False
// when the file cannot be opened or read (the read-me is then empty).
bool ReadSkinReadme(const std::wstring& path, QV_SKIN_README& readme);

// The text and links of a page's bytes: UTF-8 (with or without a byte-order mark), UTF-16 with a
// mark, else Shift_JIS. cut says the bytes stop inside the file: a character they split is left out.
QV_SKIN_README ParseSkinReadme(std::string_view bytes, bool cut = false);

// The link as it goes to the browser when it is an http or https URL; empty for anything else
// (a file or a path, a script, mail, another scheme, a relative link, blanks or controls inside).
std::wstring ReadmeWebLink(std::wstring_view href);
