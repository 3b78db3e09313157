#pragma once

#include "communication/Attachment.h"
#include "communication/JsonBody.h"

#include <string>
#include <vector>

// Pictures and documents in a request body, as each service reads them. Each writer adds array elements to the
// array the builder has open, and the data as base64 of the attachment's bytes with its MIME type.

// "data:<mime type>;base64,<bytes>", the form OpenAI takes file data in.
std::string dataUrlOf(const Attachment& attachment);

// OpenAI chat content: the text part first, then an image_url part per picture and a file part per PDF.
void addOpenAIContentParts(JsonBodyBuilder& body, const std::string& text, const std::vector<Attachment>& attachments);

// Anthropic message content: an image block per picture and a document block per PDF, then the text block.
void addAnthropicContentBlocks(JsonBodyBuilder& body, const std::string& text,
                               const std::vector<Attachment>& attachments);

// Gemini parts: an inline_data part per attachment. The text part follows them, as the services' examples have it.
void addGeminiInlineParts(JsonBodyBuilder& body, const std::vector<Attachment>& attachments);

// The first picture among the attachments, or nullptr.
const Attachment* firstPicture(const std::vector<Attachment>& attachments);
