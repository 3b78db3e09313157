/*
 * Runs a scripted HTTP and WebSocket server on a loopback port, with its own thread and main
 * context, so that a test can see what a client sent and decide what it gets back. A request is
 * recorded, matched to a path handler, a queued reply or the fallback, and answered at once, after
 * a delay, or by hand over a connection taken from libsoup. Realtime connections take a separate
 * path, where text frames are recorded and may set off scripted events. Scripts and records are
 * shared with test threads under the mutex; held replies and streams belong to the server thread
 * and have no lock.
 */
#include "support/FakeProviderServer.h"

#include "communication/ServiceEndpoints.h"
#include "config/AppConfig.h"

#include <json-glib/json-glib.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <stdexcept>

namespace parlavox_test {

// Names compare without regard to case, as HTTP requires. The first match wins when a header is
// repeated, and a missing header gives the same empty string as an empty one; hasHeader tells
// those two apart.
std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (g_ascii_strcasecmp(key.c_str(), name.c_str()) == 0) {
            return value;
        }
    }
    return {};
}

bool RecordedRequest::hasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& entry) { return g_ascii_strcasecmp(entry.first.c_str(), name.c_str()) == 0; });
}

ScriptedReply jsonReply(std::string body, unsigned status) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

ScriptedReply delayedReply(std::chrono::milliseconds delay, std::string body) {
    ScriptedReply reply = jsonReply(std::move(body));
    reply.mode = ScriptedReply::Mode::Delayed;
    reply.delay = delay;
    return reply;
}

// Takes the whole body; writeRawAndClose later sends the first half of it. announceClose decides
// whether the headers also carry Connection: close.
ScriptedReply closedMidReply(std::string body, bool announceClose) {
    ScriptedReply reply = jsonReply(std::move(body));
    reply.mode = announceClose ? ScriptedReply::Mode::CloseMidReplyAnnounced : ScriptedReply::Mode::CloseMidReply;
    return reply;
}

ScriptedReply streamedReply(std::vector<StreamWrite> writes, StreamEnding ending) {
    ScriptedReply reply;
    reply.contentType = "text/event-stream";
    reply.mode = ScriptedReply::Mode::Streamed;
    reply.writes = std::move(writes);
    reply.ending = ending;
    return reply;
}

ScriptedReply redirectReply(unsigned status, const std::string& location) {
    ScriptedReply reply = jsonReply("<html><body>Moved</body></html>", status);
    reply.contentType = "text/html";
    reply.headers = {{"Location", location}};
    return reply;
}

ScriptedReply closedWithoutReply() {
    ScriptedReply reply;
    reply.mode = ScriptedReply::Mode::CloseWithoutReply;
    return reply;
}

// A reply held back on the server thread; it ends either when its timer fires or when the server stops.
struct FakeProviderServer::PendingReply {
    FakeProviderServer* owner;
    // A reference taken in answerLater. Whichever ends the reply, timerFired or
    // stopOnServerThread, must release it together with the timer and delete the record.
    SoupServerMessage* message;
    GSource* timer;
    ScriptedReply reply;
};

// A streamed reply on a connection taken from the server library, written by hand as a chunked body.
struct FakeProviderServer::StreamingReply {
    FakeProviderServer* owner;
    // Owned here once taken from libsoup; endStream closes and releases it.
    GIOStream* connection;
    std::vector<StreamWrite> writes;
    StreamEnding ending;
    // The paused and released flags below describe the write at this index and are cleared when
    // the index moves on.
    std::size_t next = 0;  // the write to make
    bool paused = false;   // its pause is over
    bool released = false; // it passed its gate
    bool waiting = false;  // it waits at its gate
    GSource* timer = nullptr;
};

// A Realtime connection the server keeps until its client goes or the server stops.
struct FakeProviderServer::RealtimeSocket {
    FakeProviderServer* owner;
    SoupWebsocketConnection* connection;
    GSource* delayed = nullptr; // the script's events, waiting for their delay
    // The script as it was when the delay began, so a later setRealtimeScript does not change an
    // answer already on its way.
    RealtimeScript script;
};

