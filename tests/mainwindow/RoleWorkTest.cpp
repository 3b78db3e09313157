// Each role keeps its own work where the window's parts meet: settings changes, answers that arrive for a role
// that is not shown, language changes after the settings dialog picked a role, and round trips to other roles.
#include "TextWorkflowSupport.h"

#include "communication/AppCommunication.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

using namespace parlavox_test;

namespace {

// A real 2x2 red PNG.
const char* const tinyPngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACAQMAAABIeJ9nAAAAA1BMVEX/AAAZ4gk3AAAADElEQVQI12NgYGAAAAAEAAEnNCcKAAAAAElFTkSuQmCC";

// Holds the provider's answers back until the test lets them go, so the user can move on while a request runs.
// A test that fails before releasing it still ends: the server waits a few seconds at most.
class AnswerGate {
public:
    void wait() {
        std::unique_lock lock(mutex);
        opened.wait_for(lock, std::chrono::seconds(10), [this]() { return open; });
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

const std::vector<std::string> textViews = {"scrolledwindowUserText",    "scrolledwindowBlackboard",
                                            "scrolledwindowAIText",      "scrolledwindowTeacherExplanation",
                                            "scrolledwindowUserMessage", "scrolledwindowAIExplanation",
                                            "scrolledwindowChatHistory", "scrolledwindowSpeakerInstruction"};

} // namespace

class RoleWorkTest : public TextWorkflowFixture {
protected:
    std::string folder = makeTempFolder("parlavox-rolework-");
    std::shared_ptr<AnswerGate> gate = std::make_shared<AnswerGate>();

    void SetUp() override {
        TextWorkflowFixture::SetUp();
        config.addModel("Voice", "gpt-4o-mini-tts", "openai", "tts");
        config.addModel("Painter", "dall-e-3", "openai", "image_generation");
        config.setValue("tts_audio_file_path", folder + "/speech.mp3");
        config.setValue("image_generation_file_path", folder + "/picture.png");
    }

    void TearDown() override {
        gate->release();
        TextWorkflowFixture::TearDown();
        // The keyring outlives the test.
        config.setValue("openai_api_key", "");
        removeTree(folder);
    }

    // Every provider answers once the gate is open: chat with the given output and explanation, an image, speech.
    void answerBehindGate(const std::string& output, const std::string& explanation) {
        server.setHandler(chatPath, [gate = gate, output, explanation](const RecordedRequest& request) {
            gate->wait();
            return jsonReply(openAIReply(taggedReply(tagIdIn(request.body), output, explanation)));
        });
        server.setHandler("/v1/images/generations", [gate = gate](const RecordedRequest&) {
            gate->wait();
            return jsonReply(R"({"created":1,"data":[{"b64_json":")" + std::string(tinyPngBase64) + R"("}]})");
        });
        server.setHandler("/v1/audio/speech", [gate = gate](const RecordedRequest&) {
            gate->wait();
            ScriptedReply reply = jsonReply("ID3 not really audio");
            reply.contentType = "audio/mpeg";
            return reply;
        });
    }

    // Waits until every request has reported and its answer has been shown (or stored).
    void waitForAnswers() {
        ASSERT_TRUE(iterateUntil([]() { return AppCommunication::liveCount() == 0; }, std::chrono::seconds(20)));
        settle();
    }

    // What the user sees of the form: the widgets shown and the texts of every view.
    std::pair<std::set<std::string>, std::map<std::string, std::string>> screen() {
        std::map<std::string, std::string> texts;
        for (const std::string& view : textViews) {
            texts[view] = textOf(view);
        }
        return {visibleNamedWidgets(), texts};
    }

    Gtk::DropDown& dropDown(std::string_view name) { return widget<Gtk::DropDown>(name); }
    bool shown(std::string_view name) { return window->getNamedWidget(name)->get_visible(); }

    static std::string selectedText(const Gtk::DropDown& dropDown) {
        auto list = std::dynamic_pointer_cast<const Gtk::StringList>(dropDown.get_model());
        return list && dropDown.get_selected() < list->get_n_items() ? list->get_string(dropDown.get_selected())
                                                                     : Glib::ustring();
    }

