#pragma once

#include "FuzzSupport.h"

#include <glib/gstdio.h>

#include <string>
#include <vector>

// A settings folder of its own and an empty output folder, for the targets that save pictures and audio.
namespace fuzz {

struct MediaFolders {
    std::string config;
    std::string output;
};

inline MediaFolders prepareMediaFolders() {
    MediaFolders folders;
    const std::string scratch = makeScratchFolder();
    folders.config = scratch + "/config";
    folders.output = scratch + "/out";
    g_mkdir_with_parents((folders.config + "/Parlavox").c_str(), 0700);
    g_mkdir_with_parents(folders.output.c_str(), 0700);
    // Read at each use by the settings store, so the targets never touch the real configuration.
    g_setenv("XDG_CONFIG_HOME", folders.config.c_str(), TRUE);
    const std::string settings = "image_generation_file_path = " + folders.output + "/generated_image.png\n" +
                                 "tts_audio_file_path = " + folders.output + "/tts_audio.mp3\n";
    g_file_set_contents((folders.config + "/Parlavox/Parlavox.ini").c_str(), settings.c_str(), -1, nullptr);
    return folders;
}

inline std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (GDir* dir = g_dir_open(folder.c_str(), 0, nullptr)) {
        while (const char* name = g_dir_read_name(dir)) {
            names.emplace_back(name);
        }
        g_dir_close(dir);
    }
    return names;
}

// After a save: exactly the one finished file, holding the reference decoding of the text; then removed.
inline void checkSavedFile(const std::string& folder, const std::string& path, std::string_view base64) {
    std::vector<std::string> names = folderEntries(folder);
    check(names.size() == 1 && folder + "/" + names.front() == path, "only the finished file is left");
    check(fileContent(path) == referenceDecode(base64), "the file holds the decoded bytes");
    g_unlink(path.c_str());
}

inline void checkNothingSaved(const std::string& folder) {
    check(folderEntries(folder).empty(), "a failed save leaves no file");
}

} // namespace fuzz
