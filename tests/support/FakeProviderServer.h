#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class AppConfig;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GSource GSource;
typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;
typedef struct _SoupWebsocketConnection SoupWebsocketConnection;

namespace parlavox_test {

// One request as the server saw it.
struct RecordedRequest {
    std::string method;
    std::string path;
    std::string query; // "" when the URL had none
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (case-insensitive), or "".
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

// One write of a streamed reply: its bytes go out as one chunk after the pause. A write marked waitForRelease
// waits, before its pause, until the test calls FakeProviderServer::releaseStreams.
struct StreamWrite {
    std::string bytes;
    std::chrono::milliseconds pause{0};
    bool waitForRelease = false;
};

// What a streamed reply does after its last write.
enum class StreamEnding {
    Complete, // ends the chunked body properly
    Drop,     // closes the connection without ending the body
    Stall     // writes nothing more and keeps the connection open until the client gives up or the server stops
};

// How the server answers one request.
struct ScriptedReply {
    enum class Mode {
        Normal,                 // the reply, at once
        Delayed,                // the reply after `delay` (longer than a short client time-out)
        CloseMidReply,          // the status line, headers and half the body, then the connection closes
        CloseMidReplyAnnounced, // the same with "Connection: close" in the head
        CloseWithoutReply,      // the connection closes before anything of the reply is written
        Streamed                // status and headers at once, then `writes` as chunks over time, then `ending`
    };
    // Informational statuses (100..199) cannot be a final reply through the server library; they are
    // written by hand, then the connection closes.
    unsigned status = 200;
    std::string contentType = "application/json";
    std::string body; // any bytes
    Mode mode = Mode::Normal;
    std::chrono::milliseconds delay{0};
    std::vector<StreamWrite> writes;
    StreamEnding ending = StreamEnding::Complete;
    // More headers of the reply, e.g. Location (Normal and Delayed modes).
    std::vector<std::pair<std::string, std::string>> headers;
};

ScriptedReply jsonReply(std::string body, unsigned status = 200);
ScriptedReply delayedReply(std::chrono::milliseconds delay, std::string body = "{}");
ScriptedReply closedMidReply(std::string body = R"({"choices":[{"message":{"content":"cut short"}}]})",
                             bool announceClose = false);
ScriptedReply closedWithoutReply();
// A 200 reply of content type text/event-stream written in chunks.
ScriptedReply streamedReply(std::vector<StreamWrite> writes, StreamEnding ending = StreamEnding::Complete);
// A redirect of that status to location, with a small HTML body as servers send.
ScriptedReply redirectReply(unsigned status, const std::string& location);

// How the Realtime WebSocket (/v1/realtime) answers. On connecting it sends session.created, and
// session.updated for each session.update. Once the client has sent response.create it sends `events` in order,
// one text frame each, then closes the socket, or with stayOpen says nothing more until the client goes.
struct RealtimeScript {
    std::vector<std::string> events;
    bool stayOpen = false;
    // How long after response.create the events start.
    std::chrono::milliseconds delay{0};
};

// The server events of a reading: the samples as response.output_audio.delta events in `pieces` parts of
// about equal size, then response.done completed.
std::vector<std::string> realtimeAudioEvents(const std::string& pcm, std::size_t pieces);
// A response.done event with that status; statusDetails is the JSON of response.status_details, or "".
std::string realtimeDoneEvent(const std::string& status, const std::string& statusDetails = "");
// An error event with that message.
std::string realtimeErrorEvent(const std::string& message);

// A loopback HTTP server for the provider requests of the tests: 127.0.0.1 on a free port, on a thread
// and main context of its own. It records every request and answers from, in this order, a handler for
// the path, the queue of scripted replies, or the fallback reply (404 by default).
class FakeProviderServer {
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

    FakeProviderServer();
    ~FakeProviderServer();
    FakeProviderServer(const FakeProviderServer&) = delete;
    FakeProviderServer& operator=(const FakeProviderServer&) = delete;

    // "http://127.0.0.1:<port>", without a trailing slash.
    std::string url() const { return baseUrl; }

    void queueReply(ScriptedReply reply);
    void setHandler(const std::string& path, Handler handler);
    void setFallbackReply(ScriptedReply reply);

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    // Blocks (without iterating any main context) until that many requests arrived or the deadline passed.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds deadline = std::chrono::milliseconds(5000));

    // Lets streams waiting at a write marked waitForRelease go on; when none waits yet, the next one to reach
    // such a write passes it. Any thread.
    void releaseStreams();

    // The Realtime WebSocket: every connection follows the script. The handshake is recorded as a GET request.
    void setRealtimeScript(RealtimeScript script);
    // The text frames clients sent over it, in arrival order.
    std::vector<std::string> realtimeEvents() const;
    bool waitForRealtimeEvents(std::size_t count, std::chrono::milliseconds deadline = std::chrono::milliseconds(5000));
    // Realtime sockets whose client has not gone yet.
    std::size_t openRealtimeSockets() const;

    // Aims the three providers' base addresses (openai_base_url, anthropic_base_url, gemini_base_url) here.
    void pointProvidersHere(const AppConfig& config) const;

private:
    struct PendingReply;
    struct StreamingReply;
    friend struct FakeProviderServerCallbacks;

    void handle(SoupServerMessage* message);
    ScriptedReply chooseReply(const RecordedRequest& request);
    void answerLater(SoupServerMessage* message, const ScriptedReply& reply);
    void stopOnServerThread();
    void startStream(SoupServerMessage* message, const ScriptedReply& reply);
    void advanceStream(StreamingReply* stream);
    void endStream(StreamingReply* stream);
    void releaseOnServerThread();

    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    SoupServer* server = nullptr;
    std::string baseUrl;
    std::thread thread;

    mutable std::mutex mutex;
    std::condition_variable arrived;
    std::vector<RecordedRequest> recorded;
    std::deque<ScriptedReply> queue;
    std::map<std::string, Handler> handlers;
    ScriptedReply fallback;
    std::vector<PendingReply*> pending;     // server thread only
    std::vector<StreamingReply*> streaming; // server thread only
    int unusedReleases = 0;                 // server thread only

    struct RealtimeSocket;
    void acceptRealtime(SoupServerMessage* message, SoupWebsocketConnection* connection);
    void takeRealtimeFrame(RealtimeSocket* socket, const std::string& frame);
    void forgetRealtime(RealtimeSocket* socket);
    void answerRealtime(RealtimeSocket* socket, const RealtimeScript& script);
    RealtimeScript realtimeScript;
    std::vector<std::string> realtimeReceived;
    std::vector<RealtimeSocket*> realtimeSockets; // server thread only, guarded for openRealtimeSockets
};

// Points the providers' base addresses at a URL (for example one where nothing listens).
void pointProvidersAt(const AppConfig& config, const std::string& url);

} // namespace parlavox_test
