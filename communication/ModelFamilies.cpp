#include "communication/ModelFamilies.h"

#include "text/ProviderTraits.h"

bool isGptImageModel(const std::string& modelId) {
    return modelId.rfind("gpt-image", 0) == 0;
}

bool isImagenModel(const std::string& modelId) {
    return modelId.find("imagen") != std::string::npos;
}

bool isPlainOpenAISpeechModel(const std::string& modelId, std::string_view providerId) {
    return (modelId == "tts-1" || modelId == "tts-1-hd") && !isProvider(providerId, Provider::Gemini);
}

bool isRealtimeSpeechModel(const std::string& modelId, std::string_view providerId) {
    return modelId.rfind("gpt-realtime", 0) == 0 && !isProvider(providerId, Provider::Gemini);
}

VoiceList speechVoiceList(const std::string& modelId, std::string_view providerId) {
    if (isRealtimeSpeechModel(modelId, providerId)) {
        return VoiceList::OpenAIRealtime;
    }
    const ProviderTraits* traits = findProviderTraits(providerId);
    return traits != nullptr ? traits->voices : VoiceList::OpenAI;
}
