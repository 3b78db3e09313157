/*
 * Parses two JSON texts with json-glib and walks both trees together, stopping at the first
 * difference. The result is a message that begins with a path such as $.items[2].name, or an empty
 * string when the trees match. Each recursive step extends the path and hands the slots down
 * unchanged. The nodes belong to their parsers, so both parsers have to outlive the walk. A
 * separate helper uses the library's generator to write a string as a JSON literal.
 */
#include "support/JsonCompare.h"

#include "config/GHandle.h"

#include <json-glib/json-glib.h>

namespace parlavox_test {

namespace {

using ParserHandle = GHandle<JsonParser>;

// Null, object and array are tested first; a null node has no value type, so g_type_name would
// give no name for it. Scalars get their GType name, so 1 is gint64 and 1.0 is gdouble, and the
// two count as different kinds.
std::string kindName(JsonNode* node) {
    if (JSON_NODE_HOLDS_NULL(node)) {
        return "null";
    }
    if (JSON_NODE_HOLDS_OBJECT(node)) {
        return "object";
    }
    if (JSON_NODE_HOLDS_ARRAY(node)) {
        return "array";
    }
    return g_type_name(json_node_get_value_type(node));
}

std::string compare(JsonNode* expected, JsonNode* actual, const std::string& where,
                    const std::map<std::string, std::string>& slots) {
    // Everything below relies on this check: once the kinds agree, testing expected alone is
    // enough to pick the getters for both nodes.
    if (kindName(expected) != kindName(actual)) {
        return where + ": expected " + kindName(expected) + ", got " + kindName(actual);
    }
    if (JSON_NODE_HOLDS_OBJECT(expected)) {
        g_autoptr(GList) expectedNames = json_object_get_members(json_node_get_object(expected));
        g_autoptr(GList) actualNames = json_object_get_members(json_node_get_object(actual));
        std::string difference;
        GList* e = expectedNames;
        GList* a = actualNames;
        // Walks both name lists in step, which makes member order count: {"a":1,"b":2} against
        // {"b":2,"a":1} stops with "$: expected member a, got b".
        for (; difference.empty() && e != nullptr && a != nullptr; e = e->next, a = a->next) {
            std::string name = static_cast<const char*>(e->data);
            if (name != static_cast<const char*>(a->data)) {
                difference = where + ": expected member " + name + ", got " + static_cast<const char*>(a->data);
            } else {
                difference = compare(json_object_get_member(json_node_get_object(expected), name.c_str()),
                                     json_object_get_member(json_node_get_object(actual), name.c_str()),
                                     where + "." + name, slots);
            }
        }
        // A list with names left over means one object has extra members, as with {"a":1} against
        // {"a":1,"b":2}. An earlier difference is kept.
        if (difference.empty() && (e != nullptr || a != nullptr)) {
            difference = where + ": member count differs";
        }
        return difference;
    }
    if (JSON_NODE_HOLDS_ARRAY(expected)) {
        JsonArray* expectedArray = json_node_get_array(expected);
        JsonArray* actualArray = json_node_get_array(actual);
        guint length = json_array_get_length(expectedArray);
        if (length != json_array_get_length(actualArray)) {
            return where + ": array length differs";
        }
        for (guint i = 0; i < length; ++i) {
            std::string difference =
                compare(json_array_get_element(expectedArray, i), json_array_get_element(actualArray, i),
                        where + "[" + std::to_string(i) + "]", slots);
            if (!difference.empty()) {
                return difference;
            }
        }
        return {};
    }
    if (JSON_NODE_HOLDS_NULL(expected)) {
        return {};
    }
    switch (json_node_get_value_type(expected)) {
    case G_TYPE_STRING: {
        std::string want = json_node_get_string(expected);
        // Only expected string values are looked up, not member names or actual strings. The
        // replacement is not looked up again, and a mismatch message shows it instead of the key.
        if (auto slot = slots.find(want); slot != slots.end()) {
            want = slot->second;
        }
        std::string got = json_node_get_string(actual);
        return want == got ? std::string() : where + ": expected \"" + want + "\", got \"" + got + "\"";
    }
    case G_TYPE_INT64:
        return json_node_get_int(expected) == json_node_get_int(actual)
                   ? std::string()
                   : where + ": expected " + std::to_string(json_node_get_int(expected)) + ", got " +
                         std::to_string(json_node_get_int(actual));
    case G_TYPE_DOUBLE:
        return json_node_get_double(expected) == json_node_get_double(actual)
                   ? std::string()
                   : where + ": expected " + std::to_string(json_node_get_double(expected)) + ", got " +
                         std::to_string(json_node_get_double(actual));
    case G_TYPE_BOOLEAN:
        return json_node_get_boolean(expected) == json_node_get_boolean(actual) ? std::string()
                                                                                : where + ": booleans differ";
    default:
        return where + ": unexpected value kind";
    }
}

// Leaves error untouched on success, so the caller can tell failure by a non-empty error.
ParserHandle parse(const std::string& text, std::string& error) {
    ParserHandle parser(json_parser_new());
    g_autoptr(GError) failure = nullptr;
    if (!json_parser_load_from_data(parser.get(), text.data(), static_cast<gssize>(text.size()), &failure)) {
        error = failure != nullptr ? failure->message : "cannot parse";
    } else if (json_parser_get_root(parser.get()) == nullptr) {
        // Loading can succeed without producing a root, and compare needs a node.
        error = "empty document";
    }
    return parser;
}

} // namespace

std::string jsonDifference(const std::string& expected, const std::string& actual,
                           const std::map<std::string, std::string>& slots) {
    std::string error;
    ParserHandle expectedParser = parse(expected, error);
    if (!error.empty()) {
        return "expected text is not JSON: " + error;
    }
    ParserHandle actualParser = parse(actual, error);
    if (!error.empty()) {
        return "actual text is not JSON: " + error;
    }
    // Both parsers are still in scope here, keeping the nodes alive during the comparison.
    return compare(json_parser_get_root(expectedParser.get()), json_parser_get_root(actualParser.get()), "$", slots);
}

// The generator does the escaping: say "hi" becomes "say \"hi\"".
std::string jsonQuoted(const std::string& text) {
    g_autoptr(JsonNode) node = json_node_init_string(json_node_alloc(), text.c_str());
    g_autoptr(JsonGenerator) generator = json_generator_new();
    json_generator_set_root(generator, node);
    g_autofree gchar* data = json_generator_to_data(generator, nullptr);
    // The returned std::string copies the characters before g_autofree releases the buffer.
    return data;
}

} // namespace parlavox_test
