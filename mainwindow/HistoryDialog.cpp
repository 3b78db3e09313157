/*
 * Lets the user browse, search and read a role's past conversations, and continue, export or
 * delete the chosen one. Opening the window, searching, a confirmed delete and a language change
 * all go through refresh(), which reads the store and hands the result to fillList() to rebuild
 * the rows. Selecting a row leads to showChosen(), which loads the conversation into chosen; the
 * reading pane, the buttons and their handlers all work from that value. Rows are matched to
 * conversations by index alone, so the rows and the two listed vectors must change together.
 */
#include "mainwindow/HistoryDialog.h"

#include "layout/AccessibleNames.h"
#include "text/Placeholders.h"

#include <gtkmm/eventcontrollerkey.h>

namespace {

// Marks the list as being rebuilt while it lives, so selection changes made there are not taken for the user's.
class ScopedFlag {
public:
    // The parameter hides the member here, but both refer to the caller's bool, so the assignment
    // reaches it.
    explicit ScopedFlag(bool& flag) : flag(flag) { flag = true; }
    // Sets false rather than the earlier value, so two guards on one flag must not be nested: the
    // inner one would end the outer one's effect.
    ~ScopedFlag() { flag = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag;
};

// A conversation without a last time shows when it was started.
std::string shownTime(const PastConversation& conversation) {
    return ConversationExport::readableTime(conversation.lastTime.empty() ? conversation.started
                                                                          : conversation.lastTime);
}

// The label is managed, so the container it is appended to takes ownership. Ellipsizing lets a
// long first line be cut instead of widening the list.
Gtk::Label& rowLabel(const std::string& text, bool dim) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_ellipsize(Pango::EllipsizeMode::END);
    if (dim) {
        label->add_css_class("dim-label");
    }
    return *label;
}

} // namespace

HistoryDialog::HistoryDialog(ConversationStore& store, const AppTexts& texts, int languagePosition)
    : store(store), texts(texts), languagePosition(languagePosition), saver(texts, languagePosition) {
    set_default_size(900, 560);
    // Closing only hides the window, so the same dialog, with its widgets and signal connections,
    // can be presented again by showRole().
    set_hide_on_close(true);

    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    content->set_margin(10);
    content->append(entrySearch);

    listConversations.set_selection_mode(Gtk::SelectionMode::SINGLE);
    // A click chooses a row to read; Enter or a double click moves to its text.
    listConversations.set_activate_on_single_click(false);
    labelPlaceholder.set_wrap(true);
    labelPlaceholder.set_margin(12);
    labelPlaceholder.add_css_class("dim-label");
    listConversations.set_placeholder(labelPlaceholder);
    scrolledList.set_child(listConversations);
    scrolledList.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scrolledList.set_size_request(280, -1);

    textviewConversation.set_editable(false);
    textviewConversation.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    textviewConversation.set_left_margin(8);
    textviewConversation.set_right_margin(8);
    textviewConversation.set_top_margin(6);
    textviewConversation.set_bottom_margin(6);
    scrolledConversation.set_child(textviewConversation);

    paned.set_start_child(scrolledList);
    paned.set_end_child(scrolledConversation);
    // Extra window width goes to the reading pane; the list keeps its width and cannot be dragged
    // below its minimum.
    paned.set_resize_start_child(false);
    paned.set_shrink_start_child(false);
    paned.set_position(340);
    paned.set_vexpand(true);
    content->append(paned);

    boxButtons.set_halign(Gtk::Align::END);
    for (Gtk::Button* button : {&buttonDelete, &buttonExport, &buttonContinue, &buttonClose}) {
        boxButtons.append(*button);
    }
    buttonDelete.add_css_class("destructive-action");
    buttonContinue.add_css_class("suggested-action");
    content->append(boxButtons);
    set_child(*content);

    entrySearch.signal_search_changed().connect(sigc::mem_fun(*this, &HistoryDialog::refresh));
    entrySearch.signal_stop_search().connect(sigc::mem_fun(*this, &HistoryDialog::whenSearchStopped));
    listConversations.signal_row_selected().connect(sigc::mem_fun(*this, &HistoryDialog::whenRowSelected));
    listConversations.signal_row_activated().connect(sigc::mem_fun(*this, &HistoryDialog::whenRowActivated));
    buttonContinue.signal_clicked().connect(sigc::mem_fun(*this, &HistoryDialog::whenButtonContinueClicked));
    buttonExport.signal_clicked().connect(sigc::mem_fun(*this, &HistoryDialog::whenButtonExportClicked));
    buttonDelete.signal_clicked().connect(sigc::mem_fun(*this, &HistoryDialog::whenButtonDeleteClicked));
    buttonClose.signal_clicked().connect([this]() { close(); });

    // Escape closes from anywhere but the search field, which empties its search first.
    auto keys = Gtk::EventControllerKey::create();
    // Returning false passes other keys on. The last argument, false, connects ahead of the
    // default handler, so that the returned value decides whether the key counts as handled.
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType) {
            if (keyval != GDK_KEY_Escape) {
                return false;
            }
            close();
            return true;
        },
        false);
    add_controller(keys);

    applyInterfaceTexts(languagePosition);
    updateButtons();
}

