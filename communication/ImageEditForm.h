#pragma once

#include "communication/Attachment.h"
#include "communication/HttpExchange.h"

#include <json-glib/json-glib.h>

#include <string>

// The multipart/form-data body of an OpenAI picture edit (/v1/images/edits). The options are kept as a JSON object
// up to the moment of sending, so that a member the model refuses is left out as in any other request. Each
// member becomes a form field in its order (text as it is, whole numbers in decimal, true or false), and the
// picture follows as the file field "image" with its MIME type and a file name (imageEditFileName).
RequestBody imageEditForm(JsonNode* fields, const Attachment& picture);

// The picture's file name as sent: the user's name when it is plain printable ASCII (spaces too, but no quotes,
// backslashes or slashes), else "image"; with the extension of its MIME type (.png, .jpg, .webp, .gif), as a scaled
// picture may have been encoded again in another format.
std::string imageEditFileName(const Attachment& picture);
