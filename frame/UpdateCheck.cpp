// The version file's request, its reading, and the offer made of it.
#include "frame/UpdateCheck.h"

#include <vector>

#include "base/HttpGet.h"
#include "base/UpdateRules.h"
#include "platform/WideFormat.h"
#include "text/TextFileR.h"

bool ParseVersionReply(const uint8_t* bytes, size_t size, QV_VERSION_REPLY* reply)
{
    *reply = QV_VERSION_REPLY{};
    // The cap applies before decoding, so a line that crosses it is cut there and the lines after
    // it stay empty.
    if (size > kVersionReplyMaxBytes)
        size = kVersionReplyMaxBytes;
    if (size == 0)
        return false;
    TextFileR reader(0, 932);
    if (!reader.CreateReader(bytes, size))
        return false;
    // The order of this table is the order of the lines in the version file.
    std::wstring* fields[] = {&reply->latestVersion, &reply->archiveHash, &reply->packageAddress,
                              &reply->noticeAddress};
    CQVString line;
    for (std::wstring* field : fields) {
        // A short reply is no error in itself: the fields not reached keep the empty text set at
        // the start.
        if (!reader.ReadLine(line))
            break;
        *field = line.GetString();
    }
    // Three lines are enough, since the notice page is optional. The hash is not judged here;
    // MakeUpdateOffer refuses a reply whose hash is malformed.
    return !reply->latestVersion.empty() && !reply->packageAddress.empty();
}

std::wstring VersionRequestHeaders(const QV_OS_VERSION_RECORD& os, LANGID uiLanguage)
{
    const bool wide = os.architecture == PROCESSOR_ARCHITECTURE_IA64 || os.architecture == PROCESSOR_ARCHITECTURE_AMD64;
    // Windows 10 on AMD64 with a US English interface sends version 10.0, architecture 64 and
    // language 1033.
    return FormatText(L"Cache-Control: no-cache\r\nClient-Version: %lu.%lu\r\nClient-Architecture: %d\r\n"
                      L"Client-Language: %d\r\n",
                      os.info.dwMajorVersion, os.info.dwMinorVersion, wide ? 64 : 32, static_cast<int>(uiLanguage));
}

bool FetchVersionInfo(const std::wstring& server, const std::wstring& clientText, QV_VERSION_REPLY* reply)
{
    *reply = QV_VERSION_REPLY{};
    // Checked before the request is built, so a refused server is never contacted.
    if (!IsAllowedUpdateServer(server))
        return false;
    std::wstring root = server;
    // The server may be given with or without its last slash; both forms lead to the same address
    // and referrer.
    if (root.back() != L'/')
        root += L'/';
    QV_HTTP_REQUEST request;
    request.url = root + L"Vemo/version.txt";
    request.referrer = root;
    request.userAgent = L"Vemo/" + GetProgramVersion(false, false) + L"/" + clientText;
    request.headers = VersionRequestHeaders(GetOsVersionRecord(), GetUserDefaultUILanguage());
    request.maxBytes = kVersionReplyMaxBytes;
    std::vector<uint8_t> body;
    // The first callback judges the status, the second gathers the body, which may come in several
    // pieces.
    QV_HTTP_RESULT result = HttpGet(request, [](DWORD status) { return status >= 200 && status <= 399; },
                                    [&body](const uint8_t* bytes, size_t size) {
                                        body.insert(body.end(), bytes, bytes + size);
                                        return true;
                                    });
    // Whatever was gathered before a failed transfer is dropped, so a partial version file is
    // never parsed.
    if (result.outcome != QV_HTTP_OUTCOME::Done)
        return false;
    return ParseVersionReply(body.data(), body.size(), reply);
}

bool MakeUpdateOffer(const std::wstring& running, const QV_VERSION_REPLY& reply, const std::wstring& server,
                     QV_UPDATE_OFFER* offer)
{
    std::wstring versionText;
    if (!IsNewerVersionOffered(running, reply.latestVersion, &versionText))
        return false;
    // Both tests come before the first write to the offer, so a refused reply leaves the caller's
    // offer as it was.
    if (!IsSha256Text(reply.archiveHash) || !IsAllowedPackageAddress(reply.packageAddress, server))
        return false;
    offer->versionText = versionText;
    offer->helperArgument = MakeServerUpdateArgument(reply.packageAddress, reply.archiveHash);
    // An unacceptable notice page costs only the page; the update is still offered.
    offer->noticeAddress = IsAllowedNoticeAddress(reply.noticeAddress, server) ? reply.noticeAddress : L"";
    return true;
}
