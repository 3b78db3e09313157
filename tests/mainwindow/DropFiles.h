#pragma once

#include "mainwindow/MainWindow.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace parlavox_test {

// The window's drop target for files, on the widget that holds the form.
inline GtkDropTarget* fileDropTarget(MainWindow& window) {
    GListModel* controllers = gtk_widget_observe_controllers(window.get_child()->gobj());
    GtkDropTarget* found = nullptr;
    for (guint i = 0; found == nullptr && i < g_list_model_get_n_items(controllers); ++i) {
        GObject* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_DROP_TARGET(controller)) {
            found = GTK_DROP_TARGET(controller);
        }
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    return found;
}

// Drops the files on the window as a file manager would; whether the window took them.
inline bool dropFiles(MainWindow& window, const std::vector<std::string>& paths) {
    GtkDropTarget* target = fileDropTarget(window);
    if (target == nullptr) {
        return false;
    }
    GSList* files = nullptr;
    for (const std::string& path : paths) {
        files = g_slist_append(files, g_file_new_for_path(path.c_str()));
    }
    GValue value = G_VALUE_INIT;
    g_value_init(&value, GDK_TYPE_FILE_LIST);
    g_value_take_boxed(&value, gdk_file_list_new_from_list(files));
    g_slist_free_full(files, g_object_unref);
    gboolean taken = FALSE;
    g_signal_emit_by_name(target, "drop", &value, 20.0, 20.0, &taken);
    g_value_unset(&value);
    return taken;
}

} // namespace parlavox_test