namespace {

// Blocks the server thread until the bytes are out. The flush makes each piece leave at once
// instead of sitting in a buffer, which the timing of a streamed reply depends on; false means the
// write or the flush failed.
bool writeAll(GIOStream* connection, const std::string& bytes) {
    GOutputStream* output = g_io_stream_get_output_stream(connection);
    return g_output_stream_write_all(output, bytes.data(), bytes.size(), nullptr, nullptr, nullptr) &&
           g_output_stream_flush(output, nullptr, nullptr);
}

// Frames bytes as one HTTP chunk: the size in hexadecimal, a line break, the bytes, a line break.
// 5 bytes are announced as 5, and 26 bytes as 1a.
std::string chunkOf(const std::string& bytes) {
    char size[32];
    g_snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + bytes + "\r\n";
}

void setResponse(SoupServerMessage* message, const ScriptedReply& reply) {
    soup_server_message_set_status(message, reply.status, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    for (const auto& [name, value] : reply.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    // The body is copied because the reply may be gone before libsoup sends it: timerFired deletes
    // its record right after resuming the message.
    soup_server_message_set_response(message, reply.contentType.c_str(), SOUP_MEMORY_COPY, reply.body.data(),
                                     reply.body.size());
}

// Takes the connection away from the server and writes the reply by hand: whole (for statuses the server
// library will not send as final), or cut in the middle of the body.
void writeRawAndClose(SoupServerMessage* message, const ScriptedReply& reply) {
    // A reply in Normal mode arrives here just for its status below 200 and goes out whole; the
    // other modes that handle sends here are cut.
    const bool cutShort = reply.mode != ScriptedReply::Mode::Normal;
    const bool announceClose = reply.mode != ScriptedReply::Mode::CloseMidReply;
    g_autoptr(GIOStream) stream = soup_server_message_steal_connection(message);
    if (stream == nullptr) {
        return;
    }
    // The length announced below is that of the full body. For 10 bytes the header says 10 but 5
    // are sent, so the client can tell that the reply broke off.
    std::string body = cutShort ? reply.body.substr(0, reply.body.size() / 2) : reply.body;
    std::string raw = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\nContent-Type: " + reply.contentType +
                      "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                      (announceClose ? "\r\nConnection: close\r\n\r\n" : "\r\n\r\n") + body;
    // Nothing is written in this mode, so the client sees its connection close without even a
    // status line.
    if (reply.mode == ScriptedReply::Mode::CloseWithoutReply) {
        raw.clear();
    }
    GOutputStream* output = g_io_stream_get_output_stream(stream);
    g_output_stream_write_all(output, raw.data(), raw.size(), nullptr, nullptr, nullptr);
    g_output_stream_flush(output, nullptr, nullptr);
    g_io_stream_close(stream, nullptr, nullptr);
}

// A header that was sent several times gives one pair for each occurrence, so repeated values are
// not merged.
std::vector<std::pair<std::string, std::string>> headersOf(SoupMessageHeaders* headers) {
    std::vector<std::pair<std::string, std::string>> result;
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer data) {
            static_cast<std::vector<std::pair<std::string, std::string>>*>(data)->emplace_back(name, value);
        },
        &result);
    return result;
}

} // namespace

// Plain functions with the signatures that libsoup and GLib expect. They turn the user data
// pointer back into the server or one of its records and pass the event on.
struct FakeProviderServerCallbacks {
    static void request(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) {
        static_cast<FakeProviderServer*>(self)->handle(message);
    }

