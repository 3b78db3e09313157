/*
 * Checks how host names and addresses are sorted into loopback, private network and everything
 * else, and whether a base URL points at loopback. One table feeds both host checks, and in each
 * row a loopback host counts as private too. The URL checks then show that the parsed host
 * decides, not how the text begins.
 */
#include "communication/NetworkHosts.h"
#include "communication/ServiceEndpoints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NetworkHosts, HostsAreToldApartByTheNetworkTheyPointAt) {
    struct Case {
        const char* host;
        bool loopback;
        bool privateNetwork;
    };
    const std::vector<Case> cases = {
        {"localhost", true, true},
        {"LOCALHOST.", true, true},
        {"api.localhost", true, true},
        {"127.0.0.1", true, true},
        {"127.255.1.2", true, true},
        {"::1", true, true},
        {"[::1]", true, true},
        {"10.1.2.3", false, true},
        {"172.16.0.1", false, true},
        {"172.31.255.255", false, true},
        {"172.32.0.1", false, false},
        {"192.168.1.20", false, true},
        {"192.169.1.20", false, false},
        {"fd12::1", false, true},
        {"fe80::1", false, false},
        {"printer.local", false, true},
        {"localhost.example", false, false},
        {"api.openai.com", false, false},
        {"8.8.8.8", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(isLoopbackHost(c.host), c.loopback);
        EXPECT_EQ(isPrivateNetworkHost(c.host), c.privateNetwork);
    }
    EXPECT_TRUE(isLoopbackBaseUrl("http://127.0.0.1:8080"));
    EXPECT_TRUE(isLoopbackBaseUrl("http://[::1]:8080/v1"));
    // Starts like a loopback address but is an ordinary domain name.
    EXPECT_FALSE(isLoopbackBaseUrl("https://127.0.0.1.example.com"));
    EXPECT_FALSE(isLoopbackBaseUrl("not an address"));
}

} // namespace
