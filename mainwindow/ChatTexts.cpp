/*
 * Makes short display texts: a local time stamp, the name part of a path and a note on refused
 * image options. The functions share no state; the note joins its options in the order given and
 * takes its wording from the callback.
 */
#include "mainwindow/ChatTexts.h"

#include "text/Placeholders.h"

#include <glibmm/datetime.h>

#include <map>

std::string getCurrentTimestamp() {
    const Glib::DateTime now = Glib::DateTime::create_now_local();
    return now.format("%Y-%m-%d %H:%M:%S").raw() + " " + now.format("%:z").raw();
}

std::string fileNameOf(const std::string& path) {
    // A path that ends in "/" gives an empty text, since nothing follows the last slash.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string leftOutOptionsNote(const std::vector<std::pair<std::string, std::string>>& leftOut,
                               const std::function<std::string(const std::string&)>& text) {
    // Each option by the caption the user chose it under.
    static const std::map<std::string, std::string> captions = {
        {"quality", "image_quality"},
        {"style", "image_style"},
        {"background", "image_background"},
        {"output_format", "output_file_type"},
        {"output_compression", "output_compression_caption"},
        {"generationConfig.imageConfig.imageSize", "gemini_image_size"},
    };
    std::string options;
    for (const auto& [member, value] : leftOut) {
        // A member without a caption appears under its raw name; "size" with "2K" reads "size:
        // 2K".
        const auto caption = captions.find(member);
        options +=
            (options.empty() ? "" : ", ") + (caption != captions.end() ? text(caption->second) : member) + ": " + value;
    }
    return options.empty() ? std::string() : replacePlaceholder(text("image_options_left_out"), options);
}
