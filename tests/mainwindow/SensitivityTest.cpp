#include "MainWindowFixture.h"

namespace {

struct RequiredInput {
    const char* role;
    const char* button;
    const char* input; // the scrolled window whose text the button needs
    const char* other; // a text that does not count for the role
};

const RequiredInput requiredInputs[] = {
    {"translator", "buttonSubmit", "scrolledwindowUserText", "scrolledwindowUserMessage"},
    {"writer", "buttonSubmit", "scrolledwindowUserText", "scrolledwindowUserMessage"},
    {"teacher", "buttonSubmit", "scrolledwindowUserMessage", "scrolledwindowUserText"},
    {"custom_role", "buttonSubmit", "scrolledwindowUserMessage", "scrolledwindowUserText"},
    {"programmer", "buttonSubmit", "scrolledwindowUserMessage", "scrolledwindowUserText"},
    {"image_generation", "buttonSubmit", "scrolledwindowUserMessage", "scrolledwindowUserText"},
    {"speaker", "buttonProcessTTS", "scrolledwindowUserText", "scrolledwindowUserMessage"},
};

} // namespace

class SensitivityTest : public MainWindowFixture {
protected:
    bool sensitive(const char* name) { return window->getNamedWidget(name)->get_sensitive(); }
};

TEST_F(SensitivityTest, StartButtonFollowsTheRolesRequiredInputAfterAPause) {
    registerModels();
    openWindow();
    for (const RequiredInput& c : requiredInputs) {
        SCOPED_TRACE(c.role);
        selectRole(c.role);
        EXPECT_FALSE(sensitive(c.button));

        // The check runs only once the typing has paused, not at the keystroke.
        textView(c.other).get_buffer()->set_text("not what this role needs");
        textView(c.input).get_buffer()->set_text(" ");
        EXPECT_FALSE(sensitive(c.button));
        EXPECT_TRUE(parlavox_test::iterateUntil([&]() { return sensitive(c.button); }));

        // Without the role's own input the other text is not enough.
        textView(c.input).get_buffer()->set_text("");
        EXPECT_TRUE(sensitive(c.button));
        EXPECT_TRUE(parlavox_test::iterateUntil([&]() { return !sensitive(c.button); }));
    }
}

TEST_F(SensitivityTest, EveryKeystrokePostponesTheCheck) {
    registerModels();
    openWindow();
    auto buffer = textView("scrolledwindowUserText").get_buffer();
    buffer->set_text("a");
    parlavox_test::iterateFor(std::chrono::milliseconds(300));
    buffer->set_text("ab");
    parlavox_test::iterateFor(std::chrono::milliseconds(300));
    // 600 ms after the first change, but only 300 ms after the last one.
    EXPECT_FALSE(sensitive("buttonSubmit"));
    EXPECT_TRUE(parlavox_test::iterateUntil([&]() { return sensitive("buttonSubmit"); }));
}

TEST_F(SensitivityTest, WithoutAModelNothingCanBeSent) {
    openWindow();
    EXPECT_EQ(window->getCurrentAIModel(), "");
    EXPECT_FALSE(sensitive("buttonSubmit"));
    EXPECT_FALSE(sensitive("scrolledwindowUserText"));
    EXPECT_FALSE(textView("scrolledwindowUserMessage").get_sensitive());

    // Even a text put back into the locked view does not enable Submit.
    textView("scrolledwindowUserText").get_buffer()->set_text("restored");
    parlavox_test::iterateFor(std::chrono::milliseconds(600));
    EXPECT_FALSE(sensitive("buttonSubmit"));
}