    static gboolean timerFired(gpointer data) {
        auto* pending = static_cast<FakeProviderServer::PendingReply*>(data);
        auto& list = pending->owner->pending;
        // The record leaves the list before it is deleted, otherwise stopOnServerThread would free
        // it a second time.
        list.erase(std::remove(list.begin(), list.end(), pending), list.end());
        setResponse(pending->message, pending->reply);
        // The response has to be complete by now, because unpausing lets libsoup send it. The
        // reference taken in answerLater is dropped after that.
        soup_server_message_unpause(pending->message);
        g_object_unref(pending->message);
        g_source_unref(pending->timer);
        delete pending;
        return G_SOURCE_REMOVE;
    }

    static gboolean pauseOver(gpointer data) {
        auto* stream = static_cast<FakeProviderServer::StreamingReply*>(data);
        // The timer is cleared before the stream moves on: advanceStream may set a new one, or end
        // the stream and delete it. For the same reason the stream must not be used after that
        // call.
        g_source_unref(stream->timer);
        stream->timer = nullptr;
        stream->paused = true;
        stream->owner->advanceStream(stream);
        return G_SOURCE_REMOVE;
    }

    static gboolean release(gpointer self) {
        static_cast<FakeProviderServer*>(self)->releaseOnServerThread();
        return G_SOURCE_REMOVE;
    }

    static void realtime(SoupServer*, SoupServerMessage* message, const char*, SoupWebsocketConnection* connection,
                         gpointer self) {
        static_cast<FakeProviderServer*>(self)->acceptRealtime(message, connection);
    }

    static void realtimeFrame(SoupWebsocketConnection*, gint type, GBytes* bytes, gpointer data) {
        auto* socket = static_cast<FakeProviderServer::RealtimeSocket*>(data);
        gsize size = 0;
        // The data pointer may be null for an empty frame, hence the check before the string is
        // built. Frames that are not text are ignored.
        const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        if (type == SOUP_WEBSOCKET_DATA_TEXT) {
            socket->owner->takeRealtimeFrame(socket, std::string(text != nullptr ? text : "", size));
        }
    }

    static gboolean realtimeDelayOver(gpointer data) {
        auto* socket = static_cast<FakeProviderServer::RealtimeSocket*>(data);
        // Cleared before answering, so that forgetRealtime does not destroy a finished timer and a
        // later response.create can start a new delay.
        g_source_unref(socket->delayed);
        socket->delayed = nullptr;
        socket->owner->answerRealtime(socket, socket->script);
        return G_SOURCE_REMOVE;
    }

    static void realtimeClosed(SoupWebsocketConnection*, gpointer data) {
        auto* socket = static_cast<FakeProviderServer::RealtimeSocket*>(data);
        socket->owner->forgetRealtime(socket);
    }

    static gboolean stop(gpointer self) {
        static_cast<FakeProviderServer*>(self)->stopOnServerThread();
        return G_SOURCE_REMOVE;
    }
};

FakeProviderServer::FakeProviderServer() {
    // The answer to a request that no handler or queued reply covers; the 404 makes a forgotten
    // script show up as an error in the client.
    fallback = jsonReply(R"({"error":{"message":"no scripted reply"}})", 404);
    context = g_main_context_new();
    loop = g_main_loop_new(context, FALSE);

    // The libsoup server attaches its sources to the thread's default context. Pushing the private
    // one while it is set up keeps its work out of the main loop that the tests turn.
    g_main_context_push_thread_default(context);
    server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, FakeProviderServerCallbacks::request, this, nullptr);
    soup_server_add_websocket_handler(server, "/v1/realtime", nullptr, nullptr, FakeProviderServerCallbacks::realtime,
                                      this, nullptr);
    g_autoptr(GError) error = nullptr;
    // Port 0 lets the system pick a free port, so several servers can run side by side; the chosen
    // port is read back from the server's URIs.
    bool listening = soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error);
    if (listening) {
        g_autoslist(GUri) uris = soup_server_get_uris(server);
        if (uris != nullptr) {
            baseUrl = "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
        }
    }
    g_main_context_pop_thread_default(context);

    // A constructor that throws gets no destructor call, so what was created is released by hand.
    // The thread does not exist yet and needs no stopping.
    if (!listening || baseUrl.empty()) {
        const std::string reason = error != nullptr ? error->message : "no address";
        g_object_unref(server);
        g_main_loop_unref(loop);
        g_main_context_unref(context);
        throw std::runtime_error("fake provider server cannot listen: " + reason);
    }

    // Started last, when the handlers, the fallback and the base URL are in place. The private
    // context becomes this thread's default too, so asynchronous work begun in callbacks stays on
    // it.
    thread = std::thread([this] {
        g_main_context_push_thread_default(context);
        g_main_loop_run(loop);
        g_main_context_pop_thread_default(context);
    });
}

