/*
 * Shows switches and service addresses and writes each change to the configuration at once.
 * loadSettings fills the widgets from the configuration, which can set off the same handlers as a
 * user's click; they tell the two apart by comparing with the stored value or, for the addresses,
 * by a blocker. Changes that other parts must act on leave through the page's signals. Steps that
 * delete conversations first pass through ask, and their work is done in the callback that
 * receives the answer.
 */
#include "settings/SettingsAdvancedPage.h"

#include "communication/ServiceEndpoints.h"
#include "layout/AccessibleNames.h"
#include "layout/AppLayoutBuilder.h"
#include "settings/SettingsWidgets.h"

using namespace settings_widgets;

// The rows are built in place from a setting key and a default address. Their order matters: the
// index is the service number that connectHandlers hands to whenBaseUrlChanged.
SettingsAdvancedPage::SettingsAdvancedPage(SettingsContext& context, Gtk::Window& parent)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 5), baseUrlRows{{{settings_keys::openaiBaseUrl, kDefaultOpenAIBaseUrl},
                                                            {settings_keys::anthropicBaseUrl, kDefaultAnthropicBaseUrl},
                                                            {settings_keys::geminiBaseUrl, kDefaultGeminiBaseUrl}}},
      context(context), parent(parent), captionSizes(Gtk::SizeGroup::create(Gtk::SizeGroup::Mode::HORIZONTAL)) {
    set_margin(15);
    append(checkbuttonWatermark);
    append(checkbuttonStreamAnswers);
    append(checkbuttonShowFormatted);
    checkbuttonKeepConversations.set_margin_top(15);
    append(checkbuttonKeepConversations);
    buttonDeleteConversations.set_halign(Gtk::Align::START);
    append(buttonDeleteConversations);
    labelBaseUrlNote.set_xalign(0.0f);
    labelBaseUrlNote.set_wrap(true);
    labelBaseUrlNote.set_margin_top(15);
    append(labelBaseUrlNote);
    for (auto& row : baseUrlRows) {
        // The default address appears as a placeholder while the entry is empty, so the user can
        // see it without it being written as a setting.
        row.entry.set_placeholder_text(row.defaultUrl);
        row.entry.set_hexpand(true);
        row.entry.set_input_purpose(Gtk::InputPurpose::URL);
        // The size group gives the captions one common width, so the entries line up whatever the
        // length of the translated captions.
        captionSizes->add_widget(row.label);
        labelAccessibly(row.entry, row.label);
        AppLayoutBuilder::addToToolbar(row.box, "  ", {{&row.label}, {&row.entry}});
        append(row.box);
    }
}

void SettingsAdvancedPage::connectHandlers() {
    checkbuttonWatermark.signal_toggled().connect(sigc::mem_fun(*this, &SettingsAdvancedPage::whenWatermarkToggled));
    checkbuttonStreamAnswers.signal_toggled().connect(
        sigc::mem_fun(*this, &SettingsAdvancedPage::whenStreamAnswersToggled));
    checkbuttonShowFormatted.signal_toggled().connect(
        sigc::mem_fun(*this, &SettingsAdvancedPage::whenShowFormattedToggled));
    checkbuttonKeepConversations.signal_toggled().connect(
        sigc::mem_fun(*this, &SettingsAdvancedPage::whenKeepConversationsToggled));
    buttonDeleteConversations.signal_clicked().connect(
        sigc::mem_fun(*this, &SettingsAdvancedPage::whenButtonDeleteConversationsClicked));
    // The index is captured by value because the loop variable is gone by the time an entry
    // changes.
    for (int service = 0; service < static_cast<int>(baseUrlRows.size()); ++service)
        baseUrlRows[service].entry.signal_changed().connect([this, service] { whenBaseUrlChanged(service); });
}

void SettingsAdvancedPage::loadSettings() {
    checkbuttonWatermark.set_active(context.config.getFlag(settings_keys::enableImagenWatermark));
    checkbuttonStreamAnswers.set_active(context.config.getStreamAnswers());
    checkbuttonShowFormatted.set_active(context.config.getShowFormattedAnswers());
    checkbuttonKeepConversations.set_active(context.config.getKeepConversations());
    // Setting the texts below fires the change handlers. While this guard is held they refresh the
    // error mark but do not write the value just read back to the configuration.
    const auto guard = loadingBaseUrls.block();
    for (auto& row : baseUrlRows) {
        row.entry.set_text(context.config.getValue(row.key));
        // Marked here as well, so that the mark does not depend on the change handler being
        // connected or on the text being different from before.
        markUnusable(row);
    }
}

void SettingsAdvancedPage::whenWatermarkToggled() {
    // Written without a comparison, so a toggle caused by loadSettings stores the same value that
    // was just read.
    context.config.setFlag(settings_keys::enableImagenWatermark, checkbuttonWatermark.get_active());
}

void SettingsAdvancedPage::whenStreamAnswersToggled() {
    // Loading the page sets the box too: only a change is written, so an untouched setting stays unwritten.
    if (checkbuttonStreamAnswers.get_active() != context.config.getStreamAnswers()) {
        context.config.setStreamAnswers(checkbuttonStreamAnswers.get_active());
    }
}

