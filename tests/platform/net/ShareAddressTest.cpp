// The address to share, chosen from routing tables in the form of /proc/net/route
// and a /sys tree in which wlp2s0, enp3s0 and eth0 are physical (fixtures/).
#include "platform/net/ShareAddress.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace net = platform::net;
using net::InterfaceAddress;
using net::ShareReach;

namespace {

// Runs a table of interface lists and routing tables through DefaultRouteInterface and then
// ChooseShareAddress, and compares the address and its reach. The routing tables come from text
// files and the interface kinds from a fixture tree passed in place of /sys, so the outcome does
// not depend on the network of the machine. The build has to define HTTPD_FIXTURES as the
// directory that holds both.
const std::string Fixtures = HTTPD_FIXTURES;

// A file that cannot be opened gives an empty string, the same as no table, so a caller that needs
// the file has to check for that.
std::string RouteTable(const std::string& name)
{
    std::ifstream file(Fixtures + "/route/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// An interface that is up and not loopback; the case that needs one that is down spells out the
// whole InterfaceAddress.
InterfaceAddress Up(const char* interface, const char* address)
{
    return InterfaceAddress { interface, address, false, true };
}

const InterfaceAddress Loopback { "lo", "127.0.0.1", true, true };

struct Case {
    const char* What;
    const char* Routes; // A file of fixtures/route, or empty for no table.
    std::vector<InterfaceAddress> Addresses; // In the order getifaddrs would give.
    const char* Expected;
    ShareReach Reach;
};

}

TEST(ChooseShareAddress, TakesTheDefaultRouteThenPhysicalThenVirtualInterfacesThenLoopback)
{
    const Case cases[] = {
        { "the Wi-Fi's default route wins over bridges listed first", "wifi-and-docker",
            { Loopback, Up("docker0", "172.17.0.1"), Up("br-1a2b3c", "172.18.0.1"), Up("wlp2s0", "192.168.1.23") },
            "192.168.1.23", ShareReach::Network },
        { "of two default routes the lower metric, not the first listed", "cable-and-wifi",
            { Loopback, Up("wlp2s0", "192.168.1.23"), Up("enp3s0", "10.0.0.5") }, "10.0.0.5", ShareReach::Network },
        { "the first address of the default route's interface", "wifi-and-docker",
            { Up("wlp2s0", "192.168.1.23"), Up("wlp2s0", "192.168.1.99") }, "192.168.1.23", ShareReach::Network },
        { "a VPN's default route gives way to the physical Wi-Fi", "vpn",
            { Loopback, Up("wg0", "10.8.0.2"), Up("wlp2s0", "192.168.1.23") }, "192.168.1.23", ShareReach::Network },
        { "so does a VPN of a name of its own", "vpn-of-any-name",
            { Loopback, Up("nordlynx", "10.5.0.2"), Up("wlp2s0", "192.168.1.23") }, "192.168.1.23",
            ShareReach::Network },
        { "a bridge over the network card that carries the default route", "bridge",
            { Loopback, Up("docker0", "172.17.0.1"), Up("br0", "192.168.5.2") }, "192.168.5.2", ShareReach::Network },
        { "without a default route, a physical interface before bridges", "no-default",
            { Loopback, Up("docker0", "172.17.0.1"), Up("br0", "192.168.5.2"), Up("enp3s0", "10.0.0.5") }, "10.0.0.5",
            ShareReach::Network },
        { "a bridge of the user's own before container bridges", "no-default",
            { Loopback, Up("virbr0", "192.168.122.1"), Up("br0", "192.168.5.2") }, "192.168.5.2", ShareReach::Network },
        { "container bridges when there is nothing else, the first of them", "",
            { Loopback, Up("docker0", "172.17.0.1"), Up("virbr0", "192.168.122.1") }, "172.17.0.1",
            ShareReach::Network },
        { "a VPN alone, when nothing else is there", "vpn", { Loopback, Up("tun0", "10.9.0.2"), Up("wg0", "10.8.0.2") },
            "10.8.0.2", ShareReach::Network },
        { "interfaces that are down are passed over", "wifi-and-docker",
            { Loopback, InterfaceAddress { "wlp2s0", "192.168.1.23", false, false }, Up("docker0", "172.17.0.1") },
            "172.17.0.1", ShareReach::Network },
        { "a damaged table still names its readable default route", "damaged",
            { Up("enp3s0", "10.0.0.5"), Up("eth0", "192.168.2.10") }, "192.168.2.10", ShareReach::Network },
        { "only loopback", "wifi-and-docker", { Loopback }, "127.0.0.1", ShareReach::ThisComputerOnly },
        { "no address could be read at all", "", {}, "127.0.0.1", ShareReach::ThisComputerOnly },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.What);
        const std::string routes = *entry.Routes ? RouteTable(entry.Routes) : "";
        // Without this check a missing file would pass for a table with no default route, and a
        // case such as "only loopback" would still succeed.
        ASSERT_TRUE(!*entry.Routes || !routes.empty()) << "missing fixture " << entry.Routes;
        const net::ShareAddress chosen
            = net::ChooseShareAddress(entry.Addresses, net::DefaultRouteInterface(routes), Fixtures + "/sys");
        EXPECT_EQ(chosen.Address, entry.Expected);
        EXPECT_EQ(chosen.Reach, entry.Reach);
    }
}

TEST(ChooseShareAddress, DefaultRouteNeedsZeroDestinationAndMaskAndTheUpFlag)
{
    // An empty name means no default route, whether the table lacks one or has no text at all;
    // ChooseShareAddress then has only the interface kinds and the list order to go by.
    EXPECT_EQ(net::DefaultRouteInterface(RouteTable("no-default")), "");
    EXPECT_EQ(net::DefaultRouteInterface(RouteTable("cable-and-wifi")), "enp3s0");
    EXPECT_EQ(net::DefaultRouteInterface(""), "");
}
