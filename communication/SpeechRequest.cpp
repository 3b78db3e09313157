/*
 * Sends text to a speech service and saves the audio that comes back as a new file. Both requests
 * check their input, read the key, settle an output path, post a JSON body and examine the reply
 * before a file is opened, so a refused reply leaves no file behind. OpenAI's reply body is the
 * audio itself and is written unchanged. Gemini's is JSON with base64 inside, which
 * saveGeminiSpeech decodes and, for bare samples, puts behind a WAV header. A file counts as saved
 * only when commit returns its path.
 */
#include "communication/SpeechRequest.h"

#include "communication/AudioMimeType.h"
#include "communication/Base64File.h"
#include "communication/HttpExchange.h"
#include "communication/JsonBody.h"
#include "communication/JsonReply.h"
#include "communication/MediaReply.h"
#include "communication/MediaRequestSupport.h"
#include "communication/ModelFamilies.h"
#include "communication/OutputPaths.h"
#include "communication/RefusedMembers.h"
#include "communication/ServiceEndpoints.h"
#include "config/WavHeader.h"
#include "text/ProviderTraits.h"

#include <glib.h>

#include <stdexcept>
#include <string_view>

namespace {

constexpr std::size_t openAIInputLimit = 4096;

JsonNodeHandle openAISpeechBody(const CommunicationRequestData& request, const std::string& format) {
    JsonBodyBuilder body;
    body.beginObject()
        .stringMember("model", request.aiModel)
        .stringMember("voice", request.ttsVoice)
        .stringMember("input", request.userText)
        .stringMember("response_format", format);
    // The member is left out, not sent empty, when there are no instructions or the model is one
    // of the plain ones.
    if (!isPlainOpenAISpeechModel(request.aiModel, Provider::OpenAI) && !request.userMessage.empty()) {
        body.stringMember("instructions", request.userMessage);
    }
    body.endObject();
    return body.finish();
}

// Builds the Gemini body, which has one text part and no separate member for instructions. They
// are put in front of the text instead: "Speak slowly" and "Hello" become "Speak slowly: Hello".
JsonNodeHandle geminiSpeechBody(const CommunicationRequestData& request) {
    const std::string spoken =
        request.userMessage.empty() ? request.userText : request.userMessage + ": " + request.userText;
    JsonBodyBuilder body;
    body.beginObject().stringMember("model", request.aiModel);
    body.beginArrayMember("contents").beginObject().beginArrayMember("parts");
    body.beginObject().stringMember("text", spoken).endObject();
    body.endArray().endObject().endArray();
    body.beginObjectMember("generationConfig").beginArrayMember("responseModalities").stringElement("AUDIO").endArray();
    body.beginObjectMember("speechConfig").beginObjectMember("voiceConfig").beginObjectMember("prebuiltVoiceConfig");
    body.stringMember("voiceName", request.ttsVoice);
    // Closes, from the inside out, prebuiltVoiceConfig, voiceConfig, speechConfig,
    // generationConfig and the root object. A new member must go in before the right one of these.
    body.endObject().endObject().endObject().endObject().endObject();
    return body.finish();
}

// The audio stays a view to avoid copying a long text, so this must not outlive the reply body;
// the type is a copy of its own.
struct GeminiAudio {
    std::string_view data; // base64, a view into the reply body
    std::string mimeType;
};

// The audio of the first part; throws when there is none.
GeminiAudio geminiAudio(const MediaReply& reply) {
    JsonObject* root = reply.rootObject();
    JsonObject* content = objectMember(objectElement(arrayMember(root, "candidates"), 0), "content");
    JsonObject* inlineData = objectMember(objectElement(arrayMember(content, "parts"), 0), "inlineData");
    auto data = reply.stringText(inlineData, "data");
    // Audio wins: the error member is looked at only when there is no data. A missing type is
    // passed on as "" for the caller to judge.
    if (data && !data->empty()) {
        auto mimeType = reply.stringText(inlineData, "mimeType");
        return {*data, mimeType ? std::string(*mimeType) : std::string()};
    }
    auto message = reply.stringText(objectMember(root, "error"), "message");
    if (message && !message->empty()) {
        throw std::runtime_error(std::string(*message));
    }
    throw std::runtime_error("Failed to parse audio data from Gemini response.");
}

// Whether the base64 text decodes to bytes that begin as a WAV file.
bool decodesToWavFile(std::string_view data) {
    // Sixteen characters are the first twelve bytes; line breaks do not count.
    std::string start;
    // Only the start is gathered, so the check costs the same for a long recording as for a short
    // one.
    for (std::size_t at = 0; at < data.size() && start.size() < 16; ++at) {
        if (data[at] != '\r' && data[at] != '\n') {
            start.push_back(data[at]);
        }
    }
    // Shorter data simply decodes to fewer bytes, and size tells the check how many there are.
    gsize size = 0;
    g_autofree guchar* bytes = g_base64_decode(start.c_str(), &size);
    return WavHeader::startsWavFile(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

// Writes the audio as a WAV file: a WAV file as it came, bare samples behind a header of their own rate and
// channels. False when writing failed.
bool writeWavFile(NewFileWriter& file, std::string_view data, const AudioMimeType& type) {
    if (type.kind() == AudioMimeType::Kind::WavFile) {
        return decodeBase64Into(file, data);
    }
    // The header is written last, with the number of bytes really decoded.
    std::uint64_t size = 0;
    // The first header only reserves the space, so that the samples land behind it. The decoded
    // size must pass fits before it is narrowed to 32 bits for the real header, which then
    // overwrites the first one at offset 0.
    if (!file.write(WavHeader(0).data(), WavHeader::size) || !decodeBase64Into(file, data, &size) ||
        !WavHeader::fits(size)) {
        return false;
    }
    const WavHeader header(static_cast<std::uint32_t>(size), type.sampleRate(), type.channels());
    return file.writeAt(0, header.data(), WavHeader::size);
}

// Audio never comes as JSON or text: such a reply with a success status is an error document.
bool isDocumentType(const std::string& contentType) {
    // Compares exactly, so it expects a lower-case type without parameters. The last test catches
    // types such as "application/problem+json".
    return contentType == "application/json" || contentType.rfind("text/", 0) == 0 ||
           (contentType.size() > 5 && contentType.compare(contentType.size() - 5, 5, "+json") == 0);
}

// The service's error.message, else the whole reply.
std::string documentMessage(const std::string& body) {
    // A body without a usable error.message, plain text for instance, is shown to the user as it
    // is.
    JsonReply reply(body);
    const char* message = stringMember(objectMember(reply.rootObject(), "error"), "message");
    return message != nullptr && *message != '\0' ? std::string(message) : body;
}

} // namespace

std::string requestOpenAISpeech(const CommunicationRequestData& request, const AppConfig& config,
                                GCancellable* cancellable) {
    // Checked first, so a text that is too long costs neither a key lookup nor a request.
    if (characterCount(request.userText) > openAIInputLimit) {
        throw std::runtime_error("Input text cannot exceed 4096 characters.");
    }
    const std::string base = getOpenAIBaseUrl(config);
    const std::string key = readMediaApiKey(config, settings_keys::openaiApiKey, "OpenAI API key not found.", base);
    const auto [outputPattern, format] = getSpeechOutputPath(config, request.aiModel);
    const std::string pattern = outputPattern; // a plain variable, so the lambda below can capture it
    // The name is settled before the request, which can take long; if it is taken by the time of
    // the commit, the lambda below supplies a new one.
    const std::string path = makeTimestampedPath(pattern);

    JsonNodeHandle body = openAISpeechBody(request, format);
    const HttpReply reply =
        postModelRequest(base + "/v1/audio/speech", makeOpenAIHeaders(key), body.get(), Provider::OpenAI,
                         request.aiModel, getHttpTimeoutSeconds(config), cancellable, {"response_format"});
    const std::string& audio = reply.body;
    // Both checks must come before the file is opened: a success status alone does not prove that
    // the body is audio.
    if (isBlankReply(audio)) {
        throw std::runtime_error(kEmptyReplyMessage);
    }
    if (isDocumentType(reply.contentType)) {
        throw std::runtime_error(documentMessage(audio));
    }
    NewFileWriter file;
    if (!file.open(path)) {
        throw std::runtime_error("Failed to open audio file for writing: " + path);
    }
    std::string written;
    if (file.write(audio.data(), audio.size())) {
        // The returned path can differ from the one opened, so callers must use the result. A
        // failed write skips the commit and leaves the string empty, which ends in the same error
        // as a failed commit.
        written = file.commit([&pattern] { return makeTimestampedPath(pattern); });
    }
    if (written.empty()) {
        throw std::runtime_error("Failed to write audio file: " + path);
    }
    return written;
}

std::string requestGeminiSpeech(const CommunicationRequestData& request, const AppConfig& config,
                                GCancellable* cancellable) {
    const std::string key =
        readMediaApiKey(config, settings_keys::geminiApiKey, "Gemini API key not found.", getGeminiBaseUrl(config));
    // The model id goes into the address, so only ids that cannot change its meaning are sent.
    auto url = makeGoogleModelUrl(config, request.aiModel, "generateContent");
    // The address is missing only when the model id has a character that is not allowed in it, or
    // is empty.
    if (!url) {
        throw std::runtime_error("Configuration error or API key missing.");
    }
    const std::string pattern = getSpeechOutputPath(config, request.aiModel).first;
    const std::string path = makeTimestampedPath(pattern);

    JsonNodeHandle body = geminiSpeechBody(request);
    const std::string replyBody = postModelRequest(*url, makeGeminiHeaders(key), body.get(), Provider::Gemini,
                                                   request.aiModel, getHttpTimeoutSeconds(config), cancellable)
                                      .body;
    // The request tree is no longer needed and is released before the audio is decoded and
    // written.
    body.reset();
    return saveGeminiSpeech(replyBody, path, pattern);
}

std::string saveGeminiSpeech(const std::string& replyBody, const std::string& path, const std::string& pattern) {
    // The audio found below points into replyBody, which therefore has to stay unchanged until the
    // file is written.
    MediaReply reply(replyBody);
    const GeminiAudio audio = geminiAudio(reply);
    const AudioMimeType type(audio.mimeType);
    if (type.kind() == AudioMimeType::Kind::Unsupported) {
        throw std::runtime_error("Gemini sent audio of a type that cannot be saved: " +
                                 (audio.mimeType.empty() ? std::string("(none)") : audio.mimeType));
    }
    // g_base64_decode skips characters outside its alphabet instead of failing, so damaged data
    // has to be found beforehand or it would be saved as noise.
    if (!isValidBase64(audio.data)) {
        throw std::runtime_error("Failed to decode base64 audio data.");
    }
    // A labelled WAV file is written without a new header, so a wrong label would produce a file
    // that no player can open.
    if (type.kind() == AudioMimeType::Kind::WavFile && !decodesToWavFile(audio.data)) {
        throw std::runtime_error("Gemini sent audio labelled " + audio.mimeType + " that is not a WAV file.");
    }
    NewFileWriter file;
    if (!file.open(path)) {
        throw std::runtime_error("Failed to open audio file for writing: " + path);
    }
    std::string written;
    if (writeWavFile(file, audio.data, type)) {
        written = file.commit([&pattern] { return makeTimestampedPath(pattern); });
    }
    if (written.empty()) {
        throw std::runtime_error("Failed to write audio file: " + path);
    }
    return written;
}
