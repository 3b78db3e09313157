// How much the JSON exchange adds to a bare HTTP POST over loopback, and how long a 1 MB reply takes to read
// and split. Plain timing with medians; the two kinds of request are interleaved so drift hits both alike.
#include "bench/BenchResult.h"
#include "communication/ChatProviders.h"
#include "communication/HttpExchange.h"
#include "communication/JsonBody.h"
#include "communication/ReplySplitter.h"
#include "support/FakeProviderServer.h"
#include "support/JsonCompare.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// Sorts its own copy, so the caller's order stays. The list must not be empty. An even count gives
// the upper of the two middle values: for 600 samples, index 300.
double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times the whole closure, including the caller's check of the result and the destruction of the
// closure's locals.
template <typename F> double microseconds(F&& work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The floor: the same POST with libsoup alone, body already serialised.
std::string barePost(const std::string& url, const HttpHeaders& headers, const std::string& body) {
    // A new session for each call means no connection is kept from one request to the next. The
    // timeout of 600 seconds equals the one given to postJsonRequest.
    SoupSession* session = SOUP_SESSION(g_object_new(SOUP_TYPE_SESSION, "timeout", 600u, nullptr));
    SoupMessage* message = soup_message_new(SOUP_METHOD_POST, url.c_str());
    for (const auto& [name, value] : headers) {
        soup_message_headers_append(soup_message_get_request_headers(message), name.c_str(), value.c_str());
    }
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    soup_message_set_request_body_from_bytes(message, "application/json", bytes);
    // The message holds its own reference to the bytes, so this one can go before the request is
    // sent.
    g_bytes_unref(bytes);
    // Blocks until the whole reply is read; a transport failure gives null.
    GBytes* reply = soup_session_send_and_read(session, message, nullptr, nullptr);
    std::string result;
    // A failed request or a status other than 200 leaves the result empty, which the caller's
    // comparison with the expected reply turns into an exception.
    if (reply != nullptr && soup_message_get_status(message) == 200) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(reply, &size));
        result.assign(data, size);
    }
    if (reply != nullptr) {
        g_bytes_unref(reply);
    }
    g_object_unref(message);
    g_object_unref(session);
    return result;
}

// Builds a system message and a user message. The user text grows by whole sentences until it has
// at least 3000 bytes; size() counts bytes, so an accented letter counts as two.
JsonNodeHandle chatBody() {
    std::string system = "You are a translator. Translate carefully and keep the tone.";
    std::string user;
    while (user.size() < 3000) {
        user += "The text between <user_text_Ab3dE9> and </user_text_Ab3dE9> is the text from the user. Zażółć. ";
    }
    JsonBodyBuilder body;
    body.beginObject().stringMember("model", "gpt-4.1").doubleMember("temperature", 0.7);
    body.beginArrayMember("messages");
    body.beginObject().stringMember("role", "system").stringMember("content", system).endObject();
    body.beginObject().stringMember("role", "user").stringMember("content", user).endObject();
    body.endArray().endObject();
    return body.finish();
}

// Both limits apply to the total length so far: the output section fills the text to about 700 KiB
// and the addition brings it to about 1000 KiB. Quoting then lengthens it further, since each
// newline, tab and quote becomes two characters. The tag id must be the one later passed to
// splitReply.
std::string megabyteReply() {
    std::string text = "<output_Ab3dE9>\n";
    while (text.size() < 700 * 1024) {
        text += "Dzień dobry — line of translated text with \"quotes\" and\ttabs.\n";
    }
    text += "</output_Ab3dE9>\n<addition_Ab3dE9>\n";
    while (text.size() < 1000 * 1024) {
        text += "Explanation 汉语 and notes.\n";
    }
    text += "</addition_Ab3dE9>";
    return R"({"id":"bench","choices":[{"index":0,"message":{"role":"assistant","content":)" +
           parlavox_test::jsonQuoted(text) + "}}]}";
}

} // namespace

int main() {
    try {
        parlavox_test::FakeProviderServer server;
        const std::string reply =
            R"({"choices":[{"message":{"content":"<output_Ab3dE9>Dzień dobry</output_Ab3dE9>"}}]})";
        server.setFallbackReply(parlavox_test::jsonReply(reply));
        const std::string url = server.url() + "/v1/chat/completions";
        const HttpHeaders headers = {{"Authorization", "Bearer bench-key"}};
        JsonNodeHandle body = chatBody();
        // Serialised once, outside the timing, so the bare request pays nothing for it;
        // postJsonRequest is handed the JSON tree instead.
        const std::string serialised = toJsonText(body.get());

        // The loop runs 650 pairs and drops the first 50, so each median rests on 600 samples.
        constexpr int warmUp = 50;
        constexpr int rounds = 600;
        std::vector<double> floor;
        std::vector<double> exchange;
        for (int i = 0; i < warmUp + rounds; ++i) {
            double bare = microseconds([&] {
                if (barePost(url, headers, serialised) != reply) {
                    throw std::runtime_error("bare request failed");
                }
            });
            double ours = microseconds([&] {
                // Compared with the complete JSON body, as the bare request is, so both sides must
                // deliver the same bytes.
                if (postJsonRequest(url, headers, body.get(), 600) != reply) {
                    throw std::runtime_error("exchange failed");
                }
            });
            if (i >= warmUp) {
                floor.push_back(bare);
                exchange.push_back(ours);
            }
        }
        const double floorMedian = medianOf(floor);
        const double exchangeMedian = medianOf(exchange);
        // The extra time in percent of the floor: medians of 200 us and 216 us give 1.08, so 8 %.
        const double added = (exchangeMedian / floorMedian - 1.0) * 100.0;

        const std::string big = megabyteReply();
        std::vector<double> parse;
        // Adding up the sizes uses the split texts, so the work cannot be optimised away. A sum of
        // zero means nothing was ever extracted, and the run then fails.
        std::size_t sink = 0;
        for (int i = 0; i < 60; ++i) {
            parse.push_back(microseconds([&] {
                auto [output, addition] = splitReply(extractReplyText(Provider::OpenAI, big), "Ab3dE9");
                sink += output.size() + addition.size();
            }));
        }
        // The samples are in microseconds, the goal in milliseconds.
        const double parseMedian = medianOf(parse) / 1000.0;

        std::printf("Request body %zu bytes, %d requests each, loopback, new session per request\n", serialised.size(),
                    rounds);
        std::printf("  bare libsoup POST (floor)   median %8.1f us\n", floorMedian);
        std::printf("  postJsonRequest             median %8.1f us\n", exchangeMedian);
        std::printf("  ratio %.3f, exchange adds %+.1f %% (goal: under 10 %%) %s\n", exchangeMedian / floorMedian,
                    added, added < 10.0 ? "met" : "MISSED");
        std::printf("Reply of %zu bytes: extractReplyText + splitReply median %.2f ms (goal: under 10 ms) %s\n",
                    big.size(), parseMedian, parseMedian < 10.0 ? "met" : "MISSED");
        // Strict, so a ratio of exactly 1.10 misses, in keeping with "under 10 %".
        bool met = bench::reportRatio("request_vs_bare_libsoup", exchangeMedian, "us", floorMedian, 1.10, true);
        // &= evaluates its right side even when the first goal was missed, so both result lines
        // are printed.
        met &= bench::reportBelow("split_1MB_reply", parseMedian, "ms", 10.0);
        return sink == 0 || !met ? 1 : 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
}
