// Image requests over real HTTP to a loopback server: the body each service gets, the limits checked before
// sending, and the pictures written from the replies.
#include "communication/ImageReply.h"
#include "communication/ImageRequest.h"
#include "communication/JsonReply.h"
#include "communication/RefusedMembers.h"
#include "config/AppConfig.h"
#include "support/CommunicationProbe.h"
#include "support/FakeProviderServer.h"
#include "support/JsonCompare.h"
#include "support/TestEnvironment.h"

#include "MediaTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

using namespace parlavox_test;

namespace {

// Sends image requests to a loopback server and checks the JSON body that arrives, the result or
// exception that comes back, and the files left in the output folder. Most table rows start from
// imageRequest(), which sets nearly every option, and change only what the row is about before
// calling requestImage(). The server answers from a handler per path, a queued reply or a
// fallback, whichever the test sets up first. Failures reach the caller in two ways, as an
// exception or as an ImageResult marked failed, and the tests keep them apart. Where the worker's
// record matters, the request goes through runCommunication() instead.
const char* const openAIKey = "test-openai-key";
const char* const geminiKey = "test-gemini-key";
// Holds multi-byte letters so that each body comparison also shows that UTF-8 text arrives intact.
const std::string prompt = "A cat on a mat, żółw";

// jsonQuoted() adds the quotation marks, so the literal before it ends at the colon. Passing other
// text gives a reply with broken or much longer picture data.
std::string openAIImageReply(const std::string& base64 = tinyPngBase64) {
    return R"({"created":1,"data":[{"b64_json":)" + jsonQuoted(base64) + "}]}";
}

// Gives each test its own folder, server and registered models. Tests that change addresses, keys
// or settings do so on the shared config and have to set them again for their next row.
class ImageRequests : public testing::Test {
protected:
    void SetUp() override {
        server.pointProvidersHere(config);
        folder = makeTempFolder("parlavox-images-");
        // The stem and the folder are what counts here: saved pictures get a time stamp added to
        // the name, as in "cat_" followed by 14 digits and ".png".
        config.setValue("image_generation_file_path", folder + "/cat.png");
        config.addModel("DALL-E 3", "dall-e-3", "openai", "image_generation");
        config.addModel("DALL-E 2", "dall-e-2", "openai", "image_generation");
        config.addModel("GPT Image", "gpt-image-1", "openai", "image_generation");
        config.addModel("Imagen", "imagen-3.0-generate-002", "google_gemini", "image_generation");
        config.addModel("Gemini Image", "gemini-2.0-flash-exp", "google_gemini", "image_generation");
        // Registered like the others, so the request is refused for the id's unfit characters and
        // not for being unknown.
        config.addModel("Odd", "imagen 3/../x", "google_gemini", "image_generation");
        config.setValue("openai_api_key", openAIKey);
        config.setValue("gemini_api_key", geminiKey);
        // A key in the tester's environment could stand in for the one a row takes away, and the
        // cases without a key would then not fail.
        g_unsetenv("OPENAI_API_KEY");
        g_unsetenv("GEMINI_API_KEY");
    }
    void TearDown() override { removeTree(folder); }

    // Sets options of every service at once, so a body shows which of them are rightly left out.
    // Transparent goes with png or webp only, so a row that switches to jpeg has to change the
    // background too, or the request is refused before it is sent.
    static CommunicationRequestData imageRequest(const std::string& model) {
        CommunicationRequestData request;
        request.aiRole = AiRole::ImageGeneration;
        request.aiModel = model;
        request.userMessage = prompt;
        request.imageSize = "1024x1024";
        request.imageQuality = "hd";
        request.imageStyle = "vivid";
        request.imageBackground = "transparent";
        request.imageFormat = "png";
        request.imagenAspectRatio = "16:9";
        request.imagenWatermark = true;
        // Differs from outputCompression on purpose: Imagen's bodies must carry 75 and OpenAI's
        // 80, so a mix-up of the two would show.
        request.imagenCompressionQuality = 75;
        request.outputCompression = 80;
        return request;
    }

