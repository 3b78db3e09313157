#include "config/TextHelpers.h"

std::vector<std::string> splitText(const std::string&, char) {
    return {};
}
std::string joinTexts(const std::vector<std::string>&, const std::string&) {
    return {};
}
std::string trimText(const std::string& text) {
    return text;
}
int parsePosition(const std::string&, int) {
    return 0;
}
