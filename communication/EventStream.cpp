/*
 * Sends one request and reads its reply while it is still arriving. The constructor waits for the
 * head and wraps the body in a line reader; after that the caller uses either readWhole or
 * repeated calls of next, and both read through that same line reader. They share the finished
 * flag, which tells the destructor whether the connection still has to be dropped. The constructor
 * and readWhole throw their failures, whereas next returns them as a kind with a reason.
 */
#include "communication/EventStream.h"

#include "communication/SoupRequest.h"

#include <stdexcept>

EventStream::EventStream(const std::string& url, const HttpHeaders& headers, JsonNode* body, unsigned timeoutSeconds,
                         GCancellable* cancellable)
    : request(std::make_unique<SoupRequest>(url, headers, body, timeoutSeconds)), cancellable(cancellable) {
    GError* error = nullptr;
    // The parameter body, the JSON to send, hides the member of the same name, hence this->body
    // for the reply stream.
    this->body.reset(soup_session_send(request->session(), request->message(), cancellable, &error));
    if (this->body == nullptr) {
        std::string text = request->errorText(error);
        g_clear_error(&error);
        throw std::runtime_error(text);
    }
    replyHead = request->replyHead();
    if (std::optional<std::string> redirected = request->redirectFailure()) {
        // The destructor does not run when a constructor throws, so the unread reply has to be
        // dropped here.
        soup_session_abort(request->session());
        throw std::runtime_error(*redirected);
    }
    lines.reset(g_data_input_stream_new(this->body.get()));
    // Lines end at LF alone, so the CR of a CRLF pair stays at the end of the line the parser
    // gets.
    g_data_input_stream_set_newline_type(lines.get(), G_DATA_STREAM_NEWLINE_TYPE_LF);
}

EventStream::~EventStream() {
    // Closing a body that is still arriving would wait for its end; dropping the connection does not.
    if (!finished) {
        soup_session_abort(request->session());
    }
}

// Belongs before any call of next: lines already taken there would be missing here, and the length
// check would count the body as too short.
HttpReply EventStream::readWhole() {
    HttpReply reply = replyHead;
    char buffer[16384];
    for (;;) {
        GError* error = nullptr;
        // Through the line reader: it may already hold bytes of the body.
        const gssize count =
            g_input_stream_read(G_INPUT_STREAM(lines.get()), buffer, sizeof buffer, cancellable, &error);
        if (count < 0) {
            std::string text = request->errorText(error);
            g_clear_error(&error);
            throw std::runtime_error(text);
        }
        if (count == 0) {
            break;
        }
        reply.body.append(buffer, static_cast<std::size_t>(count));
    }
    finished = true;
    // With "Connection: close" the library takes an early end of the stream for the end of the body.
    const goffset declaredLength = request->declaredLength();
    if (declaredLength >= 0 && static_cast<goffset>(reply.body.size()) < declaredLength) {
        throw std::runtime_error("Connection terminated unexpectedly");
    }
    return reply;
}

EventStreamRead EventStream::next() {
    EventStreamRead read;
    // An event can span several lines, so lines are fed until the parser hands one back. Once
    // finished is set, further calls give Ended without touching the stream.
    while (!finished) {
        GError* error = nullptr;
        gsize length = 0;
        char* line = g_data_input_stream_read_line(lines.get(), &length, cancellable, &error);
        if (line == nullptr) {
            if (error == nullptr) {
                finished = true;
                break;
            }
            // The cancellable is asked too, so that an error of another kind raised after
            // cancelling still counts as Stopped.
            const bool cancelled =
                g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) || g_cancellable_is_cancelled(cancellable);
            read.kind = cancelled ? EventStreamRead::Kind::Stopped : EventStreamRead::Kind::Broken;
            read.reason = request->errorText(error);
            g_clear_error(&error);
            return read;
        }
        // The parser gets only a view, which is invalid once the line is freed below.
        std::optional<ServerSentEvent> event = parser.feedLine(std::string_view(line, length));
        g_free(line);
        if (event) {
            read.kind = EventStreamRead::Kind::Event;
            read.event = std::move(*event);
            return read;
        }
    }
    read.kind = EventStreamRead::Kind::Ended;
    return read;
}
