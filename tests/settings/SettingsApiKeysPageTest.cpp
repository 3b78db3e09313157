#include "SettingsDialogFixture.h"

namespace {

const char* const keyNames[] = {"openai_api_key", "claude_ai_api_key", "gemini_api_key"};
const char* const notFound[] = {"openai_api_key_is_not_found", "claudeai_api_key_is_not_found",
                                "gemini_api_key_is_not_found"};
const char* const saved[] = {"openai_api_key_is_saved", "claudeai_api_key_is_saved", "gemini_api_key_is_saved"};
const char* const inputNew[] = {"input_new_openai_api_key", "input_new_claudeai_api_key", "input_new_gemini_api_key"};

} // namespace

TEST_F(SettingsDialogTest, EachKeyGoesFromNotStoredToStoredToBeingReplaced) {
    open();
    settings.getStack().set_visible_child("api_keys_page");
    parlavox_test::iterateUntil([&] { return settings.get_mapped(); });
    auto& page = settings.getApiKeysPage();
    const auto expectEditable = [&](const std::string& message) {
        EXPECT_EQ(std::string(page.labelMessage.get_text()), message);
        EXPECT_TRUE(page.entryKey.get_visible());
        EXPECT_EQ(std::string(page.entryKey.get_text()), "");
        EXPECT_TRUE(page.buttonSave.get_visible());
        EXPECT_FALSE(page.buttonSave.get_sensitive());
        EXPECT_FALSE(page.buttonModify.get_visible());
    };
    const auto expectStored = [&](int position) {
        EXPECT_EQ(std::string(page.labelMessage.get_text()), text(0, saved[position]));
        EXPECT_FALSE(page.entryKey.get_visible());
        EXPECT_EQ(std::string(page.entryKey.get_text()), "") << "a stored key is never shown";
        EXPECT_FALSE(page.buttonSave.get_visible());
        EXPECT_TRUE(page.buttonModify.get_visible());
        EXPECT_TRUE(page.buttonModify.get_sensitive());
    };
    EXPECT_FALSE(page.entryKey.get_visibility()) << "typed characters are hidden";

    for (int position = 0; position < 3; ++position) {
        SCOPED_TRACE(keyNames[position]);
        page.dropdownKeyName.set_selected(position);
        expectEditable(text(0, notFound[position]));

        page.entryKey.set_text("  ");
        EXPECT_FALSE(page.buttonSave.get_sensitive());
        const std::string key = "sk-test-" + std::to_string(position);
        page.entryKey.set_text(" " + key + " ");
        EXPECT_TRUE(page.buttonSave.get_sensitive());
        EXPECT_TRUE(click(page.buttonSave));
        expectStored(position);
        EXPECT_EQ(config.getValue(keyNames[position]), key) << "used without the blanks around it";
        EXPECT_EQ(settingsChanged, 2 * position + 1);

        EXPECT_TRUE(click(page.buttonModify));
        expectEditable(text(0, inputNew[position]));
        Gtk::Widget* focus = settings.get_focus();
        EXPECT_TRUE(focus != nullptr && (focus == &page.entryKey || focus->get_parent() == &page.entryKey));
        // Another key name and back abandons the replacement.
        page.dropdownKeyName.set_selected((position + 1) % 3);
        page.dropdownKeyName.set_selected(position);
        expectStored(position);

        EXPECT_TRUE(click(page.buttonModify));
        page.entryKey.set_text(key + "-new");
        EXPECT_TRUE(click(page.buttonSave));
        expectStored(position);
        EXPECT_EQ(config.getValue(keyNames[position]), key + "-new");
        EXPECT_EQ(settingsChanged, 2 * position + 2);
    }
    EXPECT_EQ(iniFile().find("sk-test"), std::string::npos) << "keys live in the keyring, not in the settings file";
    EXPECT_EQ(iniFile().find("api_key"), std::string::npos);

    // Reopening shows every key as stored, without its text.
    settings.close();
    open(1);
    for (int position = 0; position < 3; ++position) {
        page.dropdownKeyName.set_selected(position);
        EXPECT_EQ(std::string(page.labelMessage.get_text()), text(1, saved[position]));
        EXPECT_EQ(std::string(page.entryKey.get_text()), "");
        EXPECT_FALSE(page.entryKey.get_visible());
    }
}
