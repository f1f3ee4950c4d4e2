// MakeArchiveValidators. The tag is a 64-bit FNV-1a hash of every entry's place in
// the tree, name, kind, size, times (the UTC time with its nanoseconds, and the
// local one that the headers hold, so that another time zone makes another tag),
// with the length beside it: whatever changes a header's bytes changes the tag.
// The folder's own time counts for Last-Modified, since removing an entry changes
// only the time of the folder it was in.
#include "server/archives/ArchiveValidators.h"

#include "server/archives/ArchiveLayout.h"
#include "server/archives/ArchiveList.h"
#include "server/archives/ZipRecords.h"
#include "server/text/HttpDate.h"

#include <algorithm>
#include <cstdio>

namespace {

struct Fnv1a {
    std::uint64_t Hash = 0xcbf29ce484222325ull;

    void Bytes(const void* data, std::size_t length)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < length; ++i)
            Hash = (Hash ^ bytes[i]) * 0x100000001b3ull;
    }
    template<typename Number>
    void Value(Number value)
    {
        Bytes(&value, sizeof value);
    }
};

}

FileValidators MakeArchiveValidators(const ArchiveList& list, const ArchiveLayout& layout)
{
    Fnv1a hash;
    std::int64_t newest = list.FolderModifiedSeconds;
    for (std::uint32_t index = 0; index < list.Count; ++index) {
        const ArchiveEntry& entry = EntryAt(list, index);
        hash.Value(entry.Parent);
        hash.Value(entry.NameLength);
        hash.Bytes(EntryName(list, entry), entry.NameLength);
        hash.Value(static_cast<std::uint8_t>(entry.Flags & EntryIsFolder));
        hash.Value(entry.Size);
        hash.Value(entry.ModifiedSeconds);
        hash.Value(entry.ModifiedNanoseconds);
        hash.Value(entry.DosTime);
        newest = std::max(newest, entry.ModifiedSeconds);
    }
    FileValidators validators {};
    std::snprintf(validators.EntityTag, sizeof validators.EntityTag, "\"%016llx-%llx\"",
        static_cast<unsigned long long>(hash.Hash), static_cast<unsigned long long>(layout.Length));
    FormatHttpDate(newest, validators.LastModified);
    validators.ModifiedSeconds = newest;
    return validators;
}
