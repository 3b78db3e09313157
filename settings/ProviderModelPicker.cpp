/*
 * A button whose popover lists the models a provider offers and hands the picked one on through
 * signalModelPicked. Each opening takes the provider and the registered ids afresh, empties the
 * list and asks for the models on a worker thread; whenLoaded then sorts the answer and fills the
 * rows, or shows why it failed. The search hides rows and never removes them. rows[i] must stand
 * for models[i] throughout, so whoever changes models has to call fillList before anything reads
 * the two together.
 */
#include "settings/ProviderModelPicker.h"

#include "communication/JsonBody.h"
#include "layout/AccessibleNames.h"
#include "text/Placeholders.h"
#include "text/ProviderTraits.h"

#include <algorithm>

namespace {

// Lowers letters beyond ASCII as well, which the search needs for display names; the result is
// copied into the string before the buffer is freed.
std::string lowerCase(const std::string& text) {
    g_autofree gchar* lower = g_utf8_strdown(text.c_str(), -1);
    return lower;
}

// What a service or a connection said, as one line of a readable length: an error page can be a whole HTML
// document.
std::string oneLine(const std::string& detail) {
    // Counted in characters, not bytes, so the cut cannot fall inside a multi-byte character.
    constexpr glong longest = 200;
    std::string line;
    // Made valid first, because the g_utf8 functions below require valid UTF-8. Comparing single
    // bytes with blanks is fine: the bytes of a multi-byte character are all above the ASCII
    // range.
    for (const char c : makeValidUtf8(detail)) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!blank) {
            // Runs of blanks become one space and leading ones vanish: "\n Not \r\n found " ends
            // as "Not found".
            line += c;
        } else if (!line.empty() && line.back() != ' ') {
            line += ' ';
        }
    }
    if (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    if (g_utf8_strlen(line.c_str(), -1) > longest) {
        g_autofree gchar* start = g_utf8_substring(line.c_str(), 0, longest);
        line = std::string(start) + "…";
    }
    return line;
}

} // namespace

ProviderModelPicker::ProviderModelPicker(SettingsContext& context) : context(context) {
    set_popover(popover);
    popover.set_child(box);
    box.set_margin(6);
    box.set_size_request(380, -1);
    box.append(entrySearch);
    boxStatus.append(spinner);
    boxStatus.append(labelStatus);
    labelStatus.set_wrap(true);
    // A long message wraps instead of widening the popover.
    labelStatus.set_max_width_chars(40);
    labelStatus.set_xalign(0.0f);
    labelStatus.set_hexpand(true);
    box.append(boxStatus);
    scrolledModels.set_child(listModels);
    scrolledModels.set_min_content_height(280);
    // No sideways scrolling: fillList shortens labels that are too wide with an ellipsis.
    scrolledModels.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    box.append(scrolledModels);
    listModels.set_activate_on_single_click(true);
    listModels.signal_row_activated().connect([this](Gtk::ListBoxRow* row) { whenRowActivated(row); });
    entrySearch.signal_search_changed().connect([this] { applySearch(); });
    // Enter in the search field picks the first model that passes it.
    entrySearch.signal_activate().connect([this] {
        // The rows are in the sorted order of models, so the first visible one is the top one on
        // screen; with none visible Enter does nothing.
        for (Gtk::ListBoxRow* row : rows) {
            if (row->get_visible()) {
                whenRowActivated(row);
                return;
            }
        }
    });
    // Connected to every showing, so the list is asked for again each time and a key or model
    // added in between counts.
    popover.signal_show().connect([this] { whenOpened(); });
    updateTexts();
}

// Relabels the button and the search field; the rows and the status take the new language when the
// popover is opened next.
void ProviderModelPicker::updateTexts() {
    set_label(context.text("choose_from_provider_list"));
    entrySearch.property_placeholder_text() = context.text("model_list_search");
    setAccessibleLabel(entrySearch, context.text("model_list_search"));
}

void ProviderModelPicker::whenOpened() {
    // Under the button with the right edges lined up, like a drop-down list, so that the popover stays over the
    // dialog (the button ends at the dialog's right margin).
    int minimum = 0, natural = 0, baseline = 0;
    popover.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, baseline, baseline);
    // GTK centres the popover under the button, so half the difference in width moves it to the
    // right edge. With a button of 200 and a popover of 392 the offset is (200 - 392) / 2 = -96. A
    // button wider than the popover gives 0, as does one that has no width yet.
    popover.set_offset(get_width() > 0 ? std::min(0, (get_width() - natural) / 2) : 0, 0);
    // Kept for this opening: the request and a later failure text then speak of the same provider.
    // A callback that was not set counts as no provider, or as nothing registered.
    provider = providerToAsk ? providerToAsk() : std::nullopt;
    registered = registeredIds ? registeredIds() : std::set<std::string>();
    // Emptied before the request starts, so that a failed one leaves an empty list under its
    // message, not the models of an earlier provider.
    models.clear();
    fillList();
    entrySearch.set_text("");
    entrySearch.grab_focus();
    if (!provider) {
        listCalls.forget(); // an answer still on its way is for an earlier opening
        spinner.stop();
        showStatus(context.text("please_select_ai_provider"));
        return;
    }
    spinner.start();
    showStatus(context.text("model_list_loading"));
    // The work captures a copy of the provider and reads its own AppConfig, so the worker thread
    // never touches the picker. Failures travel back inside the Outcome, since an exception that
    // escaped a thread would end the program.
    listCalls.start<Outcome>(
        [provider = *provider] {
            Outcome outcome;
            try {
                const AppConfig config;
                outcome.models = requestModelList(provider, config);
            } catch (const ModelListError& error) {
                // Caught ahead of the general case to keep the kind, which failureText turns into
                // a message of its own.
                outcome.failed = true;
                outcome.kind = error.kind;
                outcome.detail = error.what();
            } catch (const std::exception& error) {
                outcome.failed = true;
                outcome.detail = error.what();
            }
            return outcome;
        },
        [this](const Outcome& outcome) { whenLoaded(outcome); });
}