    AppConfig config;
    FakeProviderServer server;
    std::string folder;
};

struct BodyCase {
    const char* name;
    const char* model;
    // Applied to a request that already has every option set, so it mostly takes away or replaces.
    std::function<void(CommunicationRequestData&)> arrange;
    const char* body; // "$PROMPT" stands for the prompt
};

TEST_F(ImageRequests, OpenAIBodyCarriesEachMemberOnlyUnderItsCondition) {
    // Leaves all options in place; the expected body then shows which ones the model takes.
    auto none = [](CommunicationRequestData&) {};
    // Compression is sent from 0 to 100 inclusive and only for jpeg and webp: 101 and -1 are left
    // out, and so is the preset 80 when the format is png. "jpg" is sent as "jpeg", and an unknown
    // format such as "tiff" as "png". The dall-e models are asked for "b64_json", while the GPT
    // image models get an output format instead.
    const std::vector<BodyCase> cases = {
        {"dall-e-3 with every option", "dall-e-3", none,
         R"({"model":"dall-e-3","prompt":"$PROMPT","n":1,"size":"1024x1024","quality":"hd","style":"vivid",
             "response_format":"b64_json"})"},
        {"auto size and quality, no style", "dall-e-3",
         [](auto& r) { r.imageSize = "auto", r.imageQuality = "auto", r.imageStyle = ""; },
         R"({"model":"dall-e-3","prompt":"$PROMPT","n":1,"response_format":"b64_json"})"},
        {"dall-e-2 takes no style or background", "dall-e-2", [](auto& r) { r.imageQuality = ""; },
         R"({"model":"dall-e-2","prompt":"$PROMPT","n":1,"size":"1024x1024","response_format":"b64_json"})"},
        {"transparent with upper-case PNG", "gpt-image-1", [](auto& r) { r.imageFormat = "PNG"; },
         R"({"model":"gpt-image-1","prompt":"$PROMPT","n":1,"size":"1024x1024","quality":"hd",
             "background":"transparent","output_format":"png"})"},
        {"webp with compression 100", "gpt-image-1",
         [](auto& r) { r.imageFormat = "webp", r.outputCompression = 100, r.imageBackground = "opaque"; },
         R"({"model":"gpt-image-1","prompt":"$PROMPT","n":1,"size":"1024x1024","quality":"hd","background":"opaque",
             "output_format":"webp","output_compression":100})"},
        {"jpg with compression 0", "gpt-image-1",
         [](auto& r) { r.imageFormat = "jpg", r.outputCompression = 0, r.imageBackground = "auto"; },
         R"({"model":"gpt-image-1","prompt":"$PROMPT","n":1,"size":"1024x1024","quality":"hd",
             "output_format":"jpeg","output_compression":0})"},
        {"compression 101 left out", "gpt-image-1",
         [](auto& r) { r.imageFormat = "jpeg", r.outputCompression = 101, r.imageBackground = ""; },
         R"({"model":"gpt-image-1","prompt":"$PROMPT","n":1,"size":"1024x1024","quality":"hd",
             "output_format":"jpeg"})"},
        {"compression -1 left out", "gpt-image-1",
         [](auto& r) { r.imageFormat = "webp", r.outputCompression = -1, r.imageBackground = ""; },
         R"({"model":"gpt-image-1","prompt":"$PROMPT","n":1,"size":"1024x1024","quality":"hd",
             "output_format":"webp"})"},
        {"unknown format becomes png", "gpt-image-1", [](auto& r) { r.imageFormat = "tiff", r.imageBackground = ""; },
         R"({"model":"gpt-image-1","prompt":"$PROMPT","n":1,"size":"1024x1024","quality":"hd",
             "output_format":"png"})"},
        {"the GPT image family follows gpt-image-1", "gpt-image-1.5",
         [](auto& r) { r.imageFormat = "jpg", r.imageBackground = "opaque"; },
         R"({"model":"gpt-image-1.5","prompt":"$PROMPT","n":1,"size":"1024x1024","quality":"hd",
             "background":"opaque","output_format":"jpeg","output_compression":80})"},
        {"its smallest member too", "gpt-image-1-mini", [](auto& r) { r.imageBackground = "opaque"; },
         R"({"model":"gpt-image-1-mini","prompt":"$PROMPT","n":1,"size":"1024x1024","quality":"hd",
             "background":"opaque","output_format":"png"})"},
        {"gpt-image-2.5 at its highest quality and 4K", "gpt-image-2.5-flare",
         [](auto& r) { r.imageQuality = "max", r.imageSize = "3840x2160", r.imageBackground = "opaque"; },
         R"({"model":"gpt-image-2.5-flare","prompt":"$PROMPT","n":1,"size":"3840x2160","quality":"max",
             "background":"opaque","output_format":"png"})"},
        {"bytes that are not UTF-8 are sent as U+FFFD", "dall-e-2",
         [](auto& r) { r.userMessage = "caf\xC3", r.imageSize = "", r.imageQuality = ""; },
         R"({"model":"dall-e-2","prompt":"caf\uFFFD","n":1,"response_format":"b64_json"})"},
    };
    // One handler serves every row, since all OpenAI image models share this path. Some rows use
    // ids that SetUp() did not register, and these are expected here as well.
    server.setHandler("/v1/images/generations", [](const RecordedRequest&) { return jsonReply(openAIImageReply()); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommunicationRequestData request = imageRequest(c.model);
        c.arrange(request);
        // The server counts across rows, so each row measures its own traffic from this point.
        const std::size_t before = server.requestCount();
        ImageResult result = requestImage(request, config);
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(result.message, "Image saved successfully.");
        ASSERT_EQ(server.requestCount(), before + 1);
        const RecordedRequest sent = server.requests().back();
        EXPECT_EQ(sent.path, "/v1/images/generations");
        EXPECT_EQ(sent.query, "");
        EXPECT_EQ(sent.header("Authorization"), std::string("Bearer ") + openAIKey);
        // An empty string means no difference. The placeholder is replaced by the prompt before
        // comparing; the row with the broken byte spells out its own prompt instead.
        EXPECT_EQ(jsonDifference(c.body, sent.body, {{"$PROMPT", prompt}}), "");
    }
}

