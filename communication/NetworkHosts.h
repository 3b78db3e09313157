#pragma once

#include <string>

// What kind of network a host name or address literal (as in a URL, IPv6 with or without brackets) points at.

// localhost (and names under it), 127.0.0.0/8 and ::1.
bool isLoopbackHost(const std::string& host);

// Loopback, 10/8, 172.16/12, 192.168/16, fc00::/7, and names ending in ".local".
bool isPrivateNetworkHost(const std::string& host);

// The host of an http(s) URL, lower-cased, without brackets; empty when the URL has none.
std::string hostOfUrl(const std::string& url);
