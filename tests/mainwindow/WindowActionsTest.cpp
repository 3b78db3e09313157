// What can be done, decided in one place: the window's actions follow the role, its model, its inputs and its
// running request, and the start and stop buttons follow the actions.
#include "WorkflowFixture.h"

using namespace parlavox_test;

class WindowActionsTest : public WorkflowFixture {
protected:
    bool enabled(const char* action) { return window->get_action_enabled(action); }
};

TEST_F(WindowActionsTest, RoleModelInputsAndRunningRequestDecideWhatCanBeDone) {
    struct Row {
        bool model;
        bool inputs;
        bool running;
        bool start;
        bool stop;
    };
    // In order, for every role: each row is reached from the one before it.
    const Row withoutModel[] = {
        {false, false, false, false, false},
        {false, true, false, false, false},
    };
    const Row withModel[] = {
        {true, false, false, false, false},
        {true, true, false, true, false},
        {true, true, true, false, true},
        {true, true, false, true, false},
    };
    // Every reply takes longer than the test: a started request runs until it is stopped.
    server.setFallbackReply(delayedReply(std::chrono::seconds(30)));

    const auto check = [this](const Row* rows, std::size_t count) {
        for (const std::string& role : AppCatalog().roleIds) {
            selectRole(role);
            const char* startButton = role == "speaker" ? "buttonProcessTTS" : "buttonSubmit";
            for (std::size_t step = 0; step < count; ++step) {
                const Row& row = rows[step];
                SCOPED_TRACE(role + " row " + std::to_string(step));
                // A role starts from the inputs it kept from the first window: the first row sets them.
                if (step == 0 || row.inputs != rows[step - 1].inputs) {
                    for (const char* input : {"scrolledwindowUserText", "scrolledwindowUserMessage"}) {
                        textView(input).get_buffer()->set_text(row.inputs ? "Good morning" : "");
                    }
                    // The inputs count once the typing has paused.
                    iterateFor(std::chrono::milliseconds(600));
                }
                if (row.running && !enabled("stop-request")) {
                    window->activate_action("win.start-request");
                } else if (!row.running && enabled("stop-request")) {
                    window->activate_action("win.stop-request");
                }
                EXPECT_EQ(window->getCurrentAIModel().empty(), !row.model);
                EXPECT_EQ(enabled("start-request"), row.start);
                EXPECT_EQ(enabled("stop-request"), row.stop);
                EXPECT_TRUE(enabled("settings"));
                EXPECT_EQ(widget<Gtk::Button>(startButton).get_sensitive(), row.start);
                if (row.running) {
                    EXPECT_TRUE(window->getRequestWaitBar(role == "speaker").buttonStop.get_sensitive());
                }
            }
        }
    };

    openWindow();
    check(withoutModel, std::size(withoutModel));
    closeWindow();
    registerModels();
    openWindow();
    check(withModel, std::size(withModel));
}
