// Pictures and PDFs sent with requests, over real HTTP to a loopback server: the parts of each service's chat
// body, the one line that a model refusing them gives, and the image role editing a picture.
#include "communication/AppCommunication.h"
#include "communication/Base64File.h"
#include "communication/JsonReply.h"
#include "communication/RefusedMembers.h"
#include "config/AppConfig.h"
#include "support/CommunicationProbe.h"
#include "support/FakeProviderServer.h"
#include "support/JsonCompare.h"
#include "support/MultipartParts.h"
#include "support/TestEnvironment.h"
#include "support/TodaysServices.h"

#include "MediaTestSupport.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace parlavox_test;

namespace {

// Every byte value, so the base64 of each is checked.
std::string allBytes() {
    std::string bytes;
    // The counter is an int because an unsigned char would wrap at 255 and never end the loop.
    // Byte 0 comes first, so whatever handles the result must go by its length and not stop at a
    // NUL.
    for (int value = 0; value < 256; ++value) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

// The bytes are decoded from a small PNG constant, and the name is plain ASCII with a space in it,
// which the form of a picture edit is expected to keep.
Attachment pngPicture() {
    return {AttachmentKind::Picture, "screen shot.png", "image/png", decodedBase64(tinyPngBase64)};
}

// Only the first and last markers are those of a JPEG; nothing here decodes the picture. 4 + 256 +
// 2 bytes make 262, one more than a multiple of three, so its base64 ends in two padding
// characters. The name has a letter outside ASCII on purpose: the multipart form must then use
// another name.
Attachment jpegPicture() {
    return {AttachmentKind::Picture, "zdjęcie.jpg", "image/jpeg", "\xFF\xD8\xFF\xE0" + allBytes() + "\xFF\xD9"};
}

// 9 + 256 + 7 bytes make 272, two more than a multiple of three, so this base64 ends in one
// padding character where the JPEG's ends in two.
Attachment pdfDocument() {
    return {AttachmentKind::Pdf, "umowa.pdf", "application/pdf", "%PDF-1.7\n" + allBytes() + "\n%%EOF\n"};
}

// One part of a user message as a service reads it: its text, or the attachment it carries.
struct SeenPart {
    std::string kind; // text, picture or pdf
    std::string mimeType;
    // Already decoded, so it can be compared directly with the attachment that was given.
    std::string bytes;
    std::string fileName; // OpenAI's PDFs only
    std::string text;
};

std::vector<std::string> memberNames(JsonObject* object) {
    std::vector<std::string> names;
    // The list is freed at the end of the scope but the names in it belong to the object, so each
    // is copied. A null object gives no names, which makes the caller's comparison fail instead of
    // crashing.
    g_autoptr(GList) members = object != nullptr ? json_object_get_members(object) : nullptr;
    for (GList* name = members; name != nullptr; name = name->next) {
        names.emplace_back(static_cast<const char*>(name->data));
    }
    return names;
}

using Names = std::vector<std::string>;

// The bytes of standard base64 text in one line; a marker when it is not such text.
std::string decodedStrict(const char* text) {
    // Line breaks are looked for separately, whatever the validity check makes of them. The marker
    // returned here differs from the bytes of the attachments used in these tests, so a bad
    // encoding shows up as a failed comparison.
    if (text == nullptr || !isValidBase64(text) || std::string(text).find('\n') != std::string::npos) {
        return "<not base64 in one line>";
    }
    return decodedBase64(text);
}

// "data:<mime>;base64,<text>" taken apart into the part.
void readDataUrl(const char* url, SeenPart& part) {
    const std::string text = url != nullptr ? url : "";
    // This is the position of the semicolon that starts the marker, not of the comma. In
    // "data:image/png;base64,AAAA" it is 14: the type is the 9 characters from 5 on, and the data
    // starts at 14 + 8 = 22.
    const auto comma = text.find(";base64,");
    // rfind with position 0 can match only at the very start, so it serves as a prefix test.
    if (text.rfind("data:", 0) != 0 || comma == std::string::npos) {
        // The failure is recorded without ending the test, and the part keeps its empty type and
        // bytes. Cutting at 60 characters keeps a whole encoded file out of the log.
        ADD_FAILURE() << "not a base64 data URL: " << text.substr(0, 60);
        return;
    }
    part.mimeType = text.substr(5, comma - 5);
    part.bytes = decodedStrict(text.c_str() + comma + 8);
}

// The user message's parts, each checked to carry exactly the members its service describes.
std::vector<SeenPart> openAIParts(JsonObject* root) {
    JsonArray* messages = arrayMember(root, "messages");
    // The user's message is expected second, so exactly one message must come before it.
    JsonObject* user = objectElement(messages, 1);
    EXPECT_EQ(stringMember(user, "role"), std::string("user"));
    JsonArray* content = arrayMember(user, "content");
    std::vector<SeenPart> parts;
    for (guint index = 0; content != nullptr && index < json_array_get_length(content); ++index) {
        JsonObject* element = objectElement(content, index);
        // A missing type becomes an empty string, because a std::string must not be built from
        // null, and then ends in the failure branch below.
        const std::string type = stringMember(element, "type") ? stringMember(element, "type") : "";
        SeenPart part;
        if (type == "text") {
            // Vectors are compared element by element, so a missing, additional or reordered
            // member fails here.
            EXPECT_EQ(memberNames(element), (Names{"type", "text"}));
            part.kind = "text";
            part.text = stringMember(element, "text");
        } else if (type == "image_url") {
            EXPECT_EQ(memberNames(element), (Names{"type", "image_url"}));
            EXPECT_EQ(memberNames(objectMember(element, "image_url")), (Names{"url"}));
            part.kind = "picture";
            readDataUrl(stringMember(objectMember(element, "image_url"), "url"), part);
        } else if (type == "file") {
            EXPECT_EQ(memberNames(element), (Names{"type", "file"}));
            JsonObject* file = objectMember(element, "file");
            EXPECT_EQ(memberNames(file), (Names{"filename", "file_data"}));
            part.kind = "pdf";
            part.fileName = stringMember(file, "filename");
            readDataUrl(stringMember(file, "file_data"), part);
        } else {
            ADD_FAILURE() << "unknown part type " << type;
        }
        // An unknown part is added too, with an empty kind, so the number of parts and the
        // positions of those after it stay true.
        parts.push_back(part);
    }
    return parts;
}

std::vector<SeenPart> anthropicParts(JsonObject* root) {
    // Here the user's message is the first of the list, unlike in the OpenAI body, where it is the
    // second.
    JsonObject* user = objectElement(arrayMember(root, "messages"), 0);
    EXPECT_EQ(memberNames(user), (Names{"role", "content"}));
    JsonArray* content = arrayMember(user, "content");
    std::vector<SeenPart> parts;
    for (guint index = 0; content != nullptr && index < json_array_get_length(content); ++index) {
        JsonObject* block = objectElement(content, index);
        const std::string type = stringMember(block, "type") ? stringMember(block, "type") : "";
        SeenPart part;
        if (type == "text") {
            EXPECT_EQ(memberNames(block), (Names{"type", "text"}));
            part.kind = "text";
            // Text blocks have the same shape as OpenAI's text parts; only the attachments differ
            // between the two.
            part.text = stringMember(block, "text");
        } else if (type == "image" || type == "document") {
            // Pictures and PDFs share one shape, a base64 source with its media type; only the
            // block's own type tells them apart, and the kind is taken from there and not from the
            // media type.
            EXPECT_EQ(memberNames(block), (Names{"type", "source"}));
            JsonObject* source = objectMember(block, "source");
            EXPECT_EQ(memberNames(source), (Names{"type", "media_type", "data"}));
            EXPECT_EQ(stringMember(source, "type"), std::string("base64"));
            part.kind = type == "image" ? "picture" : "pdf";
            part.mimeType = stringMember(source, "media_type");
            part.bytes = decodedStrict(stringMember(source, "data"));
        } else {
            ADD_FAILURE() << "unknown block type " << type;
        }
        parts.push_back(part);
    }
    return parts;
}

std::vector<SeenPart> geminiParts(JsonObject* root) {
    JsonArray* contents = arrayMember(root, "contents");
    // Exactly one content entry is expected; a missing array counts as 0 and fails the same check.
    EXPECT_EQ(contents != nullptr ? json_array_get_length(contents) : 0u, 1u);
    JsonArray* array = arrayMember(objectElement(contents, 0), "parts");
    std::vector<SeenPart> parts;
    for (guint index = 0; array != nullptr && index < json_array_get_length(array); ++index) {
        JsonObject* element = objectElement(array, index);
        SeenPart part;
        // These parts carry no type member, so the presence of inline_data decides. Whether it is
        // a picture or a PDF can then be told only by the MIME type, and anything other than
        // application/pdf counts as a picture.
        if (JsonObject* inline_ = objectMember(element, "inline_data")) {
            EXPECT_EQ(memberNames(element), (Names{"inline_data"}));
            EXPECT_EQ(memberNames(inline_), (Names{"mime_type", "data"}));
            part.mimeType = stringMember(inline_, "mime_type");
            part.kind = part.mimeType == "application/pdf" ? "pdf" : "picture";
            part.bytes = decodedStrict(stringMember(inline_, "data"));
        } else {
            // Whatever is not inline data must be a text part with no other member, so an unknown
            // kind of part fails here.
            EXPECT_EQ(memberNames(element), (Names{"text"}));
            part.kind = "text";
            part.text = stringMember(element, "text") ? stringMember(element, "text") : "";
        }
        parts.push_back(part);
    }
    return parts;
}

// What differs between the services for the same chat request. partsOf reads that service's body
// into the common SeenPart form, and textFirst says whether the user's text comes before the
// attachments or after them.
struct ProviderCase {
    const char* name;
    const char* model;
    const char* reply; // a whole answer saying "Seen"
    std::vector<SeenPart> (*partsOf)(JsonObject*);
    bool textFirst;
};

const std::vector<ProviderCase> providers = {
    {"openai", "gpt-4.1", R"({"choices":[{"message":{"role":"assistant","content":"Seen"}}]})", openAIParts, true},
    {"claude_ai", "claude-sonnet-4", R"({"content":[{"type":"text","text":"Seen"}],"stop_reason":"end_turn"})",
     anthropicParts, false},
    {"google_gemini", "gemini-2.0-flash", R"({"candidates":[{"content":{"parts":[{"text":"Seen"}]}}]})", geminiParts,
     false},
};

class AttachmentRequests : public testing::Test {
protected:
    void SetUp() override {
        // The configured addresses must lead to the local server before the first request is run.
        server.pointProvidersHere(config);
        config.addModel("GPT", "gpt-4.1", "openai", "text");
        config.addModel("Claude", "claude-sonnet-4", "claude_ai", "text");
        config.addModel("Gemini", "gemini-2.0-flash", "google_gemini", "text");
        config.setValue("openai_api_key", "test-openai-key");
        config.setValue("claude_ai_api_key", "test-anthropic-key");
        config.setValue("gemini_api_key", "test-gemini-key");
        // What has been learnt about refused members is kept outside this fixture, so it is
        // cleared here; otherwise a refusal in one test could change what the next one sends.
        forgetRefusedMembers();
    }

    static CommunicationRequestData chatRequest(AiRole role, const std::string& model,
                                                std::vector<Attachment> attachments) {
        CommunicationRequestData request;
        request.aiRole = role;
        request.aiModel = model;
        request.interfaceLanguage = "English";
        // The message mixes Polish and Chinese letters, so finding it again in the parsed body
        // also shows that the text kept its encoding.
        request.userMessage = "What does this show? Żółw 汉语";
        request.attachments = std::move(attachments);
        return request;
    }

    // One request through the worker as the window sends it, whole or streamed.
    CommunicationCallbackData run(const CommunicationRequestData& request, bool streamed) {
        // Streaming takes two things, the setting and a listener. For a whole answer the listener
        // stays an empty std::function.
        config.setStreamAnswers(streamed);
        CommunicationPartialCallback listener;
        if (streamed) {
            // The pieces are dropped, since the tests look at the final result and at the request.
            listener = [](AiRole, std::string_view, std::string_view) {};
        }
        CommunicationOutcome outcome = runCommunication(request, std::chrono::milliseconds(15000), listener);
        EXPECT_EQ(outcome.results.size(), 1u);
        // The check above does not end the function, so an empty list must not reach front(); the
        // default value lets the caller's own checks go on.
        return outcome.results.empty() ? CommunicationCallbackData{} : outcome.results.front();
    }

    AppConfig config;
    // GoogleTest builds a new fixture for each test, so the recorded requests start empty every
    // time.
    FakeProviderServer server;
};

TEST_F(AttachmentRequests, EachServiceGetsTheAttachmentsAsPartsInItsOrder) {
    struct Case {
        const char* name;
        std::vector<Attachment> attachments;
        std::string filesText; // attachedFilesText
    };
    const std::vector<Case> cases = {
        {"one picture", {pngPicture()}, ""},
        {"two pictures", {pngPicture(), jpegPicture()}, ""},
        {"a PDF", {pdfDocument()}, ""},
        {"a picture and a text file", {jpegPicture()}, "main.cpp:\nint main() { return 0; }\n"},
    };
    // Three services, three roles, four sets of attachments and two ways of answering make 72
    // requests to one server. The server keeps them all, which is why each round compares the
    // count with the one before it and reads only the last request.
    for (const ProviderCase& provider : providers) {
        // The same whole JSON answer is given to streamed requests as well, and "Seen" must come
        // out of it either way.
        server.setFallbackReply(jsonReply(provider.reply));
        for (const AiRole role : {AiRole::Programmer, AiRole::Teacher, AiRole::CustomRole}) {
            for (const Case& c : cases) {
                for (const bool streamed : {false, true}) {
                    SCOPED_TRACE(std::string(provider.name) + ", role " + std::to_string(static_cast<int>(role)) +
                                 ", " + c.name + (streamed ? ", streamed" : ", whole"));
                    CommunicationRequestData request = chatRequest(role, provider.model, c.attachments);
                    request.attachedFilesText = c.filesText;
                    const std::size_t before = server.requestCount();

                    const CommunicationCallbackData result = run(request, streamed);

                    EXPECT_FALSE(result.failed) << result.text;
                    EXPECT_EQ(result.text, "Seen");
                    // Exactly one request per round: a silent retry would fail here. The check
                    // ends the test, because back() below needs a recorded request.
                    ASSERT_EQ(server.requestCount(), before + 1);
                    const RecordedRequest sent = server.requests().back();
                    EXPECT_EQ(sent.header("Content-Type"), "application/json");
                    // A streamed request shows itself in one of two places, a "stream" member in
                    // the body or ":stream" in the path. For a whole answer neither may be there.
                    EXPECT_EQ(bodyHasMember(sent.body, "stream") || sent.path.find(":stream") != std::string::npos,
                              streamed);
                    JsonReply body(sent.body);
                    ASSERT_NE(body.rootObject(), nullptr);
                    const std::vector<SeenPart> parts = provider.partsOf(body.rootObject());

                    // This ends the test when the count is wrong, which keeps the indexing below
                    // inside the list. The one extra part is the text; an attached text file gets
                    // no part of its own.
                    ASSERT_EQ(parts.size(), c.attachments.size() + 1);
                    // With two pictures, OpenAI's text is at 0 and the pictures at 1 and 2; for
                    // the other two services the pictures are at 0 and 1 and the text at 2.
                    const std::size_t textAt = provider.textFirst ? 0 : c.attachments.size();
                    EXPECT_EQ(parts[textAt].kind, "text");
                    // The text is searched and not compared whole, so a role may put words of its
                    // own around the message.
                    EXPECT_NE(parts[textAt].text.find(request.userMessage), std::string::npos);
                    // The text file is looked for only in the Programmer's request; for the other
                    // roles nothing is claimed about it.
                    if (role == AiRole::Programmer && !c.filesText.empty()) {
                        EXPECT_NE(parts[textAt].text.find(c.filesText), std::string::npos) << "the text file";
                    }
                    for (std::size_t index = 0; index < c.attachments.size(); ++index) {
                        const Attachment& given = c.attachments[index];
                        const SeenPart& part = parts[provider.textFirst ? index + 1 : index];
                        EXPECT_EQ(part.kind, given.kind == AttachmentKind::Pdf ? "pdf" : "picture") << index;
                        EXPECT_EQ(part.mimeType, given.mimeType) << index;
                        // EXPECT_TRUE is used so that a failure does not print the binary content
                        // of both sides.
                        EXPECT_TRUE(part.bytes == given.bytes) << index << ": the bytes differ";
                        // textFirst stands for OpenAI here, the one service in the table whose PDF
                        // parts have a file name.
                        if (given.kind == AttachmentKind::Pdf && provider.textFirst) {
                            EXPECT_EQ(part.fileName, given.fileName);
                        }
                    }
                }
            }
        }
    }
}

TEST_F(AttachmentRequests, ModelThatRefusesThemFailsWithOneLineInTheInterfaceLanguage) {
    struct Case {
        const char* name;
        const char* model;
        unsigned status;
        std::string reply;
        std::vector<Attachment> attachments;
        const char* language;
        bool streamed;
        std::string text; // the failure line; a prefix when ending with "…"
    };
    // This reply is shared by cases with and without attachments, so those differ only in what was
    // sent and not in what the service said.
    const std::string openAIRefusal =
        R"({"error":{"message":"Invalid content type. image_url is only supported by certain models.",)"
        R"("type":"invalid_request_error","param":"messages.[1].content.[1].type","code":null}})";
    // The first six cases expect the short line in the interface language, the last three the
    // service's own error. In the case with both a picture and a PDF, the line speaks of documents
    // because the service's message does; the attachments alone would not decide it. The rate
    // limit case has words that sound like a refusal, but its status is 429 and not 400.
    const std::vector<Case> cases = {
        {"OpenAI, picture",
         "gpt-4.1",
         400,
         openAIRefusal,
         {pngPicture()},
         "English",
         false,
         "This model does not take pictures: gpt-4.1"},
        {"OpenAI streamed, in Polish",
         "gpt-4.1",
         400,
         openAIRefusal,
         {pngPicture()},
         "polski",
         true,
         "Ten model nie przyjmuje obrazów: gpt-4.1"},
        {"Anthropic, PDF",
         "claude-sonnet-4",
         400,
         R"({"type":"error","error":{"type":"invalid_request_error",
             "message":"'claude-sonnet-4' does not support PDF input."}})",
         {pngPicture(), pdfDocument()},
         "English",
         false,
         "This model does not take documents: claude-sonnet-4"},
        {"Anthropic, picture, in Chinese",
         "claude-sonnet-4",
         400,
         R"({"type":"error","error":{"type":"invalid_request_error",
             "message":"messages.0.content.0.image: this model does not support image input"}})",
         {pngPicture()},
         "汉语",
         true,
         "此模型不接受图片：claude-sonnet-4"},
        {"Gemini, PDF type",
         "gemini-2.0-flash",
         400,
         R"({"error":{"code":400,"message":"Unsupported MIME type: application/pdf","status":"INVALID_ARGUMENT"}})",
         {pdfDocument()},
         "English",
         true,
         "This model does not take documents: gemini-2.0-flash"},
        {"Gemini, picture modality",
         "gemini-2.0-flash",
         400,
         R"({"error":{"code":400,"message":"Image input modality is not enabled for models/gemini-2.0-flash",
             "status":"INVALID_ARGUMENT"}})",
         {jpegPicture()},
         "English",
         false,
         "This model does not take pictures: gemini-2.0-flash"},
        // The same words without attachments, and other failures with them, stay the service's.
        {"OpenAI, no attachments", "gpt-4.1", 400, openAIRefusal, {}, "English", false, "HTTP Error 400: …"},
        {"a picture the service could not read",
         "gpt-4.1",
         400,
         R"({"error":{"message":"You uploaded an unsupported image.","code":"image_parse_error"}})",
         {pngPicture()},
         "English",
         false,
         "HTTP Error 400: …"},
        {"a rate limit",
         "claude-sonnet-4",
         429,
         R"({"type":"error","error":{"type":"rate_limit_error",
             "message":"image input tokens per minute exceeded, not supported above the limit"}})",
         {pngPicture()},
         "English",
         false,
         "HTTP Error 429: …"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whatever path the request takes, it is answered with this case's error and status.
        server.setFallbackReply(jsonReply(c.reply, c.status));
        CommunicationRequestData request = chatRequest(AiRole::Teacher, c.model, c.attachments);
        // The language is the name as the interface shows it, "polski" or "汉语", and it selects the
        // language of the failure line.
        request.interfaceLanguage = c.language;

        const CommunicationCallbackData result = run(request, c.streamed);

        EXPECT_TRUE(result.failed);
        // The ellipsis takes three bytes in UTF-8, so three are cut off: "HTTP Error 400: …"
        // leaves the 16 characters "HTTP Error 400: ", which the result must start with. The size
        // check keeps a lone ellipsis from becoming an empty prefix that matches anything.
        if (c.text.size() > 3 && c.text.compare(c.text.size() - 3, 3, "…") == 0) {
            EXPECT_EQ(result.text.rfind(c.text.substr(0, c.text.size() - 3), 0), 0u) << result.text;
        } else {
            EXPECT_EQ(result.text, c.text);
        }
    }
}

