// The address that another device on the same network should open: the IPv4
// address of the physical interface that carries the default route, else of another
// physical interface, else of a virtual one that carries it (a bridge over the
// network card, a VPN), and those of container and virtual-machine bridges and
// tunnels only when there is nothing else. Plain Linux: /proc/net/route, /sys/class/net and
// getifaddrs; no thread of its own and nothing kept between calls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::net {

// Who can reach the server at the chosen address.
enum class ShareReach {
    Network, // Other devices, through a network interface.
    ThisComputerOnly, // Only loopback is there: the address is 127.0.0.1.
};

struct ShareAddress {
    std::string Address; // Dotted IPv4.
    ShareReach Reach;
};

// One IPv4 address of an interface, as getifaddrs gives it.
struct InterfaceAddress {
    std::string Interface;
    std::string Address; // Dotted IPv4.
    bool Loopback;
    bool Up;
};

// The IPv4 addresses of the host's interfaces, in the order getifaddrs gives,
// loopback included; empty when they cannot be read.
std::vector<InterfaceAddress> LocalInterfaceAddresses();

// The interface of the default route (destination and mask 0, up) with the lowest
// metric in a routing table in the text form of /proc/net/route, the first of
// equals; empty when the table has none. Lines that cannot be read are skipped.
std::string DefaultRouteInterface(std::string_view routeTable);

// Whether the name is one that container, virtual-machine and tunnel software gives
// its interfaces (docker0, br-1a2b, virbr0, veth12, vnet3, tun0, wg0 and the like).
bool IsContainerOrTunnelName(std::string_view name);

// The address to share among addresses, given the interface of the default route
// (empty for none) and the folder that stands for /sys (for /sys/class/net/NAME/
// device, which only physical interfaces have). Interfaces that are down are passed
// over; with no other address, 127.0.0.1 and ShareReach::ThisComputerOnly.
ShareAddress ChooseShareAddress(const std::vector<InterfaceAddress>& addresses,
    const std::string& defaultRouteInterface, const std::string& sysFolder);

// The choice on this system now. Any thread; a few small reads, no waiting.
ShareAddress CurrentShareAddress();

}
