// ReceiveReserveBytes, BeginReceivedFile, WriteReceived, FinishReceivedFile and
// AbandonReceivedFile.
#include "server/uploads/StoreReceivedFile.h"

#include "platform/files/Files.h"

#include <cstdlib>
#include <cstring>

namespace files = platform::files;

namespace {

constexpr std::uint64_t DefaultReserve = 1ULL << 30;
// Numbered names tried before the folder counts as failing: far more than any
// person keeps of one name.
constexpr unsigned LastNumber = 100000;

std::uint64_t ReadReserve()
{
    const char* text = std::getenv("LINTRAWEN_RECEIVE_RESERVE");
    if (!text || *text < '0' || *text > '9')
        return DefaultReserve;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    return *end == '\0' ? value : DefaultReserve;
}

void CloseTemporary(ReceivingFile& receiving)
{
    if (receiving.Temporary.File != files::NoFile)
        files::CloseFile(receiving.Temporary.File);
    receiving.Temporary.File = files::NoFile;
}

}

std::uint64_t ReceiveReserveBytes()
{
    static const std::uint64_t reserve = ReadReserve();
    return reserve;
}

bool LeavesReserve(int folder, std::uint64_t bytes)
{
    const std::uint64_t free = files::FreeBytes(folder);
    return free >= bytes && free - bytes >= ReceiveReserveBytes();
}

StoreOutcome BeginReceivedFile(ReceivingFile& receiving, int folder)
{
    receiving.Folder = folder;
    receiving.Temporary = files::CreateTemporaryFile(folder);
    receiving.Bytes = 0;
    if (receiving.Temporary.File != files::NoFile)
        return StoreOutcome::Stored;
    return receiving.Temporary.NoSpace ? StoreOutcome::NoSpace : StoreOutcome::Failed;
}

StoreOutcome WriteReceived(ReceivingFile& receiving, const char* data, std::size_t length)
{
    if (!LeavesReserve(receiving.Folder, length))
        return StoreOutcome::NoSpace;
    const files::WriteOutcome written = files::WriteAll(receiving.Temporary.File, data, length);
    if (written != files::WriteOutcome::Written)
        return written == files::WriteOutcome::NoSpace ? StoreOutcome::NoSpace : StoreOutcome::Failed;
    receiving.Bytes += length;
    return StoreOutcome::Stored;
}

StoreOutcome FinishReceivedFile(ReceivingFile& receiving, const char* name, char (&stored)[StoredNameCapacity])
{
    // Whole on the disk before it carries a real name: a crash after the rename
    // never leaves a name with less than was received.
    const files::WriteOutcome flushed = files::FlushToDisk(receiving.Temporary.File);
    if (flushed != files::WriteOutcome::Written) {
        AbandonReceivedFile(receiving);
        return flushed == files::WriteOutcome::NoSpace ? StoreOutcome::NoSpace : StoreOutcome::Failed;
    }
    CloseTemporary(receiving);
    std::strcpy(stored, name);
    for (unsigned number = 2; number <= LastNumber; ++number) {
        const files::RenameOutcome renamed
            = files::RenameWithoutReplacing(receiving.Folder, receiving.Temporary.Name, stored);
        if (renamed == files::RenameOutcome::Renamed)
            return StoreOutcome::Stored;
        if (renamed == files::RenameOutcome::Failed)
            break;
        NumberReceivedName(name, number, stored);
    }
    AbandonReceivedFile(receiving);
    return StoreOutcome::Failed;
}

void AbandonReceivedFile(ReceivingFile& receiving)
{
    CloseTemporary(receiving);
    if (receiving.Temporary.Name[0] != '\0')
        (void)files::RemoveEntry(receiving.Folder, receiving.Temporary.Name);
    receiving.Temporary.Name[0] = '\0';
}