class PictureEdits : public AttachmentRequests {
protected:
    void SetUp() override {
        // The override hides the base version, so that one is called by hand; it sets up the
        // addresses and keys these tests need too.
        AttachmentRequests::SetUp();
        folder = makeTempFolder("parlavox-edits-");
        // Generated pictures are saved by this path, so its folder must be the temporary one
        // before a request runs.
        config.setValue("image_generation_file_path", folder + "/cat.png");
        // Two of these models can edit a picture, gpt-image-1 and gemini-2.5-flash-image; the
        // other two are there to be turned down.
        config.addModel("GPT Image", "gpt-image-1", "openai", "image_generation");
        config.addModel("DALL-E 3", "dall-e-3", "openai", "image_generation");
        config.addModel("Imagen", "imagen-3.0-generate-002", "google_gemini", "image_generation");
        config.addModel("Gemini Image", "gemini-2.5-flash-image", "google_gemini", "image_generation");
    }
    // GoogleTest calls this after a failed ASSERT as well, so the folder is removed either way.
    void TearDown() override { removeTree(folder); }

    static CommunicationRequestData editRequest(const std::string& model, std::vector<Attachment> attachments) {
        CommunicationRequestData request;
        request.aiRole = AiRole::ImageGeneration;
        request.aiModel = model;
        request.interfaceLanguage = "English";
        request.userMessage = "Make the cat blue, żółw";
        // Every image option gets a value, so that the form can be checked for each of them and a
        // refused one can be seen to drop out.
        request.imageSize = "1024x1024";
        request.imageQuality = "high";
        request.imageBackground = "opaque";
        request.imageFormat = "jpeg";
        request.outputCompression = 70;
        request.attachments = std::move(attachments);
        return request;
    }