TEST_F(ImageRequests, GoogleBodiesForImagenAndGemini) {
    const std::string imagenReply =
        R"({"predictions":[{"mimeType":"image/png","bytesBase64Encoded":)" + jsonQuoted(tinyPngBase64) + "}]}";
    const std::string geminiReply = R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"image/png",
        "data":)" + jsonQuoted(tinyPngBase64) +
                                    "}}]}}]}";
    struct Case {
        const char* name;
        const char* model;
        // Decides whether "addWatermark" is sent at all, while imagenWatermark in the request
        // gives its value. With "true" and a false flag the body says false; with "True" the
        // member is missing although the flag is set.
        const char* watermarkSetting;
        std::function<void(CommunicationRequestData&)> arrange;
        const char* path;
        const char* body;
    };
    const char* const imagenPath = "/v1beta/models/imagen-3.0-generate-002:predict";
    // "compressionQuality" accompanies jpeg only. "imageSize" appears only after geminiImageSize
    // is set, and only for the Gemini model, as the last row shows by setting it for Imagen.
    const std::vector<Case> cases = {
        {"jpg with watermark", "imagen-3.0-generate-002", "true", [](auto& r) { r.imageFormat = "jpg"; }, imagenPath,
         R"({"instances":[{"prompt":"$PROMPT"}],"parameters":{"sampleCount":1,"aspectRatio":"16:9",
             "outputOptions":{"mimeType":"image/jpeg","compressionQuality":75},"addWatermark":true}})"},
        {"png without quality, watermark off", "imagen-3.0-generate-002", "true",
         [](auto& r) { r.imagenWatermark = false; }, imagenPath,
         R"({"instances":[{"prompt":"$PROMPT"}],"parameters":{"sampleCount":1,"aspectRatio":"16:9",
             "outputOptions":{"mimeType":"image/png"},"addWatermark":false}})"},
        {"watermark setting not exactly true", "imagen-3.0-generate-002", "True",
         [](auto& r) { r.imageFormat = "jpeg"; }, imagenPath,
         R"({"instances":[{"prompt":"$PROMPT"}],"parameters":{"sampleCount":1,"aspectRatio":"16:9",
             "outputOptions":{"mimeType":"image/jpeg","compressionQuality":75}}})"},
        {"Gemini image output", "gemini-2.0-flash-exp", "true", [](auto&) {},
         "/v1beta/models/gemini-2.0-flash-exp:generateContent",
         R"({"contents":[{"parts":[{"text":"$PROMPT"}]}],"generationConfig":{"responseModalities":["IMAGE"],
             "imageConfig":{"aspectRatio":"16:9"}}})"},
        {"Gemini image output in 4K", "gemini-2.0-flash-exp", "true", [](auto& r) { r.geminiImageSize = "4K"; },
         "/v1beta/models/gemini-2.0-flash-exp:generateContent",
         R"({"contents":[{"parts":[{"text":"$PROMPT"}]}],"generationConfig":{"responseModalities":["IMAGE"],
             "imageConfig":{"aspectRatio":"16:9","imageSize":"4K"}}})"},
        {"Imagen takes no Gemini size", "imagen-3.0-generate-002", "false",
         [](auto& r) { r.geminiImageSize = "2K", r.imageFormat = "png"; }, imagenPath,
         R"({"instances":[{"prompt":"$PROMPT"}],"parameters":{"sampleCount":1,"aspectRatio":"16:9",
             "outputOptions":{"mimeType":"image/png"}}})"},
    };
    server.setHandler(imagenPath, [&](const RecordedRequest&) { return jsonReply(imagenReply); });
    server.setHandler("/v1beta/models/gemini-2.0-flash-exp:generateContent",
                      [&](const RecordedRequest&) { return jsonReply(geminiReply); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for every row, because the value of the row before is still in the config.
        config.setValue("enable_imagen_watermark", c.watermarkSetting);
        CommunicationRequestData request = imageRequest(c.model);
        c.arrange(request);
        const std::size_t before = server.requestCount();
        ImageResult result = requestImage(request, config);
        EXPECT_EQ(result.message, "Image saved successfully.");
        EXPECT_EQ(readFile(result.filePath), decodedBase64(tinyPngBase64));
        ASSERT_EQ(server.requestCount(), before + 1);
        const RecordedRequest sent = server.requests().back();
        EXPECT_EQ(sent.path, c.path);
        EXPECT_EQ(sent.query, "") << "no key in the address";
        // The key travels in this header, and the empty query above shows that it is not in the
        // address, where it could end up in logs.
        EXPECT_EQ(sent.header("x-goog-api-key"), geminiKey);
        EXPECT_FALSE(sent.hasHeader("Authorization"));
        EXPECT_EQ(jsonDifference(c.body, sent.body, {{"$PROMPT", prompt}}), "");
    }
}

