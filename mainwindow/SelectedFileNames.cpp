/*
 * Merges attached and newly chosen paths into one list and gives the paths short display names,
 * cut down by the deepest folder they share. The sorted list without duplicates that the first
 * public function returns can go straight into the second. Full paths are kept unchanged beside
 * the names.
 */
#include "mainwindow/SelectedFileNames.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The longest run of leading components that both paths share (the root counts as a component).
fs::path commonLeadingPath(const fs::path& first, const fs::path& second) {
    // Compares whole components, so /a/bc and /a/b share only /a.
    fs::path common;
    auto a = first.begin();
    auto b = second.begin();
    for (; a != first.end() && b != second.end() && *a == *b; ++a, ++b) {
        common /= *a;
    }
    return common;
}

std::string fileNameOf(const fs::path& path) {
    return path.filename().string();
}

std::string displayNameUnder(const fs::path& base, const fs::path& path) {
    std::error_code error;
    fs::path relative = fs::relative(path, base, error);
    if (error || relative.empty()) {
        return fileNameOf(path);
    }
    return relative.make_preferred().string();
}

} // namespace

std::vector<std::string> mergeSelectedPaths(const std::vector<SelectedFileInfo>& attached,
                                            const std::vector<std::string>& chosen) {
    std::vector<std::string> paths;
    paths.reserve(attached.size() + chosen.size());
    for (const SelectedFileInfo& file : attached) {
        paths.push_back(file.fullPath);
    }
    paths.insert(paths.end(), chosen.begin(), chosen.end());
    std::sort(paths.begin(), paths.end());
    // unique drops only neighbouring equals, so the sort has to come first.
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

std::vector<SelectedFileInfo> buildSelectedFileInfos(const std::vector<std::string>& paths) {
    std::vector<SelectedFileInfo> infos;
    if (paths.size() == 1) {
        infos.push_back({paths.front(), fileNameOf(paths.front())});
        return infos;
    }
    fs::path base;
    if (!paths.empty()) {
        try {
            base = fs::path(paths.front()).parent_path();
            // Each further parent folder can only shorten the base, and the loop ends once nothing
            // is shared. /d/a/x.txt and /d/b/y.txt give /d, so the names are a/x.txt and b/y.txt.
            for (std::size_t i = 1; i < paths.size() && !base.empty(); ++i) {
                base = commonLeadingPath(base, fs::path(paths[i]).parent_path());
            }
        } catch (const std::exception&) {
            // An empty base means plain file names for the whole list.
            base.clear();
        }
    }
    for (const std::string& path : paths) {
        infos.push_back({path, base.empty() ? fileNameOf(path) : displayNameUnder(base, path)});
    }
    return infos;
}
