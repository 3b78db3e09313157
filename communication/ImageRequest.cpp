/*
 * Makes a picture from a prompt, or edits an attached one, through OpenAI or Google. requestImage
 * picks the provider's function, which checks the request, builds a JSON body and wraps the
 * sending in a ModelRequestSender. postImageRequest runs that sender through sendModelRequest and
 * compares the body before and after, as refused options are taken out of it on the way. The reply
 * then goes to the provider's save function, and the options left out are attached to its result.
 * The body, the headers and the picture have to stay alive until the sending is over, because the
 * senders only refer to them.
 */
#include "communication/ImageRequest.h"

#include "communication/AttachmentParts.h"
#include "communication/AttachmentRefusal.h"
#include "communication/HttpExchange.h"
#include "communication/ImageEditForm.h"
#include "communication/ImageReply.h"
#include "communication/JsonBody.h"
#include "communication/MediaRequestSupport.h"
#include "communication/ModelFamilies.h"
#include "communication/RefusedMembers.h"
#include "communication/ServiceEndpoints.h"
#include "communication/UnavailableModel.h"
#include "config/TextHelpers.h"
#include "text/ProviderTraits.h"

#include <glib.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

constexpr char configurationError[] = "Configuration error or API key missing.";

// A limit of 0 means that the model is not listed and its prompt goes unchecked. The limit itself
// is still allowed: with "dall-e-3", 4000 characters pass and 4001 throw.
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

// An option that is empty or "auto" is not put into the body, which leaves the choice to the
// service.
bool isSet(const std::string& option) {
    return !option.empty() && option != "auto";
}

// The members depend on the model, as a service may refuse a request for a member the model does
// not know. Throws when a transparent background is asked for with a format that cannot carry it.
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
        // This tests the word as requested, before the fallback to "png" below. With a transparent
        // background "bmp" or an empty format throws, while with any other background it is sent
        // as "png".
        if (request.imageBackground == "transparent" && requested != "png" && requested != "webp") {
            throw std::runtime_error("Transparent background requires output format to be 'png' or 'webp'.");
        }
        const bool known = requested == "png" || requested == "jpeg" || requested == "webp";
        const std::string format = known ? requested : "png";
        body.stringMember("output_format", format);
        // Compression goes only with the lossy formats and only within 0 to 100. For "jpeg" a
        // value of 80 is sent and -1 leaves the member out; for "png" it is never sent.
        if ((format == "jpeg" || format == "webp") && request.outputCompression >= 0 &&
            request.outputCompression <= 100) {
            body.integerMember("output_compression", request.outputCompression);
        }
    } else {
        // saveOpenAIImage reads nothing but b64_json, so the models that could answer with a link
        // have to be asked for base64.
        body.stringMember("response_format", "b64_json");
    }
    body.endObject();
    return body.finish();
}

// One instance with the prompt and a sample count of 1 ask for a single picture, and
// saveGoogleImage reads just the first prediction.
JsonNodeHandle imagenBody(const CommunicationRequestData& request, bool watermarkEnabled) {
    JsonBodyBuilder body;
    body.beginObject().beginArrayMember("instances");
    body.beginObject().stringMember("prompt", request.userMessage).endObject();
    body.endArray();
    body.beginObjectMember("parameters")
        .integerMember("sampleCount", 1)
        .stringMember("aspectRatio", request.imagenAspectRatio);
    body.beginObjectMember("outputOptions").stringMember("mimeType", imageMimeType(request.imageFormat));
    // These are the same two words that imageMimeType maps to "image/jpeg", so the quality
    // accompanies that type and no other. Keep both places in step.
    if (request.imageFormat == "jpeg" || request.imageFormat == "jpg") {
        body.integerMember("compressionQuality", request.imagenCompressionQuality);
    }
    body.endObject();
    // The setting decides whether the member is sent at all, and the request decides its value.
    // Without the setting the service's own default applies.
    if (watermarkEnabled) {
        body.booleanMember("addWatermark", request.imagenWatermark);
    }
    body.endObject().endObject();
    return body.finish();
}

// With a picture to edit, the picture goes before the prompt, as in a chat request.
JsonNodeHandle geminiImageBody(const CommunicationRequestData& request, const Attachment* picture) {
    JsonBodyBuilder body;
    body.beginObject().beginArrayMember("contents").beginObject().beginArrayMember("parts");
    if (picture != nullptr) {
        addGeminiInlineParts(body, {*picture});
    }
    body.beginObject().stringMember("text", request.userMessage).endObject();
    body.endArray().endObject().endArray();
    body.beginObjectMember("generationConfig").beginArrayMember("responseModalities").stringElement("IMAGE");
    body.endArray();
    // The object is opened only when at least one of its members follows, so an empty imageConfig
    // is never sent.
    if (!request.imagenAspectRatio.empty() || !request.geminiImageSize.empty()) {
        body.beginObjectMember("imageConfig");
        if (!request.imagenAspectRatio.empty()) {
            body.stringMember("aspectRatio", request.imagenAspectRatio);
        }
        if (!request.geminiImageSize.empty()) {
            body.stringMember("imageSize", request.geminiImageSize);
        }
        body.endObject();
    }
    body.endObject().endObject();
    return body.finish();
}

