/*
 * Looks up a text in the language current at the call.
 */
#include "mainwindow/WindowAreaContext.h"

std::string WindowAreaContext::text(const std::string& key) const {
    return texts.getText(languagePosition, key);
}
