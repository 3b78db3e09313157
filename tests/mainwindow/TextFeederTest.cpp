#include "mainwindow/TextFeeder.h"

#include "TextWorkflowSupport.h"

#include <gtkmm/textbuffer.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace parlavox_test;

namespace {

// Several slices long, with characters of two, three and four bytes, so a slice that split one would show.
std::string longText(std::size_t approximateBytes) {
    std::string text;
    for (int line = 0; text.size() < approximateBytes; ++line) {
        text += std::to_string(line) + " zażółć gęślą jaźń 你好世界 🙂\n";
    }
    return text;
}

std::string contentOf(const Glib::RefPtr<Gtk::TextBuffer>& buffer) {
    return buffer->get_text(true);
}

} // namespace

TEST(TextFeeder, TextsAndStepsLandWholeAndInTheOrderTheyWereAskedFor) {
    TextFeeder feeder;
    auto pane = Gtk::TextBuffer::create();
    auto log = Gtk::TextBuffer::create();
    pane->set_text("old answer");
    log->set_text("User:\n\nquestion");
    const std::string answer = longText(3 * TextFeeder::sliceBytes + 123);
    std::vector<std::string> steps;

    feeder.setText(pane, TextFeeder::share(answer));
    feeder.append(log, TextFeeder::share("AI:\n\n" + answer), "\n\n");
    feeder.then([&] { steps.push_back("after the answer: " + std::to_string(contentOf(log).size())); });
    // Queued behind the long texts, even though it is short.
    feeder.append(log, TextFeeder::share("next"), "\n\n");
    feeder.then([&] { steps.push_back("last"); });
    EXPECT_TRUE(feeder.isBusy());
    EXPECT_TRUE(steps.empty());

    ASSERT_TRUE(iterateUntil([&] { return !feeder.isBusy(); }));
    EXPECT_EQ(contentOf(pane), answer);
    const std::string expectedLog = "User:\n\nquestion\n\nAI:\n\n" + answer + "\n\nnext";
    EXPECT_EQ(contentOf(log), expectedLog);
    const std::size_t logBeforeNext = expectedLog.size() - std::string("\n\nnext").size();
    EXPECT_EQ(steps, (std::vector<std::string>{"after the answer: " + std::to_string(logBeforeNext), "last"}));
}

TEST(TextFeeder, ShortTextsGoInAtOnceAndFinishCompletesEverythingNow) {
    TextFeeder feeder;
    auto buffer = Gtk::TextBuffer::create();
    bool stepRan = false;
    feeder.append(buffer, TextFeeder::share("short"), "\n\n");
    EXPECT_EQ(contentOf(buffer), "short"); // no lead before the first text
    feeder.then([&] { stepRan = true; });
    EXPECT_TRUE(stepRan);
    EXPECT_FALSE(feeder.isBusy());

    // Replacing a long text also takes turns; finish() completes it on the spot, steps included.
    const std::string answer = longText(2 * TextFeeder::sliceBytes);
    feeder.setText(buffer, TextFeeder::share(answer));
    stepRan = false;
    feeder.then([&] { stepRan = true; });
    feeder.setText(buffer, TextFeeder::share({}));
    EXPECT_TRUE(feeder.isBusy());
    feeder.finish();
    EXPECT_FALSE(feeder.isBusy());
    EXPECT_TRUE(stepRan);
    EXPECT_EQ(contentOf(buffer), "");
}

// In the real window: a long answer ends up whole in the panes and the log, the start button comes back only
// then, and leaving the role while the answer is still being written stores all of it for the role's return.
TEST_F(TextWorkflowFixture, LongAnswerArrivesWholeEvenWhenTheRoleIsLeftWhileItIsWritten) {
    openWindow();
    const std::string answer = longText(4 * TextFeeder::sliceBytes);
    const std::string shown = answer.substr(0, answer.size() - 1); // the pane gets it without the last line break
    answerWith(answer, "short explanation");
    typeAndWaitFor("scrolledwindowUserText", "Translate a long text");

    click("buttonSubmit");
    // Leave as soon as the answer starts to arrive, before it can be complete.
    ASSERT_TRUE(iterateUntil([&] { return !textOf("scrolledwindowAIText").empty(); }, std::chrono::seconds(20)));
    // Not selectRole: its wait for an idle turn of low priority would outlast the layout of so long a text.
    auto& roles = widget<Gtk::DropDown>("dropdownAIRole");
    const auto translator = roles.get_selected();
    roles.set_selected(positionOf(AppCatalog().roleIds, "teacher"));
    roles.set_selected(translator);
    ASSERT_TRUE(iterateUntil([&] { return sensitive("buttonSubmit"); }, std::chrono::seconds(20)));
    EXPECT_EQ(textOf("scrolledwindowAIText"), shown);
    EXPECT_EQ(textOf("scrolledwindowAIExplanation"), "short explanation");

    // Staying in the role, the log gets the whole answer once, and only then is Submit given back.
    click("buttonSubmit");
    EXPECT_FALSE(sensitive("buttonSubmit"));
    ASSERT_TRUE(iterateUntil([&] { return sensitive("buttonSubmit"); }, std::chrono::seconds(20)));
    const std::string log = history();
    const std::string entry =
        "Here is my translation:\n\n" + shown + "\n\nHere is my explanation:\n\nshort explanation";
    EXPECT_TRUE(log.ends_with(entry));
    // The first answer's entry came back whole with the role, once, and the second one follows it.
    const std::size_t second = log.rfind("User (");
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(log.find("AI ("), log.rfind("AI (", second));
    EXPECT_EQ(log.find("AI (", second), log.rfind("AI ("));
    EXPECT_TRUE(log.substr(0, second).ends_with(entry + "\n\n"));
}
