/*
 * Asks a chat model for an answer as an event stream and passes the text on while it arrives.
 * requestChatStreamed builds the request and opens the stream, with the retries of
 * sendModelRequest around it; AnswerReader then decodes event after event and feeds the text to a
 * splitter that separates output from addition. The result says whether the answer is complete,
 * cut or stopped by the user. A failure before any text is thrown, whereas one after it keeps what
 * arrived.
 */
#include "communication/StreamedChat.h"

#include "communication/AttachmentRefusal.h"
#include "communication/ChatProviders.h"
#include "communication/ChatStreamEvents.h"
#include "communication/EventStream.h"
#include "communication/OutputTokenLimits.h"
#include "communication/RefusedMembers.h"
#include "communication/ServiceEndpoints.h"
#include "communication/StreamingReplySplitter.h"

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// Reads the events of one answer, handing its text out as it arrives.
class AnswerReader {
public:
    // Keeps references to the prepared request and the callback, so both must outlive the reader.
    // The provider must be set, as value() throws otherwise; the caller has checked it.
    AnswerReader(const PreparedChatRequest& prepared, const ChatPartialCallback& onPartial)
        : prepared(prepared), provider(prepared.provider.value()), onPartial(onPartial), splitter(prepared.tagId) {}

    StreamedChatResult read(EventStream& stream) {
        bool finished = false;
        std::optional<std::string> noAnswer;
        std::optional<std::string> earlyEnd;
        for (;;) {
            EventStreamRead read = stream.next();
            if (read.kind == EventStreamRead::Kind::Stopped) {
                // A stop returns whatever has arrived, even nothing, and is never an error.
                return ended(StreamedChatResult::End::Stopped, {});
            }
            if (read.kind != EventStreamRead::Kind::Event) {
                // Once the answer is complete, whatever follows it does not matter.
                if (finished) {
                    break;
                }
                return cut(read.kind == EventStreamRead::Kind::Broken
                               ? read.reason
                               : "Connection closed before the answer was complete");
            }
            ChatStreamEvent event = decodeChatStreamEvent(provider, read.event);
            // Unlike a lost connection, an error event cuts the answer even when it was already
            // marked finished.
            if (event.error) {
                return cut(withoutCredentials(*event.error, prepared.request->headers));
            }
            if (!event.text.empty()) {
                const ReplyPaneAppend append = splitter.feed(event.text);
                // New text need not produce anything to show yet, so the callback is spared empty
                // updates.
                if (!append.empty() && onPartial) {
                    onPartial(append.output, append.addition);
                }
            }
            // Finished does not end the loop, since further events may follow; only last does.
            // Once set it stays set, so a later event without the mark cannot undo it.
            finished = finished || event.finished;
            if (event.noAnswerReason) {
                noAnswer = std::move(event.noAnswerReason);
            }
            if (event.earlyEnd) {
                earlyEnd = std::move(event.earlyEnd);
            }
            if (event.last) {
                break;
            }
        }
        // The reason for having no answer matters only here: if any text came, it is dropped.
        if (splitter.text().empty()) {
            throw std::runtime_error(noAnswer ? *noAnswer : std::string(kEmptyReplyMessage));
        }
        if (earlyEnd) {
            // The service ended it before the model had finished: what arrived is kept as a cut answer.
            return ended(StreamedChatResult::End::Cut, std::move(*earlyEnd));
        }
        auto [output, addition] = splitter.finish();
        return {StreamedChatResult::End::Complete, std::move(output), std::move(addition), {}};
    }

private:
    // Uses the splitter's partial result, as the text may end anywhere; only a complete answer
    // goes through finish().
    StreamedChatResult ended(StreamedChatResult::End end, std::string reason) const {
        auto [output, addition] = splitter.partial();
        return {end, std::move(output), std::move(addition), std::move(reason)};
    }

    // A break before any text is a plain failure, as it is without streaming.
    StreamedChatResult cut(std::string reason) const {
        if (splitter.text().empty()) {
            throw std::runtime_error(reason);
        }
        return ended(StreamedChatResult::End::Cut, std::move(reason));
    }

    const PreparedChatRequest& prepared;
    const Provider provider;
    const ChatPartialCallback& onPartial;
    StreamingReplySplitter splitter;
};

} // namespace

StreamedChatResult requestChatStreamed(const CommunicationRequestData& request, const AppConfig& config,
                                       const ChatPartialCallback& onPartial, GCancellable* cancellable) {
    PreparedChatRequest prepared = buildChatRequest(request, config, ChatDelivery::Streamed);
    if (!prepared.request || !prepared.provider) {
        throw std::runtime_error("Configuration error or API key missing.");
    }
    const JsonPostRequest& post = *prepared.request;
    // Declared outside the try block because the sender fills it and the code after the sending
    // reads it. Each attempt replaces the stream, so the last one remains.
    std::unique_ptr<EventStream> stream;
    try {
        // A refused member is refused before the stream begins, so the retry works as without streaming.
        const ModelRequestSender startStream = refusingAttachments(request, [&](JsonNode* body) {
            stream =
                std::make_unique<EventStream>(post.url, post.headers, body, getHttpTimeoutSeconds(config), cancellable);
            // On success only the head is taken, leaving the events for the reader; on failure the
            // whole body is read, as it holds the service's error message.
            return stream->succeeded() ? stream->head() : stream->readWhole();
        });
        sendModelRequest(post.headers, post.body.get(), *prepared.provider, request.aiModel,
                         withinOutputLimit(request.aiModel, startStream));
        if (!stream->carriesEvents()) {
            // A server that ignores the stream request answers with one document.
            ChatAnswer answer = chatAnswerOf(prepared, stream->readWhole().body);
            const auto end =
                answer.cutReason.empty() ? StreamedChatResult::End::Complete : StreamedChatResult::End::Cut;
            return {end, std::move(answer.output), std::move(answer.addition), std::move(answer.cutReason)};
        }
    } catch (const std::runtime_error&) {
        // Cancelling while the request is being sent surfaces as an exception, so it is turned
        // into a stopped result here. A null cancellable counts as not cancelled.
        if (g_cancellable_is_cancelled(cancellable)) {
            return {StreamedChatResult::End::Stopped, {}, {}, {}};
        }
        throw;
    }
    // Outside the try block, so errors from reading reach the caller as they are; a stop during
    // reading arrives as a kind of read instead.
    return AnswerReader(prepared, onPartial).read(*stream);
}
