#include "mainwindow/ImageOptionBar.h"

#include "layout/AccessibleNames.h"

#include "communication/ModelFamilies.h"
#include "communication/OutputPaths.h"
#include "layout/DropDownItems.h"
#include "mainwindow/ImageOptions.h"
#include "text/Placeholders.h"
#include "text/RoleTraits.h"

#include <gtkmm/flowboxchild.h>
#include <gtkmm/stringlist.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace {

constexpr std::string_view barName = "boxToolBarImageGeneration";
constexpr std::array<std::string_view, 2> compressionEntryNames = {"entryImagenCompressionQuality",
                                                                   "entryOpenAIOutputCompression"};
// The option drop-downs, in the order of imageOptionControls.
constexpr std::array<const char*, 7> optionNames = {
    "dropdownImageSize",         "dropdownImageQuality",       "dropdownImageStyle",     "dropdownImageBackground",
    "dropdownImagenAspectRatio", "dropdownImagenAddWatermark", "dropdownGeminiImageSize"};

const std::string imageRole{roleTraits(AiRole::ImageGeneration).id};

void showOption(Gtk::Widget& caption, Gtk::Widget& control, bool shown) {
    caption.set_visible(shown);
    control.set_visible(shown);
}

// A refilled list starts on its first item: a request sends the selected text of the hidden lists too.
void fillDropDown(Gtk::DropDown& dropDown, const std::vector<std::string>& items) {
    setDropDownItems(dropDown, items);
    selectPosition(dropDown, 0);
}

// Selects a saved position pulled into the list and returns the position selected.
int selectClamped(Gtk::DropDown& dropDown, int position) {
    const int clamped = clampPosition(position, dropDownItemCount(dropDown));
    selectPosition(dropDown, clamped);
    return clamped;
}

// The number a compression entry holds, when it is a percentage (0 to 100).
std::optional<int> readPercentage(const Gtk::Entry& entry) {
    const std::optional<int> number = parseLeadingInteger(entry.get_text());
    if (!number || *number < 0 || *number > 100) {
        return std::nullopt;
    }
    return number;
}

// Whether the text is exactly a whole number from 0 to 100, as a user would write it.
bool isPercentageText(const std::string& text) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    return std::stoi(text) <= 100;
}

} // namespace

ImageOptionBar::ImageOptionBar(WindowAreaContext& context) : Gtk::Box(Gtk::Orientation::VERTICAL), context(context) {
    // One row while the form is wide enough, more rows when it is not: the options never widen the window.
    optionRows.set_selection_mode(Gtk::SelectionMode::NONE);
    optionRows.set_homogeneous(false);
    optionRows.set_max_children_per_line(9);
    optionRows.set_column_spacing(12);
    optionRows.set_row_spacing(4);
    optionRows.set_hexpand(true);
    append(optionRows);
    addOption(labelImageSize, dropdownImageSize, 120);
    addOption(labelImageQuality, dropdownImageQuality, 120);
    addOption(labelImageStyle, dropdownImageStyle, 120);
    addOption(labelImageBackground, dropdownImageBackground, 120);
    addOption(labelImagenAspectRatio, dropdownImagenAspectRatio, 90);
    addOption(labelGeminiImageSize, dropdownGeminiImageSize, 90);
    addOption(labelImagenAddWatermark, dropdownImagenAddWatermark, 90);
    addOption(labelImagenCompressionQuality, entryImagenCompressionQuality, 80);
    addOption(labelOpenAIOutputCompression, entryOpenAIOutputCompression, 80);
    // A percentage needs no more room than this.
    for (Gtk::Entry* entry : {&entryImagenCompressionQuality, &entryOpenAIOutputCompression}) {
        entry->set_width_chars(4);
        entry->set_max_width_chars(4);
    }
    for (const auto& option : imageOptionControls()) {
        option.dropDown->property_selected().signal_changed().connect(
            sigc::bind(sigc::mem_fun(*this, &ImageOptionBar::whenImageOptionChanged), std::ref(*option.dropDown)));
    }
    entryImagenCompressionQuality.signal_changed().connect(
        sigc::mem_fun(*this, &ImageOptionBar::whenEntryImagenCompressionQualityChanged));
    entryOpenAIOutputCompression.signal_changed().connect(
        sigc::mem_fun(*this, &ImageOptionBar::whenEntryOpenAIOutputCompressionChanged));
    // Named by their captions, in the interface language.
    const std::pair<Gtk::Widget*, Gtk::Label*> captions[] = {
        {&dropdownImageSize, &labelImageSize},
        {&dropdownImageQuality, &labelImageQuality},
        {&dropdownImageStyle, &labelImageStyle},
        {&dropdownImageBackground, &labelImageBackground},
        {&dropdownImagenAspectRatio, &labelImagenAspectRatio},
        {&dropdownImagenAddWatermark, &labelImagenAddWatermark},
        {&dropdownGeminiImageSize, &labelGeminiImageSize},
        {&entryImagenCompressionQuality, &labelImagenCompressionQuality},
    };
    for (const auto& [input, caption] : captions) {
        labelAccessibly(*input, *caption);
    }
}

