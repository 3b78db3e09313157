#include "communication/ImageReply.h"

#include "text/ProviderTraits.h"

#include "communication/Base64File.h"
#include "communication/HttpExchange.h"
#include "communication/MediaReply.h"
#include "communication/ModelFamilies.h"
#include "communication/OutputPaths.h"
#include "communication/ReplyFailures.h"

#include <glib.h>

#include <optional>
#include <stdexcept>
#include <string_view>

namespace {

// A reply that cannot be read is shown as it came, unless there is nothing to show.
ImageResult unreadableReply(const std::string& body) {
    return ImageResult::failure(isBlankReply(body) ? std::string(kEmptyReplyMessage) : body);
}

// No picture in the reply: the service's own error message when it sent one, the reason it blocked the
// request, else the whole body.
ImageResult replyWithoutImage(const MediaReply& reply, const std::string& body, Provider provider) {
    auto message = reply.stringText(objectMember(reply.rootObject(), "error"), "message");
    if (message && !message->empty()) {
        return ImageResult::failure(std::string(*message));
    }
    auto reason = noAnswerReason(provider, reply.rootObject());
    return ImageResult::failure(reason ? *reason : body);
}

// The format the picture's first bytes show (png, jpeg, webp, gif), or "".
std::string sniffedImageFormat(std::string_view base64) {
    std::string head;
    for (char c : base64) {
        if (c != '\r' && c != '\n') {
            head += c;
        }
        if (head.size() == 16) {
            break;
        }
    }
    head.resize(head.size() / 4 * 4);
    gsize length = 0;
    g_autofree guchar* bytes = g_base64_decode(head.c_str(), &length);
    const std::string_view data(reinterpret_cast<const char*>(bytes), length);
    std::string format;
    if (data.substr(0, 8) == "\x89PNG\r\n\x1a\n") {
        format = "png";
    } else if (data.substr(0, 3) == "\xff\xd8\xff") {
        format = "jpeg";
    } else if (data.substr(0, 4) == "RIFF" && data.substr(8, 4) == "WEBP") {
        format = "webp";
    } else if (data.substr(0, 6) == "GIF87a" || data.substr(0, 6) == "GIF89a") {
        format = "gif";
    }
    return format;
}

// The format word of an image MIME type the services send, or "".
std::string formatOfMimeType(std::string_view mimeType) {
    for (const char* format : {"png", "jpeg", "webp", "gif"}) {
        if (mimeType == std::string("image/") + format) {
            return format;
        }
    }
    return {};
}

// The picture's text is decoded straight from the reply body into the file: no decoded copy in memory. The
// file's extension follows what the picture is, whatever format was asked for.
ImageResult writeImage(std::string_view base64, const std::string& modelId, const AppConfig& config,
                       const char* openFailedMessage, std::string_view mimeType = {}) {
    if (!isValidBase64(base64)) {
        throw std::runtime_error("Failed to decode base64 image data.");
    }
    std::string pattern = getImageOutputPath(config, modelId).first;
    std::string format = sniffedImageFormat(base64);
    if (format.empty()) {
        format = formatOfMimeType(mimeType);
    }
    if (!format.empty()) {
        pattern = withImageExtension(pattern, format);
    }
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
    return ImageResult::saved(path);
}

struct InlineImage {
    std::string_view data;
    std::string_view mimeType;
};

// The data of the first inline part with an image MIME type; text parts and untyped data are passed over.
std::optional<InlineImage> geminiInlineImage(const MediaReply& reply) {
    JsonObject* content = objectMember(objectElement(arrayMember(reply.rootObject(), "candidates"), 0), "content");
    JsonArray* parts = arrayMember(content, "parts");
    const guint count = parts != nullptr ? json_array_get_length(parts) : 0;
    for (guint index = 0; index < count; ++index) {
        JsonObject* inlineData = objectMember(objectElement(parts, index), "inlineData");
        auto mimeType = reply.stringText(inlineData, "mimeType");
        auto data = reply.stringText(inlineData, "data");
        if (mimeType && mimeType->substr(0, 6) == "image/" && data && !data->empty()) {
            return InlineImage{*data, *mimeType};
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
        return replyWithoutImage(reply, body, Provider::OpenAI);
    }
    return writeImage(*base64, modelId, config, "Failed to open image file for writing.");
}

ImageResult saveGoogleImage(const std::string& body, const std::string& modelId, const AppConfig& config) {
    MediaReply reply(body);
    if (!reply.parsed()) {
        return unreadableReply(body);
    }
    std::optional<InlineImage> image;
    if (isImagenModel(modelId)) {
        auto data =
            reply.stringText(objectElement(arrayMember(reply.rootObject(), "predictions"), 0), "bytesBase64Encoded");
        if (data) {
            image = InlineImage{*data, {}};
        }
    } else {
        image = geminiInlineImage(reply);
    }
    if (!image || image->data.empty()) {
        return replyWithoutImage(reply, body, Provider::Gemini);
    }
    return writeImage(image->data, modelId, config, "Failed to open image file.", image->mimeType);
}