FakeProviderServer::~FakeProviderServer() {
    // The teardown is handed to the context that the loop runs on. The loop and the context are
    // released after the join, because the thread uses both until it ends.
    g_main_context_invoke(context, FakeProviderServerCallbacks::stop, this);
    thread.join();
    g_main_loop_unref(loop);
    g_main_context_unref(context);
}

void FakeProviderServer::stopOnServerThread() {
    // Held replies are dropped unanswered. Destroying the timer first means it can't fire on a
    // deleted record.
    for (PendingReply* reply : pending) {
        g_source_destroy(reply->timer);
        g_source_unref(reply->timer);
        g_object_unref(reply->message);
        delete reply;
    }
    pending.clear();
    // endStream removes the stream from this vector, so the loop takes the last one until none is
    // left instead of iterating; the sockets below are handled the same way.
    while (!streaming.empty()) {
        endStream(streaming.back());
    }
    while (!realtimeSockets.empty()) {
        forgetRealtime(realtimeSockets.back());
    }
    soup_server_disconnect(server);
    g_object_unref(server);
    server = nullptr;
    // Comes last, since forgetRealtime still turns the context while it waits for its stream to
    // close.
    g_main_loop_quit(loop);
}

void FakeProviderServer::queueReply(ScriptedReply reply) {
    // Queued replies are used in order, one for each request whose path has no handler.
    std::lock_guard lock(mutex);
    queue.push_back(std::move(reply));
}

void FakeProviderServer::setHandler(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex);
    // The path is matched exactly and without the query string. A second handler for the same path
    // replaces the first.
    handlers[path] = std::move(handler);
}

void FakeProviderServer::setFallbackReply(ScriptedReply reply) {
    std::lock_guard lock(mutex);
    fallback = std::move(reply);
}

std::vector<RecordedRequest> FakeProviderServer::requests() const {
    std::lock_guard lock(mutex);
    // A copy made under the lock, so the caller can go through it while further requests arrive.
    return recorded;
}

std::size_t FakeProviderServer::requestCount() const {
    std::lock_guard lock(mutex);
    return recorded.size();
}

bool FakeProviderServer::waitForRequests(std::size_t count, std::chrono::milliseconds deadline) {
    std::unique_lock lock(mutex);
    // The count is a total since the server started, Realtime connections included, not a number
    // of new requests. It returns at once when enough have been recorded, and false when the
    // deadline passes first.
    return arrived.wait_for(lock, deadline, [&] { return recorded.size() >= count; });
}

void FakeProviderServer::pointProvidersHere(const AppConfig& config) const {
    pointProvidersAt(config, baseUrl);
}

// A handler for the path comes first and leaves the queue untouched; then the oldest queued reply;
// then the fallback, which can be used again and again.
ScriptedReply FakeProviderServer::chooseReply(const RecordedRequest& request) {
    Handler handler;
    {
        std::lock_guard lock(mutex);
        recorded.push_back(request);
        // The request is recorded before its reply is chosen, so a waiting test may wake while the
        // client still has no answer.
        arrived.notify_all();
        auto found = handlers.find(request.path);
        if (found != handlers.end()) {
            handler = found->second;
        } else if (!queue.empty()) {
            ScriptedReply reply = std::move(queue.front());
            queue.pop_front();
            return reply;
        } else {
            return fallback;
        }
    }
    // Called on a copy and without the lock, so a handler may itself use methods that take the
    // mutex, such as requestCount, and a slow one does not block the test thread.
    return handler(request);
}

