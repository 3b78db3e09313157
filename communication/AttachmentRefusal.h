#pragma once

#include "communication/Attachment.h"
#include "communication/CommunicationData.h"
#include "communication/HttpExchange.h"
#include "communication/RefusedMembers.h"

#include <stdexcept>
#include <string>
#include <vector>

// Models that do not read pictures or documents say so in a 4xx reply of their own words. The user gets one line
// in the interface language instead of the service's document, and the request's inputs stay in the window.

// A failure whose message is already the one line the user reads, in the interface language.
class ModelCannotError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What of the attachments a failed reply refuses. OpenAI: "Invalid content type. image_url is only supported by
// certain models"; Anthropic: "... does not support image input" / "PDF input"; Gemini: INVALID_ARGUMENT about an
// unsupported MIME type or an input modality that is not enabled.
enum class RefusedInput { Nothing, Pictures, Documents };
RefusedInput refusedInputOf(const HttpReply& reply, const std::vector<Attachment>& attachments);

// "This model does not take pictures: <model>" (or documents), in the interface language of that name (as its
// drop-down lists it; English for any other). Nothing refused gives "".
std::string refusedInputLine(RefusedInput refused, const std::string& interfaceLanguage, const std::string& model);

// "This model cannot edit pictures: <model>", in the same way.
std::string cannotEditLine(const std::string& interfaceLanguage, const std::string& model);

// The sender, except that a reply refusing the request's attachments throws std::runtime_error with
// refusedInputLine. Without attachments it is the sender itself.
ModelRequestSender refusingAttachments(const CommunicationRequestData& request, ModelRequestSender send);

// A failed reply as one line: "HTTP Error <status>: " and the service's error message with its line breaks and
// runs of blanks made one space (the whole body when it has no message), credentials hidden.
std::string oneLineHttpError(const HttpReply& reply, const HttpHeaders& headers);
