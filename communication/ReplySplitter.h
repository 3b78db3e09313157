#pragma once

#include <string>
#include <utility>

// Cuts a reply into (output, addition) along the output and addition tags of the request's tag identifier.
// Forgiving: without a usable output section the whole reply is the output, so nothing is ever lost.
// Both parts come back without white space at either end. Never throws.
std::pair<std::string, std::string> splitReply(const std::string& reply, const std::string& tagId);
