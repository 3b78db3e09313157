#pragma once

#include "communication/HttpExchange.h"
#include "communication/ServerSentEventParser.h"
#include "config/GHandle.h"

#include <gio/gio.h>
#include <json-glib/json-glib.h>

#include <memory>
#include <string>

class SoupRequest;

// What one read of an event stream gave.
struct EventStreamRead {
    enum class Kind {
        Event,   // event holds the next event
        Ended,   // the reply ended where it should
        Stopped, // the cancellable was cancelled
        Broken   // the connection broke or fell silent for longer than the time-out; reason says how
    };
    Kind kind = Kind::Ended;
    ServerSentEvent event;
    std::string reason;
};

// One POST whose reply is read as server-sent events while it arrives, for the communication worker thread.
// The request is sent as sendJsonRequest sends it (headers, JSON body, a session of its own), and its time-out
// applies to each read, so it limits the silence between events, not the length of the answer. Every read
// takes the cancellable, so cancelling it from another thread ends a waiting read at once.
class EventStream {
public:
    // Sends the request and waits for the head of the reply. Throws std::runtime_error like sendJsonRequest
    // for anything that fails before the head ("Operation was cancelled" when the cancellable was cancelled)
    // and for a redirect.
    EventStream(const std::string& url, const HttpHeaders& headers, JsonNode* body, unsigned timeoutSeconds,
                GCancellable* cancellable);
    ~EventStream();
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    // The status and content type of the reply; the body stays empty.
    const HttpReply& head() const { return replyHead; }
    bool succeeded() const { return replyHead.status >= 200 && replyHead.status <= 299; }
    bool carriesEvents() const { return replyHead.contentType == "text/event-stream"; }

    // The rest of the reply as one body, for replies that are not an event stream (an error status, a
    // service that ignored the stream request). Throws std::runtime_error like sendJsonRequest.
    HttpReply readWhole();

    // The next event, the end of the reply, or why there is none.
    EventStreamRead next();

private:
    std::unique_ptr<SoupRequest> request;
    // Borrowed: the worker's request owns it.
    GCancellable* cancellable = nullptr;
    GHandle<GInputStream> body;
    GHandle<GDataInputStream> lines;
    HttpReply replyHead;
    ServerSentEventParser parser;
    bool finished = false; // the reply was read to its end
};
