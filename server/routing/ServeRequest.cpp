// ServeRequest: the private link's check, decoding, mapping, containment, and the
// choice between the file, the folder's default file, a listing, the 404 document
// and the error replies.
#include "server/routing/ServeRequest.h"

#include "platform/files/Files.h"
#include "server/archives/SendFolderArchive.h"
#include "server/intake/Request.h"
#include "server/listings/BuildDirectoryListing.h"
#include "server/replies/MapUrlToPath.h"
#include "server/replies/RequestMemory.h"
#include "server/replies/SendErrorReply.h"
#include "server/replies/StatusLineTable.h"
#include "server/replies/TransferFile.h"
#include "server/routing/PrivateLinkCheck.h"
#include "server/session/ConnectionRecord.h"
#include "server/text/UrlCoding.h"
#include "server/uploads/ReceiveFiles.h"
#include "server/uploads/SendPage.h"
#include "settings/ServerSettings.h"

#include <cstring>
#include <string>

using platform::files::OpenedKind;
using platform::files::OpenedPath;
using platform::files::OpenPath;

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

// Copies text with a '/' after it unless it ends with one already; a URL of the
// request always leaves room for it.
template<std::size_t Capacity>
void CopyWithSlash(const char* text, char (&copy)[Capacity])
{
    static_assert(Capacity >= RequestUrlCapacity);
    std::size_t length = std::strlen(text);
    std::memcpy(copy, text, length);
    if (length == 0 || text[length - 1] != '/')
        copy[length++] = '/';
    copy[length] = '\0';
}

// A folder to list: its path, its decoded URL below the private link, and the
// link's key (empty while the link is off), which every link on the page starts with.
struct ListingPlace {
    const char* FolderPath;
    const char* DecodedUrl;
    const char* LinkKey;
};

// The folder's listing as the target; false when none could be made. The page and
// the log line name the folder with its '/'. Its names take memory from memory.
bool TakeListing(const ListingPlace& place, const Request& request, ReplyTarget& target,
    char (&loggedUrl)[RequestUrlCapacity], const ServerSettingsRecord& settings, RequestMemory& memory)
{
    const char* folderPath = place.FolderPath;
    char listedUrl[RequestUrlCapacity];
    CopyWithSlash(place.DecodedUrl, listedUrl);
    const std::string linkPrefix = place.LinkKey[0] ? std::string("/") + place.LinkKey : std::string();
    CopyWithSlash(request.RequestUrl, loggedUrl);
    target.LoggedUrl = loggedUrl;
    target.Kind = TargetKind::Listing;
    const SendOffer offer = settings.EnableReceive ? SendOffer::Shown : SendOffer::Hidden;
    const ListedFolder folder
        = IsTheRoot(folderPath, settings.LocalRoot) ? ListedFolder::Root : ListedFolder::BelowRoot;
    target.File = BuildDirectoryListing(folderPath, listedUrl, folder, offer, memory, linkPrefix.c_str());
    std::strcpy(target.MimeType, ListingContentType);
    return target.File != platform::files::NoFile;
}

// The folder as one archive, logged as its URL with its '/' and the query.
void SendArchive(ConnectionRecord* record, const Request& request, const char* folderPath)
{
    char loggedUrl[RequestUrlCapacity + sizeof "?zip"];
    CopyWithSlash(request.RequestUrl, loggedUrl);
    std::strcat(loggedUrl, "?zip");
    SendFolderArchive(record, request, folderPath, loggedUrl);
}

// The URL as logged for a request of the send page or a form sent to it.
void WithSendQuery(const Request& request, char (&loggedUrl)[RequestUrlCapacity + sizeof "?send"])
{
    CopyWithSlash(request.RequestUrl, loggedUrl);
    std::strcat(loggedUrl, "?send");
}

// A body sent to us: a PUT is named by its URL alone, so it is never refused as a
// GET of that URL would be; a form goes to a folder's send page. Receiving turned
// off since the head was read gets the 400 that a POST or PUT gets then.
void TakeBody(ConnectionRecord* record, const Request& request, const ServerSettingsRecord& settings)
{
    if (!settings.EnableReceive)
        return SendErrorReply(record, nullptr, Status::BadRequest);
    char loggedUrl[RequestUrlCapacity + sizeof "?send"];
    if (request.Method == RequestMethod::Post && request.WantsSend)
        WithSendQuery(request, loggedUrl);
    else
        std::strcpy(loggedUrl, request.RequestUrl);
    ReceiveFiles(record, request, settings, loggedUrl);
}

