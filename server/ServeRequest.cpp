// ServeRequest: decoding, mapping, containment, and the choice between the file, the
// folder's default file, a listing, the 404 document and the error replies.
#include "server/ServeRequest.h"

#include "platform/files/Files.h"
#include "server/BuildDirectoryListing.h"
#include "server/ConnectionRecord.h"
#include "server/MapUrlToPath.h"
#include "server/Request.h"
#include "server/SendErrorReply.h"
#include "server/StatusLineTable.h"
#include "server/TransferFile.h"
#include "server/UrlCoding.h"
#include "settings/ServerSettings.h"

#include <cstring>

using platform::files::Attributes;

namespace {

// Appends a separator and the default file's name. The separator goes on even after
// a URL's own '/', which names the same file. False when it would not fit, which
// counts as a default file that does not exist.
bool AppendDefaultFile(char (&path)[ResolvedPathCapacity], const char* defaultFile)
{
    std::size_t length = std::strlen(path);
    if (length + 1 + std::strlen(defaultFile) >= sizeof path)
        return false;
    path[length] = '/';
    std::strcpy(path + length + 1, defaultFile);
    return true;
}

}

void ServeRequest(ConnectionRecord* record, Request& request)
{
    // One whole copy, so the request sees one consistent set of settings even while
    // the options dialog replaces them.
    const ServerSettingsRecord settings = ReadServerSettings();
    char decodedUrl[RequestUrlCapacity];
    if (!PercentDecode(request.RequestUrl, decodedUrl, sizeof decodedUrl))
        return SendErrorReply(record, request.RequestUrl, Status::BadRequest);

    ReplyTarget target {};
    target.ListingFile = platform::files::NoFile;
    // Containment is decided on the resolved path, after decoding, so no escape or
    // ".." can lead outside the root.
    if (!MapUrlToPath(settings.LocalRoot, decodedUrl, target.ResolvedPath)
        || !LiesInsideRoot(target.ResolvedPath, settings.LocalRoot))
        return SendErrorReply(record, request.RequestUrl, Status::Forbidden);

    Status status = request.RangeStart == NoRange ? Status::Ok : Status::PartialContent;
    switch (platform::files::GetAttributes(target.ResolvedPath)) {
    case Attributes::Missing:
        // The 404 document is the user's own choice and may lie anywhere.
        if (platform::files::GetAttributes(settings.Error404Document) == Attributes::Missing)
            return SendErrorReply(record, request.RequestUrl, Status::NotFound);
        std::strcpy(target.ResolvedPath, settings.Error404Document);
        status = Status::NotFound;
        break;
    case Attributes::Folder:
        if (AppendDefaultFile(target.ResolvedPath, settings.DefaultFile)
            && platform::files::GetAttributes(target.ResolvedPath) != Attributes::Missing)
            break;
        if (!settings.EnableDirList)
            return SendErrorReply(record, request.RequestUrl, Status::Forbidden);
        target.ListingFile = BuildDirectoryListing(settings.LocalRoot, request.RequestUrl);
        if (target.ListingFile == platform::files::NoFile)
            return SendErrorReply(record, request.RequestUrl, Status::InternalServerError);
        std::strcpy(target.MimeType, ListingContentType);
        break;
    case Attributes::File:
        break;
    }
    record->StatusLine.store(StatusText(status), std::memory_order_relaxed);
    TransferFile(record, request, target);
}
