// Starting detached threads.
#include "platform/process/Process.h"

#include <exception>
#include <thread>

namespace platform::process {

bool StartThread(ThreadEntry entry, void* argument)
{
    try {
        // Detached at once: nobody joins the server's threads, and the process ends
        // with _exit while they may still run.
        std::thread([entry, argument] { entry(argument); }).detach();
        return true;
    } catch (const std::exception&) {
        // std::system_error when the system has no thread to give.
        return false;
    }
}

}
