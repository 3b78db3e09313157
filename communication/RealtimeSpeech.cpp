/*
 * Speaks a text through the Realtime API and saves the result as a WAV file. The file is opened
 * first with a provisional header; a session then runs the WebSocket on the calling thread,
 * driving a main context of its own until the reading ends. Callbacks on that context decode the
 * frames, append the audio and set the outcome, which `run` turns into a byte count or an
 * exception. Afterwards the header is rewritten with the real length and the file is committed
 * under its final name.
 */
#include "communication/RealtimeSpeech.h"

#include "communication/HttpExchange.h"
#include "communication/MediaRequestSupport.h"
#include "communication/OutputPaths.h"
#include "communication/RealtimeEvents.h"
#include "communication/ServiceEndpoints.h"
#include "communication/SoupRequest.h"
#include "communication/UnavailableModel.h"
#include "config/NewFileWriter.h"
#include "config/WavHeader.h"

#include <glib.h>
#include <libsoup/soup.h>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace {

// A delta holds a fraction of a second of audio; this leaves room for services that send much longer ones.
constexpr guint64 maxFrameSize = 64 * 1024 * 1024;
// After the reading has ended, how long closing the socket may take before it is left to the system.
constexpr guint closeWaitMilliseconds = 2000;

constexpr char silenceMessage[] = "Socket I/O timed out";
constexpr char closedMessage[] = "Connection closed before the speech was complete";

// The worker thread's own main context, the default for every source libsoup makes meanwhile.
class ThreadContext {
public:
    // Must be pushed before any asynchronous call is started, since those deliver their callbacks
    // to the context that is the thread's default at that time.
    ThreadContext() : context(g_main_context_new()) { g_main_context_push_thread_default(context); }
    ~ThreadContext() {
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }
    // A copy would pop and release the same context a second time.
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

    GMainContext* get() const { return context; }

private:
    GMainContext* context;
};

// One reading over one WebSocket: sends the events, writes the audio pieces into the file after room for the
// WAV header, and ends at response.done, a failure, silence or a stop.
class RealtimeSession {
public:
    // Nothing is sent yet. The cancellable may be null, and the file is a reference that must
    // outlive the session.
    RealtimeSession(const std::string& url, const std::string& modelId, const HttpHeaders& headers,
                    unsigned timeoutSeconds, GCancellable* cancellable, NewFileWriter& file)
        : request(url, headers, nullptr, timeoutSeconds), headers(headers), modelId(modelId),
          timeoutSeconds(timeoutSeconds), cancellable(cancellable), file(file) {}
    // Covers a `run` left by an exception. After a normal run, tearDown finds everything released
    // and does nothing.
    ~RealtimeSession() {
        tearDown();
        g_object_unref(connectCancellable);
    }
    RealtimeSession(const RealtimeSession&) = delete;
    RealtimeSession& operator=(const RealtimeSession&) = delete;

