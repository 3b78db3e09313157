/*
 * Drives a main window through its roles and compares what it shows with a table of expected
 * widget names. Shared name sets are joined into one exact set per role id, so a missing widget
 * fails as surely as an extra one. The other tests check the pane dividers, the texts each role
 * keeps, the role the window starts in, and the button that leads to the speaker's settings.
 * Models and config values are put in place before openWindow(), because the window under test has
 * to start with them.
 */
#include "MainWindowFixture.h"

#include "mainwindow/RoleLayout.h"

#include <map>

namespace {

using Names = std::set<std::string>;

// Takes the first set by value, so the union grows in a copy and the shared constants stay as they
// are. A name in both sets counts once.
Names unite(Names names, const Names& more) {
    names.insert(more.begin(), more.end());
    return names;
}

// What every role shows: the top bar, the main paned and the lower right pane.
const Names frame = {"panedMain",
                     "panedRight",
                     "containerMainRightLower",
                     "labelAIRole",
                     "dropdownAIRole",
                     "labelAIModel",
                     "labelInterfaceLanguage",
                     "dropdownAIModel",
                     "buttonSettings",
                     "dropdownInterfaceLanguage"};
// Left out of textRole on purpose: translator, writing helper and writer start on the explanation,
// and the log appears only after a click on buttonExplanationOrHistory.
const Names history = {"labelChatHistory", "scrolledwindowChatHistory", "buttonClearChatHistory", "buttonHistory"};
const Names message = {"containerMainRightUpper", "labelUserMessage", "scrolledwindowUserMessage", "buttonSubmit",
                       "buttonSelectFiles"};
const Names chatContext = {"labelChatContext", "checkbuttonChatContext"};
// Built at start-up from the sets above it. Objects in one source file are initialized in the
// order they are written, so frame, message and chatContext must stay above this one, and this one
// above expectedVisible.
const Names textRole = unite(unite(unite(frame, message), chatContext),
                             {"panedLeft", "containerMainLeftUpper", "containerMainLeftLower", "labelUserText",
                              "scrolledwindowUserText", "labelAIText", "scrolledwindowAIText",
                              "buttonExplanationOrHistory", "labelAIExplanation", "scrolledwindowAIExplanation"});

// Right after switching to the role, with no files, no audio file and no image.
const std::map<std::string, Names> expectedVisible = {
    {"translator", unite(textRole, {"labelTranslationLanguage", "dropdownTranslationLanguage"})},
    {"writing_helper", textRole},
    {"writer", textRole},
    {"teacher", unite(unite(unite(unite(frame, message), chatContext), history),
                      {"panedLeft", "containerMainLeftUpper", "containerMainLeftLower", "labelBlackboard",
                       "scrolledwindowBlackboard", "labelTeacherExplanation", "scrolledwindowTeacherExplanation"})},
    {"programmer", unite(unite(unite(unite(frame, message), chatContext), history), {"buttonSelectFiles"})},
    {"custom_role", unite(unite(unite(frame, message), chatContext), history)},
    {"speaker", unite(unite(frame, history),
                      {"panedLeft", "containerMainLeftUpper", "labelUserText", "scrolledwindowUserText",
                       "labelSpeakerInstruction", "scrolledwindowSpeakerInstruction", "boxToolbarSpeaker",
                       "labelTTSVoice", "dropdownTTSVoice", "buttonProcessTTS", "buttonSpeakerConfiguration"})},
    // With the options the registered dall-e-3 offers.
    {"image_generation", unite(unite(frame, message), unite(history, {"boxToolBarImageGeneration", "dropdownImageSize",
                                                                      "dropdownImageQuality", "dropdownImageStyle"}))},
};

} // namespace

class RoleInterfaceTest : public MainWindowFixture {};

TEST_F(RoleInterfaceTest, EveryRoleShowsExactlyItsElements) {
    // The image row of the table lists the options of a registered dall-e-3, so without these
    // models that role would show a different set.
    registerModels();
    openWindow();
    // Two passes: a role must look the same when it comes back.
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::string& role : AppCatalog().roleIds) {
            selectRole(role);
            ASSERT_EQ(window->getCurrentRole(), role);
            // at() throws for a role id that has no row, so a role added to the catalog without an
            // expectation fails here instead of being skipped.
            EXPECT_EQ(visibleNamedWidgets(), expectedVisible.at(role)) << role << ", pass " << pass;
        }
    }
}