void SendPageOfFolder(ConnectionRecord* record, const Request& request)
{
    char loggedUrl[RequestUrlCapacity + sizeof "?send"];
    WithSendQuery(request, loggedUrl);
    SendSendPage(record, request, loggedUrl);
}

}

void ServeRequest(ConnectionRecord* record, const Request& request)
{
    // One whole copy, so the reply sees one consistent set of settings even while
    // the options dialog replaces them (the head was read under the receiving
    // setting of its own moment, which TakeBody looks at again).
    const ServerSettingsRecord settings = ReadServerSettings();
    // Before anything looks at the path: without the key nothing of the folder,
    // not even whether a name exists, may show in the reply.
    std::size_t prefixLength = 0;
    if (!PassPrivateLink(record, request, settings, &prefixLength))
        return;
    if (request.Method == RequestMethod::Post || request.Method == RequestMethod::Put)
        return TakeBody(record, request, settings);
    const ReplyBody body = ReplyBodyFor(request);
    char decodedUrl[RequestUrlCapacity];
    if (!PercentDecode(request.RequestUrl + prefixLength, decodedUrl, sizeof decodedUrl))
        return SendErrorReply(record, request.RequestUrl, Status::BadRequest, body);
    // A path longer than the system takes is no reason to refuse it as outside.
    if (std::strlen(settings.LocalRoot) + std::strlen(decodedUrl) >= ResolvedPathCapacity)
        return SendErrorReply(record, request.RequestUrl, Status::UriTooLong, body);

    ReplyTarget target;
    target.Kind = TargetKind::File;
    target.MimeType[0] = '\0';
    target.File = platform::files::NoFile;
    target.LoggedUrl = request.RequestUrl;
    // Containment is decided on the resolved path, after decoding, so no escape or
    // ".." can lead outside the root.
    if (!MapUrlToPath(settings.LocalRoot, decodedUrl, target.ResolvedPath)
        || !LiesInsideRoot(target.ResolvedPath, settings.LocalRoot))
        return SendErrorReply(record, request.RequestUrl, Status::Forbidden, body);

    char loggedUrl[RequestUrlCapacity];
    char folderPath[ResolvedPathCapacity];
    // The target is opened right away: one open and one look tell a file from a
    // folder or nothing, and give what the reply needs of it.
    OpenedPath opened = OpenPath(target.ResolvedPath);
    if (opened.Kind == OpenedKind::Folder) {
        // The send page is there while receiving is, with listings on or off.
        if (request.WantsSend && settings.EnableReceive)
            return SendPageOfFolder(record, request);
        // An archive shows what a listing would, so it is there only when listings are.
        if (request.WantsArchive) {
            if (!settings.EnableDirList)
                return SendErrorReply(record, request.RequestUrl, Status::Forbidden, body);
            return SendArchive(record, request, target.ResolvedPath);
        }
        std::strcpy(folderPath, target.ResolvedPath);
        opened = AppendDefaultFile(target.ResolvedPath, settings.DefaultFile)
            ? OpenPath(target.ResolvedPath)
            : OpenedPath { OpenedKind::Missing, platform::files::NoFile, {} };
        if (opened.Kind == OpenedKind::Missing) {
            if (!settings.EnableDirList)
                return SendErrorReply(record, request.RequestUrl, Status::Forbidden, body);
            RequestMemory memory;
            const ListingPlace place { folderPath, decodedUrl, settings.PrivateLink ? settings.LinkKey : "" };
            if (!TakeListing(place, request, target, loggedUrl, settings, memory))
                return memory.Refused ? RefuseForMemory(record, target.LoggedUrl, body)
                                      : SendErrorReply(record, target.LoggedUrl, Status::InternalServerError, body);
            return TransferFile(record, request, target);
        }
    } else if (opened.Kind == OpenedKind::Missing) {
        // The 404 document is the user's own choice and may lie anywhere.
        opened = OpenPath(settings.Error404Document);
        if (opened.Kind == OpenedKind::Missing)
            return SendErrorReply(record, request.RequestUrl, Status::NotFound, body);
        std::strcpy(target.ResolvedPath, settings.Error404Document);
        target.Kind = TargetKind::NotFoundDocument;
    }
    // There but not readable as a file: no permission, or a default file or 404
    // document that is a folder.
    if (opened.Kind != OpenedKind::File)
        return SendErrorReply(record, request.RequestUrl, Status::InternalServerError, body);
    target.File = opened.File;
    target.Facts = opened.Facts;
    TransferFile(record, request, target);
}