// The value of a member as text (a number in decimal), "" for anything else.
std::string memberText(JsonNode* body, const std::string& path) {
    JsonNode* node = body;
    std::size_t start = 0;
    // Each round goes one level down the dotted path. For "a.bc" the first round takes "a" and
    // moves start to 2; the second finds no dot, takes "bc" up to the end of the text and stops. A
    // missing member makes node null, which ends the walk with "".
    while (node != nullptr && JSON_NODE_HOLDS_OBJECT(node)) {
        const auto dot = path.find('.', start);
        node = json_object_get_member(json_node_get_object(node), path.substr(start, dot - start).c_str());
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    if (node == nullptr || !JSON_NODE_HOLDS_VALUE(node)) {
        return {};
    }
    if (json_node_get_value_type(node) == G_TYPE_STRING) {
        return json_node_get_string(node);
    }
    return json_node_get_value_type(node) == G_TYPE_INT64 ? std::to_string(json_node_get_int(node)) : std::string();
}

// The user's options in the body, as (member, value): those a refusal can take out.
std::vector<std::pair<std::string, std::string>> chosenOptions(JsonNode* body) {
    std::vector<std::pair<std::string, std::string>> options;
    for (const std::string& path : optionalRequestMembers()) {
        // The program's own choice of reply format is no option of the user's.
        if (path != "response_format" && hasMemberPath(body, path)) {
            options.emplace_back(path, memberText(body, path));
        }
    }
    return options;
}

// Sends an image request, and notes which of the user's options it had to go without.
std::string postImageRequest(const HttpHeaders& headers, JsonNode* body, Provider provider,
                             const CommunicationRequestData& request, const ModelRequestSender& send,
                             std::vector<std::pair<std::string, std::string>>& leftOut) {
    // This has to run before the sending, because a removed member's value can no longer be read
    // from the body. If "size" was "1024x1024" and is gone afterwards, leftOut gets ("size",
    // "1024x1024"). When the sending throws, leftOut stays as it was.
    const auto chosen = chosenOptions(body);
    std::string reply = sendModelRequest(headers, body, provider, request.aiModel, send).body;
    for (const auto& option : chosen) {
        if (!hasMemberPath(body, option.first)) {
            leftOut.push_back(option);
        }
    }
    return reply;
}

// The sender keeps its own copy of the address but only a reference to the headers, so the
// caller's headers must outlive it. The time-out is read once, here, and holds for each try.
ModelRequestSender jsonSender(const std::string& url, const HttpHeaders& headers, const AppConfig& config,
                              GCancellable* cancellable) {
    return [url, &headers, timeout = getHttpTimeoutSeconds(config), cancellable](JsonNode* sent) {
        return sendJsonRequest(url, headers, sent, timeout, cancellable);
    };
}

// An edit that the service refuses for another reason than an option or the model fails with the service's own
// message as one line: the reply of a model that cannot edit, or cannot take this picture, is a document.
ModelRequestSender editSender(const HttpHeaders& headers, Provider provider, const std::string& model,
                              ModelRequestSender send) {
    // The wrapped sender is moved in and owned by the new one, while headers remain a reference to
    // the caller's.
    return [&headers, provider, model, send = std::move(send)](JsonNode* body) {
        HttpReply reply = send(body);
        const bool failed = reply.status < 200 || reply.status > 299;
        // A refused option or an unavailable model is returned as an ordinary reply, which leaves
        // sendModelRequest able to react to it. Throwing for those here would end the request
        // before another try. The body is passed along because a refusal is judged against the
        // members it still has.
        if (failed && !refusedOptionalMember(provider, reply, body) && !isUnavailableModelReply(reply, model)) {
            throw std::runtime_error(oneLineHttpError(reply, headers));
        }
        return reply;
    };
}

} // namespace

// Any provider other than Gemini takes the OpenAI path.
ImageResult requestImage(const CommunicationRequestData& request, const AppConfig& config, GCancellable* cancellable) {
    if (config.getProviderOfModel(request.aiModel) == Provider::Gemini) {
        return requestGoogleImage(request, config, cancellable);
    }
    return requestOpenAIImage(request, config, cancellable);
}