void FakeProviderServer::handle(SoupServerMessage* message) {
    RecordedRequest request;
    request.method = soup_server_message_get_method(message);
    GUri* uri = soup_server_message_get_uri(message);
    request.path = g_uri_get_path(uri);
    // The query is null when the URL has none, and a std::string can't be built from null.
    request.query = g_uri_get_query(uri) != nullptr ? g_uri_get_query(uri) : "";
    request.headers = headersOf(soup_server_message_get_request_headers(message));
    g_autoptr(GBytes) body = soup_message_body_flatten(soup_server_message_get_request_body(message));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
    request.body.assign(data != nullptr ? data : "", size);

    ScriptedReply reply = chooseReply(request);
    // The mode is looked at before the status: a delayed reply always goes through answerLater,
    // and a status below 200 is written by hand only in Normal mode.
    if (reply.mode == ScriptedReply::Mode::Streamed) {
        startStream(message, reply);
    } else if (reply.mode == ScriptedReply::Mode::CloseMidReply ||
               reply.mode == ScriptedReply::Mode::CloseMidReplyAnnounced ||
               reply.mode == ScriptedReply::Mode::CloseWithoutReply) {
        writeRawAndClose(message, reply);
    } else if (reply.mode == ScriptedReply::Mode::Delayed) {
        answerLater(message, reply);
    } else if (reply.status < 200) {
        writeRawAndClose(message, reply);
    } else {
        setResponse(message, reply);
    }
}

void FakeProviderServer::answerLater(SoupServerMessage* message, const ScriptedReply& reply) {
    // Without the pause libsoup would send the response as soon as the handler returns. The
    // reference taken next keeps the message alive until the timer fires or the server stops.
    soup_server_message_pause(message);
    auto* waiting = new PendingReply{this, SOUP_SERVER_MESSAGE(g_object_ref(message)),
                                     g_timeout_source_new(static_cast<guint>(reply.delay.count())), reply};
    g_source_set_callback(waiting->timer, FakeProviderServerCallbacks::timerFired, waiting, nullptr);
    // Attached to the private context, so the timer fires on the server thread, where the list of
    // pending replies may be changed without a lock.
    g_source_attach(waiting->timer, context);
    pending.push_back(waiting);
}

void FakeProviderServer::startStream(SoupServerMessage* message, const ScriptedReply& reply) {
    GIOStream* connection = soup_server_message_steal_connection(message);
    if (connection == nullptr) {
        return;
    }
    auto* stream = new StreamingReply{this, connection, reply.writes, reply.ending};
    // Listed before the first write, so that endStream can clean up in the same way when the
    // client is already gone.
    streaming.push_back(stream);
    // A chunked body announces no length, so the client learns of its end from the closing chunk
    // that advanceStream writes, or misses it.
    const std::string head = "HTTP/1.1 " + std::to_string(reply.status) +
                             " Streamed\r\nContent-Type: " + reply.contentType +
                             "\r\nTransfer-Encoding: chunked\r\nCache-Control: no-cache\r\n\r\n";
    if (!writeAll(connection, head)) {
        endStream(stream);
        return;
    }
    advanceStream(stream);
}

