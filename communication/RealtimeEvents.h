#pragma once

#include "communication/CommunicationData.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The events of one spoken reading through OpenAI's Realtime API, without the socket: what the client sends,
// and what each event the service sends means for the reading.

// The instructions of the session: read the text aloud word for word, then the speaker's own instruction (the
// request's userMessage) when there is one.
std::string realtimeSpeechInstructions(const std::string& speakerInstruction);

// The client events, as JSON texts in the order they are sent: session.update (audio output only, the voice,
// 16-bit PCM at 24 kHz, the instructions), conversation.item.create (a user message with the text to speak as its
// one input_text part) and response.create.
std::vector<std::string> realtimeSpeechEvents(const CommunicationRequestData& request);

// What one server event means for the reading.
struct RealtimeServerEvent {
    enum class Kind {
        Other,  // nothing to do (session.created, response.created, transcripts, ...)
        Audio,  // response.output_audio.delta: audio holds its base64 text
        Done,   // response.done with status "completed"
        Failure // an error event, a response.done with another status, or a frame that is no event
    };
    Kind kind = Kind::Other;
    std::string audio;
    std::string message; // Failure: the service's message, or one naming the status and its reason
    std::string code;    // Failure: the code of the service's error, when it gave one (model_not_found, ...)
};

// Reads one text frame of the service. Never throws.
RealtimeServerEvent decodeRealtimeServerEvent(const std::string& frame);
