/*
 * Classifies hosts by their text alone: fixed names and suffixes first, then address literals
 * parsed by GIO, with no name lookup. An ordinary domain name is therefore neither loopback nor
 * private, wherever it resolves to. Both checks and hostOfUrl share normalizedHost, so spelling
 * differences do not affect the result.
 */
#include "communication/NetworkHosts.h"

#include "config/TextHelpers.h"

#include <gio/gio.h>

namespace {

// Brackets go first, then trailing dots, then case: "[::1]" becomes "::1" and "LocalHost." becomes
// "localhost". Normalizing a plain name again changes nothing, so isPrivateNetworkHost can pass
// its result to isLoopbackHost.
std::string normalizedHost(const std::string& host) {
    std::string name = host;
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
        name = name.substr(1, name.size() - 2);
    }
    while (!name.empty() && name.back() == '.') {
        name.pop_back();
    }
    return asciiLower(name);
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

bool isLoopbackHost(const std::string& host) {
    std::string name = normalizedHost(host);
    // The leading dot in the suffix keeps names such as "mylocalhost" from matching.
    if (name == "localhost" || endsWith(name, ".localhost")) {
        return true;
    }
    g_autoptr(GInetAddress) address = g_inet_address_new_from_string(name.c_str());
    return address != nullptr && g_inet_address_get_is_loopback(address);
}

bool isPrivateNetworkHost(const std::string& host) {
    std::string name = normalizedHost(host);
    if (isLoopbackHost(name) || endsWith(name, ".local")) {
        return true;
    }
    g_autoptr(GInetAddress) address = g_inet_address_new_from_string(name.c_str());
    if (address == nullptr) {
        return false;
    }
    const auto* bytes = g_inet_address_to_bytes(address);
    if (g_inet_address_get_family(address) == G_SOCKET_FAMILY_IPV4) {
        // The mask keeps the upper four bits, so 172.16 to 172.31 match: 20 & 0xf0 is 16, but 32 &
        // 0xf0 is 32.
        return bytes[0] == 10 || (bytes[0] == 172 && (bytes[1] & 0xf0) == 16) || (bytes[0] == 192 && bytes[1] == 168);
    }
    // Ignoring the lowest bit accepts both 0xfc and 0xfd as first byte, which is the whole of
    // fc00::/7.
    return (bytes[0] & 0xfe) == 0xfc;
}

std::string hostOfUrl(const std::string& url) {
    g_autoptr(GUri) uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) {
        return {};
    }
    const char* host = g_uri_get_host(uri);
    return host != nullptr ? normalizedHost(host) : std::string();
}