TEST_F(RoleInterfaceTest, RoleTableCoversEveryRoleAndNamesOnlyRealWidgets) {
    openWindow();
    for (const RoleTraits& role : allRoleTraits()) {
        // An empty layout would let the inner loop pass without checking a single element.
        ASSERT_FALSE(roleLayout(role.role).empty()) << role.id;
        for (const RoleElement& shown : roleLayout(role.role)) {
            EXPECT_NE(window->getNamedWidget(formElementName(shown.element)), nullptr)
                << role.id << " " << formElementName(shown.element);
        }
    }
    // The same check from the window's side: a registered name needs a widget behind it even if no
    // role's layout lists it.
    for (const auto& [name, widget] : window->getNamedWidgets()) {
        EXPECT_NE(widget, nullptr) << name;
    }
}

TEST_F(RoleInterfaceTest, ImageOptionRowShowsNoOptionTheRoleWalkDidNotShow) {
    // A model that offers no options of its own, so only the role walk decides.
    config.addModel("Other painter", "painter-1", "claude_ai", "image_generation");
    openWindow();
    selectRole("image_generation");
    auto& options = widget<Gtk::Box>("boxToolBarImageGeneration");
    ASSERT_TRUE(options.get_visible());
    // Each option is a cell of the rows, with its caption and control.
    auto* rows = dynamic_cast<Gtk::FlowBox*>(options.get_first_child());
    // The loop below dereferences rows, so a different first child has to end the test here.
    ASSERT_NE(rows, nullptr);
    int cells = 0;
    for (Gtk::Widget* cell = rows->get_first_child(); cell != nullptr; cell = cell->get_next_sibling()) {
        // Counted before the check, so a failure prints the cell's position starting from 1.
        ++cells;
        // get_visible() reads the cell's own flag, not its parents', so the visible row around it
        // does not affect the answer.
        EXPECT_FALSE(cell->get_visible()) << cells;
    }
    // Keeps the loop from passing on an empty row. An option added to or removed from the row
    // changes this number.
    EXPECT_EQ(cells, 9);
}

TEST_F(RoleInterfaceTest, ExplanationOrHistorySwitchesPanesAndEachRoleStartsOnItsPane) {
    registerModels();
    openWindow();
    auto& swap = widget<Gtk::Button>("buttonExplanationOrHistory");
    EXPECT_EQ(swap.get_label(), "Show chat history");
    // Emitting the signal runs the connected handlers before the call returns, so the checks can
    // follow without waiting for the main loop.
    g_signal_emit_by_name(swap.gobj(), "clicked");
    EXPECT_FALSE(widget<Gtk::Label>("labelAIExplanation").get_visible());
    EXPECT_TRUE(widget<Gtk::Label>("labelChatHistory").get_visible());
    EXPECT_TRUE(widget<Gtk::Button>("buttonClearChatHistory").get_visible());
    // The label names the pane the next click brings up, not the one now shown.
    EXPECT_EQ(swap.get_label(), "Show explanation");

    // The writer starts on the explanation even though the translator was left on the history.
    selectRole("writer");
    EXPECT_TRUE(widget<Gtk::Label>("labelAIExplanation").get_visible());
    EXPECT_FALSE(widget<Gtk::Label>("labelChatHistory").get_visible());
    EXPECT_EQ(swap.get_label(), "Show chat history");
}

TEST_F(RoleInterfaceTest, PaneDividersFollowTheRole) {
    registerModels();
    openWindow();
    auto& main = widget<Gtk::Paned>("panedMain");
    auto& left = widget<Gtk::Paned>("panedLeft");
    auto& right = widget<Gtk::Paned>("panedRight");
    auto* leftUpper = dynamic_cast<Gtk::Paned*>(left.get_start_child());
    ASSERT_NE(leftUpper, nullptr);
    // The expected positions multiply before they divide, in whole numbers: a width of 1001 gives
    // 55055 / 100 = 550, whereas 55 / 100 first would give 0.
    const int width = window->get_width();

    // Text role: 55 % to the left, its upper pane 40 %, the message 30 % of the right side.
    EXPECT_EQ(main.get_position(), width * 55 / 100);
    // The left divider is measured against the height of panedMain, the right one against its own
    // height.
    EXPECT_EQ(left.get_position(), main.get_height() * 40 / 100);
    EXPECT_EQ(right.get_position(), right.get_height() * 30 / 100);

    selectRole("teacher");
    EXPECT_EQ(main.get_position(), width * 55 / 100);
    EXPECT_EQ(left.get_position(), main.get_height() * 50 / 100);
    // The speaker area is hidden (or not built yet), so the blackboard has the whole upper pane whatever the divider
    // says.
    const Gtk::Widget* speakerSide = leftUpper->get_end_child();
    EXPECT_TRUE(speakerSide == nullptr || !speakerSide->get_visible());
    Gtk::Widget* blackboardSide = leftUpper->get_start_child();
    // get_height() leaves out the margins, so they are added back before comparing with the full
    // height of the pane.
    EXPECT_EQ(blackboardSide->get_height() + blackboardSide->get_margin_top() + blackboardSide->get_margin_bottom(),
              leftUpper->get_height());

    // Right side only: the whole width goes to it.
    selectRole("programmer");
    EXPECT_EQ(main.get_position(), 0);
    EXPECT_EQ(right.get_width(), main.get_width());
    EXPECT_EQ(right.get_position(), right.get_height() * 30 / 100);

    selectRole("speaker");
    // Fetched again rather than taken from speakerSide, which was read before the speaker role was
    // shown and may be null.
    EXPECT_TRUE(leftUpper->get_end_child()->get_visible());
    EXPECT_EQ(leftUpper->get_position(), leftUpper->get_height() * 70 / 100);
}

