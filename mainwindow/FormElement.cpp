/*
 * Translates between the ids of form elements and their names through one table indexed by the
 * enum's value. Looking up a name by id is a plain array access, while finding an id by name walks
 * the table. Both are right only while the table and the enum list the same elements in the same
 * order.
 */
#include "mainwindow/FormElement.h"

#include <array>

namespace {

// In the order of the enum.
constexpr std::array<std::string_view, formElementCount> names = {
    "panedMain",
    "panedLeft",
    "panedRight",
    "containerMainLeftUpper",
    "containerMainLeftLower",
    "containerMainRightUpper",
    "containerMainRightLower",
    "labelAIRole",
    "labelInterfaceLanguage",
    "labelAIModel",
    "labelUserText",
    "labelBlackboard",
    "labelTranslationLanguage",
    "labelAIText",
    "labelTeacherExplanation",
    "labelUserMessage",
    "labelChatContext",
    "labelAIExplanation",
    "labelChatHistory",
    "dropdownAIRole",
    "dropdownInterfaceLanguage",
    "dropdownAIModel",
    "dropdownTranslationLanguage",
    "buttonSettings",
    "buttonSubmit",
    "buttonExplanationOrHistory",
    "buttonClearChatHistory",
    "buttonShowImage",
    "buttonHistory",
    "scrolledwindowUserText",
    "scrolledwindowBlackboard",
    "scrolledwindowAIText",
    "scrolledwindowTeacherExplanation",
    "scrolledwindowUserMessage",
    "scrolledwindowAIExplanation",
    "scrolledwindowChatHistory",
    "checkbuttonChatContext",
    "buttonSelectFiles",
    "scrolledwindowSelectedFiles",
    "labelSelectedFilesCount",
    "boxImagePreview",
    "boxToolbarSpeaker",
    "labelSpeakerInstruction",
    "scrolledwindowSpeakerInstruction",
    "labelTTSVoice",
    "dropdownTTSVoice",
    "buttonProcessTTS",
    "buttonSpeakerConfiguration",
    "buttonPlayAudio",
    "boxToolBarImageGeneration",
    "dropdownImageSize",
    "dropdownImageQuality",
    "dropdownImageStyle",
    "dropdownImageBackground",
    "dropdownImagenAspectRatio",
    "dropdownImagenAddWatermark",
    "dropdownGeminiImageSize",
    "entryImagenCompressionQuality",
    "entryOpenAIOutputCompression",
};

} // namespace

std::string_view formElementName(FormElement element) {
    // The index is not checked, so the element must be one of the enum's named values.
    return names[static_cast<std::size_t>(element)];
}

// The match is exact, including upper and lower case: "labelAIRole" is found at index 7 and gives
// LabelAIRole, while "LabelAIRole" gives an empty result.
std::optional<FormElement> findFormElement(std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<FormElement>(i);
        }
    }
    return std::nullopt;
}