    // The number of audio bytes written; throws std::runtime_error when the reading failed, UnavailableModelError
    // when the service does not know the model.
    std::uint64_t run(std::vector<std::string> clientEvents) {
        events = std::move(clientEvents);
        // If Stop came earlier, GLib calls wakeUp at once and returns 0 as the handler; the first
        // check in the loop then sees the cancellation.
        if (cancellable != nullptr) {
            // Stop only wakes the loop, which then sees the cancellable: a cancellable's GSource, freed here while
            // Stop cancels it on the main thread, can be left behind by GLib.
            stopHandler = g_cancellable_connect(cancellable, G_CALLBACK(wakeUp), context.get(), nullptr);
        }
        // Started before connecting, so a handshake that hangs ends as silence too.
        restartSilenceTimer();
        connecting = true;
        soup_session_websocket_connect_async(request.session(), request.message(), nullptr, nullptr, G_PRIORITY_DEFAULT,
                                             connectCancellable, whenConnected, this);
        for (;;) {
            if (cancellable != nullptr && g_cancellable_is_cancelled(cancellable)) {
                fail("Request stopped.");
            }
            // The pending connect still holds a pointer to this session, so the loop must go on
            // until whenConnected has run, even after a failure.
            if (finished && !connecting) {
                break;
            }
            // Sleeps until a source is ready or wakeUp rouses it, then goes back to check for a
            // stop.
            g_main_context_iteration(context.get(), TRUE);
        }
        // Before the throws below, so that the socket is closed and the handlers are gone whatever
        // the outcome.
        tearDown();
        if (failure && modelUnavailable) {
            throw UnavailableModelError(modelId);
        }
        if (failure) {
            // The service's own words may quote the key, as its HTTP replies may.
            throw std::runtime_error(withoutCredentials(*failure, headers));
        }
        return audioBytes;
    }

private:
    static void whenConnected(GObject*, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<RealtimeSession*>(data);
        // Cleared ahead of the returns below, because `run` can't leave its loop while this is
        // set.
        self->connecting = false;
        GError* error = nullptr;
        SoupWebsocketConnection* opened =
            soup_session_websocket_connect_finish(self->request.session(), result, &error);
        if (opened == nullptr) {
            // The Realtime address is the model's own: nothing there means the model is not there.
            self->fail(self->handshakeFailure(error),
                       soup_message_get_status(self->request.message()) == SOUP_STATUS_NOT_FOUND);
            g_clear_error(&error);
            return;
        }
        // The finish call hands over a reference, which tearDown releases.
        self->connection = opened;
        if (self->finished) {
            return; // stopped or silent meanwhile: torn down by run
        }
        // Set before control returns to the loop, so it applies to the first frame read.
        soup_websocket_connection_set_max_incoming_payload_size(opened, maxFrameSize);
        g_signal_connect(opened, "message", G_CALLBACK(whenMessage), self);
        g_signal_connect(opened, "error", G_CALLBACK(whenError), self);
        g_signal_connect(opened, "closed", G_CALLBACK(whenClosed), self);
        // The events go out together, without waiting for the service to confirm the session.
        for (const std::string& event : self->events) {
            soup_websocket_connection_send_text(opened, event.c_str());
        }
        // Gives the service the full time for its first answer, however long the handshake took.
        self->restartSilenceTimer();
    }

    static void whenMessage(SoupWebsocketConnection*, gint type, GBytes* bytes, gpointer data) {
        auto* self = static_cast<RealtimeSession*>(data);
        if (self->finished) {
            return;
        }
        // Any frame proves the service is alive, including binary ones and events that are
        // otherwise ignored.
        self->restartSilenceTimer();
        if (type != SOUP_WEBSOCKET_DATA_TEXT) {
            return;
        }
        gsize size = 0;
        const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // The length is passed on explicitly, as GBytes data need not end in a zero and may be
        // null when empty.
        self->take(decodeRealtimeServerEvent(std::string(text != nullptr ? text : "", size)));
    }

    static void whenError(SoupWebsocketConnection*, GError* error, gpointer data) {
        auto* self = static_cast<RealtimeSession*>(data);
        // Just noted here, and the first error is kept; whenClosed reports it in place of the
        // general message once the socket closes.
        if (!self->socketError) {
            self->socketError = self->request.errorText(error);
        }
    }

    static void whenClosed(SoupWebsocketConnection*, gpointer data) {
        auto* self = static_cast<RealtimeSession*>(data);
        self->fail(self->socketError ? *self->socketError : std::string(closedMessage));
    }

    // Runs on whichever thread cancels, so it leaves the session's fields alone and merely wakes
    // the context, which GLib allows from any thread.
    static void wakeUp(GCancellable*, gpointer context) { g_main_context_wakeup(static_cast<GMainContext*>(context)); }

    static gboolean whenSilent(gpointer data) {
        auto* self = static_cast<RealtimeSession*>(data);
        // Gives up the session's reference while the context still holds its own during the
        // callback. The null pointer keeps destroySource from releasing it again.
        g_source_unref(self->silenceTimer);
        self->silenceTimer = nullptr;
        self->fail(silenceMessage);
        return G_SOURCE_REMOVE;
    }

