#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/SettingsKeys.h"
#include "config/TextHelpers.h"
#include "text/AppCatalog.h"
#include "text/AppTexts.h"
#include "text/ProviderTraits.h"
#include "text/RoleTraits.h"

// Whether each of the three API keys reads as non-empty.
struct ApiKeyPresence {
    bool openAI = false;
    bool anthropic = false;
    bool gemini = false;

    bool has(Provider provider) const {
        switch (provider) {
        case Provider::OpenAI:
            return openAI;
        case Provider::Anthropic:
            return anthropic;
        case Provider::Gemini:
            return gemini;
        }
        return false;
    }
};

// Where the key that requests use comes from.
enum class ApiKeySource {
    None,
    Keyring,      // the desktop's Secret Service
    SettingsFile, // a line of Parlavox.ini: saved where no keyring ran, or by an older version
    Environment,  // OPENAI_API_KEY, ANTHROPIC_API_KEY or GEMINI_API_KEY; only read, never saved
};

struct ApiKeyStatus {
    ApiKeySource source = ApiKeySource::None;
    bool keyringRunning = false; // a Secret Service answers on the session bus
    bool keyringLocked = false;  // it holds the key but is locked (and was not unlocked), so it was not read
};

// Whether reading a key may show the keyring's unlock prompt (and then wait for the user).
enum class KeyringAccess { WithoutPrompt, AskToUnlock };

// The two whole-file texts of a role: paths, or contents.
struct RoleTextFilePaths {
    std::string roleDescription;
    std::string requirements;
};

struct RoleTexts {
    std::string roleDescription;
    std::string requirements;
};

// The catalogue in order: display names and model ids, position n of both describing the same model.
// Readers give both lists the same length.
struct ModelNameLists {
    std::vector<std::string> customNames;
    std::vector<std::string> modelNames;
};

// Model ids per provider: openai, claude_ai, google_gemini.
struct ProviderModelLists {
    std::vector<std::string> openai;
    std::vector<std::string> claudeAi;
    std::vector<std::string> googleGemini;

    std::vector<std::string>& of(Provider provider) {
        return provider == Provider::OpenAI ? openai : provider == Provider::Anthropic ? claudeAi : googleGemini;
    }
};

// Model ids per model type: text, tts, image_generation.
struct TypeModelLists {
    std::vector<std::string> text;
    std::vector<std::string> tts;
    std::vector<std::string> imageGeneration;

    const std::vector<std::string>& of(ModelType type) const {
        return type == ModelType::Speech ? tts : type == ModelType::Image ? imageGeneration : text;
    }
    std::vector<std::string>& of(ModelType type) {
        return type == ModelType::Speech ? tts : type == ModelType::Image ? imageGeneration : text;
    }
};

// The program's settings: Parlavox.ini, the per-role files and the scratch folder in the user's
// configuration folder, and the three API keys in the desktop's secret store. Nothing is cached, so
// any number of instances agree through the files; every call may come from any thread. No operation
// reports an error: unreadable settings read as "", unwritable files stay as they were.
class AppConfig {
public:
    AppConfig();

    const AppCatalog& getCatalog() const { return appCatalog; }

    // Paths. getConfigFolder creates the folder (with parents) when missing; so do the path getters
    // built on it. getTempFolder creates the scratch folder; clearTempFolder deletes it with its content.
    std::string getConfigFolder() const;
    std::string getConfigFilePath() const;
    std::string getRoleConfigFilePath(const std::string& roleId) const;
    RoleTextFilePaths getRoleTextFilePaths(const std::string& roleId) const;
    std::string getTempFolder() const;
    void clearTempFolder() const;

