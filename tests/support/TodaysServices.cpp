/*
 * Installs handlers on the fake server that answer chat, image and speech requests the way the
 * three services do, refusals included. A chat handler reads the request body, first checks
 * whether the service would refuse it, and then wraps an answer in the tags whose id it finds in
 * that request. answerOf or thinkingAnswerOf then sends the answer whole or as a stream. The
 * handlers capture nothing and keep no state, so a reply depends on its request alone. The body
 * readers parse the JSON afresh at each call, which lets them be used independently of one
 * another.
 */
#include "support/TodaysServices.h"

#include "support/JsonCompare.h"
#include "support/StreamingReplies.h"

#include <json-glib/json-glib.h>

#include <glib.h>

#include <cstdint>
#include <vector>

namespace parlavox_test {

namespace {

// The node at a path of object members in a parsed body, or nullptr.
JsonNode* nodeAt(JsonParser* parser, const std::string& body, const std::string& path) {
    // The returned node belongs to the parser's tree, so the caller must keep the parser alive
    // while using it.
    if (!json_parser_load_from_data(parser, body.data(), static_cast<gssize>(body.size()), nullptr)) {
        return nullptr;
    }
    JsonNode* node = json_parser_get_root(parser);
    std::size_t start = 0;
    // Goes down one member per round: for "a.b" it looks up "a", moves start to 2, finds no
    // further dot and returns "b". Meeting an array or a plain value before the last name ends the
    // loop with nullptr. A member whose own name contains a dot cannot be reached.
    while (node != nullptr && JSON_NODE_HOLDS_OBJECT(node)) {
        const auto dot = path.find('.', start);
        const std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        node = json_object_get_member(json_node_get_object(node), name.c_str());
        if (dot == std::string::npos) {
            return node;
        }
        start = dot + 1;
    }
    return nullptr;
}

// Skips the 8 characters of "<output_" and takes the next 6, so "<output_a1b2c3>" gives "a1b2c3".
// It searches the raw body, so it does not matter which member holds the prompt. The first match
// wins.
std::string tagIdIn(const std::string& body) {
    const auto at = body.find("<output_");
    return at == std::string::npos ? std::string() : body.substr(at + 8, 6);
}

// Repeats the id of the request in both tag pairs, so that a reader looking for its own id finds
// the answer. A request without an id gets tags with an empty one, such as "<output_>".
std::string taggedAnswer(const std::string& body, const std::string& output) {
    const std::string id = tagIdIn(body);
    return "<output_" + id + ">" + output + "</output_" + id + "><addition_" + id + ">Explained by the model" +
           "</addition_" + id + ">";
}

// The answer as the service sends it: a stream when the request asks for one, else the document.
ScriptedReply answerOf(const std::string& provider, const RecordedRequest& request, const std::string& text,
                       const std::string& document) {
    // Gemini requests ask for a stream by their path, the others by a body member. The presence of
    // "stream" decides, not its value.
    const bool streamed =
        request.path.find(":streamGenerateContent") != std::string::npos || bodyHasMember(request.body, "stream");
    // The text and the document must hold the same answer, since just one of them is sent.
    return streamed ? streamedTextReply(provider, text, std::chrono::milliseconds(1)) : jsonReply(document);
}

// The newest models refuse any temperature but the default 1.
bool fixedTemperatureRefused(const std::string& body) {
    const std::string model = bodyString(body, "model");
    // rfind with position 0 is a test for a prefix. The second test takes "o3-mini" but not
    // "omni", as a digit must follow the o. claude-sonnet-4-6 has to match in full, while the two
    // opus names may carry a suffix.
    const bool fixed = model.rfind("gpt-5", 0) == 0 ||
                       (model.size() > 1 && model[0] == 'o' && g_ascii_isdigit(model[1])) ||
                       model == "claude-sonnet-4-6" || model.rfind("claude-opus-4-7", 0) == 0 ||
                       model.rfind("claude-opus-4-8", 0) == 0;
    // Presence is tested separately because bodyNumber gives 0.0 for a missing member as well; a
    // request without a temperature is accepted, one with 0 is refused.
    return fixed && bodyHasMember(body, "temperature") && bodyNumber(body, "temperature") != 1.0;
}

// Claude 5 models think before they answer, always or by default.
bool thinksFirst(const std::string& model) {
    for (const char* family : {"claude-opus-5", "claude-sonnet-5", "claude-haiku-5", "claude-fable-5"}) {
        // Matches by prefix, so names with a suffix after the family count too.
        if (model.rfind(family, 0) == 0) {
            return true;
        }
    }
    return false;
}

// The output limits of older models, which refuse a larger max_tokens.
std::int64_t outputLimitOf(const std::string& model) {
    // The result 0 means that no limit is known, so callers must test for it before comparing.
    if (model.rfind("claude-3-haiku", 0) == 0 || model.rfind("claude-3-opus", 0) == 0) {
        return 4096;
    }
    return model.rfind("claude-3-5", 0) == 0 ? 8192 : 0;
}

// A Claude 5 reply: thinking first; max_tokens covers the thinking and the text, so a small one ends in thinking
// or in the text.
ScriptedReply thinkingAnswerOf(const RecordedRequest& request, const std::string& text) {
    const auto maxTokens = static_cast<std::int64_t>(bodyNumber(request.body, "max_tokens"));
    std::string answer = text;
    std::string stopReason = "end_turn";
    // Three outcomes: a limit up to claudeThinkingTokens leaves no text, one below the sum of both
    // constants leaves the first half, and a larger one leaves all of it. A request without
    // max_tokens reads as 0 and so ends in thinking.
    if (maxTokens < claudeThinkingTokens + claudeAnswerTokens) {
        stopReason = "max_tokens";
        // Half is counted in bytes. For claude-opus-5 and a six-character id the answer has 111
        // bytes, so 55 remain: the complete output element and the first character of the addition
        // tag.
        answer = maxTokens <= claudeThinkingTokens ? std::string() : text.substr(0, text.size() / 2);
    }
    if (!bodyHasMember(request.body, "stream")) {
        return jsonReply(thinkingDocumentOf(answer, stopReason));
    }
    const std::string bytes =
        thinkingStreamOf(answer.empty() ? std::vector<std::string>() : textPieces(answer, 4), stopReason);
    // Cuts at thirds of the byte count, wherever events happen to end: 300 bytes are cut at 100
    // and 200. A reader must therefore join events, and even characters, that are spread over
    // several writes.
    return streamedReply(cutInto(bytes, {bytes.size() / 3, 2 * bytes.size() / 3}, std::chrono::milliseconds(1)));
}

} // namespace

// Builds a 400 reply in the service's own error shape. Only the OpenAI form uses code. member and
// code go into the JSON as they are, so they must not contain characters that need escaping.
ScriptedReply refusalOf(const std::string& provider, const std::string& member, const std::string& code) {
    if (provider == "openai") {
        return jsonReply(R"({"error":{"message":"Unsupported parameter: ')" + member +
                             R"(' is not supported with this model.","type":"invalid_request_error","param":")" +
                             member + R"(","code":")" + code + R"("}})",
                         400);
    }
    if (provider == "claude_ai") {
        return jsonReply(R"({"type":"error","error":{"type":"invalid_request_error","message":"`)" + member +
                             R"(` is deprecated for this model."}})",
                         400);
    }
    // In a raw literal the backslashes reach the body, where they escape the quotes around the
    // member name.
    return jsonReply(R"({"error":{"code":400,"message":"Invalid JSON payload received. Unknown name \")" + member +
                         R"(\" at 'generation_config': Cannot find field.","status":"INVALID_ARGUMENT"}})",
                     400);
}

