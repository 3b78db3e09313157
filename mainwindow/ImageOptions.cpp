/*
 * Works out from a model id and provider what the image toolbar offers: a model class, the
 * controls to show, and the size and quality lists. The class comes first because the visibility
 * depends on it, while the list getters look at the id alone. No function keeps state, and the
 * lists are references into the catalog, valid only while it lives.
 */
#include "mainwindow/ImageOptions.h"

#include "communication/ModelFamilies.h"
#include "text/AppCatalog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

ImageModelClass classifyImageModel(const std::string& modelId, std::optional<Provider> provider) {
    if (provider == Provider::OpenAI) {
        return ImageModelClass::OpenAI;
    }
    if (provider == Provider::Gemini) {
        return isImagenModel(modelId) ? ImageModelClass::Imagen : ImageModelClass::GeminiImage;
    }
    // An empty provider equals neither value above, so it ends here too, and Other leaves every
    // option hidden.
    return ImageModelClass::Other;
}

ImageOptionVisibility getImageOptionVisibility(ImageModelClass modelClass, const std::string& modelId,
                                               bool watermarkAllowed, const std::string& outputFormat) {
    ImageOptionVisibility shown;
    if (modelClass == ImageModelClass::OpenAI) {
        const bool gptImage = isGptImageModel(modelId);
        shown.size = true;
        shown.quality = true;
        // An exact match: a longer id that merely starts with this name gets no style control.
        shown.style = modelId == "dall-e-3";
        shown.background = gptImage;
        shown.openAIOutputCompression = gptImage;
    } else if (modelClass == ImageModelClass::Imagen) {
        shown.aspectRatio = true;
        shown.watermark = watermarkAllowed;
        shown.imagenCompressionQuality = outputFormat == "jpeg" || outputFormat == "jpg";
    } else if (modelClass == ImageModelClass::GeminiImage) {
        shown.aspectRatio = true;
        shown.geminiImageSize = true;
    }
    return shown;
}

const std::vector<std::string>& getImageSizes(const AppCatalog& catalog, const std::string& modelId) {
    if (isGptImageModel(modelId)) {
        return takesLargeImageSizes(modelId) ? catalog.gptImage2Sizes : catalog.gptImage1Sizes;
    }
    return modelId == "dall-e-3" ? catalog.dalle3Sizes : catalog.dalle2Sizes;
}

const std::vector<std::string>& getImageQualities(const AppCatalog& catalog, const std::string& modelId) {
    if (isGptImageModel(modelId)) {
        return takesHighestImageQualities(modelId) ? catalog.gptImage25Qualities : catalog.gptImage1Qualities;
    }
    return modelId == "dall-e-3" ? catalog.dalle3Qualities : catalog.dalle2Qualities;
}

std::optional<int> parseLeadingInteger(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol never clears errno, so an old ERANGE would make a good number look overflowed.
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // 3000000000 fits a 64-bit long but not an int, hence the explicit limits; "95%" passes and
    // gives 95.
    if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

int clampPosition(int position, int size) {
    // std::clamp needs low <= high, which size 0 would break with 0 and -1. For size 3, position 5
    // gives 2.
    if (size <= 0) {
        return 0;
    }
    return std::clamp(position, 0, size - 1);
}
