#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace parlavox_test {

// A new folder under the system temp folder; the caller removes it.
std::string makeTempFolder(const std::string& prefix);

// Removes a folder and everything below it; missing folders are fine.
void removeTree(const std::string& path);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

// The names of every entry of a folder, hidden ones included, sorted; empty when it cannot be read.
std::vector<std::string> folderEntries(const std::string& folder);

// The private configuration folder of the running test ($XDG_CONFIG_HOME/Parlavox).
std::string configFolder();

// Iterates the default main context until the condition holds or the deadline passes.
bool iterateUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds deadline = std::chrono::milliseconds(5000));

// Iterates the default main context for a while, e.g. to let a timeout fire.
void iterateFor(std::chrono::milliseconds duration);

} // namespace parlavox_test
