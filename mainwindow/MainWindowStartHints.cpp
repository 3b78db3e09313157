#include "mainwindow/MainWindow.h"

#include "mainwindow/StartHints.h"

void MainWindow::updateStartHints() {
    // Uses the key presence read with the last model list; reading the keyring here would run far too often.
    const std::string provider = currentAIModel.empty() ? std::string() : appConfig.getProviderOfModel(currentAIModel);
    const StartHint hint =
        makeStartHint(appTexts, interfaceLanguagePosition, currentRole, currentAIModel, provider, apiKeyPresence);
    labelStartHint.set_text(hint.text);
    labelStartHint.set_visible(hint.kind != StartHint::Kind::None);
    // The start buttons stay sensitive without a key (the keyring may only be locked for now); they say why a
    // request would fail instead.
    dropdownAIModel.set_tooltip_text(hint.kind == StartHint::Kind::NoModel ? hint.text : std::string());
    buttonSubmit.set_tooltip_text(hint.text);
    speakerArea.buttonProcessTTS.set_tooltip_text(hint.text);
}
