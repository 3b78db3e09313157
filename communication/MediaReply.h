#pragma once

#include "communication/JsonReply.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A parsed reply that carries pictures or audio as long base64 texts (tens of megabytes). The JSON parser
// would copy such a text character by character, which costs several times the decoding itself; so every
// long string made only of base64 characters is swapped for a short stand-in before parsing, and reading it
// gives a view of the original text in the body. The document's structure and validity are the parser's,
// unchanged: a swapped string is valid JSON either way.
class MediaReply {
public:
    // The body must outlive this object.
    explicit MediaReply(const std::string& body);

    bool parsed() const { return reply->parsed(); }
    JsonObject* rootObject() const { return reply->rootObject(); }

    // The text of the string member, or nothing when it is missing or not a string. A long base64 text is a
    // view into the body; other texts are owned by the parsed document.
    std::optional<std::string_view> stringText(JsonObject* object, const char* name) const;

private:
    std::string standInPrefix; // random per reply, so no text of the reply can pass for a stand-in
    std::vector<std::string_view> longTexts;
    std::unique_ptr<JsonReply> reply;
};
