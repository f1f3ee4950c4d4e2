// How hard the load tests push: full counts in a normal build, fewer under the
// sanitizers, whose bookkeeping makes every thread and every byte dearer.
#pragma once

#include <cstddef>

namespace httpd::test {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool UnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr bool UnderSanitizer = true;
#else
constexpr bool UnderSanitizer = false;
#endif
#else
constexpr bool UnderSanitizer = false;
#endif

// The normal count, or the sanitized one in a sanitizer build.
constexpr std::size_t Scaled(std::size_t normal, std::size_t sanitized)
{
    return UnderSanitizer ? sanitized : normal;
}

}