// A member whose value is null or false still counts as present.
bool bodyHasMember(const std::string& body, const std::string& path) {
    g_autoptr(JsonParser) parser = json_parser_new();
    return nodeAt(parser, body, path) != nullptr;
}

double bodyNumber(const std::string& body, const std::string& path) {
    g_autoptr(JsonParser) parser = json_parser_new();
    JsonNode* node = nodeAt(parser, body, path);
    if (node == nullptr || !JSON_NODE_HOLDS_VALUE(node)) {
        return 0.0;
    }
    const GType type = json_node_get_value_type(node);
    // json-glib stores 1 as an integer and 1.0 as a double; both are accepted and returned as
    // double. Strings and booleans give 0.0, just like a missing member.
    return type == G_TYPE_DOUBLE || type == G_TYPE_INT64 ? json_node_get_double(node) : 0.0;
}

std::string bodyString(const std::string& body, const std::string& path) {
    g_autoptr(JsonParser) parser = json_parser_new();
    JsonNode* node = nodeAt(parser, body, path);
    if (node == nullptr || json_node_get_value_type(node) != G_TYPE_STRING) {
        return {};
    }
    // The string is copied into the result before the parser that owns it is freed.
    return json_node_get_string(node);
}

void answerLikeTodaysServices(FakeProviderServer& server) {
    server.setHandler("/v1/chat/completions", [](const RecordedRequest& request) {
        // The refusal comes before the streaming decision, so even a request for a stream gets a
        // plain JSON error.
        if (fixedTemperatureRefused(request.body)) {
            return jsonReply(R"({"error":{"message":"Unsupported value: 'temperature' does not support 0.0 with this )"
                             R"(model. Only the default (1) value is supported.","type":"invalid_request_error",)"
                             R"("param":"temperature","code":"unsupported_value"}})",
                             400);
        }
        // Naming the model in the answer lets a test see which one was asked.
        const std::string content = taggedAnswer(request.body, "Answer of " + bodyString(request.body, "model"));
        return answerOf("openai", request, content,
                        R"({"choices":[{"message":{"role":"assistant","content":)" + jsonQuoted(content) +
                            R"(,"refusal":null}}]})");
    });
    server.setHandler("/v1/messages", [](const RecordedRequest& request) {
        if (fixedTemperatureRefused(request.body)) {
            return refusalOf("claude_ai", "temperature");
        }
        const std::string model = bodyString(request.body, "model");
        const auto maxTokens = static_cast<std::int64_t>(bodyNumber(request.body, "max_tokens"));
        // The limit itself is still allowed: for claude-3-haiku, 4096 passes and 5000 is refused
        // with "5000 > 4096" in the message.
        if (outputLimitOf(model) != 0 && maxTokens > outputLimitOf(model)) {
            return jsonReply(R"({"type":"error","error":{"type":"invalid_request_error","message":"max_tokens: )" +
                                 std::to_string(maxTokens) + " > " + std::to_string(outputLimitOf(model)) +
                                 R"(, which is the maximum allowed number of output tokens for )" + model + R"("}})",
                             400);
        }
        const std::string content = taggedAnswer(request.body, "Answer of " + bodyString(request.body, "model"));
        // Has to come before answerOf, whose replies contain no thinking block.
        if (thinksFirst(model)) {
            return thinkingAnswerOf(request, content);
        }
        return answerOf("claude_ai", request, content,
                        R"({"type":"message","role":"assistant","content":[{"type":"text","text":)" +
                            jsonQuoted(content) + R"(}],"stop_reason":"end_turn"})");
    });
    // One handler serves both paths, since answerOf recognises streaming by the path. The model
    // name is written out because Gemini requests carry it in the path, not in the body.
    const auto gemini = [](const RecordedRequest& request) {
        const std::string content = taggedAnswer(request.body, "Answer of gemini-3.5-flash");
        return answerOf("google_gemini", request, content,
                        R"({"candidates":[{"content":{"role":"model","parts":[{"text":)" + jsonQuoted(content) +
                            R"(}]},"finishReason":"STOP"}]})");
    };
    server.setHandler("/v1beta/models/gemini-3.5-flash:generateContent", gemini);
    server.setHandler("/v1beta/models/gemini-3.5-flash:streamGenerateContent", gemini);
    server.setHandler("/v1/images/generations", [](const RecordedRequest& request) {
        // Refuses the parameter outright, whatever its value; the picture is sent as base64
        // without being asked for.
        if (bodyHasMember(request.body, "response_format")) {
            return refusalOf("openai", "response_format", "unknown_parameter");
        }
        return jsonReply(R"({"created":1,"data":[{"b64_json":")" + std::string(tinyPngBase64) + R"("}]})");
    });
    server.setHandler("/v1beta/models/gemini-3.1-flash-image:generateContent", [](const RecordedRequest&) {
        // A text part comes before the picture, so a reader has to search the parts for inlineData
        // instead of taking the first.
        return jsonReply(R"({"candidates":[{"content":{"parts":[{"text":"Here it is."},{"inlineData":)"
                         R"({"mimeType":"image/png","data":")" +
                         std::string(tinyPngBase64) + R"("}}]},"finishReason":"STOP"}]})");
    });
    server.setHandler("/v1/audio/speech", [](const RecordedRequest&) {
        // The length is given because construction from a plain C string would stop at the first
        // zero byte, after four bytes.
        ScriptedReply reply = jsonReply(std::string("ID3\x04\x00\x00\x00\x00\x00\x00 spoken words", 22));
        // The body is not JSON, so the content type is replaced after the reply is built.
        reply.contentType = "audio/mpeg";
        return reply;
    });
    server.setHandler("/v1beta/models/gemini-2.5-flash-preview-tts:generateContent", [](const RecordedRequest&) {
        // The sample rate appears only as a parameter of the MIME type, so a reader must parse it
        // from there.
        return jsonReply(R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"audio/L16;codec=pcm;)"
                         R"(rate=24000","data":"AAABAAIAAwAEAAUA"}}]},"finishReason":"STOP"}]})");
    });
}