// Covers the retry: a service refuses one option, the request goes out again without it, and the
// result names what was dropped.
TEST_F(ImageRequests, ARefusedOptionIsLeftOutAndNamedInTheResult) {
    const std::string geminiPath = "/v1beta/models/gemini-2.0-flash-exp:generateContent";
    struct Case {
        const char* name;
        const char* model;
        std::string path;
        // A dotted path for nested members, so that bodyHasMember() can find "imageSize" two
        // levels down.
        const char* member;
        // What the server answers for as long as the body still contains the member.
        ScriptedReply refusal;
        // Name and value as the request had them. The Gemini name is the full dotted path.
        std::pair<std::string, std::string> leftOut;
    };
    // `param` is inserted as raw JSON: "null" becomes the null literal, and a name has to bring
    // its own quotation marks.
    const auto openAIError = [](const std::string& param) {
        return jsonReply(R"({"error":{"message":"Transparent background is not supported for this model.",)"
                         R"("type":"image_generation_user_error","param":)" +
                             param + R"(,"code":null}})",
                         400);
    };
    // The refusal names the option in three ways: only in the words of the message, in "param", or
    // in a message that writes the path in snake case while the request uses camel case.
    const std::vector<Case> cases = {
        {"gpt-image-2 refusing transparency in words",
         "gpt-image-2",
         "/v1/images/generations",
         "background",
         openAIError("null"),
         {"background", "transparent"}},
        {"the same naming the member",
         "gpt-image-2-2026-04-21",
         "/v1/images/generations",
         "background",
         openAIError(R"("background")"),
         {"background", "transparent"}},
        {"a Gemini model without sizes",
         "gemini-2.0-flash-exp",
         geminiPath,
         "generationConfig.imageConfig.imageSize",
         jsonReply(R"({"error":{"code":400,"message":"Invalid JSON payload received. Unknown name \"imageSize\" at )"
                   R"('generation_config.image_config': Cannot find field.","status":"INVALID_ARGUMENT"}})",
                   400),
         {"generationConfig.imageConfig.imageSize", "2K"}},
    };
    const std::string geminiReply = R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"image/png",
        "data":)" + jsonQuoted(tinyPngBase64) +
                                    "}}]}}]}";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What a model refused is remembered outside this fixture. Without clearing it, a model
        // met earlier would need one round trip where two are expected.
        forgetRefusedMembers();
        config.addModel(c.model, c.model, c.path == geminiPath ? "google_gemini" : "openai", "image_generation");
        // Copies for the handler to capture by value, as it stays installed after this row has
        // ended.
        const std::string member = c.member;
        const ScriptedReply refusal = c.refusal;
        const ScriptedReply success = jsonReply(c.path == geminiPath ? geminiReply : openAIImageReply());
        server.setHandler(c.path, [=](const RecordedRequest& request) {
            // The reply depends on the body alone, so the request succeeds only once the member is
            // really gone, however many attempts are made.
            return bodyHasMember(request.body, member) ? refusal : success;
        });
        CommunicationRequestData request = imageRequest(c.model);
        request.geminiImageSize = "2K";
        // Asked again, the model is known to refuse it: one round trip, and the picture still says so.
        for (const std::size_t trips : {2u, 1u}) {
            const std::size_t before = server.requestCount();
            const ImageResult result = requestImage(request, config);
            EXPECT_FALSE(result.failed);
            EXPECT_EQ(readFile(result.filePath), decodedBase64(tinyPngBase64));
            // The first pass takes two requests, the refused one and the repeat. The second takes
            // one, because the option is left out from the start.
            ASSERT_EQ(server.requestCount(), before + trips);
            // Index `before` is the first request of this pass. It carries the option only while
            // the refusal is not yet known.
            EXPECT_TRUE(bodyHasMember(server.requests()[before].body, c.member) == (trips == 2));
            EXPECT_FALSE(bodyHasMember(server.requests().back().body, c.member));
            EXPECT_EQ(result.leftOut, (std::vector<std::pair<std::string, std::string>>{c.leftOut}));
        }
        // The window gets it from the worker.
        CommunicationOutcome outcome = runCommunication(request);
        ASSERT_EQ(outcome.results.size(), 1u);
        EXPECT_EQ(outcome.results[0].leftOutOptions, (std::vector<std::pair<std::string, std::string>>{c.leftOut}));
    }
    // An option the model takes is nothing to note.
    forgetRefusedMembers();
    // Replaces the refusing handler on the same path, so the transparent background is now
    // accepted.
    server.setHandler("/v1/images/generations", [](const RecordedRequest&) { return jsonReply(openAIImageReply()); });
    EXPECT_TRUE(requestImage(imageRequest("gpt-image-1.5"), config).leftOut.empty());
}

