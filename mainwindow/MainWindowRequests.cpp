#include "mainwindow/MainWindow.h"

#include "communication/ModelFamilies.h"
#include "layout/DropDownItems.h"
#include "mainwindow/ChatTexts.h"
#include "mainwindow/WidgetValues.h"
#include "multimedia/AppMultimedia.h"
#include "multimedia/WavCache.h"
#include "text/Placeholders.h"

#include <giomm/appinfo.h>
#include <giomm/file.h>
#include <glibmm/fileutils.h>

#include <exception>

void MainWindow::startRequest() {
    const RoleTraits& traits = roleTraits(currentRole);
    RoleSession& session = sessions[currentRole];
    // Not an interface text: the log's headers stay English in every language, as the log goes back to the model
    // as the conversation's context. Like Submit, Process's entry goes to the end of the log.
    std::string body;
    if (traits.modelType == ModelType::Speech) {
        body = replacePlaceholder(getText("text_characters_count"),
                                  std::to_string(getTextViewText(form.textviewUserText).size()));
        if (const SpeakerArea* speaker = speakerAreaIfBuilt();
            speaker != nullptr && speaker->scrolledwindowSpeakerInstruction.get_visible()) {
            if (const Glib::ustring instruction = getTextViewText(speaker->textviewSpeakerInstruction);
                !instruction.empty()) {
                body += "\n\n" + instruction.raw();
            }
        }
    } else {
        body = getTextViewText(form.textviewUserMessage).raw();
    }
    ConversationExchange exchange;
    exchange.time = isoTimeNow();
    exchange.model = getSelectedItemText(form.dropdownAIModel).raw();
    exchange.userText = body;
    exchange.language = interfaceLanguagePosition;
    exchange.attachments = form.attachedFiles.exchangeAttachments();
    answerPanes.appendEntry(session.startExchange(exchange));
    archive.exchangeStarted(currentRole);
    // The end of a long answer still being written goes in now: the request then sees the log complete.
    answerPanes.feeder().finish();
    requests.start(currentRole, exchange.model, collectRequestData(), form.attachedFiles.getFiles());
    updateRequestWaitBars();
    updateActions();
}

CommunicationRequestData MainWindow::collectRequestData() const {
    const RoleSession& session = sessions[currentRole];
    CommunicationRequestData request;
    request.aiRole = currentRole;
    request.aiModel = currentAIModel;
    request.interfaceLanguage = interfaceLanguage;
    request.translationLanguage = translationLanguage;
    const SpeakerArea* speaker = speakerAreaIfBuilt();
    if (speaker != nullptr) {
        request.ttsVoice = speaker->getVoice();
    }
    if (roleTraits(currentRole).sendsUserText) {
        request.userText = getTextViewText(form.textviewUserText);
    }
    if (currentRole == AiRole::Speaker) {
        // OpenAI's tts-1 models take no instruction.
        if (speaker != nullptr &&
            !isPlainOpenAISpeechModel(currentAIModel, appConfig.getProviderOfModel(currentAIModel))) {
            request.userMessage = getTextViewText(speaker->textviewSpeakerInstruction);
        }
    } else {
        request.userMessage = getTextViewText(form.textviewUserMessage);
    }
    // The log already ends with the entry of the click that started this request.
    if (session.chatContext) {
        request.chatHistory = session.log;
    }
    // Attached files are read later, off the main loop.
    if (const ImageOptionBar* bar = imageOptionBarIfBuilt()) {
        bar->fillRequest(request);
    }
    return request;
}

AnswerWords MainWindow::answerWords() const {
    return [this](const std::string& key) { return getText(key); };
}

void MainWindow::whenPiece(AiRole role, const std::string& output, const std::string& addition) {
    const AnswerPlace place = roleTraits(role).answerPlace;
    sessions[role].addPiece(place, output, addition, isoTimeNow());
    archive.exchangeGrew(role);
    if (role == currentRole) {
        answerPanes.showPiece(place, sessions[role], output, addition);
    }
}

