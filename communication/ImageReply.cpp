#include "communication/ImageReply.h"

#include "communication/Base64File.h"
#include "communication/JsonReply.h"
#include "communication/OutputPaths.h"

#include <cstring>
#include <stdexcept>
#include <string_view>

namespace {

constexpr char imageSavedMessage[] = "Image saved successfully.";

// No picture in the reply: the service's own error message when it sent one, else the whole body.
ImageResult replyWithoutImage(JsonObject* root, const std::string& body) {
    const char* message = stringMember(objectMember(root, "error"), "message");
    return {"", "error", message != nullptr && *message != '\0' ? message : body};
}

// The picture's text is decoded straight from the parsed document into the file: no decoded copy in memory.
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
const char* geminiInlineImage(JsonObject* root) {
    JsonObject* content = objectMember(objectElement(arrayMember(root, "candidates"), 0), "content");
    JsonArray* parts = arrayMember(content, "parts");
    const guint count = parts != nullptr ? json_array_get_length(parts) : 0;
    for (guint index = 0; index < count; ++index) {
        JsonObject* inlineData = objectMember(objectElement(parts, index), "inlineData");
        const char* mimeType = stringMember(inlineData, "mimeType");
        const char* data = stringMember(inlineData, "data");
        if (mimeType != nullptr && g_str_has_prefix(mimeType, "image/") && data != nullptr && *data != '\0') {
            return data;
        }
    }
    return nullptr;
}

} // namespace

ImageResult saveOpenAIImage(const std::string& body, const std::string& modelId, const AppConfig& config) {
    JsonReply reply(body);
    if (!reply.parsed()) {
        return {"", "error", body};
    }
    JsonObject* root = reply.rootObject();
    const char* base64 = stringMember(objectElement(arrayMember(root, "data"), 0), "b64_json");
    if (base64 == nullptr || *base64 == '\0') {
        return replyWithoutImage(root, body);
    }
    return writeImage(std::string_view(base64, std::strlen(base64)), modelId, config,
                      "Failed to open image file for writing.");
}

ImageResult saveGoogleImage(const std::string& body, const std::string& modelId, const AppConfig& config) {
    JsonReply reply(body);
    if (!reply.parsed()) {
        return {"", "error", body};
    }
    JsonObject* root = reply.rootObject();
    const char* base64 = isImagen(modelId)
                             ? stringMember(objectElement(arrayMember(root, "predictions"), 0), "bytesBase64Encoded")
                             : geminiInlineImage(root);
    if (base64 == nullptr || *base64 == '\0') {
        return replyWithoutImage(root, body);
    }
    return writeImage(std::string_view(base64, std::strlen(base64)), modelId, config, "Failed to open image file.");
}
