// Turning a request URL into a path under the root folder, and the containment rule.
#pragma once

#include <cstddef>

// A path of at most PATH_MAX bytes with its terminator, as Linux takes it.
constexpr std::size_t ResolvedPathCapacity = 4096;

// Fills path with the absolute path that the decoded URL names under localRoot: the
// root followed directly by the URL, each '\' of the URL taken as a separator, "."
// and ".." resolved. False when the path has no absolute form that fits.
bool MapUrlToPath(const char* localRoot, const char* url, char (&path)[ResolvedPathCapacity]);

// Whether path is the root (with or without a trailing '/') or lies below it.
// Bytes are compared exactly, since Linux names are case-sensitive, and only whole
// segments match: /srv/www2 is not inside /srv/www. An empty root contains nothing.
bool LiesInsideRoot(const char* path, const char* localRoot);

// Whether path is the root itself, with or without a trailing '/'.
bool IsTheRoot(const char* path, const char* localRoot);