std::string HistoryDialog::text(const std::string& key) const {
    return texts.getText(languagePosition, key);
}

// The position is stored first because text() looks everything up with it.
void HistoryDialog::applyInterfaceTexts(int position) {
    languagePosition = position;
    saver.applyInterfaceTexts(position);
    set_title(replacePlaceholder(text("history_title"), text(std::string(roleTraits(role).id))));
    // GtkSearchEntry is no GtkEntry: gtkmm's setter of this property asserts on it.
    entrySearch.set_property("placeholder-text", Glib::ustring(text("history_search")));
    setAccessibleLabel(entrySearch, text("history_search"));
    setAccessibleLabel(listConversations, text("history_list"));
    setAccessibleLabel(textviewConversation, text("history_reading"));
    const std::pair<Gtk::Button*, const char*> buttons[] = {{&buttonContinue, "history_continue"},
                                                            {&buttonExport, "history_export"},
                                                            {&buttonDelete, "history_delete"},
                                                            {&buttonClose, "close"}};
    for (const auto& [button, key] : buttons) {
        button->set_label(text(key));
        setAccessibleLabel(*button, text(key));
    }
    // During construction both are empty, so the store is not read before it is needed. Later, a
    // refresh renews the placeholder and, by selecting the kept row again, rewrites the
    // conversation shown with labels in the new language.
    if (!listedIds.empty() || !labelPlaceholder.get_text().empty()) {
        refresh();
    }
}

void HistoryDialog::showRole(Gtk::Window& parent, AiRole shownRole) {
    set_transient_for(parent);
    // fillList() tries to keep whatever is chosen, so a change of role starts with nothing chosen,
    // while reopening for the same role keeps the choice if it is still listed.
    if (shownRole != role) {
        chosen.reset();
    }
    role = shownRole;
    set_title(replacePlaceholder(text("history_title"), text(std::string(roleTraits(role).id))));
    if (!entrySearch.get_text().empty()) {
        // Emptying the field searches again after a pause; the list below is read now.
        entrySearch.set_text("");
    }
    // Must follow the changes to role and the search field, since both decide what is read.
    refresh();
    present();
    entrySearch.grab_focus();
}

// A failed read is logged and leaves the vector empty, so the list is cleared and the placeholder
// tells of the failure instead of an exception leaving a signal handler.
void HistoryDialog::refresh() {
    const std::string words = entrySearch.get_text();
    std::vector<PastConversation> conversations;
    bool unreadable = false;
    try {
        conversations = words.empty() ? store.pastConversations(role) : store.search(role, words);
    } catch (const std::exception& error) {
        g_warning("past conversations cannot be read: %s", error.what());
        unreadable = true;
    }
    fillList(conversations, unreadable);
}

void HistoryDialog::fillList(const std::vector<PastConversation>& conversations, bool unreadable) {
    // Read before the rebuild. With 7 chosen, a result of 3 and 7 selects row 1 again; a result of
    // 3 alone empties the reading pane.
    const std::int64_t keep = chosenConversation();
    {
        // The guard's block ends before choose() below, whose selection has to get through
        // whenRowSelected() to load the conversation again.
        const ScopedFlag guard(refilling);
        while (Gtk::ListBoxRow* row = listConversations.get_row_at_index(0)) {
            listConversations.remove(*row);
        }
        listedIds.clear();
        listedFirstLines.clear();
        for (const PastConversation& conversation : conversations) {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
            box->set_margin(6);
            const std::string heading = shownTime(conversation) + " · " + conversation.model;
            box->append(rowLabel(heading, true));
            box->append(rowLabel(conversation.firstLine, false));
            auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
            row->set_child(*box);
            setAccessibleLabel(*row, heading + ": " + conversation.firstLine);
            listConversations.append(*row);
            // Pushed once per appended row, so entry i of both vectors belongs to row i.
            listedIds.push_back(conversation.id);
            listedFirstLines.push_back(conversation.firstLine);
        }
    }
    // Set on every fill, as the list box shows it only while there are no rows. A failed read
    // takes precedence over an empty search result.
    labelPlaceholder.set_text(text(unreadable                       ? "history_unreadable"
                                   : entrySearch.get_text().empty() ? "history_none"
                                                                    : "history_no_match"));
    if (keep == 0 || !choose(keep)) {
        listConversations.unselect_all();
        // Called directly because unselecting emits nothing when no row was selected, as after a
        // rebuild.
        showChosen(0);
    }
}

