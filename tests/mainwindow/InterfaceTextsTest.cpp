/*
 * Checks that the main window's texts follow the interface language, both when it opens with a
 * saved language and when the language is switched while it is open. A test sets config values
 * before openWindow() where the starting state matters, then drives the window through the
 * fixture's helpers and reads widgets back by name. Language positions 0, 1 and 2 are English,
 * Polish and Chinese. A switch must leave the role and typed text alone, and areas built later
 * must take the language in force at that moment.
 */
#include "MainWindowFixture.h"

#include "layout/DropDownItems.h"

#include <gtkmm/stringlist.h>

namespace {

struct Caption {
    const char* widgetName;
    const char* english;
    const char* polish;
    const char* chinese;
};

// Each row must name a label or a button, since captionOf() reads nothing else. The last row
// expects 0 because the test walking the table adds no files.
const Caption captions[] = {
    {"labelAIRole", "AI role", "Rola AI", "AI 角色"},
    {"buttonSubmit", "Submit", "Prześlij", "提交"},
    {"labelUserText", "User text", "Tekst użytkownika", "用户文本"},
    {"labelUserMessage", "Do you have any idea?", "Masz jakiś pomysł?", "你有什么想法？"},
    {"labelSpeakerInstruction", "Do you have any idea?", "Masz jakiś pomysł?", "你有什么想法？"},
    {"labelTeacherExplanation", "Explanation", "Wyjaśnienie", "解释"},
    {"buttonExplanationOrHistory", "Show chat history", "Pokaż historię czatu", "显示对话历史"},
    {"labelSelectedFilesCount", "Files added: 0", "Dodane pliki: 0", "已添加文件：0"},
};

// Tries a label first and takes anything else for a button. The reference cast throws
// std::bad_cast on another kind of widget, so a wrong row fails instead of comparing an empty
// text.
Glib::ustring captionOf(Gtk::Widget& widget) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
        return label->get_text();
    }
    return dynamic_cast<Gtk::Button&>(widget).get_label();
}

} // namespace

class InterfaceTextsTest : public MainWindowFixture {
protected:
    // Reads the name from the drop-down's own model. Without a string list there it returns an
    // empty string, which fails the comparison instead of crashing.
    Glib::ustring roleName(guint position) {
        auto list = std::dynamic_pointer_cast<Gtk::StringList>(widget<Gtk::DropDown>("dropdownAIRole").get_model());
        return list ? list->get_string(position) : Glib::ustring();
    }
};

TEST_F(InterfaceTextsTest, LanguageSwitchRelabelsAndKeepsTheRole) {
    registerModels();
    // Set before the window opens, so it starts on position 3, the teacher, as the assertion below
    // confirms.
    config.setValue("ai_role_index", "3");
    openWindow();
    ASSERT_EQ(window->getCurrentRole(), "teacher");
    int roleSignals = 0;
    // Connected after opening, so only signals caused by the language switches are counted.
    window->signalAIRoleChanged.connect([&roleSignals](const int&) { ++roleSignals; });
    textView("scrolledwindowUserMessage").get_buffer()->set_text("kept");

    // Ends on 0, so English is checked as a switch back from Chinese.
    for (guint language : {1u, 2u, 0u}) {
        SCOPED_TRACE(language);
        selectInterfaceLanguage(language);
        for (const Caption& caption : captions) {
            const char* expected = language == 1 ? caption.polish : language == 2 ? caption.chinese : caption.english;
            EXPECT_EQ(captionOf(*window->getNamedWidget(caption.widgetName)), expected) << caption.widgetName;
        }
        EXPECT_EQ(window->getCurrentRole(), "teacher");
        EXPECT_EQ(widget<Gtk::DropDown>("dropdownAIRole").get_selected(), 3u);
        EXPECT_EQ(roleName(3), language == 1 ? "Nauczyciel" : language == 2 ? "教师" : "Teacher");
        EXPECT_EQ(config.getValue("interface_language_index"), std::to_string(language));
        EXPECT_EQ(textView("scrolledwindowUserMessage").get_buffer()->get_text(), "kept");
        EXPECT_TRUE(widget<Gtk::Label>("labelBlackboard").get_visible());
    }
    EXPECT_EQ(roleSignals, 0);
}

TEST_F(InterfaceTextsTest, StartsInTheSavedLanguage) {
    config.setValue("interface_language_index", "2");
    openWindow();
    EXPECT_EQ(window->getInterfaceLanguagePosition(), 2);
    EXPECT_EQ(widget<Gtk::DropDown>("dropdownInterfaceLanguage").get_selected(), 2u);
    EXPECT_EQ(roleName(0), "翻译");
    EXPECT_EQ(widget<Gtk::Button>("buttonSettings").get_label(), "设置");
    EXPECT_EQ(widget<Gtk::Label>("labelAIModel").get_text(), "AI 模型");
}

TEST_F(InterfaceTextsTest, ReturningToARoleKeepsTheCurrentLanguage) {
    registerModels();
    openWindow();
    selectRole("teacher");
    // The language changes between the two role switches, so a role that brought its earlier
    // language back would fail the checks below.
    selectInterfaceLanguage(1);
    selectRole("translator");
    EXPECT_EQ(window->getInterfaceLanguagePosition(), 1);
    EXPECT_EQ(widget<Gtk::DropDown>("dropdownInterfaceLanguage").get_selected(), 1u);
    EXPECT_EQ(widget<Gtk::Label>("labelAIRole").get_text(), "Rola AI");
}

TEST_F(InterfaceTextsTest, SpeakerSettingsTooltipNamesTheAudioFolder) {
    const std::string folder = parlavox_test::makeTempFolder("parlavox-audio-");
    config.setValue("tts_audio_file_path", folder + "/talk.wav");
    registerModels();
    openWindow();
    const std::string tooltip = widget<Gtk::Button>("buttonSpeakerConfiguration").get_tooltip_text();
    // The text right after the folder is part of the search, so a tooltip that also held
    // "/talk.wav" would not match.
    EXPECT_NE(tooltip.find("output to the directory: " + folder + ". You can"), std::string::npos) << tooltip;
    parlavox_test::removeTree(folder);
}

TEST_F(InterfaceTextsTest, AreasBuiltOnFirstUseFollowTheLanguageAndSettingsOfThatMoment) {
    // The translator shows neither the speaker area nor the image options, so neither exists yet.
    openWindow();
    selectInterfaceLanguage(1);
    registerModels();
    // The models were added after the window opened; this signal announces them as a change in the
    // settings.
    window->getSettingsDialog().signalSettingsChanged.emit();
    settle();

    selectRole("speaker");
    EXPECT_EQ(widget<Gtk::Label>("labelTTSVoice").get_text(), "Głos TTS");
    auto& voices = widget<Gtk::DropDown>("dropdownTTSVoice");
    EXPECT_GT(dropDownItemCount(voices), 0);
    EXPECT_GE(selectedPosition(voices), 0);
    // Either state of the hint is accepted: the tooltip must repeat it while it is visible and be
    // empty otherwise.
    const Gtk::Label& hint = window->getStartHint();
    EXPECT_EQ(widget<Gtk::Button>("buttonProcessTTS").get_tooltip_text(),
              hint.get_visible() ? hint.get_text() : Glib::ustring());

    selectRole("image_generation");
    auto& size = widget<Gtk::DropDown>("dropdownImageSize");
    EXPECT_TRUE(size.get_visible());
    EXPECT_GT(dropDownItemCount(size), 0);
}
