// Reading one event of a provider's chat stream: never throws, and what it says is consistent: an error says
// why and carries nothing else, an end marker is an end, and text is UTF-8.
#include "FuzzSupport.h"

#include "communication/ChatStreamEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const Provider providers[] = {Provider::OpenAI, Provider::Anthropic, Provider::Gemini};
    fuzz::Input input(data, size);
    const Provider provider = providers[input.byte() % 3];
    ServerSentEvent event;
    event.name = input.text();
    event.data = input.remainder();
    ChatStreamEvent meaning;
    try {
        meaning = decodeChatStreamEvent(provider, event);
    } catch (...) {
        fuzz::fail("decoding an event threw");
    }
    fuzz::check(g_utf8_validate(meaning.text.data(), static_cast<gssize>(meaning.text.size()), nullptr),
                "the text is UTF-8");
    fuzz::check(!meaning.last || meaning.finished, "the last event ends the answer");
    if (meaning.error) {
        fuzz::check(!meaning.error->empty(), "an error says why");
        fuzz::check(meaning.text.empty() && !meaning.finished && !meaning.noAnswerReason,
                    "an error carries nothing else");
    }
    if (meaning.noAnswerReason) {
        fuzz::check(!meaning.noAnswerReason->empty(), "a reason for no answer says it");
    }
    return 0;
}