// Writes as far as it can and returns at a closed gate or a pause; releaseOnServerThread or
// pauseOver calls it again to go on from the same write. With A, then B after 50 ms, A goes out
// and a timer starts; when it fires, paused is true, B goes out and the ending follows. The stream
// may be deleted on return.
void FakeProviderServer::advanceStream(StreamingReply* stream) {
    while (stream->next < stream->writes.size()) {
        const StreamWrite& write = stream->writes[stream->next];
        // The gate comes before the pause, so a write that has both starts its pause when it is
        // released.
        if (write.waitForRelease && !stream->released) {
            // A release that came before any stream was waiting is used up here, so a test need
            // not know whether the stream has reached its gate yet.
            if (unusedReleases == 0) {
                stream->waiting = true;
                return;
            }
            --unusedReleases;
            stream->released = true;
        }
        if (write.pause.count() > 0 && !stream->paused) {
            stream->timer = g_timeout_source_new(static_cast<guint>(write.pause.count()));
            g_source_set_callback(stream->timer, FakeProviderServerCallbacks::pauseOver, stream, nullptr);
            g_source_attach(stream->timer, context);
            return;
        }
        // An empty chunk would end the body.
        if (!write.bytes.empty() && !writeAll(stream->connection, chunkOf(write.bytes))) {
            endStream(stream); // the client went away
            return;
        }
        ++stream->next;
        // The next write has its own gate and pause to pass.
        stream->paused = stream->released = false;
    }
    // Only a Complete ending sends the zero-length chunk that finishes a chunked body; without it
    // the client sees the body break off.
    if (stream->ending == StreamEnding::Complete) {
        writeAll(stream->connection, "0\r\n\r\n");
    }
    // A stalled stream stays in the list with its connection open and no timer, until the server
    // stops.
    if (stream->ending != StreamEnding::Stall) {
        endStream(stream);
    }
}

// Frees the stream, so the caller must not touch it afterwards. The timer exists only while a
// pause is running.
void FakeProviderServer::endStream(StreamingReply* stream) {
    streaming.erase(std::remove(streaming.begin(), streaming.end(), stream), streaming.end());
    if (stream->timer != nullptr) {
        g_source_destroy(stream->timer);
        g_source_unref(stream->timer);
    }
    g_io_stream_close(stream->connection, nullptr, nullptr);
    g_object_unref(stream->connection);
    delete stream;
}

void FakeProviderServer::releaseStreams() {
    // Handed to the server's context, because the streams and the count of unused releases are
    // kept there without a lock.
    g_main_context_invoke(context, FakeProviderServerCallbacks::release, this);
}

void FakeProviderServer::releaseOnServerThread() {
    // Collected first, since advanceStream may end a stream and erase it from the list being
    // walked.
    std::vector<StreamingReply*> waiting;
    for (StreamingReply* stream : streaming) {
        if (stream->waiting) {
            waiting.push_back(stream);
        }
    }
    // One release opens every gate that is waiting now, and is saved only if there is none. With
    // two streams waiting, both go on and nothing is saved; with none, the count becomes 1 and the
    // next gate lets its stream through.
    if (waiting.empty()) {
        ++unusedReleases;
    }
    for (StreamingReply* stream : waiting) {
        stream->waiting = false;
        stream->released = true;
        advanceStream(stream);
    }
}

namespace {

std::string base64Of(const std::string& bytes) {
    g_autofree gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    return text;
}

// The "type" member of an event, or "".
std::string eventType(const std::string& frame) {
    g_autoptr(JsonParser) parser = json_parser_new();
    // Text that does not parse, or whose root is not an object, gives an empty type, which
    // takeRealtimeFrame records without answering.
    if (!json_parser_load_from_data(parser, frame.data(), static_cast<gssize>(frame.size()), nullptr)) {
        return {};
    }
    JsonNode* root = json_parser_get_root(parser);
    if (root == nullptr || !JSON_NODE_HOLDS_OBJECT(root)) {
        return {};
    }
    return json_object_get_string_member_with_default(json_node_get_object(root), "type", "");
}

} // namespace

