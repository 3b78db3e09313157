#pragma once

#include <optional>
#include <span>
#include <string_view>

// What each role is, in one table: the rest of the program asks the table instead of comparing role ids.
// The string ids are what is stored (by position, in this order) and sent; code works with the enums.
enum class AiRole { Translator, WritingHelper, Writer, Teacher, Programmer, CustomRole, Speaker, ImageGeneration };

enum class ModelType { Text, Speech, Image };
inline constexpr ModelType allModelTypes[] = {ModelType::Text, ModelType::Speech, ModelType::Image};

// Which input must hold something before the role's start button is offered.
enum class StartInput { UserText, UserMessage, UserMessageOrFiles };

// Where a role's answer goes.
enum class AnswerPlace {
    OutputAndExplanation, // the output pane and the explanation pane, headed in the log
    Blackboard,           // the teacher's blackboard and explanation
    LogOnly,              // the log alone
    Speech,               // an audio file
    Picture               // an image file
};

struct RoleTraits {
    AiRole role;
    std::string_view id;
    ModelType modelType;
    StartInput startInput;
    bool sendsUserText;          // whether the user text view belongs to the role's request
    std::string_view outputKind; // text key naming what the role produces
    AnswerPlace answerPlace;
    bool explanationShownFirst; // the lower-right pane starts on the explanation (else on the log)
};

// Every role, in stored order.
std::span<const RoleTraits> allRoleTraits();
const RoleTraits& roleTraits(AiRole role);
// An id no role has gets the custom role's traits: a plain conversation.
const RoleTraits& roleTraits(std::string_view id);

// "text", "tts" or "image_generation": the stored and listed id of a model type.
std::string_view modelTypeId(ModelType type);
// The model type of a stored id, or none for an id no type has.
std::optional<ModelType> findModelType(std::string_view id);
