// The settings line format: reading never fails, and writing a key changes that key's value and no other.
#include "FuzzSupport.h"

#include "config/SettingsFiles.h"
#include "config/TextHelpers.h"

using namespace settings_files;

namespace {

// A key or value the program itself would write: no line break, no "=", no blanks around a key.
bool writable(const std::string& text, bool isKey) {
    if (text.find_first_of("\n=") != std::string::npos) {
        return false;
    }
    return !isKey || (!text.empty() && trimText(text) == text);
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
    if (!writable(key, true) || !writable(value, false)) {
        return 0;
    }
    const std::string written = withLineValue(content, key, value);
    fuzz::check(findLineValue(written, key) == trimText(value), "a written value reads back");
    if (other != key) {
        fuzz::check(findLineValue(written, other) == before, "writing one key leaves another alone");
    }
    std::optional<std::string> removed = withoutLineValue(written, key);
    fuzz::check(removed.has_value(), "a written key can be removed");
    fuzz::check(findLineValue(*removed, key).empty(), "a removed key reads empty");
    if (other != key) {
        fuzz::check(findLineValue(*removed, other) == before, "removing one key leaves another alone");
    }
    return 0;
}
