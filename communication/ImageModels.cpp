/*
 * Tells image model families apart by case-sensitive matches on the id.
 */
#include "communication/ImageModels.h"

bool isGptImageModel(const std::string& modelId) {
    return modelId.rfind("gpt-image", 0) == 0;
}

bool isImagenModel(const std::string& modelId) {
    return modelId.find("imagen") != std::string::npos;
}