void ImageOptionBar::registerNamedWidgets(std::map<std::string_view, Gtk::Widget*>& namedWidgets) {
    namedWidgets.insert({{barName, this},
                         {compressionEntryNames[0], &entryImagenCompressionQuality},
                         {compressionEntryNames[1], &entryOpenAIOutputCompression}});
    for (const auto& option : imageOptionControls()) {
        namedWidgets.insert({option.name, option.dropDown});
    }
}

bool ImageOptionBar::ownsWidget(std::string_view name) {
    if (name == barName ||
        std::find(compressionEntryNames.begin(), compressionEntryNames.end(), name) != compressionEntryNames.end()) {
        return true;
    }
    return std::find(optionNames.begin(), optionNames.end(), name) != optionNames.end();
}

void ImageOptionBar::adjustImageGenerationToolbar() {
    if (context.currentRole != AiRole::ImageGeneration) {
        return;
    }
    const std::string& model = context.currentAIModel;
    // Once the user has been in the role, its values in memory win over the saved positions.
    const bool storedValuesExist = context.sessions[AiRole::ImageGeneration].choicesKept;
    const ImageModelClass modelClass = classifyImageModel(model, context.config.getProviderOfModel(model));
    const bool gptImage = modelClass == ImageModelClass::OpenAI && isGptImageModel(model);
    const bool watermarkAllowed = context.config.getFlag(settings_keys::enableImagenWatermark);
    const std::string format = getImageOutputPath(context.config, model).second;
    const ImageOptionVisibility shown = getImageOptionVisibility(modelClass, model, watermarkAllowed, format);

    showOption(labelImageSize, dropdownImageSize, shown.size);
    showOption(labelImageQuality, dropdownImageQuality, shown.quality);
    showOption(labelImageStyle, dropdownImageStyle, shown.style);
    showOption(labelImageBackground, dropdownImageBackground, shown.background);
    showOption(labelImagenAspectRatio, dropdownImagenAspectRatio, shown.aspectRatio);
    showOption(labelGeminiImageSize, dropdownGeminiImageSize, shown.geminiImageSize);
    showOption(labelImagenAddWatermark, dropdownImagenAddWatermark, shown.watermark);
    showOption(labelImagenCompressionQuality, entryImagenCompressionQuality, shown.imagenCompressionQuality);
    showOption(labelOpenAIOutputCompression, entryOpenAIOutputCompression, shown.openAIOutputCompression);

    const auto savedNumber = [this](settings_keys::RoleKey key, int fallback) {
        return savedImageNumber(key, fallback);
    };
    const AppCatalog& catalog = context.catalog;

    // Gemini image models take the same aspect ratios as Imagen, from the same saved position.
    if (modelClass == ImageModelClass::Imagen || modelClass == ImageModelClass::GeminiImage) {
        {
            const auto guard = updatingImageToolbar.block();
            fillDropDown(dropdownImagenAspectRatio, catalog.imagenAspectRatios);
            fillDropDown(dropdownImagenAddWatermark, catalog.imagenWatermarkValues);
            fillDropDown(dropdownGeminiImageSize, catalog.geminiImageSizes);
            if (!storedValuesExist) {
                imagenAspectRatioPosition =
                    selectClamped(dropdownImagenAspectRatio, savedNumber(settings_keys::imagenAspectRatioIndex, 0));
                if (shown.geminiImageSize) {
                    geminiImageSizePosition =
                        selectClamped(dropdownGeminiImageSize, savedNumber(settings_keys::geminiImageSizeIndex, 0));
                }
                if (shown.watermark) {
                    imagenAddWatermarkPosition = selectClamped(dropdownImagenAddWatermark,
                                                               savedNumber(settings_keys::imagenAddWatermarkIndex, 0));
                }
                entryImagenCompressionQuality.set_text(std::to_string(savedImagenCompressionQuality()));
                return;
            }
        }
        restoreImageRoleValues();
        return;
    }

    if (modelClass == ImageModelClass::OpenAI) {
        {
            const auto guard = updatingImageToolbar.block();
            if (gptImage && !storedValuesExist) {
                entryOpenAIOutputCompression.set_text(std::to_string(savedOpenAIOutputCompression()));
            }
            // Hidden lists are filled too: a request carries every option's current text.
            fillDropDown(dropdownImageSize, getImageSizes(catalog, model));
            fillDropDown(dropdownImageQuality, getImageQualities(catalog, model));
            fillDropDown(dropdownImageStyle, catalog.dalle3Styles);
            fillDropDown(dropdownImageBackground, catalog.gptImage1Backgrounds);
            if (!storedValuesExist) {
                imageSizePosition = selectClamped(dropdownImageSize, savedNumber(settings_keys::imageSizeIndex, 0));
                imageQualityPosition =
                    selectClamped(dropdownImageQuality, savedNumber(settings_keys::imageQualityIndex, 0));
                if (shown.style) {
                    imageStylePosition =
                        selectClamped(dropdownImageStyle, savedNumber(settings_keys::imageStyleIndex, 0));
                }
                if (shown.background) {
                    imageBackgroundPosition =
                        selectClamped(dropdownImageBackground, savedNumber(settings_keys::imageBackgroundIndex, 0));
                }
                return;
            }
        }
        restoreImageRoleValues();
        return;
    }

    if (storedValuesExist) {
        restoreImageRoleValues();
    }
}

