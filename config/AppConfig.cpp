/*
 * Reads and writes the program's settings as key lines and whole text files in the user's
 * configuration folder, and routes API keys to the desktop's secret store. Ordinary keys go
 * straight to settings_files, while names that isApiKeyName accepts branch off to readApiKey and
 * writeApiKey, which can fall back on the settings file. Paths are worked out anew through
 * getConfigFolder, which also makes the folder, so a changed XDG_CONFIG_HOME takes effect at the
 * next call. The useSecretStore flag is shared between reads only within getApiKeyPresence.
 */
#include "config/AppConfig.h"

#include "config/SecretStore.h"
#include "config/SettingsFiles.h"

#include <glib.h>
#include <glib/gstdio.h>

namespace {

// The textName values saveRoleText accepts. getRoleTextFilePaths spells the same words out in its
// file names, so changing a constant does not rename a file.
const char* const roleDescriptionName = "role_description";
const char* const requirementsName = "requirements";

std::string buildPath(const std::string& folder, const std::string& name) {
    // The returned string copies the characters before g_autofree releases path.
    g_autofree gchar* path = g_build_filename(folder.c_str(), name.c_str(), nullptr);
    return path;
}

void makeFolder(const std::string& path) {
    if (!g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        // Mode 0700 keeps newly made folders, parents included, to the owner; a folder that
        // already exists keeps its mode.
        g_mkdir_with_parents(path.c_str(), 0700);
    }
}

// Declared ahead because removeEntries and removeTree call each other.
void removeTree(const std::string& path);

void removeEntries(const std::string& folderPath) {
    g_autoptr(GDir) folder = g_dir_open(folderPath.c_str(), 0, nullptr);
    // A folder that cannot be opened gives nullptr here and ends the loop at once. g_dir_read_name
    // leaves out "." and "..", so the recursion cannot climb to the parent.
    while (const gchar* name = folder != nullptr ? g_dir_read_name(folder) : nullptr) {
        removeTree(buildPath(folderPath, name));
    }
}

// Deletes a folder tree without following symbolic links out of it; errors are ignored.
void removeTree(const std::string& path) {
    GStatBuf info;
    // g_lstat describes a link itself, so a link to a folder is not S_ISDIR and goes to g_unlink,
    // which leaves the link's target alone.
    if (g_lstat(path.c_str(), &info) != 0) {
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        // g_rmdir removes only an empty folder, so the entries must go first.
        removeEntries(path);
        g_rmdir(path.c_str());
    } else {
        g_unlink(path.c_str());
    }
}

// Read-only fallback for keys given to the process, e.g. by a developer's shell.
std::string environmentNameOf(const std::string& key) {
    for (const ProviderTraits& provider : allProviderTraits()) {
        if (provider.apiKeyName == key) {
            return std::string(provider.environmentVariable);
        }
    }
    return std::string(providerTraits(Provider::Gemini).environmentVariable);
}

// An API key and where it came from: the secret store first, then a line of the settings file, then the
// environment. A store that is absent or fails switches useSecretStore off, so the other keys of the same query do
// not wait on it again.
ApiKeyStatus readApiKey(const std::string& settingsPath, const std::string& key, KeyringAccess access,
                        bool& useSecretStore, std::string& value) {
    ApiKeyStatus status;
    value.clear();
    if (useSecretStore) {
        std::string secret;
        // Starting from Failed makes a probe result other than Present take the else branch below,
        // which turns useSecretStore off without a lookup.
        SecretStore::Outcome outcome = SecretStore::Outcome::Failed;
        if (SecretStore::probe() == SecretStore::Service::Present) {
            status.keyringRunning = true;
            outcome = SecretStore::lookup(key, secret,
                                          access == KeyringAccess::AskToUnlock ? SecretStore::Unlock::AskUser
                                                                               : SecretStore::Unlock::Never);
        }
        if (outcome == SecretStore::Outcome::Done) {
            value = trimText(secret);
            // A lookup that is Done but gives a blank secret falls through to the settings file,
            // and the store stays in use for the next key.
            if (!value.empty()) {
                status.source = ApiKeySource::Keyring;
                return status;
            }
        } else {
            // This stays set even when a later place supplies the key, so a status can say
            // SettingsFile and keyringLocked together.
            status.keyringLocked = outcome == SecretStore::Outcome::Locked;
            // A locked keyring still answers quickly: only a failing one is skipped for the other keys.
            useSecretStore = outcome == SecretStore::Outcome::Locked;
        }
    }
    value = settings_files::readLineValue(settingsPath, key);
    if (!value.empty()) {
        status.source = ApiKeySource::SettingsFile;
        return status;
    }
    const char* fromEnvironment = g_getenv(environmentNameOf(key).c_str());
    value = fromEnvironment ? trimText(fromEnvironment) : std::string();
    // With nothing found anywhere, source stays None and value is empty.
    if (!value.empty()) {
        status.source = ApiKeySource::Environment;
    }
    return status;
}

// Settings files from before a secret store existed keep working: their key lines are read, and replaced by
// the secret store once a key is saved. Without any secret service the key stays in the settings file.
bool writeApiKey(const std::string& settingsPath, const std::string& key, const std::string& value) {
    // White space alone counts as blank, so saving "  " deletes the key.
    const bool clearing = trimText(value).empty();
    switch (SecretStore::probe()) {
    case SecretStore::Service::Absent:
        if (clearing) {
            settings_files::removeLineValue(settingsPath, key);
        } else {
            settings_files::writeLineValue(settingsPath, key, value);
        }
        // Reading the line back is how a failed write shows. For a blank value the comparison is
        // with "", which confirms that the line is gone.
        return settings_files::readLineValue(settingsPath, key) == trimText(value);
    case SecretStore::Service::Failing:
        // A store that exists but fails does not send the key to the settings file; the caller
        // gets false and the old key stays where it was.
        return false;
    case SecretStore::Service::Present:
        break;
    }
    SecretStore::Outcome outcome = clearing ? SecretStore::clear(key) : SecretStore::store(key, value);
    if (outcome != SecretStore::Outcome::Done) {
        return false;
    }
    // Dropped only after the store has succeeded, so a failure cannot lose the key. After a clear
    // the line must go too, or readApiKey would fall through to it and the deleted key would come
    // back.
    settings_files::removeLineValue(settingsPath, key);
    return true;
}

} // namespace