// Runs each limit at its last allowed value and one above, and shows by the request count that a
// refused request never leaves the program.
TEST_F(ImageRequests, LimitsAndConfigurationAreCheckedBeforeAnyTraffic) {
    struct Case {
        const char* name;
        const char* model;
        // Takes the config as well, for the rows about missing keys, which have to change settings
        // and not only the request.
        std::function<void(CommunicationRequestData&, AppConfig&)> arrange;
        const char* error; // "" when the request must be sent
    };
    // Limits count characters, not bytes: 4000 times "ż" is 8000 bytes and passes, and so do
    // 32,000 times "猫" at 96,000 bytes. A key holding just a blank counts as missing.
    const std::vector<Case> cases = {
        {"dall-e-3 at 4000 characters", "dall-e-3", [](auto& r, auto&) { r.userMessage = repeated("ż", 4000); }, ""},
        {"dall-e-3 at 4001 characters", "dall-e-3", [](auto& r, auto&) { r.userMessage = repeated("ż", 4001); },
         "Prompt for dall-e-3 cannot exceed 4000 characters."},
        {"dall-e-2 at 1000 characters", "dall-e-2", [](auto& r, auto&) { r.userMessage = repeated("a", 1000); }, ""},
        {"dall-e-2 at 1001 characters", "dall-e-2", [](auto& r, auto&) { r.userMessage = repeated("a", 1001); },
         "Prompt for dall-e-2 cannot exceed 1000 characters."},
        {"gpt-image-1 at 32000 characters", "gpt-image-1",
         [](auto& r, auto&) { r.userMessage = repeated("猫", 32000); }, ""},
        {"gpt-image-1 at 32001 characters", "gpt-image-1",
         [](auto& r, auto&) { r.userMessage = repeated("猫", 32001); },
         "Prompt for gpt-image-1 cannot exceed 32000 characters."},
        {"gpt-image-1.5 at 32001 characters", "gpt-image-1.5",
         [](auto& r, auto&) { r.userMessage = repeated("a", 32001); },
         "Prompt for gpt-image-1.5 cannot exceed 32000 characters."},
        {"transparent jpg", "gpt-image-1", [](auto& r, auto&) { r.imageFormat = "jpg"; },
         "Transparent background requires output format to be 'png' or 'webp'."},
        // (a local server needs no key)
        {"no OpenAI key", "dall-e-3",
         [](auto&, auto& c) { c.setValue("openai_api_key", ""), pointProvidersAt(c, "https://parlavox-test.invalid"); },
         "OpenAI API key not found."},
        {"no Gemini key", "imagen-3.0-generate-002",
         [](auto&, auto& c) {
             c.setValue("gemini_api_key", " "), pointProvidersAt(c, "https://parlavox-test.invalid");
         },
         "Gemini API key not found."},
        {"model id unfit for an address", "imagen 3/../x", [](auto&, auto&) {},
         "Configuration error or API key missing."},
    };
    // Whatever is sent would succeed, so an error in a refused row can only come from the check
    // before sending.
    server.setFallbackReply(jsonReply(openAIImageReply()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rows may have emptied a key or pointed the services elsewhere, so address and
        // keys are restored before arrange() changes them again.
        server.pointProvidersHere(config);
        config.setValue("openai_api_key", openAIKey);
        config.setValue("gemini_api_key", geminiKey);
        CommunicationRequestData request = imageRequest(c.model);
        c.arrange(request, config);
        const std::size_t before = server.requestCount();
        // thrownMessage() gives "" when nothing is thrown, which is how the table marks a request
        // that must go out.
        EXPECT_EQ(thrownMessage([&] { requestImage(request, config); }), c.error);
        if (*c.error == '\0') {
            ASSERT_EQ(server.requestCount(), before + 1);
            // The sent body is parsed and its prompt compared whole, so a prompt exactly at the
            // limit is shown to arrive uncut.
            JsonReply sent(server.requests().back().body);
            const char* sentPrompt = stringMember(sent.rootObject(), "prompt");
            // A missing prompt gives a null pointer, which must not be turned into a string; ""
            // then fails the comparison in an orderly way.
            EXPECT_EQ(sentPrompt != nullptr ? sentPrompt : "", request.userMessage);
        } else {
            EXPECT_EQ(server.requestCount(), before) << "sent although refused";
        }
    }
}

TEST_F(ImageRequests, RepliesWithoutAUsablePictureWriteNoFile) {
    struct Case {
        const char* name;
        const char* model;
        ScriptedReply reply;
        const char* message;
        // Tells the two ways of failing apart. An HTTP error or undecodable base64 is thrown,
        // while a reply that simply holds no picture comes back as a failed result with its
        // message.
        bool thrown;
    };
    const std::string badAlphabet = R"({"data":[{"b64_json":"iVBORw0K*GgoAAAAN"}]})";
    // An error document is reduced to its "message"; any other reply without a picture is shown
    // whole. "iVBORw0KGgo" has 11 characters, so its length is wrong, whereas "iVBO==0KGgoA" has
    // 12 and fails only for the padding in its middle.
    const std::vector<Case> cases = {
        {"error document with status 200", "dall-e-3",
         jsonReply(R"({"error":{"message":"Rejected by the safety system.","type":"image_generation_user_error"}})"),
         "Rejected by the safety system.", false},
        {"not JSON", "dall-e-3", jsonReply("Service busy"), "Service busy", false},
        {"no data", "dall-e-3", jsonReply(R"({"data":[]})"), R"({"data":[]})", false},
        {"a link instead of the picture", "dall-e-3", jsonReply(R"({"data":[{"url":"https://x/y.png"}]})"),
         R"({"data":[{"url":"https://x/y.png"}]})", false},
        {"HTTP error", "dall-e-3", jsonReply(R"({"error":{"message":"bad size"}})", 400),
         R"(HTTP Error 400: {"error":{"message":"bad size"}})", true},
        {"character outside the alphabet", "dall-e-3", jsonReply(badAlphabet), "Failed to decode base64 image data.",
         true},
        {"length not a multiple of four", "dall-e-3", jsonReply(openAIImageReply("iVBORw0KGgo")),
         "Failed to decode base64 image data.", true},
        {"padding in the middle", "dall-e-3", jsonReply(openAIImageReply("iVBO==0KGgoA")),
         "Failed to decode base64 image data.", true},
        {"Imagen filtered the picture", "imagen-3.0-generate-002",
         jsonReply(R"({"predictions":[{"raiFilteredReason":"safety"}]})"),
         R"({"predictions":[{"raiFilteredReason":"safety"}]})", false},
        {"Imagen error document", "imagen-3.0-generate-002", jsonReply(R"({"error":{"code":429,"message":"Quota"}})"),
         "Quota", false},
        {"Gemini answered only in text", "gemini-2.0-flash-exp",
         jsonReply(R"({"candidates":[{"content":{"parts":[{"text":"I cannot draw that."}]}}]})"),
         R"({"candidates":[{"content":{"parts":[{"text":"I cannot draw that."}]}}]})", false},
        {"Gemini with bad base64", "gemini-2.0-flash-exp",
         jsonReply(R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"image/png","data":"AA=A"}}]}}]})"),
         "Failed to decode base64 image data.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row queues exactly the one reply that its single request takes, so nothing is left
        // over for the next row.
        server.queueReply(c.reply);
        CommunicationRequestData request = imageRequest(c.model);
        ImageResult result;
        // The result is assigned inside the lambda. After an exception it keeps its defaults, so
        // it is examined only in the other branch.
        const std::string thrown = thrownMessage([&] { result = requestImage(request, config); });
        if (c.thrown) {
            EXPECT_EQ(thrown, c.message);
        } else {
            EXPECT_EQ(thrown, "");
            EXPECT_TRUE(result.failed);
            EXPECT_EQ(result.message, c.message);
            EXPECT_EQ(result.filePath, "");
        }
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{}) << "a file was left behind";
    }
}

