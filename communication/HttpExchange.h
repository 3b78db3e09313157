#pragma once

#include "config/GHandle.h"

#include <gio/gio.h>
#include <json-glib/json-glib.h>

#include <string>
#include <utility>
#include <vector>

// Request headers in the order they are sent: (name, value).
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A reply with any status, as received.
struct HttpReply {
    unsigned status = 0;
    std::string body;
    std::string contentType; // the media type without parameters, lower case; "" when none was sent
};

// One synchronous POST of a JSON body on a session of its own, for the communication worker thread. Throws
// std::runtime_error only for transport errors (their own message, without credentials) and for a redirect,
// which is never followed (see SoupRequest::redirectFailure); any other status returns.
// A cancelled cancellable ends the exchange at once with "Operation was cancelled".
HttpReply sendJsonRequest(const std::string& url, const HttpHeaders& headers, JsonNode* root, unsigned timeoutSeconds,
                          GCancellable* cancellable = nullptr);

// A body that is not JSON: its content type with its parameters (such as a multipart boundary), and its bytes.
struct RequestBody {
    std::string contentType;
    GHandle<GBytes, g_bytes_unref> bytes;
};

// The same POST with such a body.
HttpReply sendBodyRequest(const std::string& url, const HttpHeaders& headers, const RequestBody& body,
                          unsigned timeoutSeconds, GCancellable* cancellable = nullptr);

// The same for a GET without a body.
HttpReply sendGetRequest(const std::string& url, const HttpHeaders& headers, unsigned timeoutSeconds,
                         GCancellable* cancellable = nullptr);

// The text with the values of the credential headers replaced by "[hidden]".
std::string withoutCredentials(std::string text, const HttpHeaders& headers);

// "HTTP Error <status>: <reply body>", with the values of the credential headers hidden.
std::string httpErrorMessage(const HttpReply& reply, const HttpHeaders& headers);

// One synchronous POST of a JSON body on a session of its own, for the communication worker thread.
// The body is sent as compact JSON with content type application/json; timeoutSeconds is the session's
// I/O time-out (see getHttpTimeoutSeconds). Returns the reply body byte for byte when the status is 200..299.
// Throws std::runtime_error with the transport error's own message, or "HTTP Error <status>: <reply body>".
// Values of the credential headers never appear in a thrown message.
std::string postJsonRequest(const std::string& url, const HttpHeaders& headers, JsonNode* root, unsigned timeoutSeconds,
                            GCancellable* cancellable = nullptr);

// A successful status with nothing but white space is no answer, no audio and no picture.
inline constexpr char kEmptyReplyMessage[] = "The service sent an empty reply.";
bool isBlankReply(const std::string& body);
