#pragma once

#include "config/AppConfig.h"
#include "text/ProviderTraits.h"

#include <stdexcept>
#include <string>
#include <vector>

// The models a provider offers today, as its list endpoint names them.
struct ListedModel {
    std::string id;             // as it is sent in requests ("models/" taken off Gemini's names)
    std::string displayName;    // the provider's own name, or "" when it gives none
    std::string type;           // the guessed model type: text, tts or image_generation
    std::string shutdownDate{}; // OpenAI's announced shutdown day (YYYY-MM-DD), or ""
    std::string shownUntil{};   // the shutdown day when it is near enough to show beside the model, else ""
};

// Why a list could not be had; detail is the service's own message or the transport's, when there is one.
class ModelListError : public std::runtime_error {
public:
    enum class Kind { NoKey, Refused, Network, Unreadable };
    ModelListError(Kind kind, const std::string& detail) : std::runtime_error(detail), kind(kind) {}
    const Kind kind;
};

// text, tts or image_generation, from the words in a model id.
std::string guessModelType(const std::string& modelId);

// Asks the provider for every page of its model list, with its key and base
// address (a local server needs no key) and the request time-out. Gemini models that cannot generate content
// are left out, and so are models shut down by today (the local date, YYYY-MM-DD; "" for the real one).
// Blocking: for a worker thread. Throws ModelListError.
std::vector<ListedModel> requestModelList(Provider provider, const AppConfig& config, const std::string& today = "");

// The models still served on the day `today` (YYYY-MM-DD): those whose shutdown day has come are left out, and
// those shut down within the next 60 days get it in shownUntil. An unreadable date is ignored.
std::vector<ListedModel> modelsServedOn(std::vector<ListedModel> models, const std::string& today);

// One page of a list reply: its models, and the token of the next page ("" for the last). Throws
// ModelListError (Unreadable) when the body is not a list document.
struct ModelListPage {
    std::vector<ListedModel> models;
    std::string nextPage;
};
ModelListPage parseModelListPage(Provider provider, const std::string& body);
