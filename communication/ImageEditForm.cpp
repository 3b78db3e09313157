/*
 * Turns the JSON options of a picture edit into a multipart body. Each member goes through
 * fieldText, which decides whether it becomes a form field, and the picture is appended last under
 * a name built from its own file name and MIME type. The content type and the bytes are returned
 * together because the boundary named in one is what separates the parts in the other.
 */
#include "communication/ImageEditForm.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <string>

namespace {

// A type not listed here falls to ".png", so "image/bmp" gives ".png".
std::string extensionOf(const std::string& mimeType) {
    if (mimeType == "image/jpeg") {
        return ".jpg";
    }
    if (mimeType == "image/webp") {
        return ".webp";
    }
    if (mimeType == "image/gif") {
        return ".gif";
    }
    return ".png";
}

// Where char is signed, the bytes of non-ASCII letters are negative and fail the first test; where
// it is unsigned, they fail the second.
bool isPlainNameCharacter(char c) {
    return c >= ' ' && c < 0x7F && c != '"' && c != '\\' && c != '/';
}

// The value of a member as form text; nothing for objects, arrays and null.
bool fieldText(JsonNode* node, std::string& text) {
    if (node == nullptr || !JSON_NODE_HOLDS_VALUE(node)) {
        return false;
    }
    const GType type = json_node_get_value_type(node);
    if (type == G_TYPE_STRING) {
        text = json_node_get_string(node);
    } else if (type == G_TYPE_INT64) {
        text = std::to_string(json_node_get_int(node));
    } else if (type == G_TYPE_BOOLEAN) {
        text = json_node_get_boolean(node) ? "true" : "false";
    } else {
        // Doubles end up here and take the JSON writer's notation, whose decimal point does not
        // depend on the locale.
        g_autofree gchar* written = json_to_string(node, FALSE);
        text = written != nullptr ? written : "";
    }
    return true;
}

} // namespace

std::string imageEditFileName(const Attachment& picture) {
    // Only the last extension goes: "photo.old.png" sent as JPEG becomes "photo.old.jpg". A name
    // without a dot is kept whole, since npos takes everything, and ".png" leaves an empty stem.
    std::string stem = picture.fileName.substr(0, picture.fileName.rfind('.'));
    if (stem.empty() || !std::all_of(stem.begin(), stem.end(), isPlainNameCharacter)) {
        stem = "image";
    }
    return stem + extensionOf(picture.mimeType);
}

RequestBody imageEditForm(JsonNode* fields, const Attachment& picture) {
    g_autoptr(SoupMultipart) form = soup_multipart_new(SOUP_FORM_MIME_TYPE_MULTIPART);
    JsonObject* object = fields != nullptr && JSON_NODE_HOLDS_OBJECT(fields) ? json_node_get_object(fields) : nullptr;
    // Only the list itself is freed here; the names in it belong to the object.
    g_autoptr(GList) names = object != nullptr ? json_object_get_members(object) : nullptr;
    for (GList* name = names; name != nullptr; name = name->next) {
        const auto* member = static_cast<const char*>(name->data);
        std::string text;
        if (fieldText(json_object_get_member(object, member), text)) {
            soup_multipart_append_form_string(form, member, text.c_str());
        }
    }
    g_autoptr(GBytes) bytes = g_bytes_new(picture.bytes.data(), picture.bytes.size());
    soup_multipart_append_form_file(form, "image", imageEditFileName(picture).c_str(), picture.mimeType.c_str(), bytes);

    g_autoptr(SoupMessageHeaders) headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_MULTIPART);
    GBytes* body = nullptr;
    // This call writes the Content-Type with the boundary into headers and hands over the body
    // bytes. The content type read below points into headers, so it is copied into the result
    // before they are freed.
    soup_multipart_to_message(form, headers, &body);
    const char* contentType = soup_message_headers_get_one(headers, "Content-Type");
    return RequestBody{contentType != nullptr ? contentType : "", GHandle<GBytes, g_bytes_unref>(body)};
}
