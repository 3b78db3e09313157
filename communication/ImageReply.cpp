#include "communication/ImageReply.h"

#include "communication/Base64File.h"
#include "communication/HttpExchange.h"
#include "communication/MediaReply.h"
#include "communication/OutputPaths.h"

#include <optional>
#include <stdexcept>
#include <string_view>

namespace {

constexpr char imageSavedMessage[] = "Image saved successfully.";

// A reply that cannot be read is shown as it came, unless there is nothing to show.
ImageResult unreadableReply(const std::string& body) {
    return {"", "error", isBlankReply(body) ? std::string(kEmptyReplyMessage) : body};
}

// No picture in the reply: the service's own error message when it sent one, else the whole body.
ImageResult replyWithoutImage(const MediaReply& reply, const std::string& body) {
    auto message = reply.stringText(objectMember(reply.rootObject(), "error"), "message");
    return {"", "error", message && !message->empty() ? std::string(*message) : body};
}

// The picture's text is decoded straight from the reply body into the file: no decoded copy in memory.
ImageResult writeImage(std::string_view base64, const std::string& modelId, const AppConfig& config,
                       const char* openFailedMessage) {
    if (!isValidBase64(base64)) {
        throw std::runtime_error("Failed to decode base64 image data.");
    }
    const std::string pattern = getImageOutputPath(config, modelId).first;
    NewFileWriter file;
    if (!file.open(makeTimestampedPath(pattern))) {
        throw std::runtime_error(openFailedMessage);
    }
    std::string path;
    if (decodeBase64Into(file, base64)) {
        path = file.commit([&pattern] { return makeTimestampedPath(pattern); });
    }
    if (path.empty()) {
        throw std::runtime_error("Failed to write image file.");
    }
    return {path, "", imageSavedMessage};
}

bool isImagen(const std::string& modelId) {
    return modelId.find("imagen") != std::string::npos;
}

// The data of the first inline part with an image MIME type; text parts and untyped data are passed over.
std::optional<std::string_view> geminiInlineImage(const MediaReply& reply) {
    JsonObject* content = objectMember(objectElement(arrayMember(reply.rootObject(), "candidates"), 0), "content");
    JsonArray* parts = arrayMember(content, "parts");
    const guint count = parts != nullptr ? json_array_get_length(parts) : 0;
    for (guint index = 0; index < count; ++index) {
        JsonObject* inlineData = objectMember(objectElement(parts, index), "inlineData");
        auto mimeType = reply.stringText(inlineData, "mimeType");
        auto data = reply.stringText(inlineData, "data");
        if (mimeType && mimeType->substr(0, 6) == "image/" && data && !data->empty()) {
            return data;
        }
    }
    return std::nullopt;
}

} // namespace

ImageResult saveOpenAIImage(const std::string& body, const std::string& modelId, const AppConfig& config) {
    MediaReply reply(body);
    if (!reply.parsed()) {
        return unreadableReply(body);
    }
    auto base64 = reply.stringText(objectElement(arrayMember(reply.rootObject(), "data"), 0), "b64_json");
    if (!base64 || base64->empty()) {
        return replyWithoutImage(reply, body);
    }
    return writeImage(*base64, modelId, config, "Failed to open image file for writing.");
}

ImageResult saveGoogleImage(const std::string& body, const std::string& modelId, const AppConfig& config) {
    MediaReply reply(body);
    if (!reply.parsed()) {
        return unreadableReply(body);
    }
    auto base64 = isImagen(modelId) ? reply.stringText(objectElement(arrayMember(reply.rootObject(), "predictions"), 0),
                                                       "bytesBase64Encoded")
                                    : geminiInlineImage(reply);
    if (!base64 || base64->empty()) {
        return replyWithoutImage(reply, body);
    }
    return writeImage(*base64, modelId, config, "Failed to open image file.");
}
