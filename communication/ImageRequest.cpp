#include "communication/ImageRequest.h"

#include "communication/HttpExchange.h"
#include "communication/ImageReply.h"
#include "communication/JsonBody.h"
#include "communication/MediaRequestSupport.h"
#include "communication/ModelFamilies.h"
#include "communication/RefusedMembers.h"
#include "communication/ServiceEndpoints.h"
#include "config/TextHelpers.h"
#include "text/ProviderTraits.h"

#include <glib.h>

#include <stdexcept>

namespace {

constexpr char configurationError[] = "Configuration error or API key missing.";

void checkPromptLength(const std::string& model, const std::string& prompt) {
    std::size_t limit = 0;
    if (isGptImageModel(model)) {
        limit = 32000;
    } else if (model == "dall-e-3") {
        limit = 4000;
    } else if (model == "dall-e-2") {
        limit = 1000;
    }
    if (limit > 0 && characterCount(prompt) > limit) {
        throw std::runtime_error("Prompt for " + model + " cannot exceed " + std::to_string(limit) + " characters.");
    }
}

// The format word for the GPT image models as the user chose it: lower case, "jpg" spelt "jpeg".
std::string requestedOutputFormat(const std::string& imageFormat) {
    const std::string format = asciiLower(imageFormat);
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
    if (isGptImageModel(model)) {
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
    body.endArray();
    if (!request.imagenAspectRatio.empty()) {
        body.beginObjectMember("imageConfig").stringMember("aspectRatio", request.imagenAspectRatio).endObject();
    }
    body.endObject().endObject();
    return body.finish();
}

} // namespace

ImageResult requestImage(const CommunicationRequestData& request, const AppConfig& config, GCancellable* cancellable) {
    if (isProvider(config.getProviderOfModel(request.aiModel), Provider::Gemini)) {
        return requestGoogleImage(request, config, cancellable);
    }
    return requestOpenAIImage(request, config, cancellable);
}

ImageResult requestOpenAIImage(const CommunicationRequestData& request, const AppConfig& config,
                               GCancellable* cancellable) {
    const std::string base = getOpenAIBaseUrl(config);
    const std::string key = readMediaApiKey(config, settings_keys::openaiApiKey, "OpenAI API key not found.", base);
    checkPromptLength(request.aiModel, request.userMessage);
    JsonNodeHandle body = openAIImageBody(request);
    std::string reply =
        postModelRequest(base + "/v1/images/generations", makeOpenAIHeaders(key), body.get(),
                         providerId(Provider::OpenAI), request.aiModel, getHttpTimeoutSeconds(config), cancellable)
            .body;
    body.reset();
    return saveOpenAIImage(reply, request.aiModel, config);
}

ImageResult requestGoogleImage(const CommunicationRequestData& request, const AppConfig& config,
                               GCancellable* cancellable) {
    const std::string key =
        readMediaApiKey(config, settings_keys::geminiApiKey, "Gemini API key not found.", getGeminiBaseUrl(config));
    const bool imagen = isImagenModel(request.aiModel);
    // The model id goes into the address, so only ids that cannot change its meaning are sent.
    auto url = makeGoogleModelUrl(config, request.aiModel, imagen ? "predict" : "generateContent");
    if (!url) {
        throw std::runtime_error(configurationError);
    }
    JsonNodeHandle body =
        imagen ? imagenBody(request, config.getFlag(settings_keys::enableImagenWatermark)) : geminiImageBody(request);
    std::string reply = postModelRequest(*url, makeGeminiHeaders(key), body.get(), providerId(Provider::Gemini),
                                         request.aiModel, getHttpTimeoutSeconds(config), cancellable)
                            .body;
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
