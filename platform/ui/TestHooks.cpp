// Storage of the seams that the test library fills in.
#include "platform/ui/detail/TestHooks.h"

namespace platform::ui::detail {

std::function<MessageResult(const testing::MessageBoxRequest&)>& MessageBoxResponder()
{
    static std::function<MessageResult(const testing::MessageBoxRequest&)> responder;
    return responder;
}

DialogAppearedHook DialogAppeared = nullptr;

}
