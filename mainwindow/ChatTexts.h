#pragma once

#include "communication/JsonBody.h" // makeValidUtf8: GTK's text widgets refuse invalid UTF-8

#include <string>

// Small texts of the chat log and the result panes.

// The local time as "2025-03-07 14:05:09 +01:00": date, time and the UTC offset.
std::string getCurrentTimestamp();

// The last component of a path ("speech_1.wav" for "/tmp/out/speech_1.wav"); the text itself without a "/".
std::string fileNameOf(const std::string& path);
