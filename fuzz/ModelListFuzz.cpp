// Reading one page of a provider's model list: a list of usable entries and the next page's token, or a
// failure of the kind Unreadable; never anything else.
#include "FuzzSupport.h"

#include "communication/ModelListRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const Provider providers[] = {Provider::OpenAI, Provider::Anthropic, Provider::Gemini};
    fuzz::Input input(data, size);
    const Provider provider = providers[input.byte() % 3];
    const std::string body = input.remainder();
    ModelListPage page;
    try {
        page = parseModelListPage(provider, body);
    } catch (const ModelListError& error) {
        fuzz::check(error.kind == ModelListError::Kind::Unreadable, "a page that cannot be read is Unreadable");
        return 0;
    } catch (...) {
        fuzz::fail("reading a page threw something else");
    }
    for (const ListedModel& model : page.models) {
        fuzz::check(!model.id.empty(), "every model has an id");
        fuzz::check(
            g_utf8_validate(model.id.data(), static_cast<gssize>(model.id.size()), nullptr) &&
                g_utf8_validate(model.displayName.data(), static_cast<gssize>(model.displayName.size()), nullptr),
            "ids and names are UTF-8");
        fuzz::check(model.type == guessModelType(model.id), "the type is guessed from the id");
    }
    fuzz::check(provider != Provider::OpenAI || page.nextPage.empty(), "OpenAI's list has one page");
    return 0;
}
