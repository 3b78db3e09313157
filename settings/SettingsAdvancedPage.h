#pragma once

#include "config/SettingsKeys.h"
#include "layout/UpdateBlocker.h"
#include "mainwindow/QuestionDialog.h"
#include "settings/SettingsContext.h"
#include "text/ProviderTraits.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/sizegroup.h>

#include <array>
#include <functional>
#include <memory>

// Switches few users need: the Imagen watermark parameter, whether conversations are kept after closing, and the
// addresses the three services are reached at. Written the moment they change. Turning keeping off and deleting
// the kept conversations ask first, over the parent window.
class SettingsAdvancedPage : public Gtk::Box {
public:
    SettingsAdvancedPage(SettingsContext& context, Gtk::Window& parent);

    void connectHandlers();

    // The watermark and streaming switches (which write their state back) and the base addresses (which are only
    // shown).
    void loadSettings();
    void updateTexts();

    void whenWatermarkToggled();
    void whenStreamAnswersToggled();
    void whenBaseUrlChanged(int service);
    void whenKeepConversationsToggled();
    void whenShowFormattedToggled();
    void whenButtonDeleteConversationsClicked();

    // The question now asked (hidden once answered), if any.
    QuestionDialog* getQuestion() const { return question.get(); }

    // Keeping was turned on (true) or, after the question, off (false). Off comes right after
    // signalDeleteAllConversations, and the setting is written once both have run.
    sigc::signal<void(bool keep)> signalKeepConversationsChanged;
    // The user confirmed that every kept conversation goes.
    sigc::signal<void()> signalDeleteAllConversations;
    // Answers drawn formatted or raw from now on.
    sigc::signal<void(bool on)> signalShowFormattedChanged;

    struct BaseUrlRow {
        BaseUrlRow(settings_keys::TextKey key, std::string defaultUrl) : key(key), defaultUrl(std::move(defaultUrl)) {}
        settings_keys::TextKey key; // its name is also the caption's text key
        std::string defaultUrl;     // used while the setting is empty or unusable
        Gtk::Box box{Gtk::Orientation::HORIZONTAL};
        Gtk::Label label;
        Gtk::Entry entry;
    };

    Gtk::CheckButton checkbuttonWatermark;
    Gtk::CheckButton checkbuttonStreamAnswers;
    Gtk::CheckButton checkbuttonShowFormatted;
    Gtk::CheckButton checkbuttonKeepConversations;
    Gtk::Button buttonDeleteConversations;
    Gtk::Label labelBaseUrlNote;
    std::array<BaseUrlRow, 3> baseUrlRows;

private:
    void markUnusable(BaseUrlRow& row);
    void ask(const std::string& messageKey, const std::string& detailKey, const std::string& acceptKey,
             std::function<void(bool accepted)> whenAnswered);

    SettingsContext& context;
    Gtk::Window& parent;
    std::unique_ptr<QuestionDialog> question;
    Glib::RefPtr<Gtk::SizeGroup> captionSizes;
    UpdateBlocker loadingBaseUrls;
};
