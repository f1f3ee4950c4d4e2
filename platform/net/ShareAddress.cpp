// Choosing the address to share: the default route from /proc/net/route, physical
// interfaces from /sys/class/net, container and tunnel interfaces by their names.
// A virtual interface with the default route (a VPN) gives way to a physical one,
// which is where the phone on the same Wi-Fi is.
#include "platform/net/ShareAddress.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace platform::net {

namespace {

constexpr unsigned RouteUp = 0x0001; // RTF_UP of <linux/route.h>.

// The names' beginnings that container, virtual-machine, VPN and overlay software
// gives its interfaces. A phone on the same Wi-Fi reaches none of their addresses.
constexpr std::string_view ContainerAndTunnelPrefixes[]
    = { "docker", "br-", "virbr", "veth", "vnet", "vmnet", "vboxnet", "lxc", "lxd", "podman", "cni", "flannel", "cali",
          "cilium", "kube", "weave", "tun", "tap", "wg", "tailscale", "zt" };

// The whitespace-separated fields of one line.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = line.find_first_of(" \t", start);
        // substr clamps the count, so the last field runs to the line's end.
        fields.push_back(line.substr(start, end - start));
        at = end;
    }
    return fields;
}

bool ParseNumber(std::string_view text, int base, unsigned long& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// Smaller is better; the order in which candidates are taken.
enum Rank {
    PhysicalWithDefaultRoute,
    Physical,
    // Marked virtual by the system but named by no container software: br0 or bond0
    // over the network card, or a VPN of a name of its own.
    VirtualWithDefaultRoute,
    OtherInterface,
    ContainerWithDefaultRoute,
    Container,
    NotCandidate,
};

Rank RankOf(const InterfaceAddress& address, const std::string& defaultRoute, const std::string& sysFolder)
{
    if (address.Loopback || !address.Up || address.Interface.empty())
        return NotCandidate;
    const bool carriesRoute = address.Interface == defaultRoute;
    if (IsContainerOrTunnelName(address.Interface))
        return carriesRoute ? ContainerWithDefaultRoute : Container;
    // Only an interface backed by a device has this link; virtual ones sit under
    // /sys/devices/virtual/net without it.
    const std::string device = sysFolder + "/class/net/" + address.Interface + "/device";
    if (access(device.c_str(), F_OK) == 0)
        return carriesRoute ? PhysicalWithDefaultRoute : Physical;
    return carriesRoute ? VirtualWithDefaultRoute : OtherInterface;
}

// The whole of a small file such as /proc/net/route; empty when it cannot be read.
std::string ReadSmallFile(const char* path)
{
    std::string text;
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return text;
    char block[4096];
    for (;;) {
        const ssize_t got = read(file, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(block, static_cast<std::size_t>(got));
    }
    close(file);
    return text;
}

}

std::string DefaultRouteInterface(std::string_view routeTable)
{
    std::string chosen;
    unsigned long bestMetric = ULONG_MAX;
    bool found = false;
    while (!routeTable.empty()) {
        const std::size_t end = routeTable.find('\n');
        const std::vector<std::string_view> fields = Fields(routeTable.substr(0, end));
        routeTable = end == std::string_view::npos ? std::string_view() : routeTable.substr(end + 1);
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the header
        // line's fields are no numbers and so fail below.
        unsigned long destination, flags, metric, mask;
        if (fields.size() < 8 || !ParseNumber(fields[1], 16, destination) || !ParseNumber(fields[3], 16, flags)
            || !ParseNumber(fields[6], 10, metric) || !ParseNumber(fields[7], 16, mask))
            continue;
        if (destination != 0 || mask != 0 || !(flags & RouteUp))
            continue;
        if (!found || metric < bestMetric) {
            chosen = std::string(fields[0]);
            bestMetric = metric;
            found = true;
        }
    }
    return chosen;
}

bool IsContainerOrTunnelName(std::string_view name)
{
    for (std::string_view prefix : ContainerAndTunnelPrefixes) {
        if (name.substr(0, prefix.size()) == prefix)
            return true;
    }
    return false;
}

ShareAddress ChooseShareAddress(const std::vector<InterfaceAddress>& addresses,
    const std::string& defaultRouteInterface, const std::string& sysFolder)
{
    const InterfaceAddress* best = nullptr;
    Rank bestRank = NotCandidate;
    for (const InterfaceAddress& address : addresses) {
        const Rank rank = RankOf(address, defaultRouteInterface, sysFolder);
        // Strictly better only: of equals, the first in the system's order.
        if (rank < bestRank) {
            best = &address;
            bestRank = rank;
        }
    }
    if (!best)
        return ShareAddress { "127.0.0.1", ShareReach::ThisComputerOnly };
    return ShareAddress { best->Address, ShareReach::Network };
}

ShareAddress CurrentShareAddress()
{
    return ChooseShareAddress(
        LocalInterfaceAddresses(), DefaultRouteInterface(ReadSmallFile("/proc/net/route")), "/sys");
}

}
