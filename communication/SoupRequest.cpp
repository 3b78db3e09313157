/*
 * Prepares a libsoup message and a session for one request, and afterwards reads the reply's head
 * and words its failures. Both public constructors delegate to the private one, which checks the
 * address and headers, and then attach their body. Sending is left to the caller, through
 * session() and message(); replyHead, declaredLength and redirectFailure make sense only once the
 * head has arrived. The headers are kept as a copy because the error texts need them to hide the
 * credentials.
 */
#include "communication/SoupRequest.h"

#include "communication/JsonBody.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// A header line must stay one line: a value with a line break would smuggle in other headers.
bool isSafeHeaderText(const std::string& text) {
    // A null character counts too: the header is handed over as a C string, which would end there
    // and silently send a shortened value.
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

bool isHostCharacter(char c) {
    // The colon belongs to IPv6 addresses and the percent sign to their zone identifiers.
    return g_ascii_isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':' || c == '%';
}

// "host", or "host:port" for a port other than the scheme's own, of where a Location points, resolved against
// the request's address; "" when it cannot be read. International names come as their ASCII form, so a host
// of any other character is no host.
std::string redirectHost(GUri* requested, const char* location) {
    g_autoptr(GUri) target =
        g_uri_parse_relative(requested, location, static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
    const char* host = target != nullptr ? g_uri_get_host(target) : nullptr;
    if (host == nullptr || *host == '\0' || !std::all_of(host, host + std::strlen(host), isHostCharacter)) {
        return {};
    }
    // GUri gives an IPv6 host without its brackets, so "::1" with port 8080 must become
    // "[::1]:8080" to keep the port apart from the address.
    std::string text = std::strchr(host, ':') != nullptr ? "[" + std::string(host) + "]" : std::string(host);
    const int port = g_uri_get_port(target);
    const char* scheme = g_uri_get_scheme(target);
    // For a scheme other than http and https there is no port to leave out, so -1 lets any given
    // port be shown. Port 80 on https is shown as well, as it is not that scheme's own.
    const int ownPort = g_strcmp0(scheme, "https") == 0 ? 443 : g_strcmp0(scheme, "http") == 0 ? 80 : -1;
    return port > 0 && port != ownPort ? text + ":" + std::to_string(port) : text;
}

} // namespace

SoupRequest::SoupRequest(const char* method, const std::string& url, const HttpHeaders& headers,
                         unsigned timeoutSeconds)
    : headers(headers) {
    // soup_message_new returns null for an address it cannot parse, so the check must come before
    // anything uses the message.
    soupMessage.reset(soup_message_new(method, url.c_str()));
    if (soupMessage == nullptr) {
        throw std::runtime_error("Invalid service address.");
    }
    soup_message_add_flags(message(), SOUP_MESSAGE_NO_REDIRECT);
    SoupMessageHeaders* requestHeaders = soup_message_get_request_headers(message());
    for (const auto& [name, value] : headers) {
        if (name.empty() || !isSafeHeaderText(name) || !isSafeHeaderText(value)) {
            throw std::runtime_error("Invalid request header.");
        }
        soup_message_headers_append(requestHeaders, name.c_str(), value.c_str());
    }
    // The value goes through a variable argument list without conversion, so its type must stay
    // unsigned int, like the property's.
    soupSession.reset(SOUP_SESSION(g_object_new(SOUP_TYPE_SESSION, "timeout", timeoutSeconds, nullptr)));
}

SoupRequest::SoupRequest(const std::string& url, const HttpHeaders& headers, JsonNode* root, unsigned timeoutSeconds)
    : SoupRequest(root ? SOUP_METHOD_POST : SOUP_METHOD_GET, url, headers, timeoutSeconds) {
    if (root != nullptr) {
        // The text lives on the heap so that the GBytes can point at it without a copy. The free
        // function deletes it with the last reference; the message holds one of its own, so the
        // unref below only gives up ours.
        auto* body = new std::string(toJsonText(root));
        GBytes* bytes = g_bytes_new_with_free_func(
            body->data(), body->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, body);
        soup_message_set_request_body_from_bytes(message(), "application/json", bytes);
        g_bytes_unref(bytes);
    }
}

SoupRequest::SoupRequest(const std::string& url, const HttpHeaders& headers, const RequestBody& body,
                         unsigned timeoutSeconds)
    : SoupRequest(SOUP_METHOD_POST, url, headers, timeoutSeconds) {
    // The content type becomes a header line too, but the delegated constructor sees only the
    // header list, so it is checked here.
    if (body.bytes == nullptr || !isSafeHeaderText(body.contentType)) {
        throw std::runtime_error("Invalid request header.");
    }
    soup_message_set_request_body_from_bytes(message(), body.contentType.c_str(), body.bytes.get());
}

HttpReply SoupRequest::replyHead() const {
    HttpReply reply;
    reply.status = soup_message_get_status(message());
    SoupMessageHeaders* responseHeaders = soup_message_get_response_headers(message());
    // The type comes without its parameters and is lowered below, so "Application/JSON;
    // charset=utf-8" is stored as "application/json" and can be compared directly.
    const char* contentType =
        responseHeaders != nullptr ? soup_message_headers_get_content_type(responseHeaders, nullptr) : nullptr;
    if (contentType != nullptr) {
        gchar* lower = g_ascii_strdown(contentType, -1);
        reply.contentType = lower;
        g_free(lower);
    }
    return reply;
}

goffset SoupRequest::declaredLength() const {
    SoupMessageHeaders* responseHeaders = soup_message_get_response_headers(message());
    // A chunked reply, or one that ends with the connection, announces no length.
    if (responseHeaders == nullptr ||
        soup_message_headers_get_encoding(responseHeaders) != SOUP_ENCODING_CONTENT_LENGTH) {
        return -1;
    }
    const char* coding = soup_message_headers_get_one(responseHeaders, "Content-Encoding");
    if (coding != nullptr && g_ascii_strcasecmp(coding, "identity") != 0) {
        return -1; // decoded on the way in, so its length differs
    }
    return soup_message_headers_get_content_length(responseHeaders);
}

std::optional<std::string> SoupRequest::redirectFailure() const {
    const unsigned status = soup_message_get_status(message());
    SoupMessageHeaders* responseHeaders = soup_message_get_response_headers(message());
    // A 3xx status without a Location, such as the usual 304, is not reported as a redirect.
    const char* location = status >= 300 && status <= 399 && responseHeaders != nullptr
                               ? soup_message_headers_get_one(responseHeaders, "Location")
                               : nullptr;
    if (location == nullptr) {
        return std::nullopt;
    }
    const std::string host = redirectHost(soup_message_get_uri(message()), location);
    // The host is text chosen by the service, so the finished message passes through the
    // credential filter like other error texts.
    return withoutCredentials("HTTP Error " + std::to_string(status) + ": the service redirected the request to " +
                                  (host.empty() ? "an address that cannot be read" : host) +
                                  "; redirects are not followed.",
                              headers);
}

std::string SoupRequest::errorText(const GError* error) const {
    return withoutCredentials(error != nullptr && error->message ? error->message : "Unknown transport error.",
                              headers);
}