    static void selectText(Gtk::DropDown& dropDown, const std::string& text) {
        auto list = std::dynamic_pointer_cast<const Gtk::StringList>(dropDown.get_model());
        for (guint i = 0; list && i < list->get_n_items(); ++i) {
            if (list->get_string(i).raw() == text) {
                dropDown.set_selected(i);
                return;
            }
        }
        ADD_FAILURE() << "no item " << text;
    }

    AppSettings& openSettings() {
        click("buttonSettings");
        settle();
        AppSettings& settings = window->getSettingsDialog();
        EXPECT_TRUE(settings.get_visible());
        return settings;
    }
};

// A change in the settings dialog reloads the model list; in the image role it must put back the option
// controls only, and never an older prompt, log, option choice or model.
TEST_F(RoleWorkTest, SettingsChangesLeaveTheImageRolesWorkAlone) {
    const AppCatalog catalog;
    struct Trigger {
        const char* name;
        std::function<void(AppSettings&)> change;
    };
    const Trigger triggers[] = {
        {"file name typed",
         [](AppSettings& settings) {
             auto& name = settings.getModelConfigPage().imageSection.entryFileName;
             name.set_text(name.get_text() + "s");
         }},
        {"file type picked",
         [](AppSettings& settings) {
             selectText(settings.getModelConfigPage().imageSection.dropdownFileType, ".webp");
         }},
        {"model saved",
         [&catalog](AppSettings& settings) {
             SettingsModelsPage& models = settings.getModelsPage();
             g_signal_emit_by_name(models.buttonAdd.gobj(), "clicked");
             models.entryCustomName.set_text("Mini");
             models.entryModelId.set_text("gpt-4.1-mini");
             models.dropdownType.set_selected(positionOf(catalog.modelTypes, "text"));
             models.dropdownProvider.set_selected(positionOf(catalog.providers, "openai"));
             g_signal_emit_by_name(models.buttonSave.gobj(), "clicked");
         }},
        {"key saved",
         [](AppSettings& settings) {
             SettingsApiKeysPage& keys = settings.getApiKeysPage();
             g_signal_emit_by_name(keys.buttonModify.gobj(), "clicked");
             keys.entryKey.set_text("test-openai-key");
             g_signal_emit_by_name(keys.buttonSave.gobj(), "clicked");
             // The keyring answers off the main loop; the change is announced when it has.
             EXPECT_TRUE(iterateUntil([&keys]() { return !keys.isWaiting(); }));
         }},
        {"role picked",
         [&catalog](AppSettings& settings) {
             settings.getModelConfigPage().dropdownRole.set_selected(positionOf(catalog.roleIds, "teacher"));
         }},
    };
    config.setValue("ai_role_index", std::to_string(positionOf(catalog.roleIds, "image_generation")));
    openWindow();
    // Leaving the role and coming back stores its values.
    selectRole("teacher");
    selectRole("image_generation");
    answerBehindGate("", "");
    gate->release();

    for (const Trigger& trigger : triggers) {
        SCOPED_TRACE(trigger.name);
        type("scrolledwindowUserMessage", std::string("A lighthouse, ") + trigger.name);
        selectText(dropDown("dropdownImageSize"), "1792x1024");
        selectText(dropDown("dropdownImageStyle"), "natural");
        ASSERT_TRUE(iterateUntil([this]() { return sensitive("buttonSubmit"); }));
        submitAndWait();
        const std::string log = history();
        ASSERT_NE(log.find("Image generated successfully."), std::string::npos);

        AppSettings& settings = openSettings();
        trigger.change(settings);
        settle();
        settings.hide();
        settle();

        EXPECT_EQ(window->getCurrentRole(), "image_generation");
        EXPECT_EQ(window->getCurrentAIModel(), "dall-e-3");
        EXPECT_EQ(textOf("scrolledwindowUserMessage"), std::string("A lighthouse, ") + trigger.name);
        EXPECT_EQ(history(), log);
        EXPECT_EQ(selectedText(dropDown("dropdownImageSize")), "1792x1024");
        EXPECT_EQ(selectedText(dropDown("dropdownImageStyle")), "natural");
        EXPECT_TRUE(shown("buttonShowImage"));

        // What is shown is what the next request carries.
        if (textOf("scrolledwindowUserMessage").empty()) {
            continue;
        }
        submitAndWait();
        const std::string body = server.requests().back().body;
        EXPECT_NE(body.find(R"("size":"1792x1024")"), std::string::npos) << body;
        EXPECT_NE(body.find(R"("style":"natural")"), std::string::npos) << body;
        EXPECT_NE(body.find(std::string("A lighthouse, ") + trigger.name), std::string::npos) << body;
    }
}

// The panes and the log are shared by all roles: an answer for a role that is not shown goes into that role's
// stored values, and the role shows it when it returns.
TEST_F(RoleWorkTest, AnAnswerForARoleNotShownWaitsInThatRole) {
    struct Case {
        const char* asking;
        const char* input;
        const char* button;
        const char* shownMeanwhile;
        std::map<std::string, std::string> panes; // the asking role's output views on its return
        std::string lastEntry;                    // how its log ends, time stamps written as TS
        const char* offered;                      // a button the asking role offers on its return, or ""
    };
    const Case cases[] = {
        {"translator",
         "scrolledwindowUserText",
         "buttonSubmit",
         "teacher",
         {{"scrolledwindowAIText", "Dzień dobry (1)"}, {"scrolledwindowAIExplanation", "A greeting (1)."}},
         "AI (TS):\n\nHere is my translation:\n\nDzień dobry (1)\n\nHere is my explanation:\n\nA greeting (1).",
         ""},
        {"translator",
         "scrolledwindowUserText",
         "buttonSubmit",
         "writer",
         {{"scrolledwindowAIText", "Dzień dobry (2)"}, {"scrolledwindowAIExplanation", "A greeting (2)."}},
         "AI (TS):\n\nHere is my translation:\n\nDzień dobry (2)\n\nHere is my explanation:\n\nA greeting (2).",
         ""},
        {"image_generation",
         "scrolledwindowUserMessage",
         "buttonSubmit",
         "translator",
         {},
         "AI (TS):\n\nImage generated successfully.",
         "buttonShowImage"},
        {"speaker",
         "scrolledwindowUserText",
         "buttonProcessTTS",
         "custom_role",
         {},
         "AI (TS):\n\nAudio file speech_*",
         "buttonPlayAudio"},
    };
    openWindow();
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.asking) + " -> " + c.shownMeanwhile);
        ++round;
        gate = std::make_shared<AnswerGate>();
        answerBehindGate("Dzień dobry (" + std::to_string(round) + ")", "A greeting (" + std::to_string(round) + ").");
        selectRole(c.asking);
        typeAndWaitFor(c.input, "Good morning " + std::to_string(round), c.button);
        const std::size_t before = server.requestCount();
        click(c.button);
        ASSERT_TRUE(server.waitForRequests(before + 1));