    std::string folder;
};

// The raw string stops right after the opening quote of the picture's value; the last piece closes
// that quote and the JSON.
const std::string openAIPictureReply = std::string(R"({"created":1,"data":[{"b64_json":")") + tinyPngBase64 + "\"}]}";

TEST_F(PictureEdits, GptImageModelEditsThroughAMultipartForm) {
    server.setHandler("/v1/images/edits", [](const RecordedRequest&) { return jsonReply(openAIPictureReply); });
    // A PDF is no picture to edit: the first picture is.
    const CommunicationCallbackData result =
        run(editRequest("gpt-image-1", {pdfDocument(), jpegPicture(), pngPicture()}), false);

    EXPECT_FALSE(result.failed) << result.text;
    // The file holds exactly the bytes the server sent, a PNG here, although "jpeg" was asked for:
    // the picture is not converted.
    EXPECT_EQ(readFile(result.filePath), decodedBase64(tinyPngBase64));
    // One entry means that no temporary file is left beside the picture.
    EXPECT_EQ(entriesOf(folder).size(), 1u);
    ASSERT_EQ(server.requestCount(), 1u);
    const RecordedRequest sent = server.requests().front();
    EXPECT_EQ(sent.path, "/v1/images/edits");
    EXPECT_EQ(sent.header("Authorization"), "Bearer test-openai-key");
    // The boundary after this prefix is not fixed, so only the beginning is compared.
    EXPECT_EQ(sent.header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u)
        << sent.header("Content-Type");
    const std::vector<FormPart> parts = formPartsOf(sent);
    std::vector<std::pair<std::string, std::string>> fields;
    const FormPart* image = nullptr;
    for (const FormPart& part : parts) {
        if (part.name == "image") {
            // The pointer leads into parts, which stays unchanged until the end of the test. Of
            // several image fields the last would be kept.
            image = &part;
        } else {
            // Only the picture may be sent as a file; an option with a file name would be read as
            // an upload.
            EXPECT_EQ(part.fileName, "") << part.name;
            fields.emplace_back(part.name, part.bytes);
        }
    }
    // Names, values and their order are all compared. Numbers travel as text, so a compression of
    // 70 arrives as "70", and a field not listed here would fail as well.
    EXPECT_EQ(fields, (std::vector<std::pair<std::string, std::string>>{{"model", "gpt-image-1"},
                                                                        {"prompt", "Make the cat blue, żółw"},
                                                                        {"n", "1"},
                                                                        {"size", "1024x1024"},
                                                                        {"quality", "high"},
                                                                        {"background", "opaque"},
                                                                        {"output_format", "jpeg"},
                                                                        {"output_compression", "70"}}));
    // Ends the test before a null pointer is used below.
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->contentType, "image/jpeg");
    EXPECT_EQ(image->fileName, "image.jpg"); // the user's name is not plain ASCII
    EXPECT_TRUE(image->bytes == jpegPicture().bytes) << "the picture's bytes differ";
}

