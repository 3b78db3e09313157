#pragma once

#include "communication/ModelListRequest.h"
#include "settings/KeyringCalls.h"
#include "settings/SettingsContext.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// "Choose from the provider's list": a button whose popover asks the provider for its models (off the main
// loop), lists them with a search field, and hands the one picked to the page. The list is asked afresh each
// time the popover opens, so a key or address saved meanwhile counts.
class ProviderModelPicker : public Gtk::MenuButton {
public:
    explicit ProviderModelPicker(SettingsContext& context);

    // The provider to ask, and the ids already registered (marked in the list); read when the popover opens.
    std::function<std::optional<Provider>()> providerToAsk;
    std::function<std::set<std::string>()> registeredIds;

    sigc::signal<void(const ListedModel&)> signalModelPicked;

    void updateTexts();

    // The provider asked when the popover last opened (none before that).
    std::optional<Provider> askedProvider() const { return provider; }

    // What the user sees, for the page's tests.
    Gtk::SearchEntry entrySearch;
    Gtk::ListBox listModels;
    Gtk::Label labelStatus;
    bool isLoading() const { return listCalls.waiting(); }
    // The ids of the rows the list shows (those that pass the search), in list order.
    std::vector<std::string> shownIds() const;

private:
    struct Outcome {
        std::vector<ListedModel> models;
        bool failed = false;
        ModelListError::Kind kind = ModelListError::Kind::Network;
        std::string detail;
    };

    void whenOpened();
    void whenLoaded(const Outcome& outcome);
    void fillList();
    void showStatus(const std::string& text);
    void applySearch();
    void whenRowActivated(Gtk::ListBoxRow* row);
    std::string failureText(const Outcome& outcome) const;

    SettingsContext& context;
    Gtk::Popover popover;
    Gtk::Box box{Gtk::Orientation::VERTICAL, 6};
    Gtk::Box boxStatus{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Spinner spinner;
    Gtk::ScrolledWindow scrolledModels;

    std::vector<ListedModel> models;
    std::vector<Gtk::ListBoxRow*> rows; // one per model, owned by the list
    std::set<std::string> registered;
    std::optional<Provider> provider;
    // The list is asked for on a thread (reading the key may wait for the keyring's unlock prompt); only the
    // answer for the latest opening counts.
    KeyringCalls listCalls;
};
