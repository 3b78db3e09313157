#pragma once

#include "config/GHandle.h"

#include <json-glib/json-glib.h>

#include <cstdint>
#include <string>

// An owned JSON tree, as built for a request body.
using JsonNodeHandle = GHandle<JsonNode, json_node_unref>;

// Builds a request body member by member, in the order the calls are made. Every text goes in as valid UTF-8
// (bad bytes become U+FFFD), and non-finite numbers become 0, so the generated text is always valid JSON.
class JsonBodyBuilder {
public:
    JsonBodyBuilder();
    ~JsonBodyBuilder();
    JsonBodyBuilder(const JsonBodyBuilder&) = delete;
    JsonBodyBuilder& operator=(const JsonBodyBuilder&) = delete;

    // Containers: the plain forms open an array element or the root, the Member forms a named member.
    JsonBodyBuilder& beginObject();
    JsonBodyBuilder& beginObjectMember(const char* name);
    JsonBodyBuilder& endObject();
    JsonBodyBuilder& beginArray();
    JsonBodyBuilder& beginArrayMember(const char* name);
    JsonBodyBuilder& endArray();

    JsonBodyBuilder& stringMember(const char* name, const std::string& value);
    JsonBodyBuilder& integerMember(const char* name, std::int64_t value);
    JsonBodyBuilder& doubleMember(const char* name, double value);
    JsonBodyBuilder& booleanMember(const char* name, bool value);
    JsonBodyBuilder& stringElement(const std::string& value);

    // The finished tree; the builder is spent afterwards.
    JsonNodeHandle finish();

private:
    GHandle<JsonBuilder> builder;
};

// The text as valid UTF-8: invalid bytes become U+FFFD, valid text is returned unchanged.
std::string makeValidUtf8(const std::string& text);

// Compact JSON text of a tree (no indentation, no trailing line feed).
std::string toJsonText(JsonNode* root);
