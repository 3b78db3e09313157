#include "text/AppCatalog.h"

#include <iterator>
#include <stdexcept>

AppCatalog::AppCatalog() {}

const std::string& AppCatalog::itemAt(const std::vector<std::string>& list, int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= list.size())
        throw std::out_of_range("catalogue position out of range");
    return list[static_cast<std::size_t>(position)];
}

const std::map<std::string, std::string>& AppCatalog::voicesOf(const std::string& providerId) const {
    return providerId == "google_gemini" ? geminiVoices : openaiVoices;
}

std::string AppCatalog::getVoiceIdAt(const std::string& providerId, int position) const {
    const auto& voices = voicesOf(providerId);
    if (position < 0 || static_cast<std::size_t>(position) >= voices.size())
        return {};
    auto it = voices.begin();
    std::advance(it, position);
    return it->first;
}

std::vector<std::string> AppCatalog::getVoiceDisplayNames(const std::string& providerId) const {
    std::vector<std::string> names;
    for (const auto& [id, name] : voicesOf(providerId))
        names.push_back(name);
    return names;
}

std::string AppCatalog::getOutputKind(const std::string& roleId) const {
    if (roleId == "translator")
        return "translation";
    if (roleId == "writing_helper")
        return "modified_text";
    if (roleId == "writer")
        return "written_text";
    return "text";
}
