/*
 * Writes a request's attachments as JSON in the three shapes that OpenAI, Anthropic and Gemini
 * take. Each add function appends unnamed objects to the caller's JsonBodyBuilder, so the caller
 * must have an array open and must close it afterwards. File bytes go in as Base64, which takes
 * four characters for every three bytes, so 3 MB of picture adds about 4 MB to the body.
 */
#include "communication/AttachmentParts.h"

#include "communication/Base64File.h"

namespace {

constexpr char pdfMimeType[] = "application/pdf";

// A PDF's name as OpenAI wants one; the services see no more of the user's file than that.
std::string documentName(const Attachment& attachment) {
    return attachment.fileName.empty() ? std::string("document.pdf") : attachment.fileName;
}

// A PDF is always sent as one, whatever else its MIME type was written as.
std::string mimeTypeOf(const Attachment& attachment) {
    return attachment.kind == AttachmentKind::Pdf ? std::string(pdfMimeType) : attachment.mimeType;
}

} // namespace

// For a PNG holding the three bytes abc this gives data:image/png;base64,YWJj.
std::string dataUrlOf(const Attachment& attachment) {
    return "data:" + mimeTypeOf(attachment) + ";base64," + encodeBase64(attachment.bytes);
}

void addOpenAIContentParts(JsonBodyBuilder& body, const std::string& text, const std::vector<Attachment>& attachments) {
    // The text part comes first and is written even when the text is empty or there are no
    // attachments.
    body.beginObject().stringMember("type", "text").stringMember("text", text).endObject();
    for (const Attachment& attachment : attachments) {
        if (attachment.kind == AttachmentKind::Pdf) {
            body.beginObject().stringMember("type", "file").beginObjectMember("file");
            body.stringMember("filename", documentName(attachment)).stringMember("file_data", dataUrlOf(attachment));
            body.endObject().endObject();
        } else {
            body.beginObject().stringMember("type", "image_url").beginObjectMember("image_url");
            body.stringMember("url", dataUrlOf(attachment));
            body.endObject().endObject();
        }
    }
}

// Here the attachments come before the text. The data is bare Base64 without the data URL prefix,
// because media_type has a field of its own.
void addAnthropicContentBlocks(JsonBodyBuilder& body, const std::string& text,
                               const std::vector<Attachment>& attachments) {
    for (const Attachment& attachment : attachments) {
        const bool pdf = attachment.kind == AttachmentKind::Pdf;
        body.beginObject().stringMember("type", pdf ? "document" : "image").beginObjectMember("source");
        body.stringMember("type", "base64")
            .stringMember("media_type", mimeTypeOf(attachment))
            .stringMember("data", encodeBase64(attachment.bytes));
        body.endObject().endObject();
    }
    body.beginObject().stringMember("type", "text").stringMember("text", text).endObject();
}

// Writes no text part, so that is left to the caller; pictures and PDFs share one shape and differ
// only in mime_type.
void addGeminiInlineParts(JsonBodyBuilder& body, const std::vector<Attachment>& attachments) {
    for (const Attachment& attachment : attachments) {
        body.beginObject().beginObjectMember("inline_data");
        body.stringMember("mime_type", mimeTypeOf(attachment)).stringMember("data", encodeBase64(attachment.bytes));
        body.endObject().endObject();
    }
}

// Given a PDF and then two pictures, returns the first picture, or null when there is none. The
// pointer leads into the caller's vector, so it is valid only while that vector lives unchanged.
const Attachment* firstPicture(const std::vector<Attachment>& attachments) {
    for (const Attachment& attachment : attachments) {
        if (attachment.kind == AttachmentKind::Picture) {
            return &attachment;
        }
    }
    return nullptr;
}