// The parts before the picture must be passed over: plain text, data of a type that is no image,
// and data without a type. The image part after it shows that the first match wins.
TEST_F(ImageRequests, GeminiPictureIsTheFirstImagePartAfterOthers) {
    const std::string png = decodedBase64(tinyPngBase64);
    // Valid base64, so choosing a wrong part would save wrong bytes and fail the comparison below,
    // not stop at decoding.
    const std::string decoy = encodedBase64("not the picture");
    server.queueReply(jsonReply(R"({"candidates":[{"content":{"role":"model","parts":[
        {"text":"Here is your cat."},
        {"inlineData":{"mimeType":"text/plain","data":")" +
                                decoy + R"("}},
        {"inlineData":{"data":")" +
                                decoy + R"("}},
        {"inlineData":{"mimeType":"image/png","data":")" +
                                std::string(tinyPngBase64) + R"("}},
        {"inlineData":{"mimeType":"image/png","data":")" +
                                decoy + R"("}}]}}]})"));
    ImageResult result = requestImage(imageRequest("gemini-2.0-flash-exp"), config);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(readFile(result.filePath), png);
}

// A noisy picture, so its base64 text is long like a real one.
std::string noisyPngBase64() {
    const std::string source = makeTempFolder("parlavox-source-");
    // Needs ImageMagick's convert on the machine. Random noise hardly compresses, which keeps the
    // file large despite its 160 by 120 pixels.
    commandOutput("convert -size 160x120 xc:gray +noise Random '" + source + "/noise.png'");
    const std::string bytes = readFile(source + "/noise.png");
    // The bytes are already in memory, so the folder can go before the function returns.
    removeTree(source);
    return encodedBase64(bytes);
}

