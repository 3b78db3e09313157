// Gemini speech replies, read the fast way, against the JSON parser's reading of the same body.
#include "MediaFuzzSupport.h"

#include "communication/Base64File.h"
#include "communication/JsonReply.h"
#include "communication/SpeechRequest.h"

#include <stdexcept>

namespace {

fuzz::MediaFolders folders;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folders = fuzz::prepareMediaFolders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    JsonReply plain(body);
    JsonObject* root = plain.rootObject();
    JsonObject* content = objectMember(objectElement(arrayMember(root, "candidates"), 0), "content");
    const char* audio =
        stringMember(objectMember(objectElement(arrayMember(content, "parts"), 0), "inlineData"), "data");
    const char* message = stringMember(objectMember(root, "error"), "message");
    const bool hasAudio = audio != nullptr && *audio != '\0';

    const std::string target = folders.output + "/tts_audio.pcm";
    try {
        std::string written = saveGeminiSpeech(body, target, target);
        fuzz::check(hasAudio && isValidBase64(audio), "only valid audio is saved");
        fuzz::checkSavedFile(folders.output, written, audio);
    } catch (const std::runtime_error& error) {
        const std::string what = error.what();
        if (hasAudio) {
            fuzz::check(!isValidBase64(audio) && what == "Failed to decode base64 audio data.", "bad audio text");
        } else if (message != nullptr && *message != '\0') {
            fuzz::check(what == message, "the service's own message reaches the user");
        } else {
            fuzz::check(what == "Failed to parse audio data from Gemini response.", "no audio, no message");
        }
        fuzz::checkNothingSaved(folders.output);
    }
    return 0;
}