// The caller chooses the MIME type, so it is quoted for JSON; base64 uses no characters that need
// escaping and goes in directly. The audio is encoded by its size, so zero bytes in it survive.
ScriptedReply geminiSpeechReply(const std::string& mimeType, const std::string& audio) {
    g_autofree gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(audio.data()), audio.size());
    return jsonReply(R"({"candidates":[{"content":{"role":"model","parts":[{"inlineData":{"mimeType":)" +
                     jsonQuoted(mimeType) + R"(,"data":")" + base64 +
                     R"("}}]},"finishReason":"STOP"}],"modelVersion":"gemini-3.8-flash-tts"})");
}

// Every form answers with status 404. The deprecated flag changes only the OpenAI reply, in both
// its message and its code.
ScriptedReply shutDownModelReply(const std::string& provider, const std::string& model, bool deprecated) {
    if (provider == "openai") {
        const std::string message = deprecated
                                        ? "The model `" + model +
                                              "` has been deprecated, learn more here: "
                                              "https://platform.openai.com/docs/deprecations"
                                        : "The model `" + model + "` does not exist or you do not have access to it.";
        return jsonReply(R"({"error":{"message":)" + jsonQuoted(message) +
                             R"(,"type":"invalid_request_error","param":null,"code":)" +
                             (deprecated ? std::string("null") : std::string(R"("model_not_found")")) + "}}",
                         404);
    }
    if (provider == "claude_ai") {
        return jsonReply(R"({"type":"error","error":{"type":"not_found_error","message":"model: )" + model +
                             R"("},"request_id":"req_011CShutDown"})",
                         404);
    }
    return jsonReply(R"({"error":{"code":404,"message":"models/)" + model +
                         R"( is not found for API version v1beta, or is not supported for generateContent. Call )"
                         R"(ListModels to see the list of available models and their supported methods.",)"
                         R"("status":"NOT_FOUND"}})",
                     404);
}

} // namespace parlavox_test
