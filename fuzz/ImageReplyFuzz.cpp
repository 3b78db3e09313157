// Image replies of the three paths, read the fast way, against the JSON parser's own reading of the same body:
// the saved picture is exactly the decoded text the parser finds, and every other outcome has its reason.
#include "MediaFuzzSupport.h"

#include "communication/Base64File.h"
#include "communication/ImageReply.h"
#include "communication/JsonReply.h"

#include <optional>
#include <stdexcept>

namespace {

fuzz::MediaFolders folders;

// The path numbers are those chosen in LLVMFuzzerTestOneInput: 0 for OpenAI, 1 for Imagen, 2 for
// Gemini.
std::optional<std::string> parserImageText(JsonObject* root, int path) {
    const char* text = nullptr;
    if (path == 0) {
        text = stringMember(objectElement(arrayMember(root, "data"), 0), "b64_json");
    } else if (path == 1) {
        text = stringMember(objectElement(arrayMember(root, "predictions"), 0), "bytesBase64Encoded");
    } else {
        JsonObject* content = objectMember(objectElement(arrayMember(root, "candidates"), 0), "content");
        JsonArray* parts = arrayMember(content, "parts");
        // Without a parts array the count is 0, so the loop is skipped and text stays null.
        const guint count = parts != nullptr ? json_array_get_length(parts) : 0;
        // The first part with an image type and non-empty data wins; text parts or other media
        // before it are passed over, and later pictures are ignored.
        for (guint index = 0; index < count && text == nullptr; ++index) {
            JsonObject* inlineData = objectMember(objectElement(parts, index), "inlineData");
            const char* mimeType = stringMember(inlineData, "mimeType");
            const char* data = stringMember(inlineData, "data");
            if (mimeType != nullptr && g_str_has_prefix(mimeType, "image/") && data != nullptr && *data != '\0') {
                text = data;
            }
        }
    }
    // An empty string counts as no picture, so the caller then expects an error result, not a
    // decoding failure.
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    return std::string(text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folders = fuzz::prepareMediaFolders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Built at the first input, after LLVMFuzzerInitialize has pointed XDG_CONFIG_HOME at the
    // scratch folder; at namespace scope it would be built before that.
    static const AppConfig config;
    fuzz::Input input(data, size);
    // A first byte of 7 gives path 1. Empty input reads as byte 0, so it tests path 0 with an
    // empty body.
    const int path = input.byte() % 3;
    const std::string body = input.remainder();

    JsonReply plain(body);
    const std::optional<std::string> expected = parserImageText(plain.rootObject(), path);
    try {
        ImageResult result = path == 0   ? saveOpenAIImage(body, "gpt-image-1", config)
                             : path == 1 ? saveGoogleImage(body, "imagen-3.0-generate-002", config)
                                         : saveGoogleImage(body, "gemini-2.0-flash-exp", config);
        if (result.filePath.empty()) {
            fuzz::check(!expected, "a reply with a picture is saved");
            fuzz::check(result.failed && !result.message.empty(), "a reply without one is an error");
            fuzz::checkNothingSaved(folders.output);
        } else {
            // A failed check aborts, so the dereference below is reached only when the parser
            // found a picture.
            fuzz::check(expected && isValidBase64(*expected), "only a valid picture is saved");
            fuzz::checkSavedFile(folders.output, result.filePath, *expected);
        }
    } catch (const std::runtime_error& error) {
        // One cause alone may throw: picture text that is present but not valid base64. Any
        // exception not derived from runtime_error goes uncaught and ends the run.
        fuzz::check(std::string(error.what()) == "Failed to decode base64 image data.", "only bad text fails here");
        fuzz::check(expected && !isValidBase64(*expected), "bad text is what the parser sees too");
        fuzz::checkNothingSaved(folders.output);
    }
    return 0;
}
