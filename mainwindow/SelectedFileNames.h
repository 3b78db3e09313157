#pragma once

#include "mainwindow/SelectedFileInfo.h"

#include <string>
#include <vector>

// The attached paths followed by the newly chosen ones, sorted by bytes and without duplicates.
std::vector<std::string> mergeSelectedPaths(const std::vector<SelectedFileInfo>& attached,
                                            const std::vector<std::string>& chosen);

// One record per path, in the same order. A single file is named by its file name; several files by their path
// relative to the folder they all share (resolved on disk as far as it exists), or by their file names when
// they share none or a relative path cannot be formed.
std::vector<SelectedFileInfo> buildSelectedFileInfos(const std::vector<std::string>& paths);
