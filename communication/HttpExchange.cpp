#include "communication/HttpExchange.h"

#include "communication/JsonBody.h"
#include "config/TextHelpers.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

bool isCredentialHeader(const std::string& name) {
    return g_ascii_strcasecmp(name.c_str(), "Authorization") == 0 ||
           g_ascii_strcasecmp(name.c_str(), "x-api-key") == 0 ||
           g_ascii_strcasecmp(name.c_str(), "x-goog-api-key") == 0;
}

// A header line must stay one line: a value with a line break would smuggle in other headers.
bool isSafeHeaderText(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

void replaceAll(std::string& text, const std::string& secret, const std::string& replacement) {
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + replacement.size())) {
        text.replace(at, secret.size(), replacement);
    }
}

// The body length the reply announced, when the received body must have exactly that length; else -1.
goffset plainContentLength(SoupMessageHeaders* headers) {
    if (headers == nullptr || soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH) {
        return -1;
    }
    const char* coding = soup_message_headers_get_one(headers, "Content-Encoding");
    if (coding != nullptr && g_ascii_strcasecmp(coding, "identity") != 0) {
        return -1; // decoded on the way in, so its length differs
    }
    return soup_message_headers_get_content_length(headers);
}

} // namespace

// Providers sometimes quote the credential back in their error documents.
std::string withoutCredentials(std::string text, const HttpHeaders& headers) {
    for (const auto& [name, value] : headers) {
        if (!isCredentialHeader(name)) {
            continue;
        }
        std::string secret = value.rfind("Bearer ", 0) == 0 ? value.substr(7) : value;
        if (!secret.empty()) {
            replaceAll(text, secret, "[hidden]");
        }
    }
    return text;
}

bool isBlankReply(const std::string& body) {
    return body.find_first_not_of(" \t\r\n") == std::string::npos;
}

namespace {

// root is the JSON body of a POST, or nullptr for a GET.
HttpReply sendRequest(const std::string& url, const HttpHeaders& headers, JsonNode* root, unsigned timeoutSeconds,
                      GCancellable* cancellable) {
    g_autoptr(SoupMessage) message = soup_message_new(root ? SOUP_METHOD_POST : SOUP_METHOD_GET, url.c_str());
    if (message == nullptr) {
        throw std::runtime_error("Invalid service address.");
    }
    SoupMessageHeaders* requestHeaders = soup_message_get_request_headers(message);
    for (const auto& [name, value] : headers) {
        if (name.empty() || !isSafeHeaderText(name) || !isSafeHeaderText(value)) {
            throw std::runtime_error("Invalid request header.");
        }
        soup_message_headers_append(requestHeaders, name.c_str(), value.c_str());
    }

    if (root != nullptr) {
        auto* body = new std::string(toJsonText(root));
        g_autoptr(GBytes) bodyBytes = g_bytes_new_with_free_func(
            body->data(), body->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, body);
        soup_message_set_request_body_from_bytes(message, "application/json", bodyBytes);
    }

    g_autoptr(SoupSession) session = SOUP_SESSION(g_object_new(SOUP_TYPE_SESSION, "timeout", timeoutSeconds, nullptr));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GBytes) replyBytes = soup_session_send_and_read(session, message, cancellable, &error);
    HttpReply reply;
    reply.status = soup_message_get_status(message);
    SoupMessageHeaders* responseHeaders = soup_message_get_response_headers(message);
    const goffset declaredLength = plainContentLength(responseHeaders);
    const char* contentType =
        responseHeaders != nullptr ? soup_message_headers_get_content_type(responseHeaders, nullptr) : nullptr;
    if (contentType != nullptr) {
        reply.contentType = asciiLower(contentType);
    }
    g_clear_object(&message);
    g_clear_object(&session);

    // A reply cut short still carries the status of its head, so the error decides first.
    if (error != nullptr) {
        const std::string text = error->message ? error->message : "Unknown transport error.";
        throw std::runtime_error(withoutCredentials(text, headers));
    }
    if (replyBytes) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(replyBytes, &size));
        reply.body.assign(data ? data : "", size);
    }
    // With "Connection: close" the library takes an early end of the stream for the end of the body.
    if (declaredLength >= 0 && static_cast<goffset>(reply.body.size()) < declaredLength) {
        throw std::runtime_error("Connection terminated unexpectedly");
    }
    return reply;
}

} // namespace

HttpReply sendJsonRequest(const std::string& url, const HttpHeaders& headers, JsonNode* root, unsigned timeoutSeconds,
                          GCancellable* cancellable) {
    return sendRequest(url, headers, root, timeoutSeconds, cancellable);
}

HttpReply sendGetRequest(const std::string& url, const HttpHeaders& headers, unsigned timeoutSeconds,
                         GCancellable* cancellable) {
    return sendRequest(url, headers, nullptr, timeoutSeconds, cancellable);
}

std::string httpErrorMessage(const HttpReply& reply, const HttpHeaders& headers) {
    return withoutCredentials("HTTP Error " + std::to_string(reply.status) + ": " + reply.body, headers);
}

std::string postJsonRequest(const std::string& url, const HttpHeaders& headers, JsonNode* root, unsigned timeoutSeconds,
                            GCancellable* cancellable) {
    HttpReply reply = sendJsonRequest(url, headers, root, timeoutSeconds, cancellable);
    if (reply.status < 200 || reply.status > 299) {
        throw std::runtime_error(httpErrorMessage(reply, headers));
    }
    return std::move(reply.body);
}