AppConfig::AppConfig() = default;

std::string AppConfig::getConfigFolder() const {
    // Read the environment each time: GLib keeps the user config dir it saw first.
    const char* configHome = g_getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over as if it were unset. The nullptr test must come
    // first, since g_path_is_absolute needs a string.
    std::string base = configHome != nullptr && g_path_is_absolute(configHome) ? configHome : g_get_user_config_dir();
    std::string folder = buildPath(base, "Parlavox");
    makeFolder(folder);
    return folder;
}

std::string AppConfig::getConfigFilePath() const {
    return buildPath(getConfigFolder(), "Parlavox.ini");
}

std::string AppConfig::getRoleConfigFilePath(const std::string& roleId) const {
    return buildPath(getConfigFolder(), roleId + "_config.ini");
}

RoleTextFilePaths AppConfig::getRoleTextFilePaths(const std::string& roleId) const {
    std::string folder = getConfigFolder();
    return {buildPath(folder, roleId + "_role_description.ini"), buildPath(folder, roleId + "_requirements.ini")};
}

std::string AppConfig::getTempFolder() const {
    std::string folder = buildPath(getConfigFolder(), "temp");
    makeFolder(folder);
    return folder;
}

void AppConfig::clearTempFolder() const {
    // The folder itself goes too, so a path obtained earlier from getTempFolder is unusable until
    // that is called again.
    removeTree(buildPath(getConfigFolder(), "temp"));
}

bool AppConfig::isApiKeyName(const std::string& key) {
    return key == settings_keys::openaiApiKey.name || key == settings_keys::claudeAiApiKey.name ||
           key == settings_keys::geminiApiKey.name;
}

std::string AppConfig::getValue(const std::string& key) const {
    if (isApiKeyName(key)) {
        return getApiKey(key, KeyringAccess::WithoutPrompt);
    }
    return settings_files::readLineValue(getConfigFilePath(), key);
}