TEST_F(PictureEdits, OptionTheModelRefusesIsLeftOutOfTheFormAndNoted) {
    // The refusal depends on the form and not on a counter: as long as "quality" is sent, the
    // answer is an error, so success is possible only after the option has been dropped.
    server.setHandler("/v1/images/edits", [](const RecordedRequest& request) {
        for (const FormPart& part : formPartsOf(request)) {
            if (part.name == "quality") {
                return refusalOf("openai", "quality");
            }
        }
        return jsonReply(openAIPictureReply);
    });
    const CommunicationCallbackData result = run(editRequest("gpt-image-1", {pngPicture()}), false);

    EXPECT_FALSE(result.failed) << result.text;
    // The value is reported with the name, so the user can be told which choice was not followed.
    EXPECT_EQ(result.leftOutOptions, (std::vector<std::pair<std::string, std::string>>{{"quality", "high"}}));
    // One refused request and one retry; a further attempt would fail here.
    ASSERT_EQ(server.requestCount(), 2u);
    const std::vector<FormPart> retried = formPartsOf(server.requests().back());
    // The picture must go out again complete in the second form. Its plain ASCII name is kept,
    // space included, unlike the JPEG's name in the test above.
    EXPECT_TRUE(std::any_of(retried.begin(), retried.end(), [](const FormPart& part) {
        return part.name == "image" && part.fileName == "screen shot.png" && part.bytes == pngPicture().bytes;
    }));
}

