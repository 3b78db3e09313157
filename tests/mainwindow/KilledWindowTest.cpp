// A program killed outright (kill -9) loses nothing answered and at most the last second of typing: a child
// process runs the real window into a moment, the test kills it there, and a new window finds the work back.
#include "TextWorkflowSupport.h"

#include "support/StreamingReplies.h"

#include <glib/gstdio.h>

#include <csignal>
#include <fstream>

#include <sys/wait.h>

using namespace parlavox_test;

namespace {

constexpr const char* scenarioVariable = "PARLAVOX_KILL_SCENARIO";
constexpr const char* readyVariable = "PARLAVOX_KILL_READY";

} // namespace

class KilledWindowTest : public TextWorkflowFixture {
protected:
    void SetUp() override {
        // The child sets up the models and the server it talks to; the parent only reads what it left.
        if (g_getenv(scenarioVariable) != nullptr) {
            TextWorkflowFixture::SetUp();
            config.addModel("Painter", "dall-e-3", "openai", "image_generation");
        }
    }

    // Runs the scenario in a child process until it says it is at the moment, then kills it.
    void runAndKill(const std::string& scenario) {
        const std::string ready = configFolder() + "/../ready-" + scenario;
        g_unlink(ready.c_str());
        gchar** environment = g_get_environ();
        environment = g_environ_setenv(environment, scenarioVariable, scenario.c_str(), TRUE);
        environment = g_environ_setenv(environment, readyVariable, ready.c_str(), TRUE);
        environment = g_environ_setenv(environment, "PARLAVOX_TEST_FOLDERS", g_getenv("XDG_CONFIG_HOME"), TRUE);
        const char* argv[] = {"/proc/self/exe", "--gtest_filter=KilledWindowTest.DISABLED_Child",
                              "--gtest_also_run_disabled_tests", nullptr};
        GPid child = 0;
        const bool started = g_spawn_async(nullptr, const_cast<gchar**>(argv), environment, G_SPAWN_DO_NOT_REAP_CHILD,
                                           nullptr, nullptr, &child, nullptr);
        g_strfreev(environment);
        ASSERT_TRUE(started);
        const bool atTheMoment =
            iterateUntil([&]() { return g_file_test(ready.c_str(), G_FILE_TEST_EXISTS); }, std::chrono::seconds(60));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        g_spawn_close_pid(child);
        ASSERT_TRUE(atTheMoment) << scenario;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
};

// Not run by itself: the parent test below starts it in a process of its own.
TEST_F(KilledWindowTest, DISABLED_Child) {
    const std::string scenario = g_getenv(scenarioVariable) ? g_getenv(scenarioVariable) : "";
    ASSERT_FALSE(scenario.empty());
    server.setHandler(chatPath, [](const RecordedRequest& request) {
        return streamedReply({{streamOf("openai", {"<output_" + tagIdIn(request.body) + ">Dzień"}, false)},
                              {"", std::chrono::milliseconds(0), true}},
                             StreamEnding::Stall);
    });
    server.setHandler("/v1/images/generations",
                      [](const RecordedRequest&) { return delayedReply(std::chrono::seconds(60)); });
    openWindow();
    if (scenario == "typing") {
        selectRole("translator");
        type("scrolledwindowUserText", "Typed a second before the kill");
        iterateFor(std::chrono::milliseconds(1500));
    } else if (scenario == "streaming") {
        selectRole("programmer");
        typeAndWaitFor("scrolledwindowUserMessage", "Review this");
        click("buttonSubmit");
        ASSERT_TRUE(iterateUntil([&]() { return history().ends_with("Dzień"); }));
        // At least a second of streaming: the answer so far is on disk.
        iterateFor(std::chrono::milliseconds(1500));
    } else if (scenario == "image") {
        selectRole("image_generation");
        typeAndWaitFor("scrolledwindowUserMessage", "A red square");
        click("buttonSubmit");
        ASSERT_TRUE(server.waitForRequests(1));
        iterateFor(std::chrono::milliseconds(300));
    }
    writeFile(g_getenv(readyVariable), "");
    iterateFor(std::chrono::seconds(120));
}

TEST_F(KilledWindowTest, NothingAnsweredIsLostAndAtMostASecondOfTyping) {
    runAndKill("typing");
    runAndKill("streaming");
    runAndKill("image");
    openWindow();
    selectRole("translator");
    EXPECT_EQ(textOf("scrolledwindowUserText"), "Typed a second before the kill");
    selectRole("programmer");
    EXPECT_TRUE(historyWithoutTimes().ends_with(
        "User (TS):\n\nReview this\n\nAI (TS):\n\nDzień\n\n(answer cut off: the program was closed)"))
        << history();
    selectRole("image_generation");
    EXPECT_TRUE(historyWithoutTimes().ends_with(
        "User (TS):\n\nA red square\n\nAI (TS):\n\n(answer cut off: the program was closed)"))
        << history();
}