    void take(RealtimeServerEvent event) {
        switch (event.kind) {
        case RealtimeServerEvent::Kind::Audio:
            writeAudio(event.audio);
            break;
        case RealtimeServerEvent::Kind::Done:
            // A reading that completes without a single byte of audio is reported as a failure,
            // not saved as an empty file.
            if (audioBytes == 0) {
                fail(kEmptyReplyMessage);
            } else {
                finished = true;
            }
            break;
        case RealtimeServerEvent::Kind::Failure:
            fail(event.message, isUnavailableModelError(event.code.c_str(), event.message.c_str(), modelId));
            break;
        case RealtimeServerEvent::Kind::Other:
            break;
        }
    }

    void writeAudio(std::string& base64) {
        gsize size = 0;
        // Decodes into the string's own buffer, so `pcm` points into `base64` and the text is gone
        // afterwards.
        const guchar* pcm = base64.empty() ? nullptr : g_base64_decode_inplace(base64.data(), &size);
        if (size == 0) {
            return;
        }
        // Tested on the new total before writing. The narrowing to 32 bits in
        // requestRealtimeSpeech relies on this check.
        if (!WavHeader::fits(audioBytes + size)) {
            fail("The speech is too long for a WAV file.");
        } else if (!file.write(reinterpret_cast<const char*>(pcm), size)) {
            fail("Failed to write audio file.");
        } else {
            // Counts just what was written, since the total becomes the length in the WAV header.
            audioBytes += size;
        }
    }

    std::string handshakeFailure(const GError* error) const {
        if (std::optional<std::string> redirect = request.redirectFailure()) {
            return *redirect; // never followed: the key would go along
        }
        const unsigned status = soup_message_get_status(request.message());
        // A refused handshake reads like "HTTP Error 401: Unauthorized". A lower status, or none
        // at all, means the connection itself failed, and the error's own text is used.
        if (status >= 300) {
            const char* phrase = soup_message_get_reason_phrase(request.message());
            return "HTTP Error " + std::to_string(status) + ": " + (phrase != nullptr ? phrase : "");
        }
        return request.errorText(error);
    }

    // The first failure counts; the loop in run ends.
    void fail(const std::string& message, bool unavailable = false) {
        if (finished) {
            return;
        }
        failure = message;
        modelUnavailable = unavailable;
        finished = true;
        // Brings whenConnected forward with an error, so `run` needn't wait for the handshake. The
        // failure it then reports is dropped, because `finished` is already set.
        if (connecting) {
            g_cancellable_cancel(connectCancellable);
        }
    }

    void restartSilenceTimer() {
        // The old timer has to go first; left attached, it would end a reading that is still
        // making progress.
        destroySource(silenceTimer);
        silenceTimer = g_timeout_source_new_seconds(timeoutSeconds);
        g_source_set_callback(silenceTimer, whenSilent, this, nullptr);
        g_source_attach(silenceTimer, context.get());
    }

    // Takes the pointer by reference and clears it, so a second call does nothing.
    static void destroySource(GSource*& source) {
        if (source != nullptr) {
            g_source_destroy(source);
            g_source_unref(source);
            source = nullptr;
        }
    }