void MainWindow::whenFinished(AiRole role, CommunicationCallbackData result) {
    if (!result.unavailableModel.empty()) {
        // The worker's line is English; the window says it in the interface language.
        result.text = fillPlaceholders(getText("model_unavailable"),
                                       {result.unavailableModel, getText("settings") + " → " + getText("ai_models"),
                                        getText("choose_from_provider_list")});
    }
    // The role that asked gets the answer, shown or not.
    RoleSession& session = sessions[role];
    const AnswerPlace place = roleTraits(role).answerPlace;
    ConversationExchange running;
    if (!session.exchanges.empty() && session.exchanges.back().outcome == ExchangeOutcome::Streaming) {
        running = session.exchanges.back();
    }
    const AnswerUpdate update = session.finishExchange(
        role, finishedExchange(running, result, interfaceLanguagePosition, answerWords()), answerWords());
    if (place == AnswerPlace::Speech) {
        session.lastAudioFile = result.failed ? std::string() : result.filePath;
    } else if (place == AnswerPlace::Picture) {
        session.pictureAvailable = !result.failed;
        session.lastPicture = result.failed ? std::string() : result.filePath;
    }
    if (!result.failed) {
        dropSentMedia(role);
    }
    archive.exchangeEnded(role);
    if (role == currentRole) {
        answerPanes.showAnswer(place, update);
        if (place == AnswerPlace::Speech) {
            speakerArea().showReadButton();
        } else if (place == AnswerPlace::Picture) {
            form.buttonShowImage.set_visible(session.pictureAvailable);
            updateImagePreview();
        }
    }
    updateRequestWaitBars();
    // The start button comes back once the answer is in: then the panes hold all of it.
    answerPanes.feeder().then([this]() { updateActions(); });
}

bool MainWindow::stopShownRequest() {
    if (!requests.stop(currentRole)) {
        return false;
    }
    const AnswerUpdate update =
        sessions[currentRole].stopExchange(currentRole, interfaceLanguagePosition, answerWords());
    answerPanes.showAnswer(roleTraits(currentRole).answerPlace, update);
    archive.exchangeEnded(currentRole);
    updateRequestWaitBars();
    updateActions();
    return true;
}

void MainWindow::updateRequestWaitBars() {
    const bool speech = roleTraits(currentRole).modelType == ModelType::Speech;
    RequestWaitBar& bar = getRequestWaitBar(speech);
    if (speech) {
        form.submitWaitBar.hideRequest();
    } else if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->waitBar.hideRequest();
    }
    Gtk::Button& start = speech ? speakerArea().buttonProcessTTS : form.buttonSubmit;
    if (const RoleRequests::Running* running = requests.find(currentRole)) {
        bar.showRequest(running->modelName, running->started);
        start.set_visible(false);
        return;
    }
    bar.hideRequest();
    start.set_visible(roleHasElement(currentRole, speech ? FormElement::ButtonProcessTTS : FormElement::ButtonSubmit));
}

void MainWindow::playAudio() {
    if (!speakerArea().beginPlayback()) {
        return;
    }
    const auto ended = [this]() {
        if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
            speaker->playbackEnded();
        }
    };
    std::string file = speakerArea().getLastAudioFile();
    try {
        // Raw PCM speech is played from a WAV copy, made once per distinct content.
        if (isPcmAudioPath(file)) {
            file = prepareCachedWav(file, appConfig.getTempFolder());
        }
    } catch (const std::exception& error) {
        g_warning("处理PCM文件时出错: %s", error.what());
        workerChannel.post(ended);
        return;
    }
    try {
        AppMultimedia::start(std::make_unique<AppMultimedia>(
            file, [channel = workerChannel.sender(), ended]() { channel.post(ended); }));
    } catch (const std::exception& error) {
        g_warning("创建 AppMultimedia 实例时出错: %s", error.what());
        workerChannel.post(ended);
    }
}

void MainWindow::openLastPicture() {
    RoleSession& session = sessions[AiRole::ImageGeneration];
    if (session.lastPicture.empty() || !Glib::file_test(session.lastPicture, Glib::FileTest::EXISTS)) {
        session.pictureAvailable = false;
        form.buttonShowImage.set_visible(false);
        return;
    }
    try {
        const std::string uri = Gio::File::create_for_path(session.lastPicture)->get_uri();
        Gio::AppInfo::launch_default_for_uri_async(uri, get_display()->get_app_launch_context(),
                                                   [](Glib::RefPtr<Gio::AsyncResult>& result) {
                                                       try {
                                                           Gio::AppInfo::launch_default_for_uri_finish(result);
                                                       } catch (const Glib::Error&) {
                                                           // No viewer for images: the desktop offers nothing to
                                                           // open it with.
                                                       }
                                                   });
    } catch (const Glib::Error&) {
    }
}

void MainWindow::dropSentMedia(AiRole role) {
    // Answered: the pictures and documents leave the strip, as the next request carries the conversation's text,
    // not them again. Text files stay, as a programmer works on the same files from request to request.
    const bool shown = role == currentRole;
    const std::vector<SelectedFileInfo>& files = shown ? form.attachedFiles.getFiles() : sessions[role].attachedFiles;
    std::vector<SelectedFileInfo> kept;
    for (const SelectedFileInfo& file : files) {
        if (form.attachedFiles.kindOf(file) == ExchangeAttachment::Kind::File) {
            kept.push_back(file);
        }
    }
    if (kept.size() == files.size()) {
        return;
    }
    if (shown) {
        form.attachedFiles.setFiles(kept);
        form.attachedFiles.updateSelectedFilesPanel();
        updateActions();
    } else {
        sessions[role].attachedFiles = kept;
    }
    archive.inputsChanged(role);
}
