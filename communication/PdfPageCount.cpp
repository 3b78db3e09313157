/*
 * Counts a PDF's pages by searching its bytes as text, without a full parser. The object streams
 * are unpacked and indexed first, as the catalogue or the page tree may be stored inside them.
 * Then the chain from /Root to /Pages to /Count is followed, and a break anywhere in it leads to
 * counting the page objects themselves. Most helpers pass around positions and views, so the
 * caller's bytes and the object index must outlive the results taken from them.
 */
#include "communication/PdfPageCount.h"

#include <gio/gio.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_view_literals;

// Object streams are inflated up to this much in all (a compression bomb costs no memory).
constexpr std::size_t inflatedLimit = 64u << 20;

bool isWhite(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// strchr would also match the terminating zero of its list, but isWhite has already accepted that
// character.
bool isDelimiterOrWhite(char c) {
    return isWhite(c) || std::strchr("()<>[]{}/%", c) != nullptr;
}

std::size_t skipWhite(std::string_view text, std::size_t at) {
    while (at < text.size() && isWhite(text[at])) {
        ++at;
    }
    return at;
}

// A non-negative integer at `at` (after blanks); `at` moves past it.
std::optional<long long> readInteger(std::string_view text, std::size_t& at) {
    at = skipWhite(text, at);
    long long value = 0;
    // from_chars reports missing digits and a number too large for long long alike as an error. In
    // both cases `at` has moved past the blanks but not past the number.
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc() || value < 0) {
        return std::nullopt;
    }
    at = static_cast<std::size_t>(end - text.data());
    return value;
}

// The object number of an indirect reference "N G R" at `at`.
std::optional<long long> readReference(std::string_view text, std::size_t at) {
    // `at` is a copy here, so the caller's position stays put and can be read again as a plain
    // integer if this is no reference.
    const auto number = readInteger(text, at);
    if (!number || !readInteger(text, at)) {
        return std::nullopt;
    }
    at = skipWhite(text, at);
    // The R must stand alone: "12 0 R/Info" is a reference, "12 0 Rx" is not.
    if (at >= text.size() || text[at] != 'R' || (at + 1 < text.size() && !isDelimiterOrWhite(text[at + 1]))) {
        return std::nullopt;
    }
    return number;
}

// Where the value of the name `key` starts in a dictionary's text, searching from `from`; npos when it is absent.
// A longer name that begins with the key (/Pages for /Page) does not count.
std::size_t valueOf(std::string_view text, std::string_view key, std::size_t from = 0) {
    // This is a plain text search, so a key inside a nested dictionary matches too, and the first
    // match wins.
    for (auto at = text.find(key, from); at != std::string_view::npos; at = text.find(key, at + 1)) {
        const std::size_t end = at + key.size();
        if (end == text.size() || isDelimiterOrWhite(text[end])) {
            return end;
        }
    }
    return std::string_view::npos;
}

// Where "/Type <type>" (with any blanks between) holds at or after `from`: the type's position, or npos.
std::size_t findType(std::string_view text, std::string_view type, std::size_t from) {
    // Both "/Type/Page" and "/Type /Page" match, while "/Type /Pages" fails the check of the
    // character after the type. The position returned lies behind the /Type key, so a caller that
    // resumes one character later doesn't find the same entry again.
    for (auto at = valueOf(text, "/Type"sv, from); at != std::string_view::npos; at = valueOf(text, "/Type"sv, at)) {
        const std::size_t value = skipWhite(text, at);
        const std::size_t end = value + type.size();
        if (text.substr(value, type.size()) == type && (end == text.size() || isDelimiterOrWhite(text[end]))) {
            return value;
        }
    }
    return std::string_view::npos;
}

// Gives the whole output or nothing: broken data and output that reaches the limit before its end
// are both dropped. A limit of 0 gives nothing at once. The size is tested before each step, so
// the output can pass the limit by less than one buffer.
std::optional<std::string> inflate(std::string_view data, std::size_t limit) {
    GConverter* converter = G_CONVERTER(g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB));
    std::string output;
    char buffer[1 << 16];
    bool finished = false;
    while (!finished && output.size() < limit) {
        gsize read = 0;
        gsize written = 0;
        GError* error = nullptr;
        const auto result = g_converter_convert(converter, data.data(), data.size(), buffer, sizeof buffer,
                                                G_CONVERTER_INPUT_AT_END, &read, &written, &error);
        if (result == G_CONVERTER_ERROR) {
            g_error_free(error);
            break;
        }
        data.remove_prefix(read);
        output.append(buffer, written);
        // A step that neither reads nor writes is taken as the end, since the loop would otherwise
        // spin.
        finished = result == G_CONVERTER_FINISHED || (read == 0 && written == 0);
    }
    g_object_unref(converter);
    if (!finished) {
        return std::nullopt;
    }
    return output;
}