void ImageOptionBar::addOption(Gtk::Label& caption, Gtk::Widget& control, int width) {
    auto* pair = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    pair->append(caption);
    pair->append(control);
    control.set_size_request(width, -1);
    auto* cell = Gtk::make_managed<Gtk::FlowBoxChild>();
    cell->set_child(*pair);
    // Tab goes from control to control, not through the cells around them.
    cell->set_focusable(false);
    optionRows.append(*cell);
    // An option caption shows only together with its control, when the image model offers that option; a hidden
    // option leaves no gap in its row, whoever hides it.
    caption.set_visible(false);
    control.property_visible().signal_changed().connect(
        [cell, &control]() { cell->set_visible(control.get_visible()); });
    cell->set_visible(control.get_visible());
}

std::array<ImageOptionBar::ImageOptionControl, 7> ImageOptionBar::imageOptionControls() {
    return {{
        {&dropdownImageSize, &imageSizePosition, settings_keys::imageSizeIndex, optionNames[0]},
        {&dropdownImageQuality, &imageQualityPosition, settings_keys::imageQualityIndex, optionNames[1]},
        {&dropdownImageStyle, &imageStylePosition, settings_keys::imageStyleIndex, optionNames[2]},
        {&dropdownImageBackground, &imageBackgroundPosition, settings_keys::imageBackgroundIndex, optionNames[3]},
        {&dropdownImagenAspectRatio, &imagenAspectRatioPosition, settings_keys::imagenAspectRatioIndex, optionNames[4]},
        {&dropdownImagenAddWatermark, &imagenAddWatermarkPosition, settings_keys::imagenAddWatermarkIndex,
         optionNames[5]},
        {&dropdownGeminiImageSize, &geminiImageSizePosition, settings_keys::geminiImageSizeIndex, optionNames[6]},
    }};
}

