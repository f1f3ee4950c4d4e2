// SendIntakeFault.
#include "server/replies/SendIntakeFault.h"

#include "server/intake/Request.h"
#include "server/intake/RequestIntake.h"
#include "server/replies/SendErrorReply.h"
#include "server/replies/StatusLineTable.h"

void SendIntakeFault(ConnectionRecord* record, const Request& request, HeadOutcome outcome)
{
    switch (outcome) {
    case HeadOutcome::Stalled:
        SendErrorReply(record, nullptr, Status::TimedOut);
        return;
    case HeadOutcome::LineTooLong:
        SendErrorReply(record, request.RequestUrl, Status::UriTooLong, ReplyBodyFor(request));
        return;
    case HeadOutcome::NoRequest:
    case HeadOutcome::Taken: // Not a fault; never passed here.
        SendErrorReply(record, nullptr, Status::BadRequest);
        return;
    }
}