        selectRole(c.shownMeanwhile);
        const auto meanwhile = screen();
        gate->release();
        waitForAnswers();
        EXPECT_EQ(screen(), meanwhile);

        selectRole(c.asking);
        for (const auto& [view, text] : c.panes) {
            EXPECT_EQ(textOf(view), text) << view;
        }
        const std::string log = historyWithoutTimes();
        const std::string entry =
            c.lastEntry.ends_with('*') ? c.lastEntry.substr(0, c.lastEntry.size() - 1) : c.lastEntry;
        const std::size_t at = log.rfind("User (TS):\n\n");
        if (at == std::string::npos) {
            ADD_FAILURE() << "no entries: " << log;
            continue;
        }
        const std::string tail = log.substr(at);
        EXPECT_NE(tail.find("\n\n" + entry), std::string::npos) << log;
        if (!c.lastEntry.ends_with('*')) {
            EXPECT_TRUE(tail.ends_with(entry)) << log;
        }
        if (*c.offered != '\0') {
            EXPECT_TRUE(shown(c.offered));
        }
    }
}

// Picking a role in the settings dialog writes the saved role; a later language change must keep the window's
// own role and store nothing under the role the dialog picked.
TEST_F(RoleWorkTest, ALanguageChangeKeepsTheWindowsRoleAfterTheDialogPickedAnother) {
    struct Case {
        const char* shown;
        const char* input;
        const char* pickedInDialog;
    };
    const Case cases[] = {
        {"translator", "scrolledwindowUserText", "teacher"},
        {"image_generation", "scrolledwindowUserMessage", "translator"},
    };
    openWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // The role the dialog will pick has work of its own.
        selectRole(c.pickedInDialog);
        type("scrolledwindowUserMessage", std::string("own work of ") + c.pickedInDialog);
        selectRole(c.shown);
        type(c.input, std::string("work of ") + c.shown);

        AppSettings& settings = openSettings();
        settings.getModelConfigPage().dropdownRole.set_selected(positionOf(AppCatalog().roleIds, c.pickedInDialog));
        settle();
        selectInterfaceLanguage(window->getInterfaceLanguagePosition() == 0 ? 1 : 0);
        settings.hide();
        settle();

        EXPECT_EQ(window->getCurrentRole(), c.shown);
        EXPECT_EQ(dropDown("dropdownAIRole").get_selected(), positionOf(AppCatalog().roleIds, c.shown));
        EXPECT_EQ(textOf(c.input), std::string("work of ") + c.shown);
        selectRole(c.pickedInDialog);
        EXPECT_EQ(textOf("scrolledwindowUserMessage"), std::string("own work of ") + c.pickedInDialog);
        selectRole(c.shown);
        EXPECT_EQ(textOf(c.input), std::string("work of ") + c.shown);
    }
}

