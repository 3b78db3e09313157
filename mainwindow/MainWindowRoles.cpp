#include "mainwindow/MainWindow.h"

#include "layout/DropDownItems.h"
#include "mainwindow/WidgetValues.h"

void MainWindow::initializeRoleConfigs() {
    // The kinds of getters the table is made of.
    const ElementValueGetter T = [] { return std::any(true); };
    const auto text = [](const Gtk::ScrolledWindow& window) -> ElementValueGetter {
        return [&window] { return std::any(getScrolledTextViewText(window)); };
    };
    const auto sel = [](const Gtk::DropDown& dropDown) -> ElementValueGetter {
        return [&dropDown] { return std::any(getSelectedItemText(dropDown)); };
    };
    const ElementValueGetter E = [this] { return std::any(explanationShown); };
    const ElementValueGetter notE = [this] { return std::any(!explanationShown); };
    const ElementValueGetter textIfE = [this] {
        return explanationShown ? std::any(getScrolledTextViewText(scrolledwindowAIExplanation)) : std::any(false);
    };
    const ElementValueGetter textIfNotE = [this] {
        return !explanationShown ? std::any(getScrolledTextViewText(scrolledwindowChatHistory)) : std::any(false);
    };
    const ElementValueGetter F = [this] { return std::any(!attachedFiles.getFiles().empty()); };
    const ElementValueGetter files = [this] { return std::any(attachedFiles.getFiles()); };
    const ElementValueGetter I = [this] { return std::any(imageAvailable); };
    const ElementValueGetter A = [this] {
        const SpeakerArea* speaker = speakerAreaIfBuilt();
        return std::any(speaker != nullptr && speaker->lastAudioFileExists());
    };
    // Elements of the areas built on first use, reached through the area.
    const auto speakerText = [this]() -> ElementValueGetter {
        return [this] { return std::any(getScrolledTextViewText(speakerArea().scrolledwindowSpeakerInstruction)); };
    };
    const auto voice = [this]() -> ElementValueGetter {
        return [this] { return std::any(getSelectedItemText(speakerArea().dropdownTTSVoice)); };
    };
    const auto optionIfShown = [this](Gtk::DropDown ImageOptionBar::*option) -> ElementValueGetter {
        return [this, option] {
            const Gtk::DropDown& dropDown = imageOptionBar().*option;
            return dropDown.is_visible() ? std::any(getSelectedItemText(dropDown)) : std::any(false);
        };
    };
    const auto entryIfShown = [this](Gtk::Entry ImageOptionBar::*field) -> ElementValueGetter {
        return [this, field] {
            const Gtk::Entry& entry = imageOptionBar().*field;
            return entry.is_visible() ? std::any(entry.get_text()) : std::any(false);
        };
    };
    const ElementValueGetter P = [this] { return std::any(imageAvailable && !lastImageFilePath.empty()); };

    // The top bar and the frame every role has.
    const RoleConfig frame = {
        {"panedMain", T},
        {"containerMainRightLower", T},
        {"labelAIRole", T},
        {"dropdownAIRole", sel(dropdownAIRole)},
        {"labelInterfaceLanguage", T},
        {"dropdownInterfaceLanguage", sel(dropdownInterfaceLanguage)},
        {"labelAIModel", T},
        {"dropdownAIModel", sel(dropdownAIModel)},
        {"buttonSettings", T},
        {"panedRight", T},
    };
    const auto roleWith = [&frame](std::initializer_list<RoleConfig::value_type> elements) {
        RoleConfig config = frame;
        config.insert(elements);
        return config;
    };

    // User text above, AI text below, message and either the explanation or the history on the right.
    const RoleConfig textRole = roleWith({
        {"containerMainLeftUpper", T},
        {"containerMainLeftLower", T},
        {"containerMainRightUpper", T},
        {"panedLeft", T},
        {"labelUserText", T},
        {"scrolledwindowUserText", text(scrolledwindowUserText)},
        {"labelAIText", T},
        {"scrolledwindowAIText", text(scrolledwindowAIText)},
        {"labelUserMessage", T},
        {"scrolledwindowUserMessage", text(scrolledwindowUserMessage)},
        {"labelChatContext", T},
        {"checkbuttonChatContext", T},
        {"buttonSubmit", T},
        {"buttonExplanationOrHistory", T},
        {"labelAIExplanation", E},
        {"scrolledwindowAIExplanation", textIfE},
        {"labelChatHistory", notE},
        {"scrolledwindowChatHistory", textIfNotE},
        {"buttonClearChatHistory", notE},
    });
    RoleConfig translator = textRole;
    translator.insert(
        {{"labelTranslationLanguage", T}, {"dropdownTranslationLanguage", sel(dropdownTranslationLanguage)}});

    // Message, chat context, Submit and the chat history on the right side only.
    const RoleConfig conversation = roleWith({
        {"containerMainRightUpper", T},
        {"labelUserMessage", T},
        {"scrolledwindowUserMessage", text(scrolledwindowUserMessage)},
        {"labelChatContext", T},
        {"checkbuttonChatContext", T},
        {"buttonSubmit", T},
        {"labelChatHistory", T},
        {"scrolledwindowChatHistory", text(scrolledwindowChatHistory)},
        {"buttonClearChatHistory", T},
    });
    RoleConfig teacher = conversation;
    teacher.insert({
        {"containerMainLeftUpper", T},
        {"containerMainLeftLower", T},
        {"panedLeft", T},
        {"labelBlackboard", T},
        {"scrolledwindowBlackboard", text(scrolledwindowBlackboard)},
        {"labelTeacherExplanation", T},
        {"scrolledwindowTeacherExplanation", text(scrolledwindowTeacherExplanation)},
    });
    RoleConfig programmer = conversation;
    programmer.insert({
        {"buttonSelectFiles", T},
        {"selectedFilesData", files},
        {"scrolledwindowSelectedFiles", F},
        {"labelSelectedFilesCount", F},
    });

    const RoleConfig speaker = roleWith({
        {"containerMainLeftUpper", T},
        {"panedLeft", T},
        {"labelUserText", T},
        {"scrolledwindowUserText", text(scrolledwindowUserText)},
        {"labelChatHistory", T},
        {"scrolledwindowChatHistory", text(scrolledwindowChatHistory)},
        {"buttonClearChatHistory", T},
        {"labelSpeakerInstruction", T},
        {"scrolledwindowSpeakerInstruction", speakerText()},
        // Every speech model has voices and Process; updateSpeakerArea leaves out the instruction where a model
        // takes none.
        {"boxToolbarSpeaker", T},
        {"labelTTSVoice", T},
        {"dropdownTTSVoice", voice()},
        {"buttonProcessTTS", T},
        {"buttonSpeakerConfiguration", T},
        {"buttonPlayAudio", A},
    });

    // The options themselves appear by model; during the role walk their getters report them hidden.
    const RoleConfig imageGeneration = roleWith({
        {"containerMainRightUpper", T},
        {"labelUserMessage", T},
        {"scrolledwindowUserMessage", text(scrolledwindowUserMessage)},
        {"buttonSubmit", T},
        {"labelChatHistory", T},
        {"scrolledwindowChatHistory", text(scrolledwindowChatHistory)},
        {"buttonClearChatHistory", T},
        {"boxToolBarImageGeneration", T},
        {"buttonShowImage", I},
        // The last picture, in the left column, once there is one.
        {"panedLeft", P},
        {"containerMainLeftUpper", P},
        {"boxImagePreview", P},
        {"dropdownImageSize", optionIfShown(&ImageOptionBar::dropdownImageSize)},
        {"dropdownImageQuality", optionIfShown(&ImageOptionBar::dropdownImageQuality)},
        {"dropdownImageStyle", optionIfShown(&ImageOptionBar::dropdownImageStyle)},
        {"dropdownImageBackground", optionIfShown(&ImageOptionBar::dropdownImageBackground)},
        {"dropdownImagenAspectRatio", optionIfShown(&ImageOptionBar::dropdownImagenAspectRatio)},
        {"dropdownImagenAddWatermark", optionIfShown(&ImageOptionBar::dropdownImagenAddWatermark)},
        {"dropdownGeminiImageSize", optionIfShown(&ImageOptionBar::dropdownGeminiImageSize)},
        {"entryImagenCompressionQuality", entryIfShown(&ImageOptionBar::entryImagenCompressionQuality)},
        {"entryOpenAIOutputCompression", entryIfShown(&ImageOptionBar::entryOpenAIOutputCompression)},
    });

    roleConfigs = {
        {"translator", translator}, {"writing_helper", textRole},
        {"writer", textRole},       {"teacher", teacher},
        {"programmer", programmer}, {"custom_role", conversation},
        {"speaker", speaker},       {"image_generation", imageGeneration},
    };
}
