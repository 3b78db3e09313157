#pragma once

#include <glib.h>

#include <string>

// Pictures pasted into a message are kept as files of their own, so they stay attached after a restart.

// $XDG_DATA_HOME/Parlavox/attachments, beside the kept conversations.
std::string pastedPicturesFolder();

// Writes the PNG into the folder (made readable by the user alone if new) under a name of its own,
// pasted-<UTC time>.png, numbered when that is taken, readable by the user alone; returns its path. Throws
// std::runtime_error with the reason; a file is either written whole or not left behind. Call it off the main loop.
std::string writePastedPicture(const std::string& folder, GBytes* png);
