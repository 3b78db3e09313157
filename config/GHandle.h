#pragma once

#include <glib-object.h>

#include <memory>

// How GLib objects are owned here. A handle that lives in one scope is declared with g_autoptr(Type), a string or
// block from g_malloc with g_autofree, a string vector with g_auto(GStrv); ownership leaves the scope through
// g_steal_pointer. A handle kept beyond one scope (returned, held by a class or a container) is a GHandle: the
// object is released with `release`, g_object_unref unless the type has its own function.
template <auto release> struct GRelease {
    template <typename T> void operator()(T* handle) const { release(handle); }
};

template <typename T, auto release = g_object_unref> using GHandle = std::unique_ptr<T, GRelease<release>>;