std::vector<std::string> realtimeAudioEvents(const std::string& pcm, std::size_t pieces) {
    std::vector<std::string> events;
    // Rounds up, so there are never more pieces than asked for: 10 bytes in 3 pieces give steps of
    // 4 and parts of 4, 4 and 2. 8 bytes in 5 pieces give steps of 2 and just 4 parts. Zero pieces
    // means one part with everything, and empty audio leaves only the closing event.
    const std::size_t step = pieces == 0 ? pcm.size() : (pcm.size() + pieces - 1) / pieces;
    for (std::size_t at = 0; at < pcm.size(); at += step) {
        // Numbering starts at event_10, above the event_1 and event_2 used for the session events.
        events.push_back(R"({"type":"response.output_audio.delta","event_id":"event_)" +
                         std::to_string(events.size() + 10) +
                         R"(","response_id":"resp_1","item_id":"item_1","output_index":0,"content_index":0,"delta":")" +
                         base64Of(pcm.substr(at, step)) + R"("})");
    }
    events.push_back(realtimeDoneEvent("completed"));
    return events;
}

std::string realtimeDoneEvent(const std::string& status, const std::string& statusDetails) {
    // Both arguments are inserted as they are: status must be plain text that needs no escaping,
    // and statusDetails a complete JSON value. When it is empty, null is written.
    return R"({"type":"response.done","event_id":"event_99","response":{"object":"realtime.response","id":"resp_1",)"
           R"("status":")" +
           status + R"(","status_details":)" + (statusDetails.empty() ? "null" : statusDetails) + R"(,"output":[]}})";
}

std::string realtimeErrorEvent(const std::string& message) {
    // The message goes in unescaped, so quotes or backslashes in it must already be escaped for
    // JSON.
    return R"({"type":"error","event_id":"event_98","error":{"type":"invalid_request_error","code":"invalid_value",)"
           R"("message":")" +
           message + R"(","param":null,"event_id":null}})";
}

void FakeProviderServer::setRealtimeScript(RealtimeScript script) {
    std::lock_guard lock(mutex);
    // Read afresh for each incoming frame, so a new script also applies to connections that are
    // already open.
    realtimeScript = std::move(script);
}

std::vector<std::string> FakeProviderServer::realtimeEvents() const {
    std::lock_guard lock(mutex);
    return realtimeReceived;
}

bool FakeProviderServer::waitForRealtimeEvents(std::size_t count, std::chrono::milliseconds deadline) {
    std::unique_lock lock(mutex);
    // Counts the text frames of all connections together, since the server started.
    return arrived.wait_for(lock, deadline, [&] { return realtimeReceived.size() >= count; });
}

std::size_t FakeProviderServer::openRealtimeSockets() const {
    std::lock_guard lock(mutex);
    return realtimeSockets.size();
}

void FakeProviderServer::acceptRealtime(SoupServerMessage* message, SoupWebsocketConnection* connection) {
    RecordedRequest request;
    request.method = soup_server_message_get_method(message);
    GUri* uri = soup_server_message_get_uri(message);
    request.path = g_uri_get_path(uri);
    request.query = g_uri_get_query(uri) != nullptr ? g_uri_get_query(uri) : "";
    request.headers = headersOf(soup_server_message_get_request_headers(message));
    // Holds its own reference to the connection, which keeps it open after this handler returns;
    // forgetRealtime gives it back.
    auto* socket = new RealtimeSocket{this, SOUP_WEBSOCKET_CONNECTION(g_object_ref(connection)), nullptr, {}};
    {
        // Unlike the streams, this list is also read by test threads through openRealtimeSockets,
        // so changes to it need the lock. The opening request is recorded with the ordinary ones.
        std::lock_guard lock(mutex);
        recorded.push_back(std::move(request));
        realtimeSockets.push_back(socket);
        arrived.notify_all();
    }
    g_signal_connect(connection, "message", G_CALLBACK(FakeProviderServerCallbacks::realtimeFrame), socket);
    g_signal_connect(connection, "closed", G_CALLBACK(FakeProviderServerCallbacks::realtimeClosed), socket);
    // Sent without waiting for the client, as the first event of the session.
    soup_websocket_connection_send_text(
        connection, R"({"type":"session.created","event_id":"event_1","session":{"type":"realtime","object":)"
                    R"("realtime.session","id":"sess_1","model":"gpt-realtime","output_modalities":["audio"]}})");
}

