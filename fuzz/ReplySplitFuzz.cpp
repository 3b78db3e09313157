// Reply splitting: never throws, and both parts are text of the reply itself.
#include "FuzzSupport.h"

#include "communication/ReplySplitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::string tagId = input.text();
    const std::string reply = input.remainder();
    auto [output, addition] = splitReply(reply, tagId);
    // The parts may overlap: without an output section the whole reply is the output, addition and all.
    fuzz::check(reply.find(output) != std::string::npos, "the output is text of the reply");
    fuzz::check(reply.find(addition) != std::string::npos, "the addition is text of the reply");
    return 0;
}
