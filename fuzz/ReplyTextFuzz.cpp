// Reading the answer out of a chat reply of any of the three services: a text, or a message for the user.
#include "FuzzSupport.h"

#include "communication/ChatProviders.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const Provider providers[] = {Provider::OpenAI, Provider::Anthropic, Provider::Gemini};
    fuzz::Input input(data, size);
    const Provider provider = providers[input.byte() % 3];
    const std::string body = input.remainder();
    try {
        extractReplyText(provider, body);
    } catch (const std::runtime_error& error) {
        fuzz::check(error.what()[0] != '\0', "a failure carries a message");
    }
    return 0;
}
