#include "server/listings/ListingTypeText.h"

#include "platform/registry/Registry.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace registry = platform::registry;

namespace {

// Reads a key's default value as text; false when the key or the value is missing
// or the value does not fit with its terminator.
bool ReadDefaultText(const char* keyName, char (&text)[TypeTextCapacity])
{
    registry::Key* key = registry::OpenKey(registry::Hive::ClassesRoot, keyName);
    if (!key)
        return false;
    std::memset(text, 0, sizeof text);
    bool read = registry::QueryValue(key, nullptr, text, sizeof text) == registry::QueryResult::Copied
        && text[sizeof text - 1] == '\0';
    (void)registry::CloseKey(key);
    if (!read)
        text[0] = '\0';
    return read;
}

// The two lookups: the extension's class, then the class's display name.
void LookUpTypeText(const char* extension, char (&typeText)[TypeTextCapacity])
{
    typeText[0] = '\0';
    char className[TypeTextCapacity];
    if (ReadDefaultText(extension, className))
        (void)ReadDefaultText(className, typeText);
}

constexpr std::size_t CachedExtensions = 64;
constexpr std::size_t LongestCachedExtension = 15;

struct CachedType {
    char Extension[LongestCachedExtension + 1]; // Empty: a free place.
    char TypeText[TypeTextCapacity];
};

std::size_t PlaceOf(const char* extension)
{
    std::uint32_t hash = 2166136261u; // FNV-1a.
    for (; *extension; ++extension)
        hash = (hash ^ static_cast<unsigned char>(*extension)) * 16777619u;
    return hash % CachedExtensions;
}

}

void FindTypeText(const char* name, bool isFolder, char (&typeText)[TypeTextCapacity])
{
    if (isFolder) {
        std::strcpy(typeText, "Folder");
        return;
    }
    const char* extension = std::strrchr(name, '.');
    if (!extension) {
        typeText[0] = '\0';
        return;
    }
    if (std::strlen(extension) > LongestCachedExtension)
        return LookUpTypeText(extension, typeText);
    // Per thread: no lock, and a thread serves one listing at a time. Made on the
    // first listing, so that the threads that only send files carry no pages of it.
    thread_local std::unique_ptr<CachedType[]> cache;
    if (!cache)
        cache = std::make_unique<CachedType[]>(CachedExtensions);
    CachedType& cached = cache[PlaceOf(extension)];
    if (std::strcmp(cached.Extension, extension) != 0) {
        LookUpTypeText(extension, cached.TypeText);
        std::strcpy(cached.Extension, extension);
    }
    std::memcpy(typeText, cached.TypeText, sizeof typeText);
}
