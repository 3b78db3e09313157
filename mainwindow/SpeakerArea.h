#pragma once

#include "layout/UpdateBlocker.h"
#include "mainwindow/RequestWaitBar.h"
#include "mainwindow/WindowAreaContext.h"
#include "text/ProviderTraits.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <map>
#include <string>
#include <string_view>

// The speaker role's area below the user text: the speaking instruction, the voice list of the current model (its
// provider's, or the Realtime one; each list remembers its own voice), Process and Read, and the button to the
// speaker settings. It keeps whether the last audio file (the speaker session's) is being played. What the buttons
// start (a request, a playback, the settings dialog) is the window's; the window tells the area when a playback has
// ended.
class SpeakerArea : public Gtk::Box {
public:
    explicit SpeakerArea(WindowAreaContext& context);
    SpeakerArea(const SpeakerArea&) = delete;
    SpeakerArea& operator=(const SpeakerArea&) = delete;

    // The toolbar, its captions and buttons, the voice list and the instruction pane, under their names.
    void registerNamedWidgets(std::map<std::string_view, Gtk::Widget*>& namedWidgets);
    // Whether a widget name is one of those (the window builds the area when one of them is asked for).
    static bool ownsWidget(std::string_view name);

    // A fresh session: no audio file, nothing played yet.
    void resetSession();
    // The voices of the current model's provider, with the position saved for that provider selected.
    void populateTTSVoiceDropdown();
    // In the speaker role: the voice list rebuilt and the area shown, without the instruction where the model takes
    // none. In every other role the area is hidden.
    void updateSpeakerArea();
    // Captions, Read's label and the speaker settings tooltip in the interface language.
    void applyInterfaceTexts();
    // Names the folder speech is saved to, for the current model.
    void updateSpeakerConfigurationTooltip();

    // The voice id a request carries.
    const std::string& getVoice() const { return ttsVoice; }

    // The last audio file: set by each speech result ("" after a failure), in the speaker's session.
    // The speaker's session holds it.
    const std::string& getLastAudioFile() const { return context.sessions[AiRole::Speaker].lastAudioFile; }
    bool lastAudioFileExists() const;
    // Read shown when the last audio file exists, and sensitive unless it is being played.
    void showReadButton();
    // A click on Read: false when there is no file to play; otherwise Read says "again" and stays insensitive
    // until playbackEnded.
    bool beginPlayback();
    // The playback has ended or could not start.
    void playbackEnded();
    void updatePlayAudioButtonSensitivity();

    Gtk::Box boxSpeakerInstructionHeader{Gtk::Orientation::HORIZONTAL, 5};
    Gtk::Label labelSpeakerInstruction;
    Gtk::Box boxToolbarSpeaker{Gtk::Orientation::HORIZONTAL};
    Gtk::Button buttonSpeakerConfiguration;
    Gtk::Label labelTTSVoice;
    Gtk::DropDown dropdownTTSVoice;
    Gtk::Button buttonProcessTTS;
    Gtk::Button buttonPlayAudio;
    // In Process's place while a speech request runs.
    RequestWaitBar waitBar;
    Gtk::ScrolledWindow scrolledwindowSpeakerInstruction;
    Gtk::TextView textviewSpeakerInstruction;

private:
    // The current model's voices: its provider's, or the Realtime ones.
    VoiceList currentVoiceList() const;
    void whenDropdownTTSVoiceChanged();
    void updatePlayAudioButtonLabel();

    WindowAreaContext& context;

    int ttsVoicePosition = 0;
    std::string ttsVoice;
    // Pending while the voice list is replaced and its saved position selected.
    UpdateBlocker updatingTTSVoiceDropdown;
    bool audioPlayedOnce = false;
    // From a click on Read until the playback has ended: Read stays insensitive meanwhile.
    bool audioPlaying = false;
};
