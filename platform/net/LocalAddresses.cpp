// The IPv4 addresses of the host's interfaces: for the listener's log, and with
// their interfaces' names and states for the address to share.
#include "platform/net/ShareAddress.h"
#include "platform/net/Sockets.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <new>
#include <sys/socket.h>

namespace platform::net {

std::vector<InterfaceAddress> LocalInterfaceAddresses()
{
    std::vector<InterfaceAddress> addresses;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return addresses;
    try {
        for (ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
            // An interface without an address (one that is down, say) has a null ifa_addr.
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
                continue;
            char dotted[INET_ADDRSTRLEN];
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if (!inet_ntop(AF_INET, &address->sin_addr, dotted, sizeof dotted))
                continue;
            addresses.push_back(InterfaceAddress { entry->ifa_name ? entry->ifa_name : "", dotted,
                (entry->ifa_flags & IFF_LOOPBACK) != 0, (entry->ifa_flags & IFF_UP) != 0 });
        }
    } catch (const std::bad_alloc&) {
        // The addresses found so far are still worth having.
    }
    freeifaddrs(interfaces);
    return addresses;
}

std::vector<std::string> LocalIpv4Addresses()
{
    std::vector<std::string> dotted;
    try {
        for (InterfaceAddress& address : LocalInterfaceAddresses())
            dotted.push_back(std::move(address.Address));
    } catch (const std::bad_alloc&) {
        // The addresses copied so far are still worth logging.
    }
    return dotted;
}

}
