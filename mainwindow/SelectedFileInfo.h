#pragma once

#include <string>

// One attached file: the path the file chooser returned and the short name shown in the strip (UTF-8).
struct SelectedFileInfo {
    std::string fullPath;
    std::string displayName;

    bool operator==(const SelectedFileInfo&) const = default;
};
