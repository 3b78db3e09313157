/*
 * Lays out the speech controls and keeps the chosen voice and the replay button in step with the
 * current role, model and audio file. Role, model, settings and texts are read from the shared
 * window context when needed, so the update methods must be called again after one of them
 * changes. A voice picked by the user goes to the settings and to ttsVoice; a rebuilt list takes
 * its position and voice back from the settings. Playback runs as a pair, beginPlayback and then
 * playbackEnded, with the button insensitive in between.
 */
#include "mainwindow/SpeakerArea.h"

#include "layout/AccessibleNames.h"

#include "communication/ModelFamilies.h"
#include "communication/OutputPaths.h"
#include "layout/AppLayoutBuilder.h"
#include "layout/DropDownItems.h"
#include "mainwindow/FormLayout.h"
#include "text/ProviderTraits.h"
#include "text/RoleTraits.h"

#include <glibmm/fileutils.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <initializer_list>

namespace {

// In the order registerNamedWidgets lists the widgets.
constexpr std::array<std::string_view, 8> widgetNames = {"boxToolbarSpeaker",
                                                         "labelSpeakerInstruction",
                                                         "labelTTSVoice",
                                                         "dropdownTTSVoice",
                                                         "buttonProcessTTS",
                                                         "buttonPlayAudio",
                                                         "buttonSpeakerConfiguration",
                                                         "scrolledwindowSpeakerInstruction"};

// Each voice list remembers its own voice.
settings_keys::PositionKey voiceIndexKey(VoiceList list) {
    // OpenAI leaves the switch and shares the final return, which also covers a value outside the
    // enum.
    switch (list) {
    case VoiceList::Gemini:
        return settings_keys::googleGeminiTtsVoiceIndex;
    case VoiceList::OpenAIRealtime:
        return settings_keys::openaiRealtimeVoiceIndex;
    case VoiceList::OpenAI:
        break;
    }
    return settings_keys::openaiTtsVoiceIndex;
}

} // namespace

// Both initializers use the constructor's parameter, not the member of the same name: waitBar is
// declared before context, so the member is not set yet when waitBar is built.
SpeakerArea::SpeakerArea(WindowAreaContext& context)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 5), waitBar(context), context(context) {
    AppLayoutBuilder::addToBox(boxSpeakerInstructionHeader, {&labelSpeakerInstruction, makeSpacer()});
    AppLayoutBuilder::addToToolbar(boxToolbarSpeaker, "  ",
                                   {{&buttonSpeakerConfiguration, 160},
                                    {&labelTTSVoice, &dropdownTTSVoice, 250},
                                    {&buttonProcessTTS, &buttonPlayAudio, 90, 90}});
    boxToolbarSpeaker.append(waitBar);
    AppLayoutBuilder::addToBox(*this,
                               {&boxSpeakerInstructionHeader, &boxToolbarSpeaker, &scrolledwindowSpeakerInstruction});

    set_margin(5);
    set_vexpand(true);
    boxSpeakerInstructionHeader.set_margin(5);
    boxToolbarSpeaker.set_margin_bottom(5);
    setUpScrolledTextView(scrolledwindowSpeakerInstruction, textviewSpeakerInstruction, true, true);
    textviewSpeakerInstruction.set_size_request(-1, 60);

    dropdownTTSVoice.property_selected().signal_changed().connect(
        sigc::mem_fun(*this, &SpeakerArea::whenDropdownTTSVoiceChanged));
    // Named by their captions, in the interface language.
    labelAccessibly(dropdownTTSVoice, labelTTSVoice);
    labelAccessibly(textviewSpeakerInstruction, labelSpeakerInstruction);
}

void SpeakerArea::registerNamedWidgets(std::map<std::string_view, Gtk::Widget*>& namedWidgets) {
    Gtk::Widget* const widgets[] = {&boxToolbarSpeaker,
                                    &labelSpeakerInstruction,
                                    &labelTTSVoice,
                                    &dropdownTTSVoice,
                                    &buttonProcessTTS,
                                    &buttonPlayAudio,
                                    &buttonSpeakerConfiguration,
                                    &scrolledwindowSpeakerInstruction};
    // Checks only the number. Names and widgets are paired by index, so a swapped entry would
    // compile and register a widget under the wrong name.
    static_assert(std::size(widgets) == widgetNames.size());
    for (std::size_t i = 0; i < widgetNames.size(); ++i) {
        namedWidgets.insert({widgetNames[i], widgets[i]});
    }
}

bool SpeakerArea::ownsWidget(std::string_view name) {
    return std::find(widgetNames.begin(), widgetNames.end(), name) != widgetNames.end();
}

void SpeakerArea::resetSession() {
    audioPlayedOnce = false;
}

// Worked out anew from the current model at each call, so the list and its settings key follow a
// model change.
VoiceList SpeakerArea::currentVoiceList() const {
    const std::string& model = context.currentAIModel;
    return speechVoiceList(model, context.config.getProviderOfModel(model));
}