TEST_F(PictureEdits, GeminiImageModelGetsThePictureBeforeThePrompt) {
    const std::string path = "/v1beta/models/gemini-2.5-flash-image:generateContent";
    // The answer spells its members inlineData and mimeType, while the request checked below uses
    // inline_data and mime_type.
    server.setHandler(path, [](const RecordedRequest&) {
        return jsonReply(std::string(R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"image/png",
            "data":")") + tinyPngBase64 +
                         "\"}}]}}]}");
    });
    const CommunicationCallbackData result = run(editRequest("gemini-2.5-flash-image", {jpegPicture()}), false);

    EXPECT_FALSE(result.failed) << result.text;
    EXPECT_EQ(readFile(result.filePath), decodedBase64(tinyPngBase64));
    ASSERT_EQ(server.requestCount(), 1u);
    const RecordedRequest sent = server.requests().front();
    EXPECT_EQ(sent.path, path);
    // The placeholder is replaced by the encoded picture before the bodies are compared, and an
    // empty string means that they do not differ. The picture stands before the prompt in the
    // parts. The size, quality and other options of the request are not in the expected body, so
    // they must not be sent to this model.
    EXPECT_EQ(jsonDifference(R"({"contents":[{"parts":[{"inline_data":{"mime_type":"image/jpeg","data":"$PICTURE"}},
                                  {"text":"Make the cat blue, żółw"}]}],
                                  "generationConfig":{"responseModalities":["IMAGE"]}})",
                             sent.body, {{"$PICTURE", encodedBase64(jpegPicture().bytes)}}),
              "");
}

