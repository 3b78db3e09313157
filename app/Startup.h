#pragma once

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

// Asks GTK for the dark variant of the theme so that GTK parses its theme once, already dark: asking after GTK
// loaded its theme makes it parse the theme a second time. Call before the application runs. The request goes in a
// settings.ini of the program's own, at the end of the system configuration folders GTK reads when it creates
// its settings; the user's own settings.ini is read after it and still names the theme. In the startup handler the
// user's XDG_CONFIG_DIRS is put back (programs started later see the user's own), and the dark variant is asked
// the ordinary way should GTK not have read the file.
void requestDarkTheme(Gtk::Application& application);
