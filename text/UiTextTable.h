#pragma once

#include <span>

// One interface text in the three interface languages (English, Polish, Chinese), UTF-8.
struct UiTextRow {
    const char* key;
    const char* en;
    const char* pl;
    const char* zh;
};

// The built-in interface text table, in table order.
std::span<const UiTextRow> uiTextRows();
