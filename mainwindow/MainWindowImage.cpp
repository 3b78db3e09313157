/*
 * Opens the last image in the desktop's default application, without waiting for it to start. If
 * the path is empty or the file is gone, the button is hidden instead.
 */
#include "mainwindow/MainWindow.h"

#include <giomm/appinfo.h>
#include <giomm/file.h>
#include <glibmm/fileutils.h>

void MainWindow::whenButtonShowImageClicked() {
    if (lastImageFilePath.empty() || !Glib::file_test(lastImageFilePath, Glib::FileTest::EXISTS)) {
        imageAvailable = false;
        buttonShowImage.set_visible(false);
        return;
    }
    try {
        // The URI form escapes special characters, so a space in the path becomes %20.
        const std::string uri = Gio::File::create_for_path(lastImageFilePath)->get_uri();
        // A launch that fails later is reported through the finish call in the callback, which the
        // outer catch cannot reach, so the callback needs its own.
        Gio::AppInfo::launch_default_for_uri_async(uri, get_display()->get_app_launch_context(),
                                                   [](Glib::RefPtr<Gio::AsyncResult>& result) {
                                                       try {
                                                           Gio::AppInfo::launch_default_for_uri_finish(result);
                                                       } catch (const Glib::Error&) {
                                                           // No viewer for images: the desktop offers nothing to open
                                                           // it with.
                                                       }
                                                   });
    } catch (const Glib::Error&) {
    }
}
