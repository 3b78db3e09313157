#pragma once

#include "communication/CommunicationData.h"
#include "config/AppConfig.h"

#include <gio/gio.h>

#include <functional>
#include <string>
#include <string_view>

// How a streamed answer ended.
struct StreamedChatResult {
    enum class End {
        Complete, // output and addition exactly as requestChat gives them for the same reply text
        Stopped,  // the cancellable was cancelled; output and addition hold what had arrived
        Cut       // the stream broke, or the service ended the answer early (a stop or finish reason such as
                  // max_tokens), after some text: output and addition hold what had arrived, reason says why
    };
    End end = End::Complete;
    std::string output;
    std::string addition;
    std::string reason; // Cut: the transport's message, the service's error event or its reason for ending early,
                        // e.g. "Socket I/O timed out", "stop reason max_tokens"
};

// Called on the worker thread while the answer arrives, with the text that the output pane and the explanation
// pane gain (either may be empty, never both). The views are valid only during the call.
using ChatPartialCallback = std::function<void(std::string_view outputAppend, std::string_view additionAppend)>;

// requestChat with the answer streamed as server-sent events, handing out the text as it arrives. The session's
// time-out limits the silence between events. Throws what requestChat throws for anything that fails before
// any text arrived (configuration, HTTP errors, a refused optional member is retried first, transport errors,
// a blocked or empty answer, an error event); a cancelled cancellable gives Stopped instead. A reply that is not
// an event stream is read whole as requestChat reads it. onPartial may be empty.
StreamedChatResult requestChatStreamed(const CommunicationRequestData& request, const AppConfig& config,
                                       const ChatPartialCallback& onPartial, GCancellable* cancellable = nullptr);
