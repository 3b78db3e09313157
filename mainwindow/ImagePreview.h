#pragma once

#include "config/NewestAnswer.h"
#include "mainwindow/WorkerChannel.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/picture.h>

#include <map>
#include <string>
#include <string_view>

// The image role's last picture, scaled to fit with its aspect kept, above its file name. A picture is decoded
// (and scaled down to preview size) off the main loop, so one of tens of megabytes never holds up the window; a
// click asks for it to be opened in the desktop's viewer.
class ImagePreview : public Gtk::Box {
public:
    // Decoded pictures come back through the channel, which must close before the preview goes.
    explicit ImagePreview(WorkerChannel& channel);
    ImagePreview(const ImagePreview&) = delete;
    ImagePreview& operator=(const ImagePreview&) = delete;

    void registerNamedWidgets(std::map<std::string_view, Gtk::Widget*>& namedWidgets);

    // Shows the picture of that file, once decoded; "" empties the preview.
    void showFile(const std::string& path);
    const std::string& getFile() const { return file; }
    // Whether the shown file's picture has been decoded and is on screen.
    bool hasPicture() const { return pictureShown; }

    sigc::signal<void()> signalActivated;

    Gtk::Picture picture;
    Gtk::Label labelFileName;

private:
    void decode(const std::string& path, NewestAnswer::Ticket ticket);

    WorkerChannel& channel;
    std::string file;
    // Only the picture of the file shown last is put on screen.
    NewestAnswer decodes;
    bool pictureShown = false;
};