void ImageOptionBar::restoreImageRoleValues() {
    // Only the option controls: a settings change ends here too, and the prompt, the log and the model are the
    // user's current work. A choice the role has not stored, or that the new list lacks, falls back to its saved
    // position, so what is shown is what the file says and what a request sends.
    const auto guard = updatingImageToolbar.block();
    const auto& choices = context.sessions[AiRole::ImageGeneration].imageChoices;
    for (const auto& [dropDown, position, key, name] : imageOptionControls()) {
        const auto text = choices.find(name);
        if (text != choices.end() && selectItemWithText(*dropDown, text->second)) {
            *position = static_cast<int>(dropDown->get_selected());
        } else if (dropDown->get_visible()) {
            *position = selectClamped(*dropDown, savedImageNumber(key, 0));
        }
    }
    // An entry that was hidden when the role was stored has no stored text: it shows the saved number.
    if (entryImagenCompressionQuality.get_visible() && entryImagenCompressionQuality.get_text().empty()) {
        entryImagenCompressionQuality.set_text(std::to_string(savedImagenCompressionQuality()));
    }
    if (entryOpenAIOutputCompression.get_visible() && entryOpenAIOutputCompression.get_text().empty()) {
        entryOpenAIOutputCompression.set_text(std::to_string(savedOpenAIOutputCompression()));
    }
}

void ImageOptionBar::keepChoices(RoleSession& session) const {
    session.imageChoices.clear();
    session.choicesKept = true;
    // Hidden options keep no choice: they come back on their saved positions.
    // In the order of optionNames.
    const Gtk::DropDown* dropDowns[] = {
        &dropdownImageSize,         &dropdownImageQuality,       &dropdownImageStyle,     &dropdownImageBackground,
        &dropdownImagenAspectRatio, &dropdownImagenAddWatermark, &dropdownGeminiImageSize};
    for (std::size_t i = 0; i < optionNames.size(); ++i) {
        if (dropDowns[i]->is_visible()) {
            session.imageChoices[optionNames[i]] = getSelectedItemText(*dropDowns[i]).raw();
        }
    }
    for (const auto& [entry, name] : {std::pair{&entryImagenCompressionQuality, compressionEntryNames[0]},
                                      std::pair{&entryOpenAIOutputCompression, compressionEntryNames[1]}}) {
        if (entry->is_visible()) {
            session.imageChoices[std::string(name)] = entry->get_text().raw();
        }
    }
}

void ImageOptionBar::showKeptEntries() {
    // The texts the user left, as they were: what the settings say was saved when they were typed.
    const auto guard = updatingImageToolbar.block();
    const auto& choices = context.sessions[AiRole::ImageGeneration].imageChoices;
    for (const auto& [entry, name] : {std::pair{&entryImagenCompressionQuality, compressionEntryNames[0]},
                                      std::pair{&entryOpenAIOutputCompression, compressionEntryNames[1]}}) {
        const auto text = choices.find(std::string(name));
        entry->set_text(text != choices.end() ? text->second : std::string());
    }
}

int ImageOptionBar::savedImageNumber(settings_keys::RoleKey key, int fallback) const {
    return parseLeadingInteger(context.config.getRoleValue(imageRole, key)).value_or(fallback);
}

int ImageOptionBar::savedImagenCompressionQuality() const {
    const int quality = savedImageNumber(settings_keys::imagenCompressionQuality, 0);
    return quality < 1 || quality > 100 ? 95 : quality;
}

int ImageOptionBar::savedOpenAIOutputCompression() const {
    const int compression = savedImageNumber(settings_keys::openaiOutputCompression, 100);
    return compression < 0 || compression > 100 ? 100 : compression;
}

