#include "communication/ImageRequest.h"

#include "communication/HttpExchange.h"
#include "communication/ImageReply.h"
#include "communication/JsonBody.h"
#include "communication/MediaRequestSupport.h"
#include "communication/ServiceEndpoints.h"

#include <glib.h>

#include <stdexcept>

namespace {

constexpr char configurationError[] = "Configuration error or API key missing.";

void checkPromptLength(const std::string& model, const std::string& prompt) {
    struct Limit {
        const char* model;
        std::size_t characters;
        const char* message;
    };
    static const Limit limits[] = {
        {"gpt-image-1", 32000, "Prompt for gpt-image-1 cannot exceed 32000 characters."},
        {"dall-e-3", 4000, "Prompt for dall-e-3 cannot exceed 4000 characters."},
        {"dall-e-2", 1000, "Prompt for dall-e-2 cannot exceed 1000 characters."},
    };
    for (const Limit& limit : limits) {
        if (model == limit.model && characterCount(prompt) > limit.characters) {
            throw std::runtime_error(limit.message);
        }
    }
}

// The format word for gpt-image-1 as the user chose it: lower case, "jpg" spelt "jpeg".
std::string requestedOutputFormat(const std::string& imageFormat) {
    gchar* lower = g_ascii_strdown(imageFormat.c_str(), static_cast<gssize>(imageFormat.size()));
    std::string format(lower);
    g_free(lower);
    return format == "jpg" ? "jpeg" : format;
}

bool isSet(const std::string& option) {
    return !option.empty() && option != "auto";
}

JsonNodeHandle openAIImageBody(const CommunicationRequestData& request) {
    const std::string& model = request.aiModel;
    JsonBodyBuilder body;
    body.beginObject().stringMember("model", model).stringMember("prompt", request.userMessage).integerMember("n", 1);
    if (isSet(request.imageSize)) {
        body.stringMember("size", request.imageSize);
    }
    if (isSet(request.imageQuality)) {
        body.stringMember("quality", request.imageQuality);
    }
    if (model == "dall-e-3" && !request.imageStyle.empty()) {
        body.stringMember("style", request.imageStyle);
    }
    if (model == "gpt-image-1") {
        if (isSet(request.imageBackground)) {
            body.stringMember("background", request.imageBackground);
        }
        const std::string requested = requestedOutputFormat(request.imageFormat);
        if (request.imageBackground == "transparent" && requested != "png" && requested != "webp") {
            throw std::runtime_error("Transparent background requires output format to be 'png' or 'webp'.");
        }
        const bool known = requested == "png" || requested == "jpeg" || requested == "webp";
        const std::string format = known ? requested : "png";
        body.stringMember("output_format", format);
        if ((format == "jpeg" || format == "webp") && request.outputCompression >= 0 &&
            request.outputCompression <= 100) {
            body.integerMember("output_compression", request.outputCompression);
        }
    } else {
        body.stringMember("response_format", "b64_json");
    }
    body.endObject();
    return body.finish();
}

JsonNodeHandle imagenBody(const CommunicationRequestData& request, bool watermarkEnabled) {
    JsonBodyBuilder body;
    body.beginObject().beginArrayMember("instances");
    body.beginObject().stringMember("prompt", request.userMessage).endObject();
    body.endArray();
    body.beginObjectMember("parameters")
        .integerMember("sampleCount", 1)
        .stringMember("aspectRatio", request.imagenAspectRatio);
    body.beginObjectMember("outputOptions").stringMember("mimeType", imageMimeType(request.imageFormat));
    if (request.imageFormat == "jpeg" || request.imageFormat == "jpg") {
        body.integerMember("compressionQuality", request.imagenCompressionQuality);
    }
    body.endObject();
    if (watermarkEnabled) {
        body.booleanMember("addWatermark", request.imagenWatermark);
    }
    body.endObject().endObject();
    return body.finish();
}

JsonNodeHandle geminiImageBody(const CommunicationRequestData& request) {
    JsonBodyBuilder body;
    body.beginObject().beginArrayMember("contents").beginObject().beginArrayMember("parts");
    body.beginObject().stringMember("text", request.userMessage).endObject();
    body.endArray().endObject().endArray();
    body.beginObjectMember("generationConfig").beginArrayMember("responseModalities").stringElement("IMAGE");
    body.endArray().endObject().endObject();
    return body.finish();
}

} // namespace

ImageResult requestImage(const CommunicationRequestData& request, const AppConfig& config) {
    if (config.getProviderOfModel(request.aiModel) == "google_gemini") {
        return requestGoogleImage(request, config);
    }
    return requestOpenAIImage(request, config);
}

ImageResult requestOpenAIImage(const CommunicationRequestData& request, const AppConfig& config) {
    const std::string key = readMediaApiKey(config, "openai_api_key", "OpenAI API key not found.");
    checkPromptLength(request.aiModel, request.userMessage);
    JsonNodeHandle body = openAIImageBody(request);
    std::string reply = postJsonRequest(getOpenAIBaseUrl(config) + "/v1/images/generations", makeOpenAIHeaders(key),
                                        body.get(), getHttpTimeoutSeconds(config));
    body.reset();
    return saveOpenAIImage(reply, request.aiModel, config);
}

ImageResult requestGoogleImage(const CommunicationRequestData& request, const AppConfig& config) {
    const std::string key = readMediaApiKey(config, "gemini_api_key", "Gemini API key not found.");
    const bool imagen = request.aiModel.find("imagen") != std::string::npos;
    // The model id goes into the address, so only ids that cannot change its meaning are sent.
    auto url = makeGoogleModelUrl(config, request.aiModel, imagen ? "predict" : "generateContent");
    if (!url) {
        throw std::runtime_error(configurationError);
    }
    JsonNodeHandle body =
        imagen ? imagenBody(request, config.getValue("enable_imagen_watermark") == "true") : geminiImageBody(request);
    std::string reply = postJsonRequest(*url, makeGeminiHeaders(key), body.get(), getHttpTimeoutSeconds(config));
    body.reset();
    return saveGoogleImage(reply, request.aiModel, config);
}

std::string imageMimeType(const std::string& format) {
    if (format == "jpeg" || format == "jpg") {
        return "image/jpeg";
    }
    if (format == "webp" || format == "tiff" || format == "gif" || format == "bmp") {
        return "image/" + format;
    }
    if (format == "ico") {
        return "image/vnd.microsoft.icon";
    }
    return "image/png";
}
