// Gemini speech replies, read the fast way, against the JSON parser's reading of the same body.
#include "MediaFuzzSupport.h"

#include "communication/AudioMimeType.h"
#include "communication/Base64File.h"
#include "communication/JsonReply.h"
#include "communication/SpeechRequest.h"

#include <stdexcept>

namespace {

// Set once in LLVMFuzzerInitialize and shared by all runs, so each run has to leave the output
// folder as empty as it found it.
fuzz::MediaFolders folders;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folders = fuzz::prepareMediaFolders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Built from pointer and length, so zero bytes inside the input stay part of the body instead
    // of ending it.
    const std::string body(reinterpret_cast<const char*>(data), size);
    JsonReply plain(body);
    JsonObject* root = plain.rootObject();
    JsonObject* content = objectMember(objectElement(arrayMember(root, "candidates"), 0), "content");
    JsonObject* inlineData = objectMember(objectElement(arrayMember(content, "parts"), 0), "inlineData");
    const char* audio = stringMember(inlineData, "data");
    const char* mimeType = stringMember(inlineData, "mimeType");
    const char* message = stringMember(objectMember(root, "error"), "message");
    // A missing data member and an empty one count alike as no audio.
    const bool hasAudio = audio != nullptr && *audio != '\0';
    const AudioMimeType type(mimeType != nullptr ? mimeType : "");

    const std::string target = folders.output + "/tts_audio.wav";
    try {
        std::string written = saveGeminiSpeech(body, target, target);
        // Getting past the save means nothing was thrown, so all three conditions must hold here.
        fuzz::check(hasAudio && isValidBase64(audio) && type.kind() != AudioMimeType::Kind::Unsupported,
                    "only valid audio of a known type is saved");
        const std::string decoded = fuzz::referenceDecode(audio);
        const std::string saved = fuzz::fileContent(written);
        if (type.kind() == AudioMimeType::Kind::WavFile) {
            fuzz::check(saved == decoded, "a WAV file is saved as it came");
        } else {
            // The samples must follow unchanged from byte 44 on: 100 decoded bytes make a file of
            // 144.
            fuzz::check(saved.size() == decoded.size() + 44 && saved.compare(0, 4, "RIFF") == 0 &&
                            saved.compare(44, std::string::npos, decoded) == 0,
                        "samples are saved behind one header");
        }
        fuzz::check(fuzz::folderEntries(folders.output).size() == 1, "only the finished file is left");
        // Removed so that a later run whose reply is refused finds no file from this one.
        g_unlink(written.c_str());
    } catch (const std::runtime_error& error) {
        const std::string what = error.what();
        // The branches follow the order in which faults are reported: a reply with both an
        // unsupported type and bad base64 must name the type.
        if (hasAudio && type.kind() == AudioMimeType::Kind::Unsupported) {
            fuzz::check(what.rfind("Gemini sent audio of a type that cannot be saved: ", 0) == 0, "unknown type");
        } else if (hasAudio && !isValidBase64(audio)) {
            fuzz::check(what == "Failed to decode base64 audio data.", "bad audio text");
        } else if (hasAudio) {
            // Type and base64 are both good here, so the one reason left to refuse is a body
            // labelled as a WAV file that isn't one.
            fuzz::check(type.kind() == AudioMimeType::Kind::WavFile &&
                            what.find("that is not a WAV file.") != std::string::npos,
                        "only a WAV file labelled so is refused");
        } else if (message != nullptr && *message != '\0') {
            fuzz::check(what == message, "the service's own message reaches the user");
        } else {
            fuzz::check(what == "Failed to parse audio data from Gemini response.", "no audio, no message");
        }
        fuzz::checkNothingSaved(folders.output);
    }
    return 0;
}
