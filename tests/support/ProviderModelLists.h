#pragma once

#include "support/FakeProviderServer.h"

#include <chrono>
#include <string>

namespace parlavox_test {

// The three services' model lists as they answer today. OpenAI sends one page; Anthropic two (has_more and
// last_id, the second asked for with after_id); Gemini two (nextPageToken, the second asked for with pageToken),
// each with a model that cannot generate content. OpenAI and Anthropic share a path and are told apart by
// Anthropic's version header. Every reply comes after `delay`.
inline void serveModelLists(FakeProviderServer& server,
                            std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
    const auto answer = [delay](const char* body) {
        return delay.count() > 0 ? delayedReply(delay, body) : jsonReply(body);
    };
    server.setHandler("/v1/models", [answer](const RecordedRequest& request) {
        if (!request.hasHeader("anthropic-version")) {
            return answer(R"({"object":"list","data":[
                {"id":"gpt-5.2","object":"model","created":1765000000,"owned_by":"system"},
                {"id":"gpt-image-1.5","object":"model","created":1765000000,"owned_by":"system"},
                {"id":"gpt-4o-mini-tts","object":"model","created":1742000000,"owned_by":"system"},
                {"id":"dall-e-3","object":"model","created":1698000000,"owned_by":"system"}]})");
        }
        if (request.query.find("after_id=claude-opus-4-8") == std::string::npos) {
            return answer(R"({"data":[
                {"type":"model","id":"claude-opus-4-8","display_name":"Claude Opus 4.8",
                 "created_at":"2026-11-24T00:00:00Z"}],
                "has_more":true,"first_id":"claude-opus-4-8","last_id":"claude-opus-4-8"})");
        }
        return answer(R"({"data":[
            {"type":"model","id":"claude-sonnet-4-6","display_name":"Claude Sonnet 4.6",
             "created_at":"2026-09-29T00:00:00Z"},
            {"type":"model","id":"claude-haiku-4-5","display_name":"Claude Haiku 4.5",
             "created_at":"2025-10-15T00:00:00Z"}],
            "has_more":false,"first_id":"claude-sonnet-4-6","last_id":"claude-haiku-4-5"})");
    });
    server.setHandler("/v1beta/models", [answer](const RecordedRequest& request) {
        if (request.query.find("pageToken=page%2B2%2F%3D") == std::string::npos) {
            return answer(R"({"models":[
                {"name":"models/gemini-3.5-flash","displayName":"Gemini 3.5 Flash",
                 "supportedGenerationMethods":["generateContent","countTokens","createCachedContent"]},
                {"name":"models/text-embedding-005","displayName":"Text Embedding 005",
                 "supportedGenerationMethods":["embedContent"]}],
                "nextPageToken":"page+2/="})");
        }
        return answer(R"({"models":[
            {"name":"models/gemini-3.1-flash-image","displayName":"Nano Banana 2",
             "supportedGenerationMethods":["generateContent","countTokens"]},
            {"name":"models/gemini-2.5-flash-preview-tts","displayName":"Gemini 2.5 Flash Preview TTS",
             "supportedGenerationMethods":["countTokens","generateContent"]},
            {"name":"models/imagen-4.0-generate-001","displayName":"Imagen 4",
             "supportedGenerationMethods":["predict"]}]})");
    });
}

} // namespace parlavox_test