void SpeakerArea::populateTTSVoiceDropdown() {
    const VoiceList list = currentVoiceList();
    const std::vector<std::string> names = context.catalog.getVoiceDisplayNames(list);
    ttsVoicePosition = context.config.getPosition(voiceIndexKey(list), static_cast<int>(names.size()));
    // Set here directly, since the change handler returns early while the list is being rebuilt.
    ttsVoice = context.catalog.getVoiceIdAt(list, ttsVoicePosition);

    // Held until the function returns. Replacing the items can move the selection, and without the
    // block the handler would save that passing position over the user's choice.
    const auto guard = updatingTTSVoiceDropdown.block();
    setDropDownItems(dropdownTTSVoice, names);
    selectPosition(dropdownTTSVoice, ttsVoicePosition);
}

void SpeakerArea::whenDropdownTTSVoiceChanged() {
    if (updatingTTSVoiceDropdown.pending()) {
        return;
    }
    const guint selected = dropdownTTSVoice.get_selected();
    // With nothing selected the value is the largest guint, which the cast below would turn into
    // -1.
    if (selected == GTK_INVALID_LIST_POSITION) {
        return;
    }
    const VoiceList list = currentVoiceList();
    context.config.setPosition(voiceIndexKey(list), static_cast<int>(selected));
    ttsVoicePosition = static_cast<int>(selected);
    ttsVoice = context.catalog.getVoiceIdAt(list, ttsVoicePosition);
}

void SpeakerArea::updateSpeakerArea() {
    // The hidden area keeps its old voice list; the list is rebuilt on the way back to the speaker
    // role, before the area is shown.
    if (context.currentRole != AiRole::Speaker) {
        set_visible(false);
        return;
    }
    populateTTSVoiceDropdown();
    set_visible(true);
    // OpenAI's tts-1 models take no instruction; their voices and Process stay.
    const std::string& model = context.currentAIModel;
    const bool plainOpenAISpeech = isPlainOpenAISpeechModel(model, context.config.getProviderOfModel(model));
    for (Gtk::Widget* instruction : std::initializer_list<Gtk::Widget*>{
             &boxSpeakerInstructionHeader, &labelSpeakerInstruction, &scrolledwindowSpeakerInstruction}) {
        // Set both ways, so that the instruction returns when the model changes to one that takes
        // it.
        instruction->set_visible(!plainOpenAISpeech);
    }
}

void SpeakerArea::applyInterfaceTexts() {
    labelSpeakerInstruction.set_text(context.text("user_message"));
    labelTTSVoice.set_text(context.text("tts_voice"));
    buttonProcessTTS.set_label(context.text("process"));
    waitBar.applyInterfaceTexts();
    buttonSpeakerConfiguration.set_label(context.text("speaker_settings"));
    updatePlayAudioButtonLabel();
    updateSpeakerConfigurationTooltip();
}

void SpeakerArea::updateSpeakerConfigurationTooltip() {
    // Stays in the tooltip when working out the output path throws; the rest of the tooltip is
    // still shown.
    std::string folder = "?";
    try {
        const std::filesystem::path path(getSpeechOutputPath(context.config, context.currentAIModel).first);
        const std::u8string parent = path.parent_path().u8string();
        // In C++20 u8string holds char8_t, so the bytes are copied into a plain string, which GTK
        // takes as UTF-8.
        folder = std::string(parent.begin(), parent.end());
    } catch (const std::exception&) {
    }
    std::string tooltip = context.text("speaker_configuration_tooltip");
    // Three is the length of the placeholder. Only the first one is filled, and a text without it
    // is shown as it is.
    if (const auto placeholder = tooltip.find("{0}"); placeholder != std::string::npos) {
        tooltip.replace(placeholder, 3, folder);
    }
    buttonSpeakerConfiguration.set_tooltip_text(tooltip);
}

// Asks the disk each time, as the file may have been moved or deleted since it was made; an empty
// path skips the test.
bool SpeakerArea::lastAudioFileExists() const {
    const std::string& file = getLastAudioFile();
    return !file.empty() && Glib::file_test(file, Glib::FileTest::EXISTS);
}

void SpeakerArea::showReadButton() {
    buttonPlayAudio.set_visible(lastAudioFileExists());
    updatePlayAudioButtonSensitivity();
}

bool SpeakerArea::beginPlayback() {
    if (!lastAudioFileExists()) {
        return false;
    }
    audioPlayedOnce = true;
    updatePlayAudioButtonLabel();
    // Until the playback has ended: a click plays the file once, never twice at the same time.
    audioPlaying = true;
    buttonPlayAudio.set_sensitive(false);
    return true;
}

// Has to follow a successful beginPlayback, also when the player fails to start, or the button
// stays insensitive. The file is checked again, so the button stays off if it has gone meanwhile.
void SpeakerArea::playbackEnded() {
    audioPlaying = false;
    updatePlayAudioButtonSensitivity();
}

void SpeakerArea::updatePlayAudioButtonSensitivity() {
    // Whatever the model and the keys: replaying needs only the file.
    buttonPlayAudio.set_sensitive(lastAudioFileExists() && !audioPlaying);
}

// The width is requested along with the text, so a change of language or a reset session also
// brings back the 90 pixels.
void SpeakerArea::updatePlayAudioButtonLabel() {
    if (!audioPlayedOnce) {
        buttonPlayAudio.set_label(context.text("play_audio"));
        buttonPlayAudio.set_size_request(90, -1);
        return;
    }
    buttonPlayAudio.set_label(context.text("play_again"));
    // The Polish text is the longest.
    buttonPlayAudio.set_size_request(context.languagePosition == 1 ? 120 : 90, -1);
}
