#pragma once

#include "MainWindowFixture.h"

#include "communication/ChatPrompt.h"
#include "communication/CommunicationData.h"
#include "support/FakeProviderServer.h"
#include "support/JsonCompare.h"

#include <json-glib/json-glib.h>

#include <regex>
#include <string>

// A real main window whose text requests go over real HTTP to a loopback fake provider.
class TextWorkflowFixture : public MainWindowFixture {
protected:
    parlavox_test::FakeProviderServer server;

    static constexpr const char* chatPath = "/v1/chat/completions";

    void SetUp() override {
        server.pointProvidersHere(config);
        config.addModel("GPT", "gpt-4.1", "openai", "text");
        config.setValue("openai_api_key", "test-openai-key");
    }

    void click(std::string_view button) { g_signal_emit_by_name(widget<Gtk::Button>(button).gobj(), "clicked"); }
    bool sensitive(std::string_view name) { return window->getNamedWidget(name)->get_sensitive(); }
    std::string textOf(std::string_view scrolledWindow) {
        return textView(scrolledWindow).get_buffer()->get_text(true);
    }
    void type(std::string_view scrolledWindow, const std::string& text) {
        textView(scrolledWindow).get_buffer()->set_text(text);
    }
    std::string history() { return textOf("scrolledwindowChatHistory"); }

    // The chat history with every time stamp written as TS.
    std::string historyWithoutTimes() {
        static const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d\d:\d\d)");
        return std::regex_replace(history(), stamp, "TS");
    }

    // Answers every chat request with a reply the program splits into output and explanation.
    void answerWith(const std::string& output, const std::string& explanation) {
        server.setHandler(chatPath, [output, explanation](const parlavox_test::RecordedRequest& request) {
            return parlavox_test::jsonReply(openAIReply(taggedReply(tagIdIn(request.body), output, explanation)));
        });
    }

    static std::string taggedReply(const std::string& id, const std::string& output, const std::string& explanation) {
        return "<output_" + id + ">" + output + "</output_" + id + "><addition_" + id + ">" + explanation +
               "</addition_" + id + ">";
    }

    static std::string openAIReply(const std::string& content) {
        return R"({"choices":[{"message":{"role":"assistant","content":)" + parlavox_test::jsonQuoted(content) + "}}]}";
    }

    static std::string tagIdIn(const std::string& body) {
        const auto at = body.find("<output_");
        return at == std::string::npos ? std::string() : body.substr(at + 8, 6);
    }

    // The user message of an OpenAI chat body.
    static std::string userContentOf(const std::string& body) {
        JsonParser* parser = json_parser_new();
        std::string content;
        if (json_parser_load_from_data(parser, body.data(), static_cast<gssize>(body.size()), nullptr)) {
            JsonArray* messages =
                json_object_get_array_member(json_node_get_object(json_parser_get_root(parser)), "messages");
            content = json_object_get_string_member(json_array_get_object_element(messages, 1), "content");
        }
        g_object_unref(parser);
        return content;
    }

    // The fields every request of the role carries from a fresh window: the model GPT, English, the first
    // translation language.
    static CommunicationRequestData requestFields(const std::string& role) {
        CommunicationRequestData request;
        request.aiRole = roleTraits(role).role;
        request.aiModel = "gpt-4.1";
        request.interfaceLanguage = "English";
        request.translationLanguage = AppCatalog().translationLanguages.at(0);
        return request;
    }

    // What the provider must have received for these request fields (role texts and temperature as saved).
    std::string expectedUserContent(const CommunicationRequestData& request, const std::string& body) {
        const std::string roleId(roleTraits(request.aiRole).id);
        return composeChatPrompt(request, config.loadRoleTexts(roleId),
                                 config.getRoleValue(roleId, "ai_model_temperature"), tagIdIn(body))
            .userContent;
    }

    // Clicks a start button and waits for its answer to be shown (the button is given back).
    void submitAndWait(std::string_view button = "buttonSubmit") {
        const std::size_t before = server.requestCount();
        click(button);
        EXPECT_FALSE(sensitive(button));
        EXPECT_TRUE(parlavox_test::iterateUntil([&]() { return server.requestCount() > before && sensitive(button); },
                                                std::chrono::seconds(20)));
    }

    // Opens the chooser with Select Files, picks one file in it and answers with the given response.
    void choose(const std::string& path, int response = GTK_RESPONSE_ACCEPT) {
        click("buttonSelectFiles");
        auto chooser = window->getFileChooser();
        ASSERT_TRUE(chooser);
        EXPECT_TRUE(chooser->get_select_multiple());
        // GTK's own Open and Cancel.
        EXPECT_EQ(gtk_file_chooser_native_get_accept_label(chooser->gobj()), nullptr);
        EXPECT_EQ(gtk_file_chooser_native_get_cancel_label(chooser->gobj()), nullptr);
        EXPECT_EQ(chooser->get_transient_for(), window.get());
        EXPECT_EQ(chooser->get_title().raw(), "Select Files");
        const auto filters = chooser->get_filters();
        ASSERT_EQ(filters->get_n_items(), 2u);
        EXPECT_EQ(std::dynamic_pointer_cast<const Gtk::FileFilter>(filters->get_object(0))->get_name().raw(),
                  "Text & Code Files");
        auto file = Gio::File::create_for_path(path);
        chooser->set_file(file);
        ASSERT_TRUE(parlavox_test::iterateUntil([&]() {
            auto chosen = chooser->get_files();
            if (chosen->get_n_items() != 1) {
                return false;
            }
            auto* item = static_cast<GFile*>(g_list_model_get_item(chosen->gobj(), 0));
            gchar* itemPath = g_file_get_path(item);
            const bool same = itemPath != nullptr && path == itemPath;
            g_free(itemPath);
            g_object_unref(item);
            return same;
        }));
        g_signal_emit_by_name(chooser->gobj(), "response", response);
        settle();
        EXPECT_FALSE(window->getFileChooser());
    }

    // Types into a view and waits until the delayed check has enabled the button.
    void typeAndWaitFor(std::string_view scrolledWindow, const std::string& text,
                        std::string_view button = "buttonSubmit") {
        type(scrolledWindow, text);
        EXPECT_TRUE(parlavox_test::iterateUntil([&]() { return sensitive(button); }));
    }
};
