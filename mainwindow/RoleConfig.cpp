/*
 * Tests a std::any by type, without throwing when it holds no bool.
 */
#include "mainwindow/RoleConfig.h"

bool isShownValue(const std::any& value) {
    if (!value.has_value()) {
        return false;
    }
    if (const bool* flag = std::any_cast<bool>(&value)) {
        return *flag;
    }
    return true;
}
