#include "mainwindow/MainWindow.h"

#include "communication/ImageModels.h"
#include "communication/OutputPaths.h"
#include "mainwindow/ChatTexts.h"
#include "mainwindow/FlagGuard.h"
#include "mainwindow/ImageOptions.h"
#include "mainwindow/WidgetValues.h"

#include <giomm/appinfo.h>
#include <giomm/file.h>
#include <glibmm/fileutils.h>
#include <gtkmm/stringlist.h>

#include <array>

namespace {

const std::string imageRole = "image_generation";

void showOption(Gtk::Widget& caption, Gtk::Widget& control, bool shown) {
    caption.set_visible(shown);
    control.set_visible(shown);
}

void fillDropDown(Gtk::DropDown& dropDown, const std::vector<std::string>& items) {
    dropDown.set_model(Gtk::StringList::create(std::vector<Glib::ustring>(items.begin(), items.end())));
}

// Selects a saved position pulled into the list and returns the position selected.
int selectClamped(Gtk::DropDown& dropDown, int position) {
    const auto model = dropDown.get_model();
    const int size = model ? static_cast<int>(model->get_n_items()) : 0;
    const int clamped = clampPosition(position, size);
    dropDown.set_selected(static_cast<guint>(clamped));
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

void MainWindow::adjustImageGenerationToolbar() {
    if (currentRole != imageRole) {
        return;
    }
    // Once the user has been in the role, its values in memory win over the saved positions.
    const bool storedValuesExist = roleWidgetValues.contains(imageRole);
    const ImageModelClass modelClass = classifyImageModel(currentAIModel, appConfig.getProviderOfModel(currentAIModel));
    const bool gptImage = modelClass == ImageModelClass::OpenAI && isGptImageModel(currentAIModel);
    const bool watermarkAllowed = appConfig.getValue("enable_imagen_watermark") == "true";
    const std::string format = getImageOutputPath(appConfig, currentAIModel).second;
    const ImageOptionVisibility shown = getImageOptionVisibility(modelClass, currentAIModel, watermarkAllowed, format);

    showOption(labelImageSize, dropdownImageSize, shown.size);
    showOption(labelImageQuality, dropdownImageQuality, shown.quality);
    showOption(labelImageStyle, dropdownImageStyle, shown.style);
    showOption(labelImageBackground, dropdownImageBackground, shown.background);
    showOption(labelImagenAspectRatio, dropdownImagenAspectRatio, shown.aspectRatio);
    showOption(labelImagenAddWatermark, dropdownImagenAddWatermark, shown.watermark);
    showOption(labelImagenCompressionQuality, entryImagenCompressionQuality, shown.imagenCompressionQuality);
    showOption(labelOpenAIOutputCompression, entryOpenAIOutputCompression, shown.openAIOutputCompression);

    const auto savedNumber = [this](const char* key, int fallback) { return savedImageNumber(key, fallback); };

    // Gemini image models take the same aspect ratios as Imagen, from the same saved position.
    if (modelClass == ImageModelClass::Imagen || modelClass == ImageModelClass::GeminiImage) {
        {
            FlagGuard guard(updatingImageToolbar);
            fillDropDown(dropdownImagenAspectRatio, appCatalog.imagenAspectRatios);
            fillDropDown(dropdownImagenAddWatermark, appCatalog.imagenWatermarkValues);
            if (!storedValuesExist) {
                imagenAspectRatioPosition =
                    selectClamped(dropdownImagenAspectRatio, savedNumber("imagen_aspect_ratio_index", 0));
                if (shown.watermark) {
                    imagenAddWatermarkPosition =
                        selectClamped(dropdownImagenAddWatermark, savedNumber("imagen_add_watermark_index", 0));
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
            FlagGuard guard(updatingImageToolbar);
            if (gptImage && !storedValuesExist) {
                entryOpenAIOutputCompression.set_text(std::to_string(savedOpenAIOutputCompression()));
            }
            // Hidden lists are filled too: a request carries every option's current text.
            fillDropDown(dropdownImageSize, getImageSizes(appCatalog, currentAIModel));
            fillDropDown(dropdownImageQuality, getImageQualities(appCatalog, currentAIModel));
            fillDropDown(dropdownImageStyle, appCatalog.dalle3Styles);
            fillDropDown(dropdownImageBackground, appCatalog.gptImage1Backgrounds);
            if (!storedValuesExist) {
                imageSizePosition = selectClamped(dropdownImageSize, savedNumber("image_size_index", 0));
                imageQualityPosition = selectClamped(dropdownImageQuality, savedNumber("image_quality_index", 0));
                if (shown.style) {
                    imageStylePosition = selectClamped(dropdownImageStyle, savedNumber("image_style_index", 0));
                }
                if (shown.background) {
                    imageBackgroundPosition =
                        selectClamped(dropdownImageBackground, savedNumber("image_background_index", 0));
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

std::array<MainWindow::ImageOptionControl, 6> MainWindow::imageOptionControls() {
    return {{
        {&dropdownImageSize, &imageSizePosition, "image_size_index", "dropdownImageSize"},
        {&dropdownImageQuality, &imageQualityPosition, "image_quality_index", "dropdownImageQuality"},
        {&dropdownImageStyle, &imageStylePosition, "image_style_index", "dropdownImageStyle"},
        {&dropdownImageBackground, &imageBackgroundPosition, "image_background_index", "dropdownImageBackground"},
        {&dropdownImagenAspectRatio, &imagenAspectRatioPosition, "imagen_aspect_ratio_index",
         "dropdownImagenAspectRatio"},
        {&dropdownImagenAddWatermark, &imagenAddWatermarkPosition, "imagen_add_watermark_index",
         "dropdownImagenAddWatermark"},
    }};
}

void MainWindow::restoreImageRoleValues() {
    // Only the option controls: a settings change ends here too, and the prompt, the log and the model are the
    // user's current work. A choice the role has not stored, or that the new list lacks, falls back to its saved
    // position, so what is shown is what the file says and what a request sends.
    FlagGuard guard(updatingImageToolbar);
    const auto role = roleWidgetValues.find(imageRole);
    for (const auto& [dropDown, position, key, name] : imageOptionControls()) {
        const std::any* value = nullptr;
        if (role != roleWidgetValues.end()) {
            if (const auto found = role->second.find(name); found != role->second.end()) {
                value = &found->second;
            }
        }
        const auto* text = value != nullptr ? std::any_cast<Glib::ustring>(value) : nullptr;
        if (text != nullptr && selectItemWithText(*dropDown, *text)) {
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

int MainWindow::savedImageNumber(const char* key, int fallback) const {
    return parseLeadingInteger(appConfig.getRoleValue(imageRole, key)).value_or(fallback);
}

int MainWindow::savedImagenCompressionQuality() const {
    const int quality = savedImageNumber("imagen_compression_quality", 0);
    return quality < 1 || quality > 100 ? 95 : quality;
}

int MainWindow::savedOpenAIOutputCompression() const {
    const int compression = savedImageNumber("openai_output_compression", 100);
    return compression < 0 || compression > 100 ? 100 : compression;
}

void MainWindow::whenImageOptionChanged(Gtk::DropDown& dropDown) {
    if (restoringRoleValues || updatingImageToolbar) {
        return;
    }
    const guint selected = dropDown.get_selected();
    if (selected == GTK_INVALID_LIST_POSITION) {
        return;
    }
    for (const auto& [option, position, key, name] : imageOptionControls()) {
        if (option == &dropDown) {
            *position = static_cast<int>(selected);
            appConfig.setRoleValue(imageRole, key, std::to_string(selected));
            // The role's stored choice follows too: a refill of the lists puts this one back.
            if (const auto stored = roleWidgetValues.find(imageRole); stored != roleWidgetValues.end()) {
                stored->second[name] = getSelectedItemText(dropDown);
            }
        }
    }
}

void MainWindow::whenEntryImagenCompressionQualityChanged() {
    const std::optional<int> quality = readPercentage(entryImagenCompressionQuality);
    if (quality) {
        imagenCompressionQuality = *quality;
        // Texts put in by the program are what the file already says, or defaults not chosen by the user.
        if (!restoringRoleValues && !updatingImageToolbar) {
            appConfig.setRoleValue(imageRole, "imagen_compression_quality", std::to_string(*quality));
        }
    }
    markCompressionEntry(entryImagenCompressionQuality, imagenCompressionQuality);
}

void MainWindow::whenEntryOpenAIOutputCompressionChanged() {
    const std::optional<int> compression = readPercentage(entryOpenAIOutputCompression);
    if (compression) {
        openAIOutputCompression = *compression;
        if (!restoringRoleValues && !updatingImageToolbar) {
            appConfig.setRoleValue(imageRole, "openai_output_compression", std::to_string(*compression));
        }
    }
    markCompressionEntry(entryOpenAIOutputCompression, openAIOutputCompression);
}

void MainWindow::markCompressionEntry(Gtk::Entry& entry, int sent) {
    // A text that is not a percentage keeps the number sent before: say so, so that what is shown is never
    // silently different from what is sent.
    if (isPercentageText(entry.get_text())) {
        entry.remove_css_class("error");
        entry.set_tooltip_text("");
        return;
    }
    entry.add_css_class("error");
    entry.set_tooltip_text(replacePlaceholder(getText("compression_not_a_percentage"), std::to_string(sent)));
}

void MainWindow::whenButtonShowImageClicked() {
    if (lastImageFilePath.empty() || !Glib::file_test(lastImageFilePath, Glib::FileTest::EXISTS)) {
        imageAvailable = false;
        buttonShowImage.set_visible(false);
        return;
    }
    try {
        const std::string uri = Gio::File::create_for_path(lastImageFilePath)->get_uri();
        Gio::AppInfo::launch_default_for_uri_async(uri, get_display()->get_app_launch_context(),
                                                   [](Glib::RefPtr<Gio::AsyncResult>& result) {
                                                       try {
                                                           Gio::AppInfo::launch_default_for_uri_finish(result);
                                                       } catch (const Glib::Error&) {
                                                           // No viewer for images: the desktop offers nothing to open
                                                           // it with.
                                                       }
                                                   });
    } catch (const Glib::Error&) {
    }
}
