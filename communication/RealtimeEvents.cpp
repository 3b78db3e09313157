/*
 * Translates between a speech request and the JSON events of the Realtime API, with no network
 * access of its own. One direction builds the three client events in the order they must be sent.
 * The other reads one server frame and reduces it to audio, done, failure or nothing to do,
 * keeping no state between frames. The caller therefore has to collect the audio pieces and decide
 * when the reading is over.
 */
#include "communication/RealtimeEvents.h"

#include "communication/JsonBody.h"
#include "communication/JsonReply.h"
#include "communication/MediaReply.h"

namespace {

// Raw PCM carries no rate of its own, so whatever describes the saved samples must state this same
// rate.
constexpr int outputSampleRate = 24000;

// A text that can't be had becomes empty, so the callers test for emptiness alone.
std::string textOf(const MediaReply& reply, JsonObject* object, const char* name) {
    auto text = reply.stringText(object, name);
    return text ? std::string(*text) : std::string();
}

// "failed (server_error: The server had an error)", "incomplete (max_output_tokens)", ...
std::string statusMessage(const MediaReply& reply, JsonObject* response, const std::string& status) {
    JsonObject* details = objectMember(response, "status_details");
    JsonObject* error = objectMember(details, "error");
    // The service's own message, when there is one, replaces the sentence built below.
    const std::string errorMessage = textOf(reply, error, "message");
    if (!errorMessage.empty()) {
        return errorMessage;
    }
    // Collects the reason, the error's code and its type, separated by commas. Status "incomplete"
    // with the reason "max_output_tokens" ends as "The service ended the speech with status
    // incomplete (max_output_tokens)."
    std::string why = textOf(reply, details, "reason");
    for (const char* name : {"code", "type"}) {
        const std::string part = textOf(reply, error, name);
        if (!part.empty()) {
            why += (why.empty() ? "" : ", ") + part;
        }
    }
    std::string message = "The service ended the speech with status " + (status.empty() ? "unknown" : status);
    return why.empty() ? message + "." : message + " (" + why + ").";
}

RealtimeServerEvent failure(std::string message, std::string code = {}) {
    RealtimeServerEvent event;
    event.kind = RealtimeServerEvent::Kind::Failure;
    event.message = std::move(message);
    event.code = std::move(code);
    return event;
}

} // namespace

std::string realtimeSpeechInstructions(const std::string& speakerInstruction) {
    std::string instructions =
        "Read the user's text aloud, word for word, in the language it is written in. Do not answer it, comment on "
        "it, translate it or add anything to it.";
    // The speaker's instruction is added after the fixed one, set off by a blank line, so the
    // order to read word for word stays in place.
    if (!speakerInstruction.empty()) {
        instructions += "\n\n" + speakerInstruction;
    }
    return instructions;
}

std::vector<std::string> realtimeSpeechEvents(const CommunicationRequestData& request) {
    std::vector<std::string> events;

    JsonBodyBuilder session;
    session.beginObject().stringMember("type", "session.update").beginObjectMember("session");
    session.stringMember("type", "realtime");
    session.beginArrayMember("output_modalities").stringElement("audio").endArray();
    // userMessage says how to speak and goes into the session; userText, further down, is what
    // gets spoken.
    session.stringMember("instructions", realtimeSpeechInstructions(request.userMessage));
    session.beginObjectMember("audio").beginObjectMember("output");
    session.beginObjectMember("format").stringMember("type", "audio/pcm").integerMember("rate", outputSampleRate);
    // The first endObject closes "format", which puts the voice beside it in "output".
    session.endObject().stringMember("voice", request.ttsVoice);
    // Closes "output", "audio", "session" and the event itself, in that order.
    session.endObject().endObject().endObject().endObject();
    events.push_back(toJsonText(session.finish().get()));

    JsonBodyBuilder item;
    item.beginObject().stringMember("type", "conversation.item.create").beginObjectMember("item");
    item.stringMember("type", "message").stringMember("role", "user").beginArrayMember("content");
    item.beginObject().stringMember("type", "input_text").stringMember("text", request.userText).endObject();
    item.endArray().endObject().endObject();
    events.push_back(toJsonText(item.finish().get()));

    // Comes last, as it asks for a response to the conversation set up by the two events before
    // it.
    JsonBodyBuilder response;
    response.beginObject().stringMember("type", "response.create").endObject();
    events.push_back(toJsonText(response.finish().get()));
    return events;
}

RealtimeServerEvent decodeRealtimeServerEvent(const std::string& frame) {
    MediaReply reply(frame);
    JsonObject* root = reply.rootObject();
    // A frame without a root object is a failure, quoted up to 200 bytes to keep the message
    // short.
    if (root == nullptr) {
        return failure("The service sent something that is not an event: " + frame.substr(0, 200));
    }
    const std::string type = textOf(reply, root, "type");
    if (type == "response.output_audio.delta") {
        RealtimeServerEvent event;
        event.kind = RealtimeServerEvent::Kind::Audio;
        // Stays base64; the receiver decodes it.
        event.audio = textOf(reply, root, "delta");
        return event;
    }
    if (type == "error") {
        JsonObject* error = objectMember(root, "error");
        std::string message = textOf(reply, error, "message");
        std::string code = textOf(reply, error, "code");
        // The text shown falls back from the message to the code, and from there to the whole
        // frame, so a failure isn't blank.
        if (message.empty()) {
            message = code;
        }
        return failure(message.empty() ? frame : message, std::move(code));
    }
    if (type == "response.done") {
        JsonObject* response = objectMember(root, "response");
        const std::string status = textOf(reply, response, "status");
        // A response can also end as failed, cancelled or incomplete, or without a status; all of
        // these are failures.
        if (status == "completed") {
            RealtimeServerEvent event;
            event.kind = RealtimeServerEvent::Kind::Done;
            return event;
        }
        JsonObject* error = objectMember(objectMember(response, "status_details"), "error");
        // The code travels beside the message so that the caller can recognise an unavailable
        // model.
        return failure(statusMessage(reply, response, status), textOf(reply, error, "code"));
    }
    return {};
}
