#pragma once

#include "config/ConversationRecord.h"

#include <string>
#include <string_view>

// What an attached file is, for its chip and the chat history's line: PNG, JPEG, WebP and GIF pictures and PDF
// documents by their first bytes, whatever their names say; anything else is a file.
ExchangeAttachment::Kind attachmentKindOfBytes(std::string_view leading);
// Reads at most the first 16 bytes; a file that cannot be read is a file. Call it off the main loop.
ExchangeAttachment::Kind attachmentKindOfFile(const std::string& path);
// By the name's extension alone: the guess until the file itself has been looked at.
ExchangeAttachment::Kind attachmentKindOfName(std::string_view name);
