#pragma once

#include <gtkmm/textbuffer.h>

#include <string>

namespace parlavox_test {

// A buffer's text with its anchors, then every place where the set of tags changes, with the tags from there on.
// The room kept under a code block not yet in sight is left out: where it is, the block is.
inline std::string describeBuffer(const Glib::RefPtr<Gtk::TextBuffer>& buffer) {
    std::string description = buffer->get_slice(buffer->begin(), buffer->end()).raw() + "\n";
    for (auto iter = buffer->begin(); !iter.is_end();) {
        description += std::to_string(iter.get_offset()) + ":";
        for (const auto& tag : iter.get_tags()) {
            if (tag->property_name().get_value().rfind("md-code-room-", 0) != 0) {
                description += " " + tag->property_name().get_value();
            }
        }
        description += "\n";
        if (!iter.forward_to_tag_toggle({})) {
            break;
        }
    }
    return description;
}

} // namespace parlavox_test