    // Key and value lines of Parlavox.ini. The API key names (openai_api_key, claude_ai_api_key,
    // gemini_api_key) go to the secret store instead; reading one falls back to its line in
    // Parlavox.ini, then to the environment (OPENAI_API_KEY, ANTHROPIC_API_KEY, GEMINI_API_KEY).
    // Reading never shows the keyring's unlock prompt (a locked keyring reads as no key there) and gives up after a
    // few seconds, so it may run on the main loop.
    // Saving a key stores it in the secret store and then drops its Parlavox.ini lines; a blank value deletes
    // the key. When the store fails nothing changes; only when no Secret Service exists at all is the key written to
    // Parlavox.ini. Saving into a locked keyring shows its unlock prompt and waits for the user: not on the main loop.
    // A value with a line break is not written (no line can hold it).
    std::string getValue(const std::string& key) const;
    void setValue(const std::string& key, const std::string& value) const;

    // Whether text answers are shown while they are written (stream_answers; on unless it reads "false").
    bool getStreamAnswers() const;
    bool getKeepConversations() const;
    bool getShowFormattedAnswers() const;
    void setShowFormattedAnswers(bool on) const;
    void setStreamAnswers(bool on) const;
    // A stored position in a list of `count` items, as parsePosition reads it, and its writer.
    int getPosition(settings_keys::PositionKey key, int count) const;
    void setPosition(settings_keys::PositionKey key, int position) const;
    // A stored switch: only "true" is on.
    bool getFlag(settings_keys::FlagKey key) const;
    void setFlag(settings_keys::FlagKey key, bool on) const;

    // setValue for an API key name, telling whether the key (or its removal, for a blank value) was kept.
    bool saveApiKey(const std::string& key, const std::string& value) const;
    // An API key as getValue reads it, but with AskToUnlock a locked keyring shows its unlock prompt and the call
    // waits for the user (for a worker thread that needs the key): not on the main loop.
    std::string getApiKey(const std::string& key, KeyringAccess access) const;
    // Where the API key of the name would be read from. With AskToUnlock a locked keyring shows its unlock prompt
    // and the call waits for the user: not on the main loop.
    ApiKeyStatus getApiKeyStatus(const std::string& key, KeyringAccess access) const;

    // Key and value lines of <role>_config.ini.
    std::string getRoleValue(const std::string& roleId, const std::string& key) const;
    void setRoleValue(const std::string& roleId, const std::string& key, const std::string& value) const;

    // Whole-file texts; textName is "role_description" or "requirements", any other name does nothing.
    void saveRoleText(const std::string& roleId, const std::string& textName, const std::string& text) const;
    RoleTexts loadRoleTexts(const std::string& roleId) const;

    ApiKeyPresence getApiKeyPresence() const;

    // Model catalogue, kept in eight comma lists of Parlavox.ini.
    ModelNameLists getModelNameLists() const;
    ProviderModelLists getProviderModelLists() const;
    TypeModelLists getTypeModelLists() const;
    // The provider whose list holds the id, or none.
    std::optional<Provider> getProviderOfModel(const std::string& modelId) const;
    // text, tts, image_generation, or "" when no type list holds the id.
    std::string getTypeOfModel(const std::string& modelId) const;
    // The model the main window keeps chosen for a model type: the position stored under <type>_model_index in
    // the type's list of the catalogue; "" when the type has no model.
    std::string getChosenModelOfType(ModelType type) const;
    void saveProviderModelLists(const ProviderModelLists& lists) const;
    void saveTypeModelLists(const TypeModelLists& lists) const;
    void addModel(const std::string& customName, const std::string& modelId, const std::string& providerId,
                  const std::string& typeId) const;
    // Out-of-range positions do nothing.
    void modifyModel(int position, const std::string& customName, const std::string& modelId,
                     const std::string& providerId, const std::string& typeId) const;
    void removeModel(int position) const;

    // The provider a display name and model id suggest (openai, claude_ai, google_gemini), or "".
    static std::string guessProviderFromNames(const std::string& customName, const std::string& modelId);

    // Same as the free parsePosition of config/TextHelpers.h.
    static int parsePosition(const std::string& value, int size) { return ::parsePosition(value, size); }

    static bool isApiKeyName(const std::string& key);

private:
    AppCatalog appCatalog;
};
