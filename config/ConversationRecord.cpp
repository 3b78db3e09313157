#include "config/ConversationRecord.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<ExchangeOutcome, std::string_view>, 5> outcomeIds = {{
    {ExchangeOutcome::Answered, "answered"},
    {ExchangeOutcome::Failed, "failed"},
    {ExchangeOutcome::Stopped, "stopped"},
    {ExchangeOutcome::CutOff, "cut_off"},
    {ExchangeOutcome::Streaming, "streaming"},
}};

} // namespace

std::string_view exchangeOutcomeId(ExchangeOutcome outcome) {
    for (const auto& [known, id] : outcomeIds) {
        if (known == outcome) {
            return id;
        }
    }
    return "failed";
}

std::optional<ExchangeOutcome> exchangeOutcomeFromId(std::string_view id) {
    for (const auto& [outcome, known] : outcomeIds) {
        if (known == id) {
            return outcome;
        }
    }
    return std::nullopt;
}