    // Ends the socket without waiting for the service, and lets the library finish closing it on this context.
    void tearDown() {
        // The timer goes first because the loop below runs the context again and could still fire
        // it.
        destroySource(silenceTimer);
        if (stopHandler != 0) {
            // Waits for a wakeUp already running on another thread, so none can touch the context
            // once this returns.
            g_cancellable_disconnect(cancellable, stopHandler);
            stopHandler = 0;
        }
        if (connection == nullptr) {
            return;
        }
        // From here on the closing socket can't call back into the session.
        g_signal_handlers_disconnect_by_data(connection, this);
        // The extra reference keeps the stream alive after the connection is released, so the loop
        // below can ask whether it has closed.
        GIOStream* stream = G_IO_STREAM(g_object_ref(soup_websocket_connection_get_io_stream(connection)));
        g_clear_object(&connection); // closes the stream
        bool waited = false;
        GSource* limit = g_timeout_source_new(closeWaitMilliseconds);
        g_source_set_callback(
            limit,
            +[](gpointer flag) {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &waited, nullptr);
        g_source_attach(limit, context.get());
        while (!g_io_stream_is_closed(stream) && !waited) {
            g_main_context_iteration(context.get(), TRUE);
        }
        // Has to be destroyed before returning, as its callback writes to the local `waited`.
        destroySource(limit);
        g_object_unref(stream);
    }

    ThreadContext context; // first: everything below is made with it as the thread's default
    SoupRequest request;
    HttpHeaders headers;
    std::string modelId;
    unsigned timeoutSeconds;
    GCancellable* cancellable;
    NewFileWriter& file;
    // Separate from the caller's cancellable, so a failure here can abandon the handshake without
    // cancelling the caller's work.
    GCancellable* connectCancellable = g_cancellable_new();
    std::vector<std::string> events;
    SoupWebsocketConnection* connection = nullptr;
    GSource* silenceTimer = nullptr;
    gulong stopHandler = 0;
    // True from the start of the handshake until whenConnected runs.
    bool connecting = false;
    // Once set, later frames and failures are ignored.
    bool finished = false;
    // Stays empty when the reading succeeded.
    std::optional<std::string> failure;
    bool modelUnavailable = false;
    std::optional<std::string> socketError;
    std::uint64_t audioBytes = 0;
};

} // namespace

std::string makeRealtimeUrl(const std::string& baseUrl, const std::string& modelId) {
    const std::size_t schemeEnd = baseUrl.find("://");
    const std::string scheme = schemeEnd == std::string::npos ? std::string() : baseUrl.substr(0, schemeEnd);
    // The scheme is compared without regard to case: "http" gives "ws", anything else gives the
    // encrypted "wss".
    const bool plain = g_ascii_strcasecmp(scheme.c_str(), "http") == 0;
    const std::string rest = schemeEnd == std::string::npos ? baseUrl : baseUrl.substr(schemeEnd);
    // Escaped so that a character such as "&" in the model's name can't end the query value: "a&b"
    // becomes "a%26b".
    g_autofree gchar* model = g_uri_escape_string(modelId.c_str(), nullptr, FALSE);
    return (plain ? "ws" : "wss") + rest + "/v1/realtime?model=" + model;
}

std::string requestRealtimeSpeech(const CommunicationRequestData& request, const AppConfig& config,
                                  GCancellable* cancellable) {
    const std::string base = getOpenAIBaseUrl(config);
    const std::string key = readMediaApiKey(config, settings_keys::openaiApiKey, "OpenAI API key not found.", base);
    // The pattern is the path without a time stamp; it is kept because a new name may have to be
    // made from it later.
    const std::string pattern = getSpeechOutputPath(config, request.aiModel).first;
    const std::string path = makeTimestampedPath(pattern);

    NewFileWriter file;
    // Reserves the header's bytes at the start, so the audio can be appended directly behind them.
    // Doing this before connecting means an unwritable folder is reported without a request being
    // sent.
    if (!file.open(path) || !file.write(WavHeader(0).data(), WavHeader::size)) {
        throw std::runtime_error("Failed to open audio file for writing: " + path);
    }
    std::uint64_t audioBytes = 0;
    {
        RealtimeSession session(makeRealtimeUrl(base, request.aiModel), request.aiModel, makeOpenAIHeaders(key),
                                getHttpTimeoutSeconds(config), cancellable, file);
        // When this throws, the commit below is not reached.
        audioBytes = session.run(realtimeSpeechEvents(request));
    }
    const WavHeader header(static_cast<std::uint32_t>(audioBytes));
    std::string written;
    // Overwrites the provisional header now that the length is known.
    if (file.writeAt(0, header.data(), WavHeader::size)) {
        // A replacement name is made from the unstamped pattern, so it doesn't carry two time
        // stamps.
        written = file.commit([&pattern] { return makeTimestampedPath(pattern); });
    }
    // Empty when either the header couldn't be rewritten or the commit gave no path.
    if (written.empty()) {
        throw std::runtime_error("Failed to write audio file: " + path);
    }
    return written;
}