void AppConfig::setValue(const std::string& key, const std::string& value) const {
    if (isApiKeyName(key)) {
        // The result is dropped here; a caller that must know whether the key was kept uses
        // saveApiKey.
        writeApiKey(getConfigFilePath(), key, value);
        return;
    }
    settings_files::writeLineValue(getConfigFilePath(), key, value);
}

bool AppConfig::getStreamAnswers() const {
    // A missing line reads as "", which differs from "false", so the switch is on by default.
    // getFlag tests for "true" instead and is off by default.
    return getValue(settings_keys::streamAnswers) != "false";
}

bool AppConfig::getKeepConversations() const {
    return getValue(settings_keys::keepConversations) != "false";
}

bool AppConfig::getShowFormattedAnswers() const {
    return getValue(settings_keys::showFormattedAnswers) != "false";
}

void AppConfig::setShowFormattedAnswers(bool on) const {
    setValue(settings_keys::showFormattedAnswers, on ? "true" : "false");
}

void AppConfig::setStreamAnswers(bool on) const {
    setValue(settings_keys::streamAnswers, on ? "true" : "false");
}

int AppConfig::getPosition(settings_keys::PositionKey key, int count) const {
    return parsePosition(getValue(key), count);
}

void AppConfig::setPosition(settings_keys::PositionKey key, int position) const {
    setValue(key, std::to_string(position));
}

bool AppConfig::getFlag(settings_keys::FlagKey key) const {
    return getValue(key) == "true";
}

void AppConfig::setFlag(settings_keys::FlagKey key, bool on) const {
    setValue(key, on ? "true" : "false");
}

bool AppConfig::saveApiKey(const std::string& key, const std::string& value) const {
    return isApiKeyName(key) && writeApiKey(getConfigFilePath(), key, value);
}

std::string AppConfig::getApiKey(const std::string& key, KeyringAccess access) const {
    std::string value;
    if (isApiKeyName(key)) {
        // The flag starts afresh for this call, so a store that failed earlier is tried again.
        bool useSecretStore = true;
        readApiKey(getConfigFilePath(), key, access, useSecretStore, value);
    }
    return value;
}

ApiKeyStatus AppConfig::getApiKeyStatus(const std::string& key, KeyringAccess access) const {
    if (!isApiKeyName(key)) {
        return {};
    }
    bool useSecretStore = true;
    std::string value;
    return readApiKey(getConfigFilePath(), key, access, useSecretStore, value);
}

std::string AppConfig::getRoleValue(const std::string& roleId, const std::string& key) const {
    return settings_files::readLineValue(getRoleConfigFilePath(roleId), key);
}

void AppConfig::setRoleValue(const std::string& roleId, const std::string& key, const std::string& value) const {
    settings_files::writeLineValue(getRoleConfigFilePath(roleId), key, value);
}

void AppConfig::saveRoleText(const std::string& roleId, const std::string& textName, const std::string& text) const {
    // Without this test any unknown name would fall to the second choice below and overwrite the
    // requirements file.
    if (textName != roleDescriptionName && textName != requirementsName) {
        return;
    }
    RoleTextFilePaths paths = getRoleTextFilePaths(roleId);
    settings_files::writeWholeFile(textName == roleDescriptionName ? paths.roleDescription : paths.requirements, text);
}

RoleTexts AppConfig::loadRoleTexts(const std::string& roleId) const {
    RoleTextFilePaths paths = getRoleTextFilePaths(roleId);
    return {settings_files::readWholeFile(paths.roleDescription), settings_files::readWholeFile(paths.requirements)};
}

ApiKeyPresence AppConfig::getApiKeyPresence() const {
    const std::string path = getConfigFilePath();
    // Shared by the three reads below: if the store fails on the OpenAI key, the other two go
    // straight to the settings file and the environment. A locked keyring leaves it true, so each
    // key is still looked up.
    bool useSecretStore = true;
    std::string value;
    const auto present = [&](const std::string& key) {
        readApiKey(path, key, KeyringAccess::WithoutPrompt, useSecretStore, value);
        return !value.empty();
    };
    ApiKeyPresence presence;
    presence.openAI = present(settings_keys::openaiApiKey);
    presence.anthropic = present(settings_keys::claudeAiApiKey);
    presence.gemini = present(settings_keys::geminiApiKey);
    return presence;
}
