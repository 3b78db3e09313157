#pragma once

#include "support/FakeProviderServer.h"

#include <string>
#include <vector>

namespace parlavox_test {

// One part of a multipart/form-data body as the server received it.
struct FormPart {
    std::string name;
    std::string fileName;    // "" for a plain field
    std::string contentType; // "" when the part names none
    std::string bytes;
};

// The parts of a recorded request, in order, read by the HTTP library's parser from its Content-Type header and
// raw body; empty when the body is no multipart body.
std::vector<FormPart> formPartsOf(const RecordedRequest& request);

} // namespace parlavox_test