// One object's text, by number.
struct FoundObject {
    long long number = 0;
    // A view into one of the inflated streams held by PdfObjects.
    std::string_view text;
};

// Looks up objects by number in the file and in its object streams. It copies neither the file nor
// the objects' texts out of the streams, so the views it hands out depend on the caller's bytes
// and on this object.
class PdfObjects {
public:
    explicit PdfObjects(std::string_view pdf) : pdf(pdf) { readObjectStreams(); }

    // The newest definition of an object: a later plain one (an incremental update) wins over an earlier one.
    std::optional<std::string_view> find(long long number) const {
        const std::string marker = std::to_string(number) + " ";
        // Searches backwards from the end, so the first hit is the definition that stands last in
        // the file.
        for (std::size_t from = std::string_view::npos;;) {
            const std::size_t at = pdf.rfind(marker, from);
            if (at == std::string_view::npos) {
                break;
            }
            std::size_t after = at + marker.size();
            // The character before the number must end a token, or "12 " would also match inside
            // "112 0 obj". The generation number is read and ignored.
            if ((at == 0 || isDelimiterOrWhite(pdf[at - 1])) && readInteger(pdf, after)) {
                after = skipWhite(pdf, after);
                // Tells a definition, "12 0 obj", from a reference, "12 0 R".
                if (pdf.substr(after, 3) == "obj"sv) {
                    const std::size_t start = after + 3;
                    const std::size_t end = pdf.find("endobj"sv, start);
                    return pdf.substr(start, end == std::string_view::npos ? end : end - start);
                }
            }
            // At position 0, `at - 1` would wrap around to npos and start the search again from
            // the end.
            if (at == 0) {
                break;
            }
            from = at - 1;
        }
        // Packed objects come second, and among those with the same number the first one stored is
        // returned.
        for (const FoundObject& object : packed) {
            if (object.number == number) {
                return object.text;
            }
        }
        return std::nullopt;
    }

    // Every text the objects live in: the file itself and each inflated object stream.
    std::vector<std::string_view> texts() const {
        std::vector<std::string_view> all{pdf};
        all.insert(all.end(), inflated.begin(), inflated.end());
        return all;
    }

private:
    void readObjectStreams() {
        for (auto at = findType(pdf, "/ObjStm"sv, 0); at != std::string_view::npos;
             at = findType(pdf, "/ObjStm"sv, at + 1)) {
            // The dictionary is taken as the text from the nearest "obj" before the type to the
            // next "stream" after it.
            const auto objAt = pdf.rfind("obj"sv, at);
            const auto streamAt = pdf.find("stream"sv, at);
            if (objAt == std::string_view::npos || streamAt == std::string_view::npos) {
                continue;
            }
            const std::string_view dictionary = pdf.substr(objAt, streamAt - objAt);
            std::size_t dataAt = streamAt + 6;
            // The line end after "stream", CR LF or LF, is not part of the data. Left in, it would
            // stand where the zlib header is expected.
            dataAt += pdf.substr(dataAt, 2) == "\r\n"sv ? 2 : (pdf.substr(dataAt, 1) == "\n"sv ? 1 : 0);
            const auto endAt = pdf.find("endstream"sv, dataAt);
            if (endAt == std::string_view::npos) {
                continue;
            }
            const std::string_view data = pdf.substr(dataAt, endAt - dataAt);
            std::optional<std::string> content;
            // Flate data is inflated and unfiltered data is copied. A stream with some other
            // filter is skipped, and its objects can't be found by number.
            if (valueOf(dictionary, "/FlateDecode"sv) != std::string_view::npos) {
                // What is left of the shared allowance: after 60 MiB, 4 MiB remain. The last
                // stream may have overshot the limit, so std::min keeps the subtraction from
                // wrapping around.
                content = inflate(data, inflatedLimit - std::min(inflatedLimit, inflatedSize));
            } else if (valueOf(dictionary, "/Filter"sv) == std::string_view::npos) {
                content = std::string(data);
            }
            if (content) {
                inflatedSize += content->size();
                inflated.push_back(std::move(*content));
                // Must come after the move into the deque, because the index keeps views into the
                // stored string.
                index(dictionary, inflated.back());
            }
        }
    }

