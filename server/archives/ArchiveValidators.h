// The validators of a folder's archive, from its list alone: an entity tag made from
// the entries' names, sizes and times (and the archive's length), and the newest
// time among the entries and the folder itself.
#pragma once

#include "server/replies/FileValidators.h"

struct ArchiveList;
struct ArchiveLayout;

FileValidators MakeArchiveValidators(const ArchiveList& list, const ArchiveLayout& layout);
