// The settings line format: reading never fails, and writing a key changes that key's value and no other.
#include "FuzzSupport.h"

#include "config/SettingsFiles.h"
#include "config/TextHelpers.h"

using namespace settings_files;

namespace {

// A key the program itself would write: no line break, no "=", no blanks around it.
bool writableKey(const std::string& key) {
    return !key.empty() && key.find_first_of("\r\n=") == std::string::npos && trimText(key) == key;
}

// How many lines belong to the key (a one-line content from which the key can be removed is such a line).
std::size_t linesOfKey(const std::string& content, const std::string& key) {
    std::size_t count = 0;
    for (const std::string& line : splitText(content, '\n')) {
        count += withoutLineValue(line, key).has_value() ? 1 : 0;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::string key = input.text();
    const std::string other = input.text();
    const std::string value = input.text();
    const std::string content = input.remainder();

    const std::string before = findLineValue(content, other);
    findLineValue(content, key);
    withoutLineValue(content, key);
    if (!writableKey(key)) {
        return 0;
    }
    if (!canHoldValue(value)) {
        fuzz::check(withLineValue(content, key, value) == content, "a value no line can hold changes nothing");
        return 0;
    }
    const std::string written = withLineValue(content, key, value);
    fuzz::check(findLineValue(written, key) == trimText(value), "a written value reads back, \"=\" included");
    if (other != key) {
        fuzz::check(findLineValue(written, other) == before, "writing one key leaves another alone");
    }
    const std::size_t keyLines = linesOfKey(content, key);
    fuzz::check(linesOfKey(written, key) == (keyLines == 0 ? 1 : keyLines),
                "a rewrite replaces the key's lines and adds one only when there was none");
    std::optional<std::string> removed = withoutLineValue(written, key);
    fuzz::check(removed.has_value(), "a written key can be removed");
    fuzz::check(findLineValue(*removed, key).empty(), "a removed key reads empty");
    if (other != key) {
        fuzz::check(findLineValue(*removed, other) == before, "removing one key leaves another alone");
    }
    return 0;
}
