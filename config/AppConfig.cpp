#include "config/AppConfig.h"

AppConfig::AppConfig() = default;
std::string AppConfig::getConfigFolder() const {
    return {};
}
std::string AppConfig::getConfigFilePath() const {
    return {};
}
std::string AppConfig::getRoleConfigFilePath(const std::string&) const {
    return {};
}
RoleTextFilePaths AppConfig::getRoleTextFilePaths(const std::string&) const {
    return {};
}
std::string AppConfig::getTempFolder() const {
    return {};
}
void AppConfig::clearTempFolder() const {}
std::string AppConfig::getValue(const std::string&) const {
    return {};
}
void AppConfig::setValue(const std::string&, const std::string&) const {}
std::string AppConfig::getRoleValue(const std::string&, const std::string&) const {
    return {};
}
void AppConfig::setRoleValue(const std::string&, const std::string&, const std::string&) const {}
void AppConfig::saveRoleText(const std::string&, const std::string&, const std::string&) const {}
RoleTexts AppConfig::loadRoleTexts(const std::string&) const {
    return {};
}
ApiKeyPresence AppConfig::getApiKeyPresence() const {
    return {};
}
ModelNameLists AppConfig::getModelNameLists() const {
    return {};
}
ProviderModelLists AppConfig::getProviderModelLists() const {
    return {};
}
TypeModelLists AppConfig::getTypeModelLists() const {
    return {};
}
std::string AppConfig::getProviderOfModel(const std::string&) const {
    return {};
}
std::string AppConfig::getTypeOfModel(const std::string&) const {
    return {};
}
void AppConfig::saveProviderModelLists(const ProviderModelLists&) const {}
void AppConfig::saveTypeModelLists(const TypeModelLists&) const {}
void AppConfig::addModel(const std::string&, const std::string&, const std::string&, const std::string&) const {}
void AppConfig::modifyModel(int, const std::string&, const std::string&, const std::string&, const std::string&) const {
}
void AppConfig::removeModel(int) const {}
std::string AppConfig::guessProviderFromNames(const std::string&, const std::string&) {
    return {};
}
bool AppConfig::isApiKeyName(const std::string&) {
    return false;
}
std::string AppConfig::readLineValue(const std::string&, const std::string&) const {
    return {};
}
void AppConfig::writeLineValue(const std::string&, const std::string&, const std::string&) const {}
