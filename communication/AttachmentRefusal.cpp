/*
 * Recognises when a model cannot take the attached pictures or documents and turns that into a
 * line the user can read. refusingAttachments wraps a sender so that each reply passes through
 * refusedInputOf; a refusal leaves as ModelCannotError with the text from refusedInputLine, and
 * other replies go on unchanged. The decision rests on the HTTP status, the kinds attached and
 * words searched for in the error message. oneLineHttpError stands apart and keeps the service's
 * own words on a single line.
 */
#include "communication/AttachmentRefusal.h"

#include "communication/JsonReply.h"
#include "config/TextHelpers.h"
#include "text/AppCatalog.h"
#include "text/AppTexts.h"
#include "text/Placeholders.h"

#include <glib.h>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace {

// Plain substring search: the words must be lower case to match what errorWords returns, and
// "image" also finds "image_url".
bool mentionsAny(const std::string& text, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](const char* word) { return text.find(word) != std::string::npos; });
}

// The error message of the reply, lower case; the whole body when it carries none. A picture the model could
// not read (OpenAI's image_parse_error, invalid_image_format) is no refusal of pictures: "" for those.
std::string errorWords(const HttpReply& reply) {
    JsonReply document(reply.body);
    JsonObject* error = objectMember(document.rootObject(), "error");
    const char* code = stringMember(error, "code");
    if (code != nullptr && (g_str_has_prefix(code, "image_parse") || g_str_has_prefix(code, "invalid_image"))) {
        return {};
    }
    const char* message = stringMember(error, "message");
    return asciiLower(message != nullptr ? message : reply.body);
}

bool hasKind(const std::vector<Attachment>& attachments, AttachmentKind kind) {
    return std::any_of(attachments.begin(), attachments.end(),
                       [kind](const Attachment& attachment) { return attachment.kind == kind; });
}

// The position in the catalog's language list is also the index into the texts, so the two must
// keep the same order. An unlisted name takes position 0.
std::string lineInLanguage(const std::string& key, const std::string& interfaceLanguage, const std::string& model) {
    static const AppTexts texts;
    static const AppCatalog catalog;
    const auto& languages = catalog.interfaceLanguages;
    const auto found = std::find(languages.begin(), languages.end(), interfaceLanguage);
    const int position = found != languages.end() ? static_cast<int>(found - languages.begin()) : 0;
    return replacePlaceholder(texts.getText(position, key), model);
}

} // namespace

RefusedInput refusedInputOf(const HttpReply& reply, const std::vector<Attachment>& attachments) {
    // Not a refusal: credentials, an unknown model, limits of rate or size.
    if (attachments.empty() || (reply.status != 400 && reply.status != 415 && reply.status != 422)) {
        return RefusedInput::Nothing;
    }
    const std::string words = errorWords(reply);
    const bool refuses = mentionsAny(words, {"only supported by", "not supported", "does not support", "unsupported",
                                             "not enabled", "invalid content type", "cannot read", "not multimodal"});
    const bool aboutPictures = mentionsAny(words, {"image", "vision", "picture"});
    // The word "file" alone points to a document only when no picture word is present, since a
    // message about an image file is about the picture.
    const bool aboutDocuments =
        mentionsAny(words, {"pdf", "document"}) || (!aboutPictures && mentionsAny(words, {"file"}));
    // A refusing phrase needs a subject as well. "mime" or "modality" is enough of one, and the
    // attachments then decide which kind is meant.
    if (!refuses || !(aboutPictures || aboutDocuments || mentionsAny(words, {"mime", "modality", "media type"}))) {
        return RefusedInput::Nothing;
    }
    const bool documents = hasKind(attachments, AttachmentKind::Pdf);
    // With a picture and a PDF attached, "image_url is only supported by certain models" names
    // pictures alone and gives Pictures. With just the PDF attached the same message gives
    // Documents, as nothing else can have been refused.
    if (documents && (aboutDocuments || !hasKind(attachments, AttachmentKind::Picture))) {
        return RefusedInput::Documents;
    }
    return RefusedInput::Pictures;
}

std::string refusedInputLine(RefusedInput refused, const std::string& interfaceLanguage, const std::string& model) {
    switch (refused) {
    case RefusedInput::Pictures:
        return lineInLanguage("model_takes_no_pictures", interfaceLanguage, model);
    case RefusedInput::Documents:
        return lineInLanguage("model_takes_no_documents", interfaceLanguage, model);
    case RefusedInput::Nothing:
        break;
    }
    return {};
}

std::string cannotEditLine(const std::string& interfaceLanguage, const std::string& model) {
    return lineInLanguage("model_cannot_edit_pictures", interfaceLanguage, model);
}

ModelRequestSender refusingAttachments(const CommunicationRequestData& request, ModelRequestSender send) {
    if (request.attachments.empty()) {
        return send;
    }
    // The closure keeps a reference to the request, which must therefore outlive the returned
    // sender. The wrapped sender is moved in and owned.
    return [&request, send = std::move(send)](JsonNode* body) {
        HttpReply reply = send(body);
        const RefusedInput refused = refusedInputOf(reply, request.attachments);
        if (refused != RefusedInput::Nothing) {
            throw ModelCannotError(refusedInputLine(refused, request.interfaceLanguage, request.aiModel));
        }
        return reply;
    };
}

std::string oneLineHttpError(const HttpReply& reply, const HttpHeaders& headers) {
    JsonReply document(reply.body);
    const char* message = stringMember(objectMember(document.rootObject(), "error"), "message");
    const std::string text = message != nullptr && *message != '\0' ? std::string(message) : reply.body;
    std::string line;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            // Blanks are only noted here and written before the next visible character, so those
            // at either end vanish: " Bad\r\n  request " becomes "Bad request".
            blank = !line.empty();
            continue;
        }
        if (blank) {
            line += ' ';
            blank = false;
        }
        line += c;
    }
    // Credentials are hidden last, on the assembled line, which covers the fallback to the whole
    // body too.
    return withoutCredentials("HTTP Error " + std::to_string(reply.status) + ": " + line, headers);
}