void ImageOptionBar::whenImageOptionChanged(Gtk::DropDown& dropDown) {
    if (updatingImageToolbar.pending()) {
        return;
    }
    const guint selected = dropDown.get_selected();
    if (selected == GTK_INVALID_LIST_POSITION) {
        return;
    }
    for (const auto& [option, position, key, name] : imageOptionControls()) {
        if (option == &dropDown) {
            *position = static_cast<int>(selected);
            context.config.setRoleValue(imageRole, key, std::to_string(selected));
            // The role's stored choice follows too: a refill of the lists puts this one back.
            if (RoleSession& session = context.sessions[AiRole::ImageGeneration]; session.choicesKept) {
                session.imageChoices[name] = getSelectedItemText(dropDown);
            }
        }
    }
}

void ImageOptionBar::whenEntryImagenCompressionQualityChanged() {
    whenCompressionEntryChanged(entryImagenCompressionQuality, imagenCompressionQuality,
                                settings_keys::imagenCompressionQuality);
}

void ImageOptionBar::whenEntryOpenAIOutputCompressionChanged() {
    whenCompressionEntryChanged(entryOpenAIOutputCompression, openAIOutputCompression,
                                settings_keys::openaiOutputCompression);
}

void ImageOptionBar::whenCompressionEntryChanged(Gtk::Entry& entry, int& sent, settings_keys::RoleKey key) {
    if (const std::optional<int> number = readPercentage(entry)) {
        sent = *number;
        // Texts put in by the program are what the file already says, or defaults not chosen by the user.
        if (!updatingImageToolbar.pending()) {
            context.config.setRoleValue(imageRole, key, std::to_string(*number));
        }
    }
    markCompressionEntry(entry, sent);
}

void ImageOptionBar::markCompressionEntry(Gtk::Entry& entry, int sent) {
    // A text that is not a percentage keeps the number sent before: say so, so that what is shown is never
    // silently different from what is sent.
    if (isPercentageText(entry.get_text())) {
        entry.remove_css_class("error");
        entry.set_tooltip_text("");
        return;
    }
    entry.add_css_class("error");
    entry.set_tooltip_text(replacePlaceholder(context.text("compression_not_a_percentage"), std::to_string(sent)));
}

void ImageOptionBar::clearEntries() {
    entryImagenCompressionQuality.set_text("");
    entryOpenAIOutputCompression.set_text("");
}

void ImageOptionBar::applyInterfaceTexts() {
    labelImageSize.set_text(context.text("image_size"));
    labelImageQuality.set_text(context.text("image_quality"));
    labelImageStyle.set_text(context.text("image_style"));
    labelImageBackground.set_text(context.text("image_background"));
    labelImagenAspectRatio.set_text(context.text("imagen_aspect_ratio"));
    labelImagenAddWatermark.set_text(context.text("imagen_add_watermark"));
    labelGeminiImageSize.set_text(context.text("gemini_image_size"));
    labelImagenCompressionQuality.set_text(context.text("imagen_compression_quality"));
    labelOpenAIOutputCompression.set_text(context.text("output_compression_caption"));
    markCompressionEntry(entryImagenCompressionQuality, imagenCompressionQuality);
    markCompressionEntry(entryOpenAIOutputCompression, openAIOutputCompression);
    // Named directly, more fully than its short caption.
    setAccessibleLabel(entryOpenAIOutputCompression, context.text("output_compression_name"));
}

void ImageOptionBar::fillRequest(CommunicationRequestData& request) const {
    request.imageFormat = getImageOutputPath(context.config, context.currentAIModel).second;
    request.imageSize = getSelectedItemText(dropdownImageSize);
    request.imageQuality = getSelectedItemText(dropdownImageQuality);
    request.imageStyle = getSelectedItemText(dropdownImageStyle);
    request.imageBackground = getSelectedItemText(dropdownImageBackground);
    request.imagenAspectRatio = getSelectedItemText(dropdownImagenAspectRatio);
    if (request.imagenAspectRatio.empty()) {
        request.imagenAspectRatio = "1:1";
    }
    request.imagenWatermark = getSelectedItemText(dropdownImagenAddWatermark) == "true";
    request.geminiImageSize = getSelectedItemText(dropdownGeminiImageSize);
    request.imagenCompressionQuality = imagenCompressionQuality;
    request.outputCompression = openAIOutputCompression;
}
