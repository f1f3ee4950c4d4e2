// The private link's check, in front of every route: while the link is on, only a
// request whose path begins with /KEY/ is served, as the path after /KEY.
#pragma once

#include <cstddef>

struct ConnectionRecord;
struct Request;
struct ServerSettingsRecord;

// Checks the request's URL against the settings' private link. True when it is to
// be served, with *prefixLength the count of the URL's bytes before the path that
// is served: 0 while the link is off, else those that spell "/KEY" (in either case,
// letters percent-encoded or not). False when the reply has been sent and the
// connection closed: a redirect of "/KEY" alone to "/KEY/", the plain 404 for any
// other URL without the key, or 503 with Retry-After once its address has guessed
// too often (LinkGuesses). The caller must not touch the record after false. Every
// route (files, listings, archives, receiving) calls it first.
bool PassPrivateLink(
    ConnectionRecord* record, const Request& request, const ServerSettingsRecord& settings, std::size_t* prefixLength);
