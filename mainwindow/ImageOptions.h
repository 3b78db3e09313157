#pragma once

#include "text/ProviderTraits.h"

#include <optional>
#include <string>
#include <vector>

class AppCatalog;

// Which options an image model offers, worked out from its id and provider; no GTK here.

enum class ImageModelClass {
    OpenAI,      // provider OpenAI: dall-e-2, dall-e-3 and the GPT image models
    Imagen,      // provider Gemini with "imagen" in the model id
    GeminiImage, // any other Gemini model: a Gemini model that answers with an image
    Other,       // anything else
};

ImageModelClass classifyImageModel(const std::string& modelId, std::optional<Provider> provider);

// The option controls (each with its caption) the image toolbar shows.
struct ImageOptionVisibility {
    bool size = false;
    bool quality = false;
    bool style = false;
    bool background = false;
    bool aspectRatio = false;
    bool geminiImageSize = false;
    bool watermark = false;
    bool imagenCompressionQuality = false;
    bool openAIOutputCompression = false;
};

// outputFormat is the format the image file will get (png, jpeg, ...); the JPEG quality only matters for jpeg.
ImageOptionVisibility getImageOptionVisibility(ImageModelClass modelClass, const std::string& modelId,
                                               bool watermarkAllowed, const std::string& outputFormat);

// Size and quality lists of an OpenAI model's family (dall-e-2's for every model but the GPT image models and
// dall-e-3).
const std::vector<std::string>& getImageSizes(const AppCatalog& catalog, const std::string& modelId);
const std::vector<std::string>& getImageQualities(const AppCatalog& catalog, const std::string& modelId);

// The whole number a text starts with, read like std::stoi: leading white space and a sign are allowed,
// anything after the digits is ignored. Nothing when there are no digits or the number does not fit an int.
std::optional<int> parseLeadingInteger(const std::string& text);

// A position pulled into a list of the given size: past the end gives the last entry, below 0 the first.
// A size of 0 gives 0.
int clampPosition(int position, int size);
