#pragma once

#include <optional>
#include <string_view>

// The number of pages a PDF declares: the /Count of the page tree that the trailer's /Root catalogue names,
// looked up in plain objects and in compressed object streams; failing that, the number of /Type /Page objects.
// nullopt when neither is found (an encrypted file, say). Reads only what is in memory; no rendering.
std::optional<long long> countPdfPages(std::string_view pdf);