TEST_F(ImageRequests, SavedPictureIsARealPngUnderANewTimestampedName) {
    const std::string picture = noisyPngBase64();
    // Makes sure the noise gave a long text; a short one would turn this into a repeat of the
    // small-picture tests.
    ASSERT_GT(picture.size(), 20000u);
    // Every name the next few seconds could give is taken by an earlier picture already.
    std::vector<std::string> earlier;
    // Occupies the names of five successive seconds, so a picture saved within that time needs a
    // number after its time stamp to avoid overwriting one.
    for (int second = 0; second < 5; ++second) {
        earlier.push_back(folder + "/cat_" + timestampIn(second) + ".png");
        writeFile(earlier.back(), "earlier picture");
    }
    server.setFallbackReply(jsonReply(openAIImageReply(picture)));
    const ImageResult first = requestImage(imageRequest("dall-e-3"), config);
    // The second request follows at once and may fall into the same second, so the first picture
    // must count as a taken name too.
    const ImageResult second = requestImage(imageRequest("dall-e-3"), config);

    // Fourteen digits for the time stamp, then optionally an underscore and a number for a name
    // that was taken.
    const std::regex name(R"(cat_\d{14}(_\d+)?\.png)");
    for (const ImageResult* result : {&first, &second}) {
        EXPECT_EQ(result->message, "Image saved successfully.");
        const std::filesystem::path path(result->filePath);
        EXPECT_EQ(path.parent_path().string(), folder);
        EXPECT_TRUE(std::regex_match(path.filename().string(), name)) << path;
        EXPECT_EQ(readFile(result->filePath), decodedBase64(picture));
        // `file` judges by content and not by the extension, and `identify` then has to read the
        // picture and find its size.
        EXPECT_EQ(commandOutput("file --brief --mime-type '" + result->filePath + "'"), "image/png");
        EXPECT_EQ(commandOutput("identify -format '%m %wx%h' '" + result->filePath + "'"), "PNG 160x120");
    }
    EXPECT_NE(first.filePath, second.filePath);
    for (const auto& path : earlier) {
        EXPECT_EQ(readFile(path), "earlier picture") << path << " was overwritten";
    }
    // The five earlier pictures and the two new ones, seven in all. A temporary file left behind
    // would raise the number.
    EXPECT_EQ(entriesOf(folder).size(), earlier.size() + 2) << "stray files";
}

