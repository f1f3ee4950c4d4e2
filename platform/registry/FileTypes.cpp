// The read-only file-type view: ".ext" keys and MIME type class keys answered from
// QtCore's MIME database (system and user databases, else Qt's own copy).
//
// DESIGN: connection threads open these keys concurrently and often. Each name is
// asked of Qt once and its answer (the key's values, or "no such key") kept in a
// cache under CacheMutex; readers copy out a shared pointer and work unlocked. Every
// call into Qt runs under QtMutex, which both serialises Qt and makes the hand-over
// visible to ThreadSanitizer, which cannot see Qt's own locks. The cache lookup is
// repeated under QtMutex so that two threads asking for a new name ask Qt only once.
// Lock order: QtMutex, then CacheMutex; never the other way. A copy of the answers
// per thread in front of the cache gained nothing measurable (bench/compare.py, 5
// rounds: 1 KiB replies at 128 connections 79,386 requests/s with it, 77,351
// without, ranges 67,449-82,077 and 69,203-85,173; a 1,000-entry listing 3,671/s and
// 3,636/s), since a listing keeps its own table of type texts; so there is no such
// copy.
#include "platform/registry/detail/AsciiCase.h"
#include "platform/registry/detail/OpenKey.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace platform::registry::detail {

namespace {

// The names come from request URLs, so a client could send endless new ones: past
// this many, answers are still given but no longer kept.
constexpr std::size_t MaxCachedNames = 4096;

struct FileTypeCache {
    std::mutex QtMutex;
    std::mutex CacheMutex;
    std::unordered_map<std::string, SharedValues> Answers; // Guarded by CacheMutex.
};

FileTypeCache& Cache()
{
    // Never destroyed: detached connection threads may still look up while the process ends.
    static FileTypeCache* cache = new FileTypeCache;
    return *cache;
}

std::optional<SharedValues> Remembered(FileTypeCache& cache, const std::string& name)
{
    std::lock_guard<std::mutex> guard(cache.CacheMutex);
    auto found = cache.Answers.find(name);
    if (found == cache.Answers.end())
        return std::nullopt;
    return found->second;
}

void Remember(FileTypeCache& cache, const std::string& name, const SharedValues& values)
{
    std::lock_guard<std::mutex> guard(cache.CacheMutex);
    if (cache.Answers.size() < MaxCachedNames)
        cache.Answers.emplace(name, values);
}

RegValue TextValue(std::string name, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // A string value's bytes are its text and the terminating zero.
    return RegValue { std::move(name), ValueType::String, std::string(bytes.constData(), bytes.size() + 1) };
}

// A key for an extension exists when some glob matches a name by that extension
// alone; "x" stands for any file name before it.
SharedValues AskForExtension(const QMimeDatabase& database, std::string_view extension)
{
    const QString fileName = QStringLiteral("x") + QString::fromUtf8(extension.data(), extension.size());
    if (database.mimeTypesForFileName(fileName).isEmpty())
        return nullptr;
    const QString type = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name();
    return std::make_shared<const std::vector<RegValue>>(
        std::vector<RegValue> { TextValue("", type), TextValue("Content Type", type) });
}

// Qt knows type names (and aliases) in their own case; keys match without regard
// to case, so a name in another case is tried in lower case as well.
SharedValues AskForType(const QMimeDatabase& database, std::string_view name)
{
    QMimeType type = database.mimeTypeForName(QString::fromUtf8(name.data(), name.size()));
    if (!type.isValid()) {
        std::string lower(name);
        for (char& c : lower)
            c = FoldAsciiCase(c);
        type = database.mimeTypeForName(QString::fromUtf8(lower.data(), lower.size()));
    }
    if (!type.isValid())
        return nullptr;
    return std::make_shared<const std::vector<RegValue>>(std::vector<RegValue> { TextValue("", type.comment()) });
}

SharedValues AskQt(std::string_view path)
{
    QMimeDatabase database;
    if (path[0] == '.')
        return AskForExtension(database, path);
    return AskForType(database, path);
}

// Only ".ext" and "type/subtype" name keys; a backslash would name a subkey, which
// none of them has, and a '/' in an extension comes from a folder's name.
bool CanNameKey(std::string_view path)
{
    if (path.find('\\') != std::string_view::npos)
        return false;
    if (path[0] == '.')
        return path.size() > 1 && path.find('/') == std::string_view::npos;
    return path.find('/') != std::string_view::npos;
}

SharedValues AskShared(const std::string& name)
{
    FileTypeCache& cache = Cache();
    if (std::optional<SharedValues> known = Remembered(cache, name))
        return *known;
    std::lock_guard<std::mutex> qtGuard(cache.QtMutex);
    // Another thread may have asked for the same name while this one waited.
    if (std::optional<SharedValues> known = Remembered(cache, name))
        return *known;
    SharedValues values = AskQt(name);
    Remember(cache, name, values);
    return values;
}

}

SharedValues FindFileTypeKey(const char* path)
{
    if (!path || path[0] == '\0' || !CanNameKey(path))
        return nullptr;
    return AskShared(std::string(path));
}

}