void FakeProviderServer::takeRealtimeFrame(RealtimeSocket* socket, const std::string& frame) {
    RealtimeScript script;
    {
        std::lock_guard lock(mutex);
        realtimeReceived.push_back(frame);
        arrived.notify_all();
        // Copied under the lock, so that sending happens without it and a script set meanwhile
        // can't change this answer halfway.
        script = realtimeScript;
    }
    const std::string type = eventType(frame);
    // Two event types get an answer: session.update is confirmed at once, and response.create
    // brings the scripted events. Others are recorded and nothing more.
    if (type == "session.update") {
        soup_websocket_connection_send_text(
            socket->connection,
            R"({"type":"session.updated","event_id":"event_2","session":{"type":"realtime","object":"realtime.session"}})");
    } else if (type == "response.create" && script.delay.count() > 0 && socket->delayed == nullptr) {
        socket->script = script;
        // A timer rather than a sleep, so the server thread keeps serving other connections during
        // the delay.
        socket->delayed = g_timeout_source_new(static_cast<guint>(script.delay.count()));
        g_source_set_callback(socket->delayed, FakeProviderServerCallbacks::realtimeDelayOver, socket, nullptr);
        g_source_attach(socket->delayed, context);
    } else if (type == "response.create") {
        answerRealtime(socket, script);
    }
}

void FakeProviderServer::answerRealtime(RealtimeSocket* socket, const RealtimeScript& script) {
    for (const std::string& event : script.events) {
        soup_websocket_connection_send_text(socket->connection, event.c_str());
    }
    if (!script.stayOpen) {
        // Begins a normal close after the queued events. The record is freed later, when the
        // closed signal reaches forgetRealtime.
        soup_websocket_connection_close(socket->connection, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
    }
}

// Runs when the client closes or the server stops, on the thread that turns the context. It
// deletes the record, so nothing may use the socket afterwards.
void FakeProviderServer::forgetRealtime(RealtimeSocket* socket) {
    {
        std::lock_guard lock(mutex);
        realtimeSockets.erase(std::remove(realtimeSockets.begin(), realtimeSockets.end(), socket),
                              realtimeSockets.end());
    }
    // Must come before the connection is dropped: a closed signal sent during the wait below would
    // otherwise call this method again for the same socket.
    g_signal_handlers_disconnect_by_data(socket->connection, socket);
    if (socket->delayed != nullptr) {
        g_source_destroy(socket->delayed);
        g_source_unref(socket->delayed);
    }
    // Dropping the connection closes its stream; the server's own loop may be ending, so wait for that here.
    GIOStream* stream = G_IO_STREAM(g_object_ref(soup_websocket_connection_get_io_stream(socket->connection)));
    g_object_unref(socket->connection);
    // Limits the wait to two seconds, so a stream that does not close can't hang the teardown.
    const gint64 deadline = g_get_monotonic_time() + 2 * G_TIME_SPAN_SECOND;
    while (!g_io_stream_is_closed(stream) && g_get_monotonic_time() < deadline) {
        // Turned by hand because this runs inside a callback of the same context, where the outer
        // loop can't go on until it returns. FALSE keeps an iteration from blocking, so the
        // deadline is checked again.
        g_main_context_iteration(context, FALSE);
    }
    g_object_unref(stream);
    delete socket;
}

// The three services get the same base URL, so a server behind it tells them apart by path and
// headers.
void pointProvidersAt(const AppConfig& config, const std::string& url) {
    config.setValue(settings_keys::openaiBaseUrl, url);
    config.setValue(settings_keys::anthropicBaseUrl, url);
    config.setValue(settings_keys::geminiBaseUrl, url);
}

} // namespace parlavox_test
