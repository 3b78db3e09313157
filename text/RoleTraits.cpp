/*
 * Describes how the AI roles behave in one constant table and translates model types to and from
 * their stored ids. A role is found by enum value, used as a position in the table, or by its id,
 * where an unknown id falls back to the custom role. Model types have no table: one function maps
 * a type to its id, and the reverse lookup calls it for each type, so the id strings are written
 * down only once.
 */
#include "text/RoleTraits.h"

#include <algorithm>
#include <array>

namespace {

// Row n must describe the enumerator with the value n, from Translator at 0 to ImageGeneration at
// 7, because roleTraits indexes by that value. Since stored data also counts on this order, a new
// role belongs at the end of both the enum and the table, with the array size raised; inserting
// one in the middle would shift the meaning of stored positions. The two flags in a row are easy
// to swap unnoticed: the first is sendsUserText, the last explanationShownFirst.
constexpr std::array<RoleTraits, 8> table = {{
    {AiRole::Translator, "translator", ModelType::Text, StartInput::UserText, true, "translation",
     AnswerPlace::OutputAndExplanation, true},
    {AiRole::WritingHelper, "writing_helper", ModelType::Text, StartInput::UserText, true, "modified_text",
     AnswerPlace::OutputAndExplanation, true},
    {AiRole::Writer, "writer", ModelType::Text, StartInput::UserText, true, "written_text",
     AnswerPlace::OutputAndExplanation, true},
    {AiRole::Teacher, "teacher", ModelType::Text, StartInput::UserMessage, false, "text", AnswerPlace::Blackboard,
     true},
    {AiRole::Programmer, "programmer", ModelType::Text, StartInput::UserMessageOrFiles, false, "text",
     AnswerPlace::LogOnly, false},
    {AiRole::CustomRole, "custom_role", ModelType::Text, StartInput::UserMessage, false, "text", AnswerPlace::LogOnly,
     false},
    {AiRole::Speaker, "speaker", ModelType::Speech, StartInput::UserText, true, "text", AnswerPlace::Speech, false},
    {AiRole::ImageGeneration, "image_generation", ModelType::Image, StartInput::UserMessage, true, "text",
     AnswerPlace::Picture, false},
}};

} // namespace

// The span covers the static table itself, so the position of a row in it equals the numeric value
// of its role.
std::span<const RoleTraits> allRoleTraits() {
    return table;
}

// The index is not checked, so the role must be a declared enumerator. A number read from storage
// has to be tested against the size of allRoleTraits before it is cast to AiRole.
const RoleTraits& roleTraits(AiRole role) {
    return table[static_cast<std::size_t>(role)];
}

// Always gives a usable row, so callers need no test for failure. They also cannot tell an unknown
// id from "custom_role" by the result; where that matters, the returned id has to be compared with
// the one asked for.
const RoleTraits& roleTraits(std::string_view id) {
    // Ids are compared exactly, including case: "writer" finds row 2, while "Writer" matches no
    // row.
    const auto found =
        std::find_if(table.begin(), table.end(), [id](const RoleTraits& traits) { return traits.id == id; });
    // The fallback calls the overload that takes the enum, so it is a plain index into row 5 and
    // not another search. An empty id ends here too, as no row has an empty id.
    return found != table.end() ? *found : roleTraits(AiRole::CustomRole);
}

// These ids are separate from the role ids, although "image_generation" occurs in both sets. The
// returned views refer to string literals and stay valid for the whole run.
std::string_view modelTypeId(ModelType type) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a model type is added.
    switch (type) {
    case ModelType::Speech:
        return "tts";
    case ModelType::Image:
        return "image_generation";
    // Text leaves the switch to share the final return, which gives the function a result for a
    // value outside the enumerators as well.
    case ModelType::Text:
        break;
    }
    return "text";
}

// The inverse of modelTypeId, built on it so that the two cannot disagree: "tts" fails against
// "text", then matches Speech. A new model type must be added to allModelTypes as well as to the
// switch above; otherwise its id would be written but not found again here.
std::optional<ModelType> findModelType(std::string_view id) {
    for (ModelType type : allModelTypes) {
        if (modelTypeId(type) == id) {
            return type;
        }
    }
    // Unlike the role lookup there is no fallback, so the caller decides what an unknown or empty
    // id means.
    return std::nullopt;
}
