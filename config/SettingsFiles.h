#pragma once

#include <optional>
#include <string>

// File access of the settings store. Every whole read and every whole rewrite holds one process-wide lock,
// and every rewrite goes to a temporary file that then replaces the old one, so a reader on another thread
// or in another process sees either the old or the new content, never a partial file. A file that is a symbolic link
// stays one: the rewrite replaces the link's target.
namespace settings_files {

// Line format: "key = value" per line. A line belongs to a key when the text before its first "=", trimmed, is the
// key; its value is everything after that first "=", trimmed (so a value may itself contain "="). A line that ends
// right after its "=" is no entry. Every other line is kept as it is.

// The value of the first entry of the key in a line-format file, or "" when there is none.
std::string readLineValue(const std::string& path, const std::string& key);

// Replaces every line of the key with "key = value", or appends one when there is none. A file that exists
// but cannot be read is left alone rather than replaced by a single line, and so is every file when the value
// cannot be held by a line (see canHoldValue).
void writeLineValue(const std::string& path, const std::string& key, const std::string& value);

// Drops every line of the key; the file is rewritten only when it had one.
void removeLineValue(const std::string& path, const std::string& key);

// Whether a value survives a line: no line break in it. Blanks at its ends are not kept either (reading trims).
bool canHoldValue(const std::string& value);

// The same rules on a file's content, for a caller that already holds it. withoutLineValue gives nothing when
// the content has no line of the key (so the file need not be rewritten); withLineValue gives the content unchanged
// for a value no line can hold.
std::string findLineValue(const std::string& content, const std::string& key);
std::string withLineValue(const std::string& content, const std::string& key, const std::string& value);
std::optional<std::string> withoutLineValue(const std::string& content, const std::string& key);

// Whole-file texts: a missing or unreadable file reads as "".
std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& text);

} // namespace settings_files
