#pragma once

#include "communication/HttpExchange.h"
#include "config/GHandle.h"

#include <json-glib/json-glib.h>
#include <libsoup/soup.h>

#include <optional>
#include <string>

// One request prepared for a session of its own: the message with its headers and JSON body, and the session
// with its per-read time-out. Shared by the whole-reply exchange and the event stream, so both send alike.
// A redirect is never followed: the library would send the key headers along to wherever it points.
class SoupRequest {
public:
    // root is the JSON body of a POST, or nullptr for a GET. Throws std::runtime_error "Invalid service
    // address." for a URL the library cannot parse and "Invalid request header." for a header that would not
    // stay one line.
    SoupRequest(const std::string& url, const HttpHeaders& headers, JsonNode* root, unsigned timeoutSeconds);
    // A POST of a body that is not JSON, with the same checks.
    SoupRequest(const std::string& url, const HttpHeaders& headers, const RequestBody& body, unsigned timeoutSeconds);
    SoupRequest(const SoupRequest&) = delete;
    SoupRequest& operator=(const SoupRequest&) = delete;

    SoupSession* session() const { return soupSession.get(); }
    SoupMessage* message() const { return soupMessage.get(); }

    // The status and content type of the reply's head; the body stays empty.
    HttpReply replyHead() const;
    // The body length the head announced when the received body must have exactly that length; else -1.
    goffset declaredLength() const;

    // For a 3xx reply with a Location: "HTTP Error <status>: the service redirected the request to <host>;
    // redirects are not followed.", naming the host (and port) alone, as the path and query may carry anything.
    // std::nullopt for any other reply.
    std::optional<std::string> redirectFailure() const;

    // The transport error's own message, with the credentials of the headers hidden.
    std::string errorText(const GError* error) const;

private:
    SoupRequest(const char* method, const std::string& url, const HttpHeaders& headers, unsigned timeoutSeconds);

    HttpHeaders headers;
    GHandle<SoupMessage> soupMessage;
    GHandle<SoupSession> soupSession;
};