TEST_F(PictureEdits, ModelsThatCannotEditFailWithOneLine) {
    struct Case {
        const char* model;
        const char* language;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"imagen-3.0-generate-002", "English", "This model cannot edit pictures: imagen-3.0-generate-002"},
        {"dall-e-3", "polski", "Ten model nie potrafi edytować obrazów: dall-e-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        CommunicationRequestData request = editRequest(c.model, {pngPicture()});
        request.interfaceLanguage = c.language;
        const CommunicationCallbackData result = run(request, false);
        EXPECT_TRUE(result.failed);
        EXPECT_EQ(result.text, c.text);
    }
    // Both models are turned down before anything is sent, so the line comes from the application
    // itself, and no file may have been made.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{});

    // A model the service says cannot edit: its own words, on one line.
    server.setHandler("/v1beta/models/gemini-2.5-flash-image:generateContent", [](const RecordedRequest&) {
        // In a raw string the \n stays two characters, which the JSON parser turns into a real
        // line break. That break and the two spaces after it must come out as one space in the
        // result.
        return jsonReply(R"({
  "error": {
    "code": 400,
    "message": "Image editing is not supported\n  for this model.",
    "status": "INVALID_ARGUMENT"
  }
})",
                         400);
    });
    const CommunicationCallbackData refused = run(editRequest("gemini-2.5-flash-image", {pngPicture()}), false);
    EXPECT_TRUE(refused.failed);
    // A refusal by the service keeps its words behind the status and is not replaced by the
    // application's own "cannot edit pictures" line.
    EXPECT_EQ(refused.text, "HTTP Error 400: Image editing is not supported for this model.");
    // A failed request must not leave an empty or partial picture behind.
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{});
}

} // namespace
