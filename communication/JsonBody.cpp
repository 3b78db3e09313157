/*
 * Builds JSON request bodies through chained calls on one json-glib builder, and converts text for
 * and from JSON. The calls have to nest properly: a begin needs its end, named members belong
 * inside an object and bare elements inside an array, and finish comes last. String values all
 * pass through stringElement, which makes them valid UTF-8 first.
 */
#include "communication/JsonBody.h"

#include <cmath>

JsonBodyBuilder::JsonBodyBuilder() : builder(json_builder_new()) {}

JsonBodyBuilder::~JsonBodyBuilder() = default;

JsonBodyBuilder& JsonBodyBuilder::beginObject() {
    json_builder_begin_object(builder.get());
    return *this;
}

JsonBodyBuilder& JsonBodyBuilder::beginObjectMember(const char* name) {
    json_builder_set_member_name(builder.get(), name);
    json_builder_begin_object(builder.get());
    return *this;
}

JsonBodyBuilder& JsonBodyBuilder::endObject() {
    json_builder_end_object(builder.get());
    return *this;
}

JsonBodyBuilder& JsonBodyBuilder::beginArray() {
    json_builder_begin_array(builder.get());
    return *this;
}

JsonBodyBuilder& JsonBodyBuilder::beginArrayMember(const char* name) {
    json_builder_set_member_name(builder.get(), name);
    json_builder_begin_array(builder.get());
    return *this;
}

JsonBodyBuilder& JsonBodyBuilder::endArray() {
    json_builder_end_array(builder.get());
    return *this;
}

JsonBodyBuilder& JsonBodyBuilder::stringMember(const char* name, const std::string& value) {
    json_builder_set_member_name(builder.get(), name);
    // The builder holds the name set above and gives it to the next value added, so the element
    // call completes the member.
    return stringElement(value);
}

JsonBodyBuilder& JsonBodyBuilder::integerMember(const char* name, std::int64_t value) {
    json_builder_set_member_name(builder.get(), name);
    json_builder_add_int_value(builder.get(), value);
    return *this;
}

JsonBodyBuilder& JsonBodyBuilder::doubleMember(const char* name, double value) {
    json_builder_set_member_name(builder.get(), name);
    // JSON has no notation for NaN or infinity, so such a value is sent as 0.
    json_builder_add_double_value(builder.get(), std::isfinite(value) ? value : 0.0);
    return *this;
}

JsonBodyBuilder& JsonBodyBuilder::booleanMember(const char* name, bool value) {
    json_builder_set_member_name(builder.get(), name);
    json_builder_add_boolean_value(builder.get(), value);
    return *this;
}

JsonBodyBuilder& JsonBodyBuilder::stringElement(const std::string& value) {
    json_builder_add_string_value(builder.get(), makeValidUtf8(value).c_str());
    return *this;
}

JsonNodeHandle JsonBodyBuilder::finish() {
    // json-glib gives null while an object or array is still open. The returned tree belongs to
    // the handle and outlives this builder.
    return JsonNodeHandle(json_builder_get_root(builder.get()));
}

std::string makeValidUtf8(const std::string& text) {
    // A NUL byte fails the check too and becomes U+FFFD, so no text is cut short by the C string calls.
    if (g_utf8_validate_len(text.data(), text.size(), nullptr)) {
        return text;
    }
    // Only the invalid bytes are replaced: "a", 0xFF, "b" becomes "a", U+FFFD, "b".
    g_autofree gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    return valid;
}

std::string toJsonText(JsonNode* root) {
    // A new generator writes compact text by default, without indentation or line breaks. The root
    // still belongs to the caller.
    g_autoptr(JsonGenerator) generator = json_generator_new();
    json_generator_set_root(generator, root);
    gsize length = 0;
    g_autofree gchar* data = json_generator_to_data(generator, &length);
    return std::string(data, length);
}
