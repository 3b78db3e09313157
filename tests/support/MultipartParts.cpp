/*
 * Turns the raw body of a recorded request into a list of parts by feeding it to libsoup's
 * multipart parser. The parser finds the part boundary in the Content-Type header, so that header
 * is rebuilt from the request first. Names, types and bytes are copied out of libsoup's memory, so
 * the result stays valid after the parser objects are freed.
 */
#include "support/MultipartParts.h"

#include <libsoup/soup.h>

namespace parlavox_test {

std::vector<FormPart> formPartsOf(const RecordedRequest& request) {
    g_autoptr(SoupMessageHeaders) headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_REQUEST);
    soup_message_headers_append(headers, "Content-Type", request.header("Content-Type").c_str());
    g_autoptr(GBytes) body = g_bytes_new(request.body.data(), request.body.size());
    g_autoptr(SoupMultipart) multipart = soup_multipart_new_from_message(headers, body);
    std::vector<FormPart> parts;
    // libsoup returns null when the header or body is not valid multipart; a count of 0 then gives
    // an empty list.
    const int count = multipart != nullptr ? soup_multipart_get_length(multipart) : 0;
    for (int index = 0; index < count; ++index) {
        // Both pointers are borrowed from multipart and must not be freed here.
        SoupMessageHeaders* partHeaders = nullptr;
        GBytes* partBody = nullptr;
        if (!soup_multipart_get_part(multipart, index, &partHeaders, &partBody)) {
            break;
        }
        FormPart part;
        char* disposition = nullptr;
        GHashTable* parameters = nullptr;
        // The two out values belong to the caller only on success. The table owns the looked-up
        // strings, so they are copied before it is destroyed.
        if (soup_message_headers_get_content_disposition(partHeaders, &disposition, &parameters)) {
            const auto* name = static_cast<const char*>(g_hash_table_lookup(parameters, "name"));
            const auto* fileName = static_cast<const char*>(g_hash_table_lookup(parameters, "filename"));
            part.name = name != nullptr ? name : "";
            part.fileName = fileName != nullptr ? fileName : "";
            g_free(disposition);
            g_hash_table_destroy(parameters);
        }
        const char* contentType = soup_message_headers_get_content_type(partHeaders, nullptr);
        part.contentType = contentType != nullptr ? contentType : "";
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(partBody, &size));
        // Empty bytes may come back as a null pointer, which assign must not receive. The explicit
        // size keeps zero bytes inside binary parts.
        part.bytes.assign(data != nullptr ? data : "", size);
        parts.push_back(std::move(part));
    }
    return parts;
}

} // namespace parlavox_test
