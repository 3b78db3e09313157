/*
 * Settles where generated images and speech are saved and in which format. A path comes from the
 * settings, or from a user folder plus a default name; it is split at the last dot of its base
 * name, the extension is checked against what the model's provider can produce, and the path is
 * put together again. The format word is returned beside the path. Turning such a path into an
 * unused, time-stamped one is a separate step for the caller, and that step touches the disk by
 * creating the folder.
 */
#include "communication/OutputPaths.h"

#include "communication/ModelFamilies.h"
#include "text/ProviderTraits.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

// g_build_filename skips empty elements, so an empty folder gives the bare name and a relative
// path stays relative.
std::string buildPath(const std::string& folder, const std::string& name) {
    g_autofree gchar* joined = g_build_filename(folder.c_str(), name.c_str(), nullptr);
    return joined;
}

// A configured path is returned as it stands. Without one, the name goes into the user's special
// folder, or stays relative to the working directory when the system reports no such folder.
std::string configuredPath(const AppConfig& config, settings_keys::TextKey key, GUserDirectory folder,
                           const char* name) {
    std::string path = config.getValue(key);
    if (!path.empty()) {
        return path;
    }
    const char* special = g_get_user_special_dir(folder);
    return special != nullptr ? buildPath(special, name) : std::string(name);
}

struct PathParts {
    std::string folder;
    std::string baseName;
    std::string stem;      // base name up to its last "."
    std::string extension; // after the last ".", without it; empty without a "."
    bool hasDot = false;
};

// "pics/a.b.png" gives folder "pics", stem "a.b" and extension "png". A trailing dot, as in "a.",
// sets hasDot but leaves the extension empty.
PathParts splitPath(const std::string& path) {
    std::filesystem::path fsPath(path);
    PathParts parts;
    parts.folder = fsPath.parent_path().string();
    parts.baseName = fsPath.filename().string();
    auto dot = parts.baseName.rfind('.');
    parts.hasDot = dot != std::string::npos;
    parts.stem = parts.hasDot ? parts.baseName.substr(0, dot) : parts.baseName;
    parts.extension = parts.hasDot ? parts.baseName.substr(dot + 1) : std::string();
    return parts;
}

// ".jpg" for jpeg, else "." and the word.
std::string extensionOf(const std::string& format) {
    return format == "jpeg" ? std::string(".jpg") : std::string(".").append(format);
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A model without a known provider compares unequal to both providers here and is judged by the
// catalogue. The catalogue lists extensions with their dot, so the format word goes through
// extensionOf first.
bool imageFormatAllowed(const AppConfig& config, std::optional<Provider> provider, const std::string& modelId,
                        const std::string& format) {
    if (provider == Provider::OpenAI) {
        return isGptImageModel(modelId) ? contains({"png", "jpeg", "webp"}, format) : contains({"png", "webp"}, format);
    }
    if (provider == Provider::Gemini) {
        return contains({"png", "jpeg"}, format);
    }
    return contains(config.getCatalog().imageExtensions, extensionOf(format));
}

} // namespace

std::pair<std::string, std::string> getImageOutputPath(const AppConfig& config, const std::string& modelId) {
    PathParts parts = splitPath(configuredPath(config, settings_keys::imageGenerationFilePath,
                                               G_USER_DIRECTORY_PICTURES, "generated_image.png"));
    std::string format = parts.hasDot ? parts.extension : "png";
    // The provider lists use the word "jpeg" while files end in ".jpg": "cat.jpg" becomes format
    // "jpeg" here, and extensionOf turns it back into "cat.jpg".
    if (format == "jpg") {
        format = "jpeg";
    }
    if (!imageFormatAllowed(config, config.getProviderOfModel(modelId), modelId, format)) {
        format = "png";
    }
    // The name is rebuilt even when the format was accepted, so a configured "cat.jpeg" is saved
    // as "cat.jpg".
    std::string name = parts.stem + extensionOf(format);
    return {buildPath(parts.folder, name), format};
}

std::string withImageExtension(const std::string& path, const std::string& format) {
    const PathParts parts = splitPath(path);
    return buildPath(parts.folder, parts.stem + extensionOf(format));
}

std::pair<std::string, std::string> getSpeechOutputPath(const AppConfig& config, const std::string& modelId) {
    std::string configured =
        configuredPath(config, settings_keys::ttsAudioFilePath, G_USER_DIRECTORY_DOWNLOAD, "tts_audio.mp3");
    PathParts parts = splitPath(configured);
    const std::optional<Provider> provider = config.getProviderOfModel(modelId);
    if (provider == Provider::Gemini) {
        // Whatever Gemini sends is saved as a WAV file.
        return {buildPath(parts.folder, parts.stem + ".wav"), "wav"};
    }
    // The Realtime API sends raw PCM, which is written as a WAV file.
    if (isRealtimeSpeechModel(modelId, provider)) {
        return {buildPath(parts.folder, parts.stem + ".wav"), "wav"};
    }
    // Catalogue entries carry the dot, hence the one added here. A match returns the configured
    // path untouched; otherwise the last extension is replaced, or ".mp3" is added to a name
    // without a dot.
    if (contains(config.getCatalog().openaiAudioExtensions, std::string(".").append(parts.extension))) {
        return {configured, parts.extension};
    }
    return {buildPath(parts.folder, parts.stem + ".mp3"), "mp3"};
}

std::string makeTimestampedPath(const std::string& path) {
    g_autoptr(GDateTime) now = g_date_time_new_now_local();
    g_autofree gchar* stamp = g_date_time_format(now, "%Y%m%d%H%M%S");
    return makeTimestampedPath(path, stamp != nullptr ? stamp : "");
}

// With stamp "T", "out/a.png" becomes "out/a_T.png", then "out/a_T_2.png" if that is taken. The
// name is merely unused at the moment of the check, as nothing reserves it.
std::string makeTimestampedPath(const std::string& path, const std::string& timestamp) {
    std::filesystem::path fsPath(path);
    const std::filesystem::path folder = fsPath.parent_path();
    const std::string stem = fsPath.stem().string();
    const std::string extension = fsPath.extension().string();

    if (!folder.empty()) {
        std::error_code error;
        // A folder that already exists is no error here.
        std::filesystem::create_directories(folder, error);
        if (error) {
            throw std::runtime_error(std::string("Failed to create directory: ") + error.message());
        }
    }
    // Two files made within the same second must not overwrite each other.
    for (int counter = 1;; ++counter) {
        std::string name = stem + "_" + timestamp;
        if (counter > 1) {
            name += '_';
            name += std::to_string(counter);
        }
        name += extension;
        std::filesystem::path candidate = folder.empty() ? std::filesystem::path(name) : folder / name;
        std::error_code error;
        // symlink_status doesn't follow links, so a link whose target is gone still counts as
        // taken. If the status can't be read, exists gives false and the candidate is returned,
        // which keeps the loop from running on.
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, error))) {
            return candidate.string();
        }
    }
}
