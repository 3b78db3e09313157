#pragma once

#include <memory>

namespace Gtk {
class Application;
}

// Whether GTK would have to do without OpenGL: no default display, or the display cannot prepare GL.
bool openGLUnavailable();

// Makes GTK draw with Cairo (GSK_RENDERER=cairo) when OpenGL is unavailable, unless the user chose a renderer.
// Needs the display GTK opens when the application starts up.
void chooseRenderer();

// Chooses the renderer in the application's startup, when GTK has opened its display and before the first window.
void chooseRendererAtStartup(Gtk::Application& application);

// Handler of the application's activate signal: creates a main window, adds it to the application and
// presents it once its first refresh has run on the main loop. The window lives until the process ends.
void on_activate(const std::shared_ptr<Gtk::Application>& application);
