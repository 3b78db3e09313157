// The strict base64 check against a plain reading of the rule, the chunked decoder against GLib's, and the encoder
// of request bodies against both.
#include "MediaFuzzSupport.h"

#include "communication/Base64File.h"
#include "config/NewFileWriter.h"

namespace {

// Filled once by LLVMFuzzerInitialize and shared by all inputs. An input that saves a file has it
// removed again by checkSavedFile, which expects to find that one file alone in the output folder.
fuzz::MediaFolders folders;

bool isBase64Character(char c) {
    return g_ascii_isalnum(c) || c == '+' || c == '/';
}

// Line breaks dropped, groups of four, "=" only as the last one or two characters.
bool referenceValid(std::string_view text) {
    std::string kept;
    for (char c : text) {
        if (c != '\r' && c != '\n') {
            kept += c;
        }
    }
    if (kept.size() % 4 != 0) {
        return false;
    }
    // The count stops at two, so a third "=" is left for the loop below to reject: "A===" has
    // padding 2, and the "=" at index 1 is no base64 character. Empty text has no group to break
    // and counts as valid.
    std::size_t padding = 0;
    while (padding < 2 && padding < kept.size() && kept[kept.size() - 1 - padding] == '=') {
        ++padding;
    }
    for (std::size_t i = 0; i + padding < kept.size(); ++i) {
        if (!isBase64Character(kept[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folders = fuzz::prepareMediaFolders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The same bytes serve twice: as raw data to encode, then as base64 text to check and decode.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string encoded = encodeBase64(text);
    fuzz::check(isValidBase64(encoded) && encoded.find('\n') == std::string::npos, "encoded text is one valid line");
    gsize decodedSize = 0;
    g_autofree guchar* decoded = g_base64_decode(encoded.c_str(), &decodedSize);
    fuzz::check(std::string_view(reinterpret_cast<const char*>(decoded), decodedSize) == text, "encoding round-trips");
    const bool valid = isValidBase64(text);
    fuzz::check(valid == referenceValid(text), "the check follows the rule");
    // Empty text is valid too, but ends here without a file being written.
    if (!valid || text.empty()) {
        return 0;
    }
    const std::string target = folders.output + "/decoded.bin";
    NewFileWriter file;
    fuzz::check(file.open(target), "the output folder takes a file");
    fuzz::check(decodeBase64Into(file, text), "valid text decodes");
    const std::string written = file.commit([] { return std::string(); });
    fuzz::checkSavedFile(folders.output, written, text);
    return 0;
}
