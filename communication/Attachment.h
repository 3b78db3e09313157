#pragma once

#include <string>

// A picture or document sent with a request as the service reads it, not as text. Text files still go into the
// prompt as text (CommunicationRequestData::attachedFilesText).
enum class AttachmentKind { Picture, Pdf };

struct Attachment {
    AttachmentKind kind = AttachmentKind::Picture;
    std::string fileName; // the name shown to the user and given to services that take one (UTF-8)
    std::string mimeType; // image/png, image/jpeg, image/webp, image/gif or application/pdf, from the leading bytes
    std::string bytes;    // what is sent: the file's bytes, or a scaled picture encoded again

    bool operator==(const Attachment&) const = default;
};
