// HttpGet: one GET request through the system's HTTP client (WinINet), with time-outs, the
// certificate checked in full, redirects followed only to https on the same host, the final
// status reported, and the body handed on in pieces with
// a cap on its size. The update check reads the version file with it and the helper downloads
// the update archive. Blocking; keeps no state between calls, so any thread may call it.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

struct QV_HTTP_REQUEST {
    std::wstring url;            // "https://host[:port]/path" (or "http://")
    std::wstring userAgent;
    std::wstring headers;        // extra request lines, each ending in "\r\n"; may be empty
    std::wstring referrer;       // may be empty
    uint64_t maxBytes = 0;       // the body is cut here (a longer body is not an error)
    DWORD timeoutMs = 30000;     // connect, send and each receive
};

enum class QV_HTTP_OUTCOME {
    Done,           // the whole body (up to maxBytes) was handed on
    NoConnection,   // the address was not understood, or no connection or request could be made
    BadStatus,      // the server answered with a status the caller did not accept
    ReadFailed,     // a read failed, or the body ended before the length the server announced
    SinkRefused,    // the sink returned false (it could not store a piece)
    RefusedRedirect,  // a redirect led elsewhere than https on the same host, or too many followed
};

// Redirects followed at most, each only to an https address on the host first asked.
constexpr int kMaxHttpRedirects = 3;

struct QV_HTTP_RESULT {
    QV_HTTP_OUTCOME outcome = QV_HTTP_OUTCOME::NoConnection;
    DWORD status = 0;      // the final HTTP status, 0 when none was received
    uint64_t bytes = 0;    // bytes handed to the sink
};

// Runs the request. `acceptStatus` decides whether the body of a status is read at all; `sink`
// takes each piece of the body in order and returns false to stop.
QV_HTTP_RESULT HttpGet(const QV_HTTP_REQUEST& request, const std::function<bool(DWORD status)>& acceptStatus,
                       const std::function<bool(const uint8_t* bytes, size_t size)>& sink);
