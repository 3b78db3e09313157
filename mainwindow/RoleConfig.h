#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>

// Reports the current value of one element of the form: nothing, a bool, a Glib::ustring or a
// std::vector<SelectedFileInfo>. Getters read live window state and have no side effects.
using ElementValueGetter = std::function<std::any()>;

// The elements of one role, by name (a widget name, or selectedFilesData), in byte order of the names.
using RoleConfig = std::map<std::string_view, ElementValueGetter>;

// Whether a reported value shows its element: anything but false or nothing (an empty text still shows).
bool isShownValue(const std::any& value);
