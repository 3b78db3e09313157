/*
 * Gives a caption label its text, left alignment and requested width in one call.
 */
#include "settings/SettingsWidgets.h"

namespace settings_widgets {

void setCaption(Gtk::Label& label, const std::string& text, int width) {
    label.set_text(text);
    label.set_xalign(0.0f);
    label.set_size_request(width, -1);
}

} // namespace settings_widgets