    // An object stream starts with N pairs "number offset"; offsets count from /First.
    void index(std::string_view dictionary, std::string_view content) {
        std::size_t firstAt = valueOf(dictionary, "/First"sv);
        std::size_t countAt = valueOf(dictionary, "/N"sv);
        if (firstAt == std::string_view::npos || countAt == std::string_view::npos) {
            return;
        }
        const long long first = readInteger(dictionary, firstAt).value_or(-1);
        const long long count = readInteger(dictionary, countAt).value_or(-1);
        if (first < 0 || count < 0 || static_cast<std::size_t>(first) > content.size()) {
            return;
        }
        std::vector<std::pair<long long, std::size_t>> entries;
        std::size_t at = 0;
        // The count comes from the file, so the loop ends at the first pair that can't be read
        // instead of trusting it.
        for (long long i = 0; i < count; ++i) {
            const auto number = readInteger(content, at);
            const auto offset = readInteger(content, at);
            if (!number || !offset || static_cast<std::size_t>(*offset) > content.size()) {
                break;
            }
            // With /First 11 and the pairs "7 0 8 25", object 7 starts at 11 and object 8 at 36.
            // Both parts were checked against the content's size, so the sum doesn't overflow,
            // though it may still lie past the end.
            entries.emplace_back(*number, static_cast<std::size_t>(first + *offset));
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::size_t start = std::min(entries[i].second, content.size());
            // An object ends where the next one starts, and the last at the end of the content.
            // Offsets that run backwards give an empty text.
            const std::size_t end =
                i + 1 < entries.size() ? std::min(entries[i + 1].second, content.size()) : content.size();
            packed.push_back({entries[i].first, content.substr(start, end > start ? end - start : 0)});
        }
    }

    std::string_view pdf;
    // A deque, so that views into earlier streams stay valid as more are added.
    std::deque<std::string> inflated;
    // Bytes held in `inflated`, including copied unfiltered streams; this is what counts against
    // inflatedLimit.
    std::size_t inflatedSize = 0;
    std::vector<FoundObject> packed;
};

// The page tree root's /Count, following the last /Root reference (the newest trailer).
std::optional<long long> countOfRootPages(const PdfObjects& objects, std::string_view pdf) {
    std::optional<long long> root;
    // Goes backwards until a /Root is followed by a proper reference, so a stray "/Root" near the
    // end doesn't stop the search.
    for (std::size_t from = std::string_view::npos; !root;) {
        const std::size_t at = pdf.rfind("/Root"sv, from);
        if (at == std::string_view::npos) {
            break;
        }
        root = readReference(pdf, at + 5);
        if (at == 0) {
            break;
        }
        from = at - 1;
    }
    const auto catalogue = root ? objects.find(*root) : std::nullopt;
    if (!catalogue) {
        return std::nullopt;
    }
    const std::size_t pagesAt = valueOf(*catalogue, "/Pages"sv);
    const auto pagesNumber = pagesAt == std::string_view::npos ? std::nullopt : readReference(*catalogue, pagesAt);
    const auto pages = pagesNumber ? objects.find(*pagesNumber) : std::nullopt;
    if (!pages) {
        return std::nullopt;
    }
    std::size_t countAt = valueOf(*pages, "/Count"sv);
    if (countAt == std::string_view::npos) {
        return std::nullopt;
    }
    // The reference is tried first, because "/Count 7 0 R" read as a plain integer would give 7
    // pages. With "/Count 3 /Kids" the reference fails, and the 3 is read below from the same
    // position.
    if (const auto indirect = readReference(*pages, countAt)) {
        const auto value = objects.find(*indirect);
        std::size_t at = 0;
        return value ? readInteger(*value, at) : std::nullopt;
    }
    return readInteger(*pages, countAt);
}

} // namespace

std::optional<long long> countPdfPages(std::string_view pdf) {
    const PdfObjects objects(pdf);
    // A declared count of 0 is an answer too and is returned; just a missing count leads to the
    // search below.
    if (const auto count = countOfRootPages(objects, pdf)) {
        return count;
    }
    long long pages = 0;
    for (const std::string_view text : objects.texts()) {
        for (auto at = findType(text, "/Page"sv, 0); at != std::string_view::npos;
             at = findType(text, "/Page"sv, at + 1)) {
            ++pages;
        }
    }
    return pages > 0 ? std::optional<long long>(pages) : std::nullopt;
}
