#pragma once

#include "config/AppConfig.h"

#include <cstddef>
#include <string>

// Checks shared by the image and speech requests, made before any traffic.

// The API key as stored, blanks around it removed. Throws std::runtime_error with missingMessage when it is
// empty (unless the service's base address is a local server: then "", no key), and "Configuration error or
// API key missing." when it cannot be sent in a header.
std::string readMediaApiKey(const AppConfig& config, settings_keys::SecretKey keyName, const char* missingMessage,
                            const std::string& baseUrl);

// Length in characters as the services count them, after bytes that are not UTF-8 have become U+FFFD, as
// they will be sent.
std::size_t characterCount(const std::string& text);
