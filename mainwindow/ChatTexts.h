#pragma once

#include "communication/JsonBody.h" // makeValidUtf8: GTK's text widgets refuse invalid UTF-8

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Small texts of the chat log and the result panes.

// The local time as "2025-03-07 14:05:09 +01:00": date, time and the UTC offset.
std::string getCurrentTimestamp();

// The last component of a path ("speech_1.wav" for "/tmp/out/speech_1.wav"); the text itself without a "/".
std::string fileNameOf(const std::string& path);

// The log's note on the options an image model refused, as (request member, value asked for), in the language of
// `text` (which gives the interface text of a key); "" when there are none.
std::string leftOutOptionsNote(const std::vector<std::pair<std::string, std::string>>& leftOut,
                               const std::function<std::string(const std::string&)>& text);
