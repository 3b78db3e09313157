#include "mainwindow/MainWindow.h"

#include "communication/ServiceEndpoints.h"
#include "mainwindow/StartHints.h"

#include <system_error>
#include <thread>

void MainWindow::updateStartHints() {
    // Uses the key presence read with the last model list; reading the keyring here would run far too often.
    const std::optional<Provider> provider = appConfig.getProviderOfModel(currentAIModel);
    const StartHint hint = makeStartHint(appTexts, interfaceLanguagePosition, roleTraits(currentRole).role,
                                         currentAIModel, provider, apiKeyPresence);
    labelStartHint.set_text(hint.text);
    labelStartHint.set_visible(hint.kind != StartHint::Kind::None);
    // The start buttons stay sensitive without a key (the keyring may only be locked for now); they say why a
    // request would fail instead.
    dropdownAIModel.set_tooltip_text(hint.kind == StartHint::Kind::NoModel ? hint.text : std::string());
    buttonSubmit.set_tooltip_text(hint.text);
    if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->buttonProcessTTS.set_tooltip_text(hint.text);
    }
}

void MainWindow::readKeyPresence() {
    keyPresenceWanted = true;
    if (!firstFramePainted) {
        return;
    }
    keyPresenceWanted = false;
    const std::uint64_t asked = ++keyPresenceAsked;
    const WorkerChannel::Sender sender = workerChannel.sender();
    const auto answer = [this, asked](ApiKeyPresence stored, ApiKeyPresence usable) {
        // Only the newest question counts: an older answer may predate a key the user just stored.
        if (asked != keyPresenceAsked) {
            return;
        }
        keyPresenceAnswered = asked;
        storedKeyPresence = stored;
        apiKeyPresence = usable;
        const bool hintShown = labelStartHint.get_visible();
        updateStartHints();
        // The hint line takes height from the panes, whose dividers keep their proportions.
        if (labelStartHint.get_visible() != hintShown) {
            schedulePaneLayout();
        }
    };
    try {
        std::thread([sender, answer]() {
            const AppConfig config;
            const ApiKeyPresence stored = config.getApiKeyPresence();
            const ApiKeyPresence usable = getUsableKeyPresence(config, stored);
            sender.post([answer, stored, usable]() { answer(stored, usable); });
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: read here rather than leave the hints unanswered.
        const ApiKeyPresence stored = appConfig.getApiKeyPresence();
        answer(stored, getUsableKeyPresence(appConfig, stored));
    }
}