TEST_F(RoleInterfaceTest, EachRoleKeepsItsOwnTexts) {
    registerModels();
    openWindow();
    textView("scrolledwindowUserText").get_buffer()->set_text("Guten Morgen");
    textView("scrolledwindowUserMessage").get_buffer()->set_text("formal, please");
    selectRole("teacher");
    // The teacher does not show this view, yet its buffer must still change with the role.
    EXPECT_EQ(textView("scrolledwindowUserText").get_buffer()->get_text(), "");
    EXPECT_EQ(textView("scrolledwindowUserMessage").get_buffer()->get_text(), "");
    textView("scrolledwindowUserMessage").get_buffer()->set_text("What is a verb?");

    selectRole("translator");
    EXPECT_EQ(textView("scrolledwindowUserText").get_buffer()->get_text(), "Guten Morgen");
    EXPECT_EQ(textView("scrolledwindowUserMessage").get_buffer()->get_text(), "formal, please");
    selectRole("teacher");
    // The teacher's question was typed after the first switch, so this shows that leaving a role
    // stores its text each time, not just once.
    EXPECT_EQ(textView("scrolledwindowUserMessage").get_buffer()->get_text(), "What is a verb?");
}

TEST_F(RoleInterfaceTest, StartsInTheSavedRole) {
    // Saved positions count from 0, and with eight roles the last is 7. So 8 and -1 are out of
    // range and abc is no number; all three fall back to the translator.
    const std::map<std::string, std::string> savedToRole = {{"7", "image_generation"}, {"6", "speaker"},
                                                            {"3", "teacher"},          {"8", "translator"},
                                                            {"-1", "translator"},      {"abc", "translator"}};
    for (const auto& [saved, role] : savedToRole) {
        config.setValue("ai_role_index", saved);
        openWindow();
        EXPECT_EQ(window->getCurrentRole(), role) << saved;
        EXPECT_EQ(window->getNamedWidget("labelBlackboard")->get_visible(), role == "teacher") << saved;
        // The areas built on first use are there, and shown, when the window starts in their role.
        EXPECT_EQ(window->getNamedWidget("boxToolBarImageGeneration")->get_visible(), role == "image_generation")
            << saved;
        EXPECT_EQ(window->getNamedWidget("boxToolbarSpeaker")->get_visible(), role == "speaker") << saved;
        // Called by hand so that the next round opens a new window with the next saved value. The
        // test framework calls it once more after the body, so it has to bear being run on a
        // window already gone.
        TearDown();
    }
}

TEST_F(RoleInterfaceTest, SpeakerSettingsButtonSwitchesToTheSpeakerAndOpensTheSettings) {
    registerModels();
    // A position other than 0, so the check on the dialog's language below cannot pass merely
    // because the dialog sits on its first entry.
    config.setValue("interface_language_index", "1");
    openWindow();
    g_signal_emit_by_name(widget<Gtk::Button>("buttonSpeakerConfiguration").gobj(), "clicked");
    settle();
    EXPECT_EQ(window->getCurrentRole(), "speaker");
    EXPECT_EQ(config.getValue("ai_role_index"), "6");

    AppSettings* settings = nullptr;
    // Looks for the dialog among all open toplevels instead of asking the window for it. The
    // visibility test skips a dialog that exists but is not on screen.
    for (Gtk::Window* toplevel : Gtk::Window::list_toplevels()) {
        if (auto* dialog = dynamic_cast<AppSettings*>(toplevel); dialog != nullptr && dialog->get_visible()) {
            settings = dialog;
        }
    }
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->get_transient_for(), window.get());
    EXPECT_EQ(settings->getRolePosition(), 6);
    EXPECT_EQ(settings->getInterfaceLanguage(), 1);

    // While it is open, it follows the window's language.
    selectInterfaceLanguage(2);
    EXPECT_EQ(settings->getInterfaceLanguage(), 2);
    settings->hide();
}
