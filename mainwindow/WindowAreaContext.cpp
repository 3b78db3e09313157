#include "mainwindow/WindowAreaContext.h"

#include "mainwindow/WindowTexts.h"

std::string WindowAreaContext::text(const std::string& key) const {
    return getWindowText(texts, languagePosition, key);
}
