#pragma once

#include "config/NewFileWriter.h"

#include <cstdint>
#include <string>
#include <string_view>

// Whether the text is standard base64: characters of the standard alphabet (A-Z, a-z, 0-9, "+", "/") in
// groups of four, where only the last group may end in one or two "=". Line breaks (CR, LF) are skipped, as
// encoders that wrap their lines put them. Empty text is valid and stands for no bytes.
// GLib's decoder itself silently skips anything it does not know, so text must pass this check first.
bool isValidBase64(std::string_view text);

// Decodes base64 text that passed isValidBase64 into the file, in chunks, without holding the decoded bytes
// in memory as a whole. False when writing failed. With decodedSize, adds the number of bytes written to it.
bool decodeBase64Into(NewFileWriter& file, std::string_view text, std::uint64_t* decodedSize = nullptr);

// The bytes as standard base64 text in one line, with "=" padding, as the services take file data in a body.
std::string encodeBase64(std::string_view bytes);