bool HistoryDialog::choose(std::int64_t id) {
    for (std::size_t i = 0; i < listedIds.size(); ++i) {
        if (listedIds[i] == id) {
            Gtk::ListBoxRow* row = listConversations.get_row_at_index(static_cast<int>(i));
            listConversations.select_row(*row);
            // Selecting normally loads the conversation through whenRowSelected(). A row that is
            // already selected emits no signal, for instance after its conversation could not be
            // read, so it is loaded here.
            if (chosenConversation() != id) {
                showChosen(id);
            }
            return true;
        }
    }
    return false;
}

void HistoryDialog::whenRowSelected(Gtk::ListBoxRow* row) {
    if (refilling) {
        return;
    }
    const int index = row != nullptr ? row->get_index() : -1;
    // A null row, meaning the selection was cleared, has become -1 and ends as id 0, which empties
    // the pane. The sign is tested before the cast, which would turn -1 into a huge index.
    showChosen(index >= 0 && static_cast<std::size_t>(index) < listedIds.size() ? listedIds[index] : 0);
}

void HistoryDialog::whenRowActivated(Gtk::ListBoxRow* row) {
    const int index = row->get_index();
    if (index >= 0 && static_cast<std::size_t>(index) < listedIds.size()) {
        choose(listedIds[index]);
        textviewConversation.grab_focus();
    }
}

void HistoryDialog::showChosen(std::int64_t id) {
    // Cleared first, so that a failed read leaves an empty pane and disabled buttons rather than
    // the previous conversation under a newly selected row.
    chosen.reset();
    if (id != 0) {
        try {
            chosen = store.conversation(id);
        } catch (const std::exception& error) {
            g_warning("a past conversation cannot be read: %s", error.what());
        }
    }
    // The export writer produces the reading text too, taking its labels from this dialog's
    // current language.
    const std::string shown = chosen ? ConversationExport::write(*chosen, ConversationExport::Format::PlainText,
                                                                 [this](const std::string& key) { return text(key); })
                                     : std::string();
    textviewConversation.get_buffer()->set_text(shown);
    updateButtons();
}

// Close is left out, as it needs no conversation.
void HistoryDialog::updateButtons() {
    for (Gtk::Button* button : {&buttonContinue, &buttonExport, &buttonDelete}) {
        button->set_sensitive(chosen.has_value());
    }
}

void HistoryDialog::whenSearchStopped() {
    if (entrySearch.get_text().empty()) {
        close();
    } else {
        entrySearch.set_text("");
        refresh();
    }
}

void HistoryDialog::whenButtonContinueClicked() {
    if (!chosen) {
        return;
    }
    const std::int64_t id = chosen->id;
    close();
    signalContinue.emit(id);
}

void HistoryDialog::whenButtonExportClicked() {
    if (chosen) {
        saver.save(*this, *chosen);
    }
}

void HistoryDialog::whenButtonDeleteClicked() {
    if (!chosen) {
        return;
    }
    // Copied, because another conversation may be chosen before the question is answered; the
    // delete then still applies to the one asked about.
    const std::int64_t id = chosen->id;
    std::string firstLine;
    for (std::size_t i = 0; i < listedIds.size(); ++i) {
        if (listedIds[i] == id) {
            firstLine = listedFirstLines[i];
        }
    }
    // Kept in a member so that it outlives this handler. Assigning a new question destroys the
    // previous one, so pointers from getQuestion() do not last beyond the next delete click.
    question = std::make_unique<QuestionDialog>(*this, text("history_delete_question"),
                                                replacePlaceholder(text("history_delete_detail"), firstLine),
                                                text("history_delete"), text("cancel"));
    question->signalAnswer.connect([this, id](bool confirmed) {
        if (confirmed) {
            store.deleteConversation(id);
            // Once the id is no longer listed, fillList() finds no row for it and clears the pane
            // and the buttons.
            refresh();
        }
    });
    question->present();
}