// Translator, writing helper and writer show either the explanation or the log; both belong to the role, and so
// does the choice between them.
TEST_F(RoleWorkTest, ExplanationAndLogBothSurviveARoundTripWithTheirPane) {
    struct Case {
        const char* role;
        bool showLog; // the pane left shown
    };
    const Case cases[] = {{"translator", false}, {"translator", true}, {"writing_helper", true}, {"writer", false}};
    openWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.role) + (c.showLog ? ", log shown" : ", explanation shown"));
        selectRole(c.role);
        answerWith("first answer", "first explanation");
        widget<Gtk::CheckButton>("checkbuttonChatContext").set_active(true);
        typeAndWaitFor("scrolledwindowUserText", "first question");
        submitAndWait();
        if (c.showLog) {
            click("buttonExplanationOrHistory");
        }
        const std::string log = history();
        ASSERT_NE(log.find("first answer"), std::string::npos);

        selectRole("teacher");
        selectRole(c.role);
        EXPECT_EQ(textOf("scrolledwindowAIExplanation"), "first explanation");
        EXPECT_EQ(history(), log);
        EXPECT_EQ(shown("scrolledwindowChatHistory"), c.showLog);
        EXPECT_EQ(shown("scrolledwindowAIExplanation"), !c.showLog);
        EXPECT_EQ(widget<Gtk::Button>("buttonExplanationOrHistory").get_label().raw(),
                  c.showLog ? "Show explanation" : "Show chat history");
        EXPECT_TRUE(widget<Gtk::CheckButton>("checkbuttonChatContext").get_active());

        // With the context ticked, the next request carries the conversation so far.
        answerWith("second answer", "second explanation");
        type("scrolledwindowUserText", "second question");
        submitAndWait();
        EXPECT_NE(server.requests().back().body.find("first answer"), std::string::npos);

        // Leave the role as a fresh one for the next case.
        click("buttonClearChatHistory");
        widget<Gtk::CheckButton>("checkbuttonChatContext").set_active(false);
        if (c.showLog) {
            click("buttonExplanationOrHistory");
        }
    }
}

// Closing the window cancels the exchanges of every request still running, without waiting for their answers.
TEST_F(RoleWorkTest, ClosingTheWindowEndsItsRunningRequestsAtOnce) {
    openWindow();
    // Answers far later than the test waits, without holding up the server's other requests.
    for (const char* path : {chatPath, "/v1/images/generations", "/v1/audio/speech"}) {
        server.setHandler(path, [](const RecordedRequest&) { return delayedReply(std::chrono::seconds(60)); });
    }
    const struct {
        const char* role;
        const char* input;
        const char* button;
    } requests[] = {{"translator", "scrolledwindowUserText", "buttonSubmit"},
                    {"image_generation", "scrolledwindowUserMessage", "buttonSubmit"},
                    {"speaker", "scrolledwindowUserText", "buttonProcessTTS"}};
    for (const auto& request : requests) {
        selectRole(request.role);
        typeAndWaitFor(request.input, "Good morning", request.button);
        const std::size_t before = server.requestCount();
        click(request.button);
        ASSERT_TRUE(server.waitForRequests(before + 1));
    }
    ASSERT_EQ(AppCommunication::liveCount(), 3);
    window->close();
    // Only the cancellation can end them this soon.
    EXPECT_TRUE(iterateUntil([]() { return AppCommunication::liveCount() == 0; }, std::chrono::seconds(5)));
}
