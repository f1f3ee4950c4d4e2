// PassPrivateLink: the key read from the URL's first segment and compared in
// constant time, the redirect, and the replies to a request without the key.
#include "server/routing/PrivateLinkCheck.h"

#include "platform/clock/Ticks.h"
#include "server/intake/Request.h"
#include "server/replies/SendErrorReply.h"
#include "server/replies/StatusLineTable.h"
#include "server/routing/LinkGuesses.h"
#include "server/session/ConnectionRecord.h"
#include "server/session/WindowNotices.h"
#include "server/text/LinkKeyText.h"
#include "settings/LinkKey.h"
#include "settings/ServerSettings.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum class KeyMatch { Missing, Bare, Inside };

// Whether the URL starts with "/KEY" and what follows it: "/" (Inside), nothing
// (Bare), or anything else (Missing); compared in constant time (KeySpelledAt).
KeyMatch MatchKey(const char* url, const char* key, std::size_t* prefixLength)
{
    const std::size_t spelled = url[0] == '/' ? KeySpelledAt(url + 1, key) : 0;
    if (spelled == 0)
        return KeyMatch::Missing;
    const std::size_t at = 1 + spelled;
    std::size_t taken = 0;
    const bool inside = ReadKeyLetter(url + at, &taken) == '/';
    // The URL's end, not a "%00" that reads as one.
    const bool bare = taken == 0;
    if (!inside && !bare)
        return KeyMatch::Missing;
    *prefixLength = at;
    return inside ? KeyMatch::Inside : KeyMatch::Bare;
}

// What browsers ask for by themselves, not from a link: never counted as a guess.
bool IsBrowserOwnRequest(const char* url)
{
    if (std::strcmp(url, "/favicon.ico") == 0)
        return true;
    constexpr const char* touchIcon = "/apple-touch-icon";
    const std::size_t length = std::strlen(url);
    return std::strncmp(url, touchIcon, std::strlen(touchIcon)) == 0 && length >= 4
        && std::strcmp(url + length - 4, ".png") == 0 && !std::strchr(url + 1, '/');
}

void RefuseWithoutKey(ConnectionRecord* record, const Request& request)
{
    const ReplyBody body = ReplyBodyFor(request);
    const GuessVerdict verdict = IsBrowserOwnRequest(request.RequestUrl)
        ? GuessVerdict::NotFound
        : CountMissingKey(record->AddressNumber, platform::clock::GetTickCount());
    if (verdict == GuessVerdict::NotFound)
        return SendErrorReply(record, request.RequestUrl, Status::NotFound, body);
    const std::uint32_t seconds = GuessRefusalSeconds();
    if (verdict == GuessVerdict::RefusalStarts) {
        char line[128];
        std::snprintf(line, sizeof line, "Requests without the link from %s are refused for %s.", record->ClientAddress,
            seconds == 60 ? "a minute" : (std::to_string(seconds) + " seconds").c_str());
        LogLine(line);
    }
    char retryAfter[32];
    std::snprintf(retryAfter, sizeof retryAfter, "Retry-After: %u", static_cast<unsigned>(seconds));
    SendErrorReply(record, request.RequestUrl, Status::ServiceUnavailable, body, retryAfter);
}

}

bool PassPrivateLink(
    ConnectionRecord* record, const Request& request, const ServerSettingsRecord& settings, std::size_t* prefixLength)
{
    *prefixLength = 0;
    if (!settings.PrivateLink)
        return true;
    const KeyMatch match = MatchKey(request.RequestUrl, settings.LinkKey, prefixLength);
    if (match == KeyMatch::Missing) {
        RefuseWithoutKey(record, request);
        return false;
    }
    NoteLinkHolder(record->AddressNumber, platform::clock::GetTickCount());
    if (match == KeyMatch::Bare) {
        // Relative links and a browser's idea of the folder need the '/'.
        const std::string location = std::string("Location: /") + settings.LinkKey + "/";
        SendErrorReply(record, request.RequestUrl, Status::MovedPermanently, ReplyBodyFor(request), location.c_str());
        return false;
    }
    return true;
}
