// The update check's side of the network: the request for the version file on the update server,
// the reading of its reply, and the offer made of it (what the notice shows and what the helper
// is handed). Blocking and without shared state: the daily check runs it on its own thread.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/VersionInfo.h"

// The version file: four lines, later ones ignored.
struct QV_VERSION_REPLY {
    std::wstring latestVersion;   // line 1: "a.b.c.d"
    std::wstring archiveHash;     // line 2: the SHA-256 of the update archive
    std::wstring packageAddress;  // line 3: where the archive is
    std::wstring noticeAddress;   // line 4: a page about the update; may be empty
};

// The part of a reply that is read; the rest is never looked at.
constexpr size_t kVersionReplyMaxBytes = 1000;

// Reads the first four lines of a reply (at most kVersionReplyMaxBytes of it), its character code
// detected with Shift-JIS for a reply that does not tell. An empty line leaves its field empty.
// True when lines 1 and 3 are not empty.
bool ParseVersionReply(const uint8_t* bytes, size_t size, QV_VERSION_REPLY* reply);

// The request lines that tell the server about this system, each ending in "\r\n".
std::wstring VersionRequestHeaders(const QV_OS_VERSION_RECORD& os, LANGID uiLanguage);

// Fetches "/Vemo/version.txt" from the server (an address IsAllowedUpdateServer accepts) with the
// user agent "Vemo/<version>/<client text>". True only for a status of 200 to 399 and a reply
// ParseVersionReply accepts.
bool FetchVersionInfo(const std::wstring& server, const std::wstring& clientText, QV_VERSION_REPLY* reply);

// What a positive check offers the user.
struct QV_UPDATE_OFFER {
    std::wstring versionText;     // "1.2.3e"
    std::wstring helperArgument;  // the argument of the helper's "UpdateFromServer"
    std::wstring noticeAddress;   // a page on the update server, or empty
};

// True when the reply offers a version newer than `running` with a well-formed archive hash and
// an archive on `server`; a notice page elsewhere than on the server is dropped.
bool MakeUpdateOffer(const std::wstring& running, const QV_VERSION_REPLY& reply, const std::wstring& server,
                     QV_UPDATE_OFFER* offer);
