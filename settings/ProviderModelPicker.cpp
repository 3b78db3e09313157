#include "settings/ProviderModelPicker.h"

#include "mainwindow/WindowTexts.h"

#include <glibmm/main.h>

#include <algorithm>
#include <thread>

namespace {

std::string lowerCase(const std::string& text) {
    gchar* lower = g_utf8_strdown(text.c_str(), -1);
    std::string result(lower);
    g_free(lower);
    return result;
}

} // namespace

ProviderModelPicker::ProviderModelPicker(SettingsContext& context)
    : context(context), self(std::make_shared<ProviderModelPicker*>(this)) {
    set_popover(popover);
    popover.set_child(box);
    box.set_margin(6);
    box.set_size_request(380, -1);
    box.append(entrySearch);
    boxStatus.append(spinner);
    boxStatus.append(labelStatus);
    labelStatus.set_wrap(true);
    labelStatus.set_xalign(0.0f);
    labelStatus.set_hexpand(true);
    box.append(boxStatus);
    scrolledModels.set_child(listModels);
    scrolledModels.set_min_content_height(280);
    scrolledModels.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    box.append(scrolledModels);
    listModels.set_activate_on_single_click(true);
    listModels.set_filter_func([this](Gtk::ListBoxRow* row) { return passesSearch(row); });
    listModels.signal_row_activated().connect([this](Gtk::ListBoxRow* row) { whenRowActivated(row); });
    entrySearch.signal_search_changed().connect([this] { listModels.invalidate_filter(); });
    // Enter in the search field picks the first model that passes it.
    entrySearch.signal_activate().connect([this] {
        for (int index = 0; auto* row = listModels.get_row_at_index(index); ++index) {
            if (passesSearch(row)) {
                whenRowActivated(row);
                return;
            }
        }
    });
    popover.signal_show().connect([this] { whenOpened(); });
    updateTexts();
}

ProviderModelPicker::~ProviderModelPicker() {
    self.reset();
}

void ProviderModelPicker::updateTexts() {
    set_label(context.text("choose_from_provider_list"));
    set_tooltip_text(context.text("choose_from_provider_list"));
    entrySearch.set_placeholder_text(context.text("model_list_search"));
    gtk_accessible_update_property(GTK_ACCESSIBLE(entrySearch.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   context.text("model_list_search").c_str(), -1);
}

void ProviderModelPicker::whenOpened() {
    provider = providerToAsk ? providerToAsk() : std::string();
    registered = registeredIds ? registeredIds() : std::set<std::string>();
    models.clear();
    fillList();
    entrySearch.set_text("");
    loading = true;
    spinner.start();
    labelStatus.set_text(context.text("model_list_loading"));
    entrySearch.grab_focus();

    const int request = ++requestNumber;
    std::weak_ptr<ProviderModelPicker*> picker = self;
    std::thread([picker, request, provider = provider] {
        Outcome outcome;
        try {
            const AppConfig config;
            outcome.models = requestModelList(provider, config);
        } catch (const ModelListError& error) {
            outcome.failed = true;
            outcome.kind = error.kind;
            outcome.detail = error.what();
        } catch (const std::exception& error) {
            outcome.failed = true;
            outcome.detail = error.what();
        }
        Glib::MainContext::get_default()->invoke([picker, request, outcome] {
            if (auto alive = picker.lock()) {
                (*alive)->whenLoaded(request, outcome);
            }
            return false;
        });
    }).detach();
}

void ProviderModelPicker::whenLoaded(int request, const Outcome& outcome) {
    if (request != requestNumber) {
        return; // the popover was opened again meanwhile
    }
    loading = false;
    spinner.stop();
    if (outcome.failed) {
        labelStatus.set_text(failureText(outcome));
        return;
    }
    models = outcome.models;
    std::stable_sort(models.begin(), models.end(),
                     [](const ListedModel& a, const ListedModel& b) { return a.id < b.id; });
    labelStatus.set_text(models.empty() ? context.text("model_list_empty") : "");
    fillList();
}

std::string ProviderModelPicker::failureText(const Outcome& outcome) const {
    if (outcome.kind == ModelListError::Kind::NoKey) {
        return fillPlaceholders(context.text("model_list_no_key"), {context.text(provider)});
    }
    return fillPlaceholders(context.text("model_list_failed"), {outcome.detail});
}

void ProviderModelPicker::fillList() {
    while (auto* row = listModels.get_row_at_index(0)) {
        listModels.remove(*row);
    }
    const std::string mark = context.text("model_list_registered");
    for (const ListedModel& model : models) {
        std::string text = model.id;
        if (!model.displayName.empty() && model.displayName != model.id) {
            text += " — " + model.displayName;
        }
        if (registered.count(model.id) != 0) {
            text += " (" + mark + ")";
        }
        auto* label = Gtk::make_managed<Gtk::Label>(text);
        label->set_xalign(0.0f);
        label->set_ellipsize(Pango::EllipsizeMode::END);
        label->set_margin(4);
        listModels.append(*label);
    }
}

bool ProviderModelPicker::passesSearch(Gtk::ListBoxRow* row) const {
    const int index = row->get_index();
    if (index < 0 || index >= static_cast<int>(models.size())) {
        return false;
    }
    const std::string search = lowerCase(entrySearch.get_text());
    const ListedModel& model = models[static_cast<std::size_t>(index)];
    return search.empty() || lowerCase(model.id).find(search) != std::string::npos ||
           lowerCase(model.displayName).find(search) != std::string::npos;
}

std::vector<std::string> ProviderModelPicker::shownIds() const {
    std::vector<std::string> ids;
    for (int index = 0; auto* row = const_cast<Gtk::ListBox&>(listModels).get_row_at_index(index); ++index) {
        if (passesSearch(row)) {
            ids.push_back(models[static_cast<std::size_t>(index)].id);
        }
    }
    return ids;
}

void ProviderModelPicker::whenRowActivated(Gtk::ListBoxRow* row) {
    const int index = row != nullptr ? row->get_index() : -1;
    if (index < 0 || index >= static_cast<int>(models.size())) {
        return;
    }
    const ListedModel picked = models[static_cast<std::size_t>(index)];
    popover.popdown();
    signalModelPicked.emit(picked);
}
