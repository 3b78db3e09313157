/*
 * Gives each form element a typed id that also serves as an index from 0 up. The count comes from
 * the last enumerator and sizes the name table behind the two lookup functions, so the enum, the
 * count and that table have to change together.
 */
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// The elements of the form the roles show and hide, by a typed id. Their names are the widgets' names, by which
// tests and the areas still find them.
enum class FormElement {
    // Values run on from 0 without gaps; giving an enumerator a value of its own would break the
    // index into the name table.
    PanedMain,
    PanedLeft,
    PanedRight,
    ContainerMainLeftUpper,
    ContainerMainLeftLower,
    ContainerMainRightUpper,
    ContainerMainRightLower,
    LabelAIRole,
    LabelInterfaceLanguage,
    LabelAIModel,
    LabelUserText,
    LabelBlackboard,
    LabelTranslationLanguage,
    LabelAIText,
    LabelTeacherExplanation,
    LabelUserMessage,
    LabelChatContext,
    LabelAIExplanation,
    LabelChatHistory,
    DropdownAIRole,
    DropdownInterfaceLanguage,
    DropdownAIModel,
    DropdownTranslationLanguage,
    ButtonSettings,
    ButtonSubmit,
    ButtonExplanationOrHistory,
    ButtonClearChatHistory,
    ButtonShowImage,
    ButtonHistory,
    ScrolledwindowUserText,
    ScrolledwindowBlackboard,
    ScrolledwindowAIText,
    ScrolledwindowTeacherExplanation,
    ScrolledwindowUserMessage,
    ScrolledwindowAIExplanation,
    ScrolledwindowChatHistory,
    CheckbuttonChatContext,
    ButtonSelectFiles,
    ScrolledwindowSelectedFiles,
    LabelSelectedFilesCount,
    BoxImagePreview,
    BoxToolbarSpeaker,
    LabelSpeakerInstruction,
    ScrolledwindowSpeakerInstruction,
    LabelTTSVoice,
    DropdownTTSVoice,
    ButtonProcessTTS,
    ButtonSpeakerConfiguration,
    ButtonPlayAudio,
    BoxToolBarImageGeneration,
    DropdownImageSize,
    DropdownImageQuality,
    DropdownImageStyle,
    DropdownImageBackground,
    DropdownImagenAspectRatio,
    DropdownImagenAddWatermark,
    DropdownGeminiImageSize,
    EntryImagenCompressionQuality,
    EntryOpenAIOutputCompression,
};

// The last enumerator has the value 58, which makes 59 elements. An element added after it must
// take its place here, or its index would lie past the table's end.
inline constexpr std::size_t formElementCount = static_cast<std::size_t>(FormElement::EntryOpenAIOutputCompression) + 1;

// The view points to a string literal and stays valid for the whole run.
std::string_view formElementName(FormElement element);
// Null for a name no element has.
std::optional<FormElement> findFormElement(std::string_view name);
