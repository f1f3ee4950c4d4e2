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

// Copies text with a '/' after it unless it ends with one already.
void CopyWithSlash(const char* text, char (&copy)[RequestUrlCapacity])
{
    std::size_t length = std::strlen(text);
    std::memcpy(copy, text, length);
    if (length == 0 || text[length - 1] != '/')
        copy[length++] = '/';
    copy[length] = '\0';
}

// The folder's listing as the target; false when none could be made. The page and
// the log line name the folder with its '/'.
bool TakeListing(const char* folderPath, const char* decodedUrl, const Request& request, ReplyTarget& target,
    char (&loggedUrl)[RequestUrlCapacity], const char* localRoot)
{
    char listedUrl[RequestUrlCapacity];
    CopyWithSlash(decodedUrl, listedUrl);
    CopyWithSlash(request.RequestUrl, loggedUrl);
    target.LoggedUrl = loggedUrl;
    target.Kind = TargetKind::Listing;
    const ListedFolder folder = IsTheRoot(folderPath, localRoot) ? ListedFolder::Root : ListedFolder::BelowRoot;
    target.ListingFile = BuildDirectoryListing(folderPath, listedUrl, folder);
    std::strcpy(target.MimeType, ListingContentType);
    return target.ListingFile != platform::files::NoFile;
}

}

void ServeRequest(ConnectionRecord* record, const Request& request)
{
    // One whole copy, so the request sees one consistent set of settings even while
    // the options dialog replaces them.
    const ServerSettingsRecord settings = ReadServerSettings();
    const ReplyBody body = ReplyBodyFor(request);
    char decodedUrl[RequestUrlCapacity];
    if (!PercentDecode(request.RequestUrl, decodedUrl, sizeof decodedUrl))
        return SendErrorReply(record, request.RequestUrl, Status::BadRequest, body);
    // A path longer than the system takes is no reason to refuse it as outside.
    if (std::strlen(settings.LocalRoot) + std::strlen(decodedUrl) >= ResolvedPathCapacity)
        return SendErrorReply(record, request.RequestUrl, Status::UriTooLong, body);

    ReplyTarget target;
    target.Kind = TargetKind::File;
    target.MimeType[0] = '\0';
    target.ListingFile = platform::files::NoFile;
    target.LoggedUrl = request.RequestUrl;
    // Containment is decided on the resolved path, after decoding, so no escape or
    // ".." can lead outside the root.
    if (!MapUrlToPath(settings.LocalRoot, decodedUrl, target.ResolvedPath)
        || !LiesInsideRoot(target.ResolvedPath, settings.LocalRoot))
        return SendErrorReply(record, request.RequestUrl, Status::Forbidden, body);

    char loggedUrl[RequestUrlCapacity];
    char folderPath[ResolvedPathCapacity];
    switch (platform::files::GetAttributes(target.ResolvedPath)) {
    case Attributes::Missing:
        // The 404 document is the user's own choice and may lie anywhere.
        if (platform::files::GetAttributes(settings.Error404Document) == Attributes::Missing)
            return SendErrorReply(record, request.RequestUrl, Status::NotFound, body);
        std::strcpy(target.ResolvedPath, settings.Error404Document);
        target.Kind = TargetKind::NotFoundDocument;
        break;
    case Attributes::Folder:
        std::strcpy(folderPath, target.ResolvedPath);
        if (AppendDefaultFile(target.ResolvedPath, settings.DefaultFile)
            && platform::files::GetAttributes(target.ResolvedPath) != Attributes::Missing)
            break;
        if (!settings.EnableDirList)
            return SendErrorReply(record, request.RequestUrl, Status::Forbidden, body);
        if (!TakeListing(folderPath, decodedUrl, request, target, loggedUrl, settings.LocalRoot))
            return SendErrorReply(record, target.LoggedUrl, Status::InternalServerError, body);
        break;
    case Attributes::File:
        break;
    }
    TransferFile(record, request, target);
}
