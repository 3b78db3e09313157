#pragma once

#include "config/GHandle.h"

#include <json-glib/json-glib.h>

#include <string>

// A parsed reply document. Empty, blank or malformed text gives no root object.
class JsonReply {
public:
    explicit JsonReply(const std::string& body);

    // Whether the text parsed into a document with a root (of any kind).
    bool parsed() const { return root != nullptr; }
    // The root when it is an object, else nullptr.
    JsonObject* rootObject() const;

private:
    GHandle<JsonParser> parser;
    JsonNode* root = nullptr;
};

// Null-safe steps through a document: each gives nullptr when its input is nullptr or the member or element
// is missing, JSON null or of another kind, so a path can be followed without checks in between.
JsonObject* objectMember(JsonObject* object, const char* name);
JsonArray* arrayMember(JsonObject* object, const char* name);
JsonObject* objectElement(JsonArray* array, guint index);
// The string member's text (UTF-8, owned by the document), or nullptr.
const char* stringMember(JsonObject* object, const char* name);