void SettingsAdvancedPage::whenShowFormattedToggled() {
    const bool on = checkbuttonShowFormatted.get_active();
    // When loadSettings sets the box, it already equals the stored value, so nothing is written
    // and listeners are not told of a change that did not happen.
    if (on != context.config.getShowFormattedAnswers()) {
        context.config.setShowFormattedAnswers(on);
        signalShowFormattedChanged.emit(on);
    }
}

void SettingsAdvancedPage::whenKeepConversationsToggled() {
    // Loading the page and taking back a refused change set the box too; neither is a change.
    const bool keep = checkbuttonKeepConversations.get_active();
    // Example: keeping is stored as on and the user clears the box, so false differs from true and
    // the question is asked. If it is refused, the box is ticked again, this handler runs with
    // true against true, and it ends here without a second question.
    if (keep == context.config.getKeepConversations()) {
        return;
    }
    if (keep) {
        // Turning keeping on loses nothing, so it is not asked about. The setting is written
        // before the signal, so a listener that reads it finds keeping on.
        context.config.setValue(settings_keys::keepConversations, "true");
        signalKeepConversationsChanged.emit(true);
        return;
    }
    ask("keep_conversations_off_question", "keep_conversations_off_detail", "keep_conversations_off",
        [this](bool accepted) {
            if (!accepted) {
                // The setting is still on at this point, because nothing is written until the user
                // accepts.
                checkbuttonKeepConversations.set_active(true);
                return;
            }
            // The store is emptied and closed before the setting is written: a program stopped in between finds
            // keeping still on and an empty store, not a full one it would never open again.
            signalDeleteAllConversations.emit();
            signalKeepConversationsChanged.emit(false);
            context.config.setValue(settings_keys::keepConversations, "false");
            // The box is usually clear already, but a loadSettings while the question was open
            // would have ticked it again. Since the setting is written first, a toggle caused here
            // finds equal values and asks nothing.
            checkbuttonKeepConversations.set_active(false);
        });
}

void SettingsAdvancedPage::whenButtonDeleteConversationsClicked() {
    ask("delete_all_conversations_question", "delete_all_conversations_detail", "delete_all_conversations_confirm",
        [this](bool accepted) {
            if (accepted) {
                signalDeleteAllConversations.emit();
            }
        });
}

void SettingsAdvancedPage::ask(const std::string& messageKey, const std::string& detailKey,
                               const std::string& acceptKey, std::function<void(bool accepted)> whenAnswered) {
    // The page owns the dialog, which stays until the next question replaces it or the page goes.
    // Replacing it also destroys the callback connected to the earlier dialog, so an older
    // question left unanswered can no longer act.
    question = std::make_unique<QuestionDialog>(parent, context.text(messageKey), context.text(detailKey),
                                                context.text(acceptKey), context.text("cancel"));
    // Connected before the dialog is shown, so that no answer can be missed.
    question->signalAnswer.connect(std::move(whenAnswered));
    question->present();
}

void SettingsAdvancedPage::whenBaseUrlChanged(int service) {
    // The index must name one of the rows; at() throws for any other. The mark is refreshed before
    // the blocker is checked, so loaded addresses are marked too.
    BaseUrlRow& row = baseUrlRows.at(service);
    markUnusable(row);
    if (loadingBaseUrls.pending())
        return;
    // Runs at each edit, so half-typed and unusable addresses are stored as well; the error mark
    // is what tells the user about them.
    context.config.setValue(row.key, row.entry.get_text());
}

// An address the requests would not use (they fall back to the default then) is marked as an error.
void SettingsAdvancedPage::markUnusable(BaseUrlRow& row) {
    const std::string value = row.entry.get_text();
    // An empty entry is not an error, because it simply means the default address. Other text is
    // marked when usableBaseUrl returns nothing for it.
    if (!value.empty() && usableBaseUrl(value, "").empty()) {
        row.entry.add_css_class("error");
        row.entry.set_tooltip_text(context.text("base_url_unusable"));
    } else {
        row.entry.remove_css_class("error");
        row.entry.set_tooltip_text("");
    }
}

void SettingsAdvancedPage::updateTexts() {
    checkbuttonWatermark.set_label(context.text("enable_imagen_watermark"));
    checkbuttonStreamAnswers.set_label(context.text("stream_answers"));
    checkbuttonShowFormatted.set_label(context.text("show_answers_formatted"));
    checkbuttonKeepConversations.set_label(context.text("keep_conversations"));
    setAccessibleLabel(checkbuttonKeepConversations, context.text("keep_conversations"));
    buttonDeleteConversations.set_label(context.text("delete_all_conversations"));
    setAccessibleLabel(buttonDeleteConversations, context.text("delete_all_conversations"));
    labelBaseUrlNote.set_text(context.text("base_url_note"));
    for (auto& row : baseUrlRows) {
        setCaption(row.label, context.text(row.key.name));
        // The tooltip of a marked row holds translated text, so it is set again after a language
        // change.
        markUnusable(row);
    }
}
