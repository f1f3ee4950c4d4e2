// Storing one received file: its bytes go to a hidden temporary file of our own in
// the receive folder, which gets its real name only once whole and on the disk,
// never replacing another file; free space is kept above the reserve throughout.
#pragma once

#include "platform/files/ReceivedFiles.h"
#include "server/uploads/ReceivedName.h"

#include <cstddef>
#include <cstdint>

// The free space that receiving leaves on the folder's file system: 1 GiB, or the
// bytes that LINTRAWEN_RECEIVE_RESERVE names (read once; for tests).
std::uint64_t ReceiveReserveBytes();

// Whether bytes more would still leave the reserve free in the folder.
bool LeavesReserve(int folder, std::uint64_t bytes);

struct ReceivingFile {
    int Folder; // The open receive folder; not owned.
    platform::files::TemporaryFile Temporary;
    std::uint64_t Bytes; // Written so far.
};

enum class StoreOutcome {
    Stored,
    NoSpace, // The reserve would be passed, or the disk is full.
    Failed, // The folder or the disk failed.
};

// Creates the temporary file: Stored, or why none could be made.
StoreOutcome BeginReceivedFile(ReceivingFile& receiving, int folder);

// Appends bytes, unless they would take the free space below the reserve.
StoreOutcome WriteReceived(ReceivingFile& receiving, const char* data, std::size_t length);

// Flushes the file to the disk and names it name, or its first numbered form not
// taken ("NAME (2).EXT", ...), into stored. Whatever the outcome, the temporary
// file is gone afterwards: named, or removed.
StoreOutcome FinishReceivedFile(ReceivingFile& receiving, const char* name, char (&stored)[StoredNameCapacity]);

// Removes the temporary file and what it held.
void AbandonReceivedFile(ReceivingFile& receiving);
