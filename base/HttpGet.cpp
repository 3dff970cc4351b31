// HttpGet: a GET request through WinINet with time-outs, status and length checks.
#include "base/HttpGet.h"

#include <wininet.h>

#include <algorithm>
#include <vector>

namespace {

// Owns one WinINet handle.
class InternetHandle {
public:
    // Explicit, so that a raw HINTERNET never turns into an owner by accident, which would close
    // it at the end of that expression.
    explicit InternetHandle(HINTERNET handle = nullptr) : m_handle(handle) {}
    ~InternetHandle()
    {
        if (m_handle)
            InternetCloseHandle(m_handle);
    }
    // Not copyable: two owners of one handle would close it twice.
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    HINTERNET get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    HINTERNET m_handle;
};

// Handles opened later from this one inherit its time-outs, so it has to run on the session handle
// before any connection is made. A failed call is ignored and leaves WinINet's own value for that
// option.
void SetTimeouts(HINTERNET handle, DWORD ms)
{
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
        InternetSetOptionW(handle, option, &ms, sizeof ms);
}

// Reads the body of an accepted answer into the sink, up to maxBytes.
QV_HTTP_RESULT ReadBody(HINTERNET http, uint64_t maxBytes,
                        const std::function<bool(const uint8_t* bytes, size_t size)>& sink, QV_HTTP_RESULT result)
{
    // A body that ends before the announced length was cut off on its way.
    uint64_t announced = 0;
    // Tells an answer without a Content-Length, whose end cannot be checked, from one that
    // announces 0 bytes.
    bool hasLength = false;
    wchar_t lengthText[32] = L"";
    DWORD size = sizeof lengthText;
    // Read as text because the HTTP_QUERY_FLAG_NUMBER form fills a 32-bit DWORD, too small for
    // lengths of 4 GB and more.
    if (HttpQueryInfoW(http, HTTP_QUERY_CONTENT_LENGTH, lengthText, &size, nullptr)) {
        hasLength = true;
        // Below 2^60 one more digit gives less than 10 * 2^60 + 10, which still fits in 64 bits,
        // so the sum cannot wrap.
        for (const wchar_t* p = lengthText; *p >= L'0' && *p <= L'9' && announced < (1ULL << 60); ++p)
            announced = announced * 10 + static_cast<uint64_t>(*p - L'0');
    }

    std::vector<uint8_t> buffer(8192);
    uint64_t received = 0;
    // With maxBytes 10000 and full reads, the first asks for 8192 bytes and the second for 1808.
    // With maxBytes 0 nothing is read and the outcome is Done.
    while (result.bytes < maxBytes) {
        const DWORD want = static_cast<DWORD>(
            std::min<uint64_t>(buffer.size(), maxBytes - result.bytes));
        DWORD got = 0;
        if (!InternetReadFile(http, buffer.data(), want, &got)) {
            result.outcome = QV_HTTP_OUTCOME::ReadFailed;
            return result;
        }
        // A successful read of 0 bytes is WinINet's sign that the body has ended.
        if (got == 0)
            break;
        received += got;
        // A refused piece is not added to result.bytes.
        if (!sink(buffer.data(), got)) {
            result.outcome = QV_HTTP_OUTCOME::SinkRefused;
            return result;
        }
        result.bytes += got;
    }
    // The lengths are compared only when the body ended by itself below the cap. With 5000 bytes
    // announced, an end after 4000 is ReadFailed, but a maxBytes of 4000 gives Done.
    if (hasLength && result.bytes < maxBytes && received != announced) {
        result.outcome = QV_HTTP_OUTCOME::ReadFailed;
        return result;
    }
    result.outcome = QV_HTTP_OUTCOME::Done;
    return result;
}

// Where a redirect leads, made absolute against the address it came from; empty when the
// answer names no place.
std::wstring RedirectTarget(HINTERNET http, const std::wstring& from)
{
    wchar_t location[2048] = L"";
    // HttpQueryInfoW takes this size in bytes, while InternetCombineUrlW below counts characters.
    DWORD size = sizeof location;
    if (!HttpQueryInfoW(http, HTTP_QUERY_LOCATION, location, &size, nullptr))
        return L"";
    wchar_t combined[2048] = L"";
    DWORD length = ARRAYSIZE(combined);
    // A relative place is resolved against the current address: "c" seen from "/a/b" gives "/a/c".
    if (!InternetCombineUrlW(from.c_str(), location, combined, &length, ICU_NO_ENCODE))
        return L"";
    return combined;
}

struct UrlParts {
    INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;
};

// Splits an address into what a connection and a request need. On failure, which includes a
// component too long for its buffer, *out is left untouched.
bool CrackUrl(const std::wstring& url, UrlParts* out)
{
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    wchar_t host[256] = L"";
    wchar_t path[2048] = L"";
    wchar_t extra[2048] = L"";
    parts.lpszHostName = host;
    parts.dwHostNameLength = ARRAYSIZE(host);
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = ARRAYSIZE(path);
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = ARRAYSIZE(extra);
    // The empty test comes first because a length of 0 makes InternetCrackUrlW measure the string
    // itself.
    if (url.empty() || !InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
        return false;
    out->scheme = parts.nScheme;
    out->host = host;
    out->port = parts.nPort;
    // The query string arrives apart from the path and is joined on again: "/v.txt" and "?a=1"
    // give "/v.txt?a=1". A request needs a path, so a missing one becomes "/".
    out->path = std::wstring(path[0] ? path : L"/") + extra;
    return true;
}

bool IsRedirectStatus(DWORD status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// Each turn of the loop makes one request and ends in a return or in a followed redirect. The
// result starts as NoConnection, so the early returns need not set an outcome. ReadBody gets the
// result by value with the status already in it.
QV_HTTP_RESULT HttpGet(const QV_HTTP_REQUEST& request, const std::function<bool(DWORD status)>& acceptStatus,
                       const std::function<bool(const uint8_t* bytes, size_t size)>& sink)
{
    QV_HTTP_RESULT result;
    UrlParts first;
    if (!CrackUrl(request.url, &first))
        return result;
    if (first.scheme != INTERNET_SCHEME_HTTPS && first.scheme != INTERNET_SCHEME_HTTP)
        return result;

    InternetHandle internet(
        InternetOpenW(request.userAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!internet)
        return result;
    SetTimeouts(internet.get(), request.timeoutMs);
    // Redirects are followed here, not by the system: only to https on the same host, a few times.
    std::wstring url = request.url;
    // first stays as it is, to judge every redirect by; parts moves on with each hop.
    UrlParts parts = first;
    for (int hop = 0;; ++hop) {
        const bool secure = parts.scheme == INTERNET_SCHEME_HTTPS;
        // Declared inside the loop, so each hop closes its request and then its connection before
        // the next one opens.
        InternetHandle connection(InternetConnectW(internet.get(), parts.host.c_str(), parts.port, nullptr, nullptr,
                                                   INTERNET_SERVICE_HTTP, 0, 0));
        if (!connection)
            return result;
        // Certificates are checked in full: none of the flags that ignore a bad date or host name.
        DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI |
                      INTERNET_FLAG_NO_AUTO_REDIRECT;
        if (secure)
            flags |= INTERNET_FLAG_SECURE;
        InternetHandle http(HttpOpenRequestW(connection.get(), L"GET", parts.path.c_str(), nullptr,
                                             request.referrer.empty() ? nullptr : request.referrer.c_str(), nullptr,
                                             flags, 0));
        if (!http)
            return result;
        // Every hop has a new request handle, so the caller's headers are added again each time.
        if (!request.headers.empty())
            HttpAddRequestHeadersW(http.get(), request.headers.c_str(), static_cast<DWORD>(request.headers.size()),
                                   HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
        if (!HttpSendRequestW(http.get(), nullptr, 0, nullptr, 0))
            return result;

        DWORD status = 0;
        DWORD size = sizeof status;
        if (!HttpQueryInfoW(http.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
            result.outcome = QV_HTTP_OUTCOME::BadStatus;
            return result;
        }
        result.status = status;
        // Tested before acceptStatus, so the caller is never asked about these five codes. Others,
        // such as 304, do reach it.
        if (IsRedirectStatus(status)) {
            const std::wstring next = RedirectTarget(http.get(), url);
            UrlParts target;
            // The same server: its host and port, or its standard port when the first address
            // was plain http on the standard one.
            const bool cracked = CrackUrl(next, &target);
            // From http on port 80, https on 443 passes; from http on 8080, only https on 8080
            // does.
            const bool samePort = target.port == first.port ||
                                  (first.scheme == INTERNET_SCHEME_HTTP && first.port == INTERNET_DEFAULT_HTTP_PORT &&
                                   target.port == INTERNET_DEFAULT_HTTPS_PORT);
            // hop counts the redirects already followed: 0, 1 and 2 may go on, and a redirect at 3
            // is refused, so at most four requests are sent. An empty target fails in CrackUrl and
            // is refused here too.
            if (hop >= kMaxHttpRedirects || !cracked || target.scheme != INTERNET_SCHEME_HTTPS ||
                CompareStringOrdinal(target.host.c_str(), -1, first.host.c_str(), -1, TRUE) != CSTR_EQUAL ||
                !samePort) {
                result.outcome = QV_HTTP_OUTCOME::RefusedRedirect;
                return result;
            }
            // Both must change together: url is the base for the next relative place, parts is
            // what the next turn connects to.
            url = next;
            parts = target;
            continue;
        }
        if (!acceptStatus(status)) {
            result.outcome = QV_HTTP_OUTCOME::BadStatus;
            return result;
        }
        return ReadBody(http.get(), request.maxBytes, sink, result);
    }
}
