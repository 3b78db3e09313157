#pragma once

#include <optional>
#include <string>

// File access of the settings store. Every whole read and every whole rewrite holds one process-wide lock,
// and every rewrite goes to a temporary file that then replaces the old one, so a reader on another thread
// or in another process sees either the old or the new content, never a partial file.
namespace settings_files {

// The value of the first "key = value" line of a line-format file, trimmed, or "" when there is none.
std::string readLineValue(const std::string& path, const std::string& key);

// Replaces every line of the key with "key = value", or appends one when there is none. A file that exists
// but cannot be read is left alone rather than replaced by a single line.
void writeLineValue(const std::string& path, const std::string& key, const std::string& value);

// Drops every line of the key; the file is rewritten only when it had one.
void removeLineValue(const std::string& path, const std::string& key);

// The same rules on a file's content, for a caller that already holds it. withoutLineValue gives nothing when
// the content has no line of the key (so the file need not be rewritten).
std::string findLineValue(const std::string& content, const std::string& key);
std::string withLineValue(const std::string& content, const std::string& key, const std::string& value);
std::optional<std::string> withoutLineValue(const std::string& content, const std::string& key);

// Whole-file texts: a missing or unreadable file reads as "".
std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& text);

} // namespace settings_files
