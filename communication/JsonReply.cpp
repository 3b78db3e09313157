/*
 * Parses a reply body with JSON-GLib and gives typed, checked steps down the resulting tree. The
 * parser keeps ownership of that tree, so the object, array and string pointers handed out must
 * not be used after the JsonReply is gone. The free functions look up a member or element, test
 * its kind and pass nullptr on, which lets calls be nested.
 */
#include "communication/JsonReply.h"

JsonReply::JsonReply(const std::string& body) : parser(json_parser_new()) {
    // On failure root stays nullptr, which parsed() and rootObject() rely on.
    if (json_parser_load_from_data(parser.get(), body.data(), static_cast<gssize>(body.size()), nullptr)) {
        root = json_parser_get_root(parser.get());
    }
}

JsonObject* JsonReply::rootObject() const {
    return root != nullptr && JSON_NODE_HOLDS_OBJECT(root) ? json_node_get_object(root) : nullptr;
}

namespace {

JsonNode* member(JsonObject* object, const char* name) {
    return object != nullptr ? json_object_get_member(object, name) : nullptr;
}

} // namespace

JsonObject* objectMember(JsonObject* object, const char* name) {
    JsonNode* node = member(object, name);
    return node != nullptr && JSON_NODE_HOLDS_OBJECT(node) ? json_node_get_object(node) : nullptr;
}

JsonArray* arrayMember(JsonObject* object, const char* name) {
    JsonNode* node = member(object, name);
    return node != nullptr && JSON_NODE_HOLDS_ARRAY(node) ? json_node_get_array(node) : nullptr;
}

JsonObject* objectElement(JsonArray* array, guint index) {
    if (array == nullptr || index >= json_array_get_length(array)) {
        return nullptr;
    }
    JsonNode* node = json_array_get_element(array, index);
    return node != nullptr && JSON_NODE_HOLDS_OBJECT(node) ? json_node_get_object(node) : nullptr;
}

const char* stringMember(JsonObject* object, const char* name) {
    JsonNode* node = member(object, name);
    // Numbers and booleans hold a value as well, so the type is tested too: a member 5 gives
    // nullptr, not "5".
    if (node == nullptr || !JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING) {
        return nullptr;
    }
    return json_node_get_string(node);
}
