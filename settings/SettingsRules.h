#pragma once

#include "config/AppConfig.h"
#include "text/AppCatalog.h"
#include "text/ProviderTraits.h"

#include <optional>
#include <string>
#include <vector>

// The rules of the settings pages that need no widgets: label widths per language, output file types and paths,
// the checks before a model is saved, and which message the API keys page shows.
namespace settings_rules {

// Width requests in pixels of the labels whose captions differ most in length between the languages.
struct LabelWidths {
    int role;
    int temperature;
    int modelForm; // display name, model type and provider labels
    int modelId;
    int speechSection;
    int imageSection;
};

// English for any position other than 1 (Polish) and 2 (Chinese).
LabelWidths labelWidthsFor(int languagePosition);

// The file types offered for the output of a speech or image model, by the model's provider (and id).
std::vector<std::string> speechFileTypes(const AppCatalog& catalog, std::optional<Provider> provider,
                                         const std::string& modelId);
std::vector<std::string> imageFileTypes(const AppCatalog& catalog, std::optional<Provider> provider,
                                        const std::string& modelId);

// Position of "." + format in the types ("jpeg" counts as ".jpg"); 0 when the format is not offered.
int fileTypePosition(const std::vector<std::string>& types, const std::string& format);

// An output path as the page shows it: the file name without its extension and the folder ("" when none).
struct OutputPathParts {
    std::string name;
    std::string folder;
};
OutputPathParts splitOutputPath(const std::string& path);

// folder + separator + name + type, or "" when one of the three is empty (nothing is stored then).
std::string joinOutputPath(const std::string& folder, const std::string& name, const std::string& type);

// Whether a display name or model id would break the comma lists or key lines it is stored in.
bool hasForbiddenNameCharacters(const std::string& name);

enum class ModelSaveCheck {
    Incomplete,          // a name is empty or no type is chosen: nothing happens
    MissingProvider,     // please_select_ai_provider
    ForbiddenCharacters, // model_name_invalid_characters
    NameExists,          // name_exists
    Accepted,
};

// The checks of the models page's Save, in order. skipPosition is the model being modified (-1 when adding):
// its own names do not count as duplicates.
ModelSaveCheck checkModelSave(const ModelNameLists& lists, const std::string& customName, const std::string& modelId,
                              bool typeChosen, bool providerChosen, int skipPosition);

// The text key of the API keys page's message for the key at a position of apiKeyNames.
std::string apiKeyMessageKey(int keyPosition, bool stored, bool replacing);

} // namespace settings_rules