void ProviderModelPicker::whenLoaded(const Outcome& outcome) {
    // Stopped first, so that it ends for a failure as well as for a list.
    spinner.stop();
    if (outcome.failed) {
        showStatus(failureText(outcome));
        return;
    }
    models = outcome.models;
    // Ids compare byte by byte, so capitals come before small letters; equal ids keep the order in
    // which the service sent them.
    std::stable_sort(models.begin(), models.end(),
                     [](const ListedModel& a, const ListedModel& b) { return a.id < b.id; });
    showStatus(models.empty() ? context.text("model_list_empty") : "");
    fillList();
}

std::string ProviderModelPicker::failureText(const Outcome& outcome) const {
    switch (outcome.kind) {
    case ModelListError::Kind::NoKey:
        // The detail is left out here: the message names the provider whose key is needed.
        return replacePlaceholder(context.text("model_list_no_key"),
                                  provider ? context.text(std::string(providerTraits(*provider).id)) : "");
    case ModelListError::Kind::Unreadable:
        return replacePlaceholder(context.text("model_list_unreadable"), oneLine(outcome.detail));
    case ModelListError::Kind::Refused:
    case ModelListError::Kind::Network:
        break;
    }
    return replacePlaceholder(context.text("model_list_failed"), oneLine(outcome.detail));
}

void ProviderModelPicker::showStatus(const std::string& text) {
    labelStatus.set_text(text);
    // An empty text hides the whole line, spinner included.
    boxStatus.set_visible(!text.empty());
}

void ProviderModelPicker::fillList() {
    for (Gtk::ListBoxRow* row : rows) {
        // Taken out of the list box before the pointers are dropped, as rows is the way to reach
        // them.
        listModels.remove(*row);
    }
    rows.clear();
    const std::string mark = context.text("model_list_registered");
    for (const ListedModel& model : models) {
        std::string text = model.id;
        // A label grows from left to right: "id — name (until) (registered)", where each part
        // after the id appears if there is something to say. A name equal to the id is not
        // repeated.
        if (!model.displayName.empty() && model.displayName != model.id) {
            text += " — " + model.displayName;
        }
        if (!model.shownUntil.empty()) {
            text += " (" + replacePlaceholder(context.text("model_list_until"), model.shownUntil) + ")";
        }
        if (registered.count(model.id) != 0) {
            text += " (" + mark + ")";
        }
        auto* label = Gtk::make_managed<Gtk::Label>(text);
        label->set_xalign(0.0f);
        label->set_ellipsize(Pango::EllipsizeMode::END);
        label->set_margin(4);
        auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
        row->set_child(*label);
        listModels.append(*row);
        rows.push_back(row);
    }
    // New rows start out visible, so a search typed while the list was loading has to be applied
    // to them now.
    applySearch();
}

// The rows are the picker's own, one per model, so the search shows and hides them directly.
void ProviderModelPicker::applySearch() {
    // An empty search shows every row; otherwise the text must occur in the id or the display
    // name, in any letter case. The date and the registered mark in the label are not searched.
    const std::string search = lowerCase(entrySearch.get_text());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const ListedModel& model = models[index];
        rows[index]->set_visible(search.empty() || lowerCase(model.id).find(search) != std::string::npos ||
                                 lowerCase(model.displayName).find(search) != std::string::npos);
    }
}

// The ids that pass the current search, in list order.
std::vector<std::string> ProviderModelPicker::shownIds() const {
    std::vector<std::string> ids;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (rows[index]->get_visible()) {
            ids.push_back(models[index].id);
        }
    }
    return ids;
}

void ProviderModelPicker::whenRowActivated(Gtk::ListBoxRow* row) {
    const auto found = std::find(rows.begin(), rows.end(), row);
    // A row that is not in the current list has no model behind it and is ignored.
    if (found == rows.end()) {
        return;
    }
    // A copy, because a handler of the signal may cause models to be filled anew while it still
    // uses the picked one.
    const ListedModel picked = models[static_cast<std::size_t>(found - rows.begin())];
    // Closed before the signal, so that whatever a handler shows does not appear behind an open
    // popover.
    popover.popdown();
    signalModelPicked.emit(picked);
}
