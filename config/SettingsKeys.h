#pragma once

#include "text/RoleTraits.h"

#include <string>
#include <string_view>

// Every key of the settings files, typed by where it is kept and what its value holds. The names are what the
// files on disk and the keyring's items hold: a renamed key would lose what users stored under the old name.
// A key converts to its name, so AppConfig's readers and writers of plain text take it as they take a name.
namespace settings_keys {

struct KeyName {
    const char* name;
    operator std::string() const { return name; }
};

// Keys of Parlavox.ini.
// A position in one of the program's lists, as decimal text; AppConfig::getPosition reads a missing or
// unusable value as 0.
struct PositionKey : KeyName {};
// "true" or "false"; anything but "true" reads as false (AppConfig::getFlag).
struct FlagKey : KeyName {};
// Text its reader takes as it is or parses itself: a path, a base address, a comma list, a number of seconds.
struct TextKey : KeyName {};
// An API key: kept in the desktop's secret store, read from Parlavox.ini or the environment as AppConfig says.
struct SecretKey : KeyName {};

// Keys of a role's own file (<role>_config.ini), read with AppConfig::getRoleValue; the role's code parses them.
struct RoleKey : KeyName {};

inline constexpr PositionKey aiRoleIndex{"ai_role_index"};
inline constexpr PositionKey interfaceLanguageIndex{"interface_language_index"};
inline constexpr PositionKey translationLanguageIndex{"translation_language_index"};
inline constexpr PositionKey openaiTtsVoiceIndex{"openai_tts_voice_index"};
inline constexpr PositionKey googleGeminiTtsVoiceIndex{"google_gemini_tts_voice_index"};
// OpenAI's Realtime models speak with a voice list of their own.
inline constexpr PositionKey openaiRealtimeVoiceIndex{"openai_realtime_voice_index"};
// The model chosen in the main window, per model type.
inline constexpr PositionKey textModelIndex{"text_model_index"};
inline constexpr PositionKey ttsModelIndex{"tts_model_index"};
inline constexpr PositionKey imageGenerationModelIndex{"image_generation_model_index"};
// Read by the API keys page, never written.
inline constexpr PositionKey apiKeyNameIndex{"api_key_name_index"};

inline constexpr FlagKey enableImagenWatermark{"enable_imagen_watermark"};
// On unless it reads "false" (AppConfig::getStreamAnswers), so it is not a FlagKey.
inline constexpr TextKey streamAnswers{"stream_answers"};
// Each role's work is kept on disk after closing, unless it reads "false" (AppConfig::getKeepConversations).
inline constexpr TextKey keepConversations{"keep_conversations"};
// Answers are drawn formatted (Markdown) unless it reads "false" (AppConfig::getShowFormattedAnswers).
inline constexpr TextKey showFormattedAnswers{"show_formatted_answers"};

// Full paths of the output files; empty means the defaults in the user's folders.
inline constexpr TextKey ttsAudioFilePath{"tts_audio_file_path"};
inline constexpr TextKey imageGenerationFilePath{"image_generation_file_path"};

// The model catalogue: comma lists, the first two parallel.
inline constexpr TextKey aiModelCustomNames{"ai_model_custom_names"};
inline constexpr TextKey aiModelNames{"ai_model_names"};
inline constexpr TextKey openaiModels{"openai_models"};
inline constexpr TextKey claudeAiModels{"claude_ai_models"};
inline constexpr TextKey googleGeminiModels{"google_gemini_models"};
inline constexpr TextKey textModels{"text_models"};
inline constexpr TextKey ttsModels{"tts_models"};
inline constexpr TextKey imageGenerationModels{"image_generation_models"};

// Where the services are reached, and how long a request may wait for each read.
inline constexpr TextKey openaiBaseUrl{"openai_base_url"};
inline constexpr TextKey anthropicBaseUrl{"anthropic_base_url"};
inline constexpr TextKey geminiBaseUrl{"gemini_base_url"};
inline constexpr TextKey httpTimeoutSeconds{"http_timeout_seconds"};

inline constexpr SecretKey openaiApiKey{"openai_api_key"};
inline constexpr SecretKey claudeAiApiKey{"claude_ai_api_key"};
inline constexpr SecretKey geminiApiKey{"gemini_api_key"};

// Every text role's file: the temperature as decimal text.
inline constexpr RoleKey aiModelTemperature{"ai_model_temperature"};
// The image role's file: positions in the option lists, and the two compression percentages.
inline constexpr RoleKey imageSizeIndex{"image_size_index"};
inline constexpr RoleKey imageQualityIndex{"image_quality_index"};
inline constexpr RoleKey imageStyleIndex{"image_style_index"};
inline constexpr RoleKey imageBackgroundIndex{"image_background_index"};
inline constexpr RoleKey imagenAspectRatioIndex{"imagen_aspect_ratio_index"};
inline constexpr RoleKey imagenAddWatermarkIndex{"imagen_add_watermark_index"};
inline constexpr RoleKey imagenCompressionQuality{"imagen_compression_quality"};
inline constexpr RoleKey openaiOutputCompression{"openai_output_compression"};
inline constexpr RoleKey geminiImageSizeIndex{"gemini_image_size_index"};

// The key of the model chosen for a model type.
constexpr PositionKey modelIndexKey(ModelType type) {
    switch (type) {
    case ModelType::Speech:
        return ttsModelIndex;
    case ModelType::Image:
        return imageGenerationModelIndex;
    case ModelType::Text:
        break;
    }
    return textModelIndex;
}

} // namespace settings_keys
