/*
 * Runs one blocking HTTP request and returns the reply as a whole, for JSON bodies, other bodies
 * and GET. Each sender builds a SoupRequest of its own and passes it to sendRequest, which throws
 * for a transport error, a redirect or a body that is too short, but returns other statuses, such
 * as 404, as ordinary replies. postJsonRequest is stricter and also throws for a status outside
 * 200 to 299, with the text of httpErrorMessage.
 */
#include "communication/HttpExchange.h"

#include "communication/SoupRequest.h"

#include <stdexcept>
#include <utility>

namespace {

bool isCredentialHeader(const std::string& name) {
    // HTTP header names are case-insensitive, so "X-Api-Key" has to match as well.
    return g_ascii_strcasecmp(name.c_str(), "Authorization") == 0 ||
           g_ascii_strcasecmp(name.c_str(), "x-api-key") == 0 ||
           g_ascii_strcasecmp(name.c_str(), "x-goog-api-key") == 0;
}

void replaceAll(std::string& text, const std::string& secret, const std::string& replacement) {
    // The search goes on behind the inserted text, so a secret that occurs in the replacement
    // itself, such as "hid" in "[hidden]", cannot keep the loop running. The secret must not be
    // empty: an empty one is found at every position, and the text would grow without end.
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + replacement.size())) {
        text.replace(at, secret.size(), replacement);
    }
}

} // namespace

// Providers sometimes quote the credential back in their error documents.
std::string withoutCredentials(std::string text, const HttpHeaders& headers) {
    for (const auto& [name, value] : headers) {
        if (!isCredentialHeader(name)) {
            continue;
        }
        // rfind with position 0 tests for the prefix only. "Bearer abc" gives "abc", so the key is
        // also found where a reply quotes it without the scheme.
        std::string secret = value.rfind("Bearer ", 0) == 0 ? value.substr(7) : value;
        if (!secret.empty()) {
            replaceAll(text, secret, "[hidden]");
        }
    }
    return text;
}

bool isBlankReply(const std::string& body) {
    // An empty body counts as blank too, because the search finds nothing in it.
    return body.find_first_not_of(" \t\r\n") == std::string::npos;
}

namespace {

HttpReply sendRequest(SoupRequest& request, GCancellable* cancellable) {
    GError* error = nullptr;
    GBytes* replyBytes = soup_session_send_and_read(request.session(), request.message(), cancellable, &error);
    HttpReply reply = request.replyHead();

    // A reply cut short still carries the status of its head, so the error decides first.
    if (error != nullptr) {
        std::string text = request.errorText(error);
        g_error_free(error);
        if (replyBytes != nullptr) {
            g_bytes_unref(replyBytes);
        }
        throw std::runtime_error(text);
    }
    if (std::optional<std::string> redirected = request.redirectFailure()) {
        // No handle owns the bytes, so each way out of this function has to release them itself.
        if (replyBytes != nullptr) {
            g_bytes_unref(replyBytes);
        }
        throw std::runtime_error(*redirected);
    }
    if (replyBytes != nullptr) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(replyBytes, &size));
        // g_bytes_get_data may return null for an empty body, and a string must not be assigned
        // from a null pointer.
        reply.body.assign(data ? data : "", size);
        g_bytes_unref(replyBytes);
    }
    // With "Connection: close" the library takes an early end of the stream for the end of the body.
    const goffset declaredLength = request.declaredLength();
    // A negative length skips the check. With 500 bytes declared and 320 received the reply is
    // refused, although no error was reported.
    if (declaredLength >= 0 && static_cast<goffset>(reply.body.size()) < declaredLength) {
        throw std::runtime_error("Connection terminated unexpectedly");
    }
    return reply;
}

} // namespace

HttpReply sendJsonRequest(const std::string& url, const HttpHeaders& headers, JsonNode* root, unsigned timeoutSeconds,
                          GCancellable* cancellable) {
    SoupRequest request(url, headers, root, timeoutSeconds);
    return sendRequest(request, cancellable);
}

HttpReply sendBodyRequest(const std::string& url, const HttpHeaders& headers, const RequestBody& body,
                          unsigned timeoutSeconds, GCancellable* cancellable) {
    SoupRequest request(url, headers, body, timeoutSeconds);
    return sendRequest(request, cancellable);
}

HttpReply sendGetRequest(const std::string& url, const HttpHeaders& headers, unsigned timeoutSeconds,
                         GCancellable* cancellable) {
    SoupRequest request(url, headers, nullptr, timeoutSeconds);
    return sendRequest(request, cancellable);
}

std::string httpErrorMessage(const HttpReply& reply, const HttpHeaders& headers) {
    // The headers must be those the request was sent with, since the values to hide are taken from
    // them. With the key "abc", status 401 and the body "bad key abc" give "HTTP Error 401: bad
    // key [hidden]".
    return withoutCredentials("HTTP Error " + std::to_string(reply.status) + ": " + reply.body, headers);
}

std::string postJsonRequest(const std::string& url, const HttpHeaders& headers, JsonNode* root, unsigned timeoutSeconds,
                            GCancellable* cancellable) {
    HttpReply reply = sendJsonRequest(url, headers, root, timeoutSeconds, cancellable);
    if (reply.status < 200 || reply.status > 299) {
        throw std::runtime_error(httpErrorMessage(reply, headers));
    }
    // A plain return would copy the body, because a member of a local variable is not moved
    // implicitly.
    return std::move(reply.body);
}