// The checks that need no network come first: whether the model can edit, the key, then the prompt
// length. The same JSON body serves both generation and edit; only the sender differs.
ImageResult requestOpenAIImage(const CommunicationRequestData& request, const AppConfig& config,
                               GCancellable* cancellable) {
    const Attachment* picture = firstPicture(request.attachments);
    // Only the GPT image models edit; DALL·E would make a new picture and ignore the given one.
    if (picture != nullptr && !isGptImageModel(request.aiModel)) {
        throw ModelCannotError(cannotEditLine(request.interfaceLanguage, request.aiModel));
    }
    const std::string base = getOpenAIBaseUrl(config);
    const std::string key = readMediaApiKey(config, settings_keys::openaiApiKey, "OpenAI API key not found.", base);
    checkPromptLength(request.aiModel, request.userMessage);
    JsonNodeHandle body = openAIImageBody(request);
    const HttpHeaders headers = makeOpenAIHeaders(key);
    ModelRequestSender send = jsonSender(base + "/v1/images/generations", headers, config, cancellable);
    // The edit sender replaces the JSON one, so the body is still a JSON object while options are
    // taken out of it and turns into a form only at each sending. The picture is held by pointer
    // and the headers by reference; both last until postImageRequest returns.
    if (picture != nullptr) {
        // The edit takes the generation's options; the form is made anew for each try.
        send = editSender(headers, Provider::OpenAI, request.aiModel,
                          [url = base + "/v1/images/edits", &headers, picture, timeout = getHttpTimeoutSeconds(config),
                           cancellable](JsonNode* sent) {
                              return sendBodyRequest(url, headers, imageEditForm(sent, *picture), timeout, cancellable);
                          });
    }
    std::vector<std::pair<std::string, std::string>> leftOut;
    std::string reply = postImageRequest(headers, body.get(), Provider::OpenAI, request, send, leftOut);
    body.reset();
    ImageResult result = saveOpenAIImage(reply, request.aiModel, config);
    // The save function builds a fresh result with an empty list, so the options are added
    // afterwards, for a failure as well as for a saved picture.
    result.leftOut = std::move(leftOut);
    return result;
}

ImageResult requestGoogleImage(const CommunicationRequestData& request, const AppConfig& config,
                               GCancellable* cancellable) {
    // This one answer selects the method in the address and the shape of the body. saveGoogleImage
    // asks the same question of the same id to know which reply to expect, so the two must agree.
    const bool imagen = isImagenModel(request.aiModel);
    const Attachment* picture = firstPicture(request.attachments);
    // Imagen only makes new pictures through this service.
    if (picture != nullptr && imagen) {
        throw ModelCannotError(cannotEditLine(request.interfaceLanguage, request.aiModel));
    }
    const std::string key =
        readMediaApiKey(config, settings_keys::geminiApiKey, "Gemini API key not found.", getGeminiBaseUrl(config));
    // The model id goes into the address, so only ids that cannot change its meaning are sent.
    auto url = makeGoogleModelUrl(config, request.aiModel, imagen ? "predict" : "generateContent");
    if (!url) {
        throw std::runtime_error(configurationError);
    }
    // The Imagen body takes no picture; a request that has one was already turned down above.
    JsonNodeHandle body = imagen ? imagenBody(request, config.getFlag(settings_keys::enableImagenWatermark))
                                 : geminiImageBody(request, picture);
    const HttpHeaders headers = makeGeminiHeaders(key);
    ModelRequestSender send = jsonSender(*url, headers, config, cancellable);
    if (picture != nullptr) {
        send = editSender(headers, Provider::Gemini, request.aiModel, std::move(send));
    }
    std::vector<std::pair<std::string, std::string>> leftOut;
    std::string reply = postImageRequest(headers, body.get(), Provider::Gemini, request, send, leftOut);
    // For an edit this body contains the picture's inline data, so releasing it here frees that
    // memory before the reply is parsed and written out.
    body.reset();
    ImageResult result = saveGoogleImage(reply, request.aiModel, config);
    result.leftOut = std::move(leftOut);
    return result;
}

// The comparison is exact, so capitals such as "JPEG" and an empty word both end at "image/png".
std::string imageMimeType(const std::string& format) {
    if (format == "jpeg" || format == "jpg") {
        return "image/jpeg";
    }
    // These words are already the MIME subtypes and can be appended as they are; "jpg" and "ico"
    // are not and need their own cases.
    if (format == "webp" || format == "tiff" || format == "gif" || format == "bmp") {
        return "image/" + format;
    }
    if (format == "ico") {
        return "image/vnd.microsoft.icon";
    }
    return "image/png";
}