TEST_F(ImageRequests, FileThatCannotBeCreatedIsReportedPerService) {
    // Nobody, not even root, can create files in a process folder of /proc.
    config.setValue("image_generation_file_path", "/proc/self/cat.png");
    // The reply itself is good, so the request gets past decoding and fails only when the file is
    // to be created.
    server.queueReply(jsonReply(openAIImageReply()));
    EXPECT_EQ(thrownMessage([&] { requestImage(imageRequest("dall-e-3"), config); }),
              "Failed to open image file for writing.");
    // This prediction has no "mimeType", yet the error is about the file, so the type is not
    // required to accept the picture.
    server.queueReply(jsonReply(R"({"predictions":[{"bytesBase64Encoded":")" + std::string(tinyPngBase64) + "\"}]}"));
    // The wording differs from the OpenAI one above, and both are compared exactly.
    EXPECT_EQ(thrownMessage([&] { requestImage(imageRequest("imagen-3.0-generate-002"), config); }),
              "Failed to open image file.");
}

TEST_F(ImageRequests, WorkerReportsPictureAndProblemsInItsRecord) {
    server.queueReply(jsonReply(openAIImageReply()));
    // No config is passed along: the worker has to find the settings made in SetUp() by itself.
    CommunicationOutcome saved = runCommunication(imageRequest("dall-e-3"));
    ASSERT_EQ(saved.results.size(), 1u);
    EXPECT_EQ(saved.results[0].aiRole, AiRole::ImageGeneration);
    EXPECT_EQ(saved.results[0].text, "Image saved successfully.");
    EXPECT_EQ(saved.results[0].addition, "");
    EXPECT_EQ(readFile(saved.results[0].filePath), decodedBase64(tinyPngBase64));

    server.queueReply(jsonReply(R"({"error":{"message":"Rejected."}})"));
    // A result marked failed has to arrive as a single record with the service's message as its
    // text and without a file path.
    CommunicationOutcome rejected = runCommunication(imageRequest("dall-e-3"));
    ASSERT_EQ(rejected.results.size(), 1u);
    EXPECT_EQ(rejected.results[0].text, "Rejected.");
    EXPECT_TRUE(rejected.results[0].failed);
    EXPECT_EQ(rejected.results[0].filePath, "");
}

// Matching is exact and in lower case: "JPG" is not taken for "jpg" and gets the fallback
// "image/png", like the empty and the unknown word. Code that accepts other spellings has to
// convert them before the call.
TEST(ImageMimeType, FormatWordsMapExactly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"jpeg", "image/jpeg"},
        {"jpg", "image/jpeg"},
        {"webp", "image/webp"},
        {"tiff", "image/tiff"},
        {"gif", "image/gif"},
        {"bmp", "image/bmp"},
        {"ico", "image/vnd.microsoft.icon"},
        {"png", "image/png"},
        {"JPG", "image/png"},
        {"", "image/png"},
        {"svg", "image/png"},
    };
    for (const auto& [format, mime] : cases) {
        EXPECT_EQ(imageMimeType(format), mime) << format;
    }
}

} // namespace
