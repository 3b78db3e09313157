// How long the main loop stalls while a request with a 50 MB attachment is prepared and sent, compared with
// reading the attachment on the main loop; and while a 30 MB picture is attached, scaled and sent, compared with
// scaling it on the main loop. Plain timing; prints medians of a few rounds.
//   cmake -B build -DPARLAVOX_BENCH=ON && cmake --build build --target AttachmentBench && build/bench/AttachmentBench
#include "bench/BenchResult.h"
#include "config/AppConfig.h"
#include "mainwindow/AttachmentText.h"
#include "mainwindow/RoleRequests.h"
#include "mainwindow/WorkerChannel.h"
#include "multimedia/PictureScaler.h"
#include "support/FakeProviderServer.h"
#include "support/TestEnvironment.h"
#include "support/TestPictures.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The longest time between two turns of the default main loop from launching the request until its result is in.
double longestStallWhileSending(const CommunicationRequestData& request, const std::vector<SelectedFileInfo>& files,
                                double& launchMs) {
    bool arrived = false;
    WorkerChannel channel;
    RoleRequests requests(channel);
    requests.signalFinished.connect([&arrived](AiRole, CommunicationCallbackData) { arrived = true; });
    const auto launchStart = Clock::now();
    requests.start(roleTraits(request.aiRole).role, "bench", request, files);
    launchMs = millisecondsSince(launchStart);
    double longest = launchMs;
    auto last = Clock::now();
    while (!arrived) {
        g_main_context_iteration(nullptr, FALSE);
        longest = std::max(longest, millisecondsSince(last));
        last = Clock::now();
    }
    return longest;
}

} // namespace

int main() {
    const std::string folder = parlavox_test::makeTempFolder("parlavox-attach-bench-");
    g_setenv("XDG_CONFIG_HOME", folder.c_str(), TRUE);
    g_setenv("OPENAI_API_KEY", "bench-key", TRUE);
    parlavox_test::FakeProviderServer server;
    server.setFallbackReply(parlavox_test::jsonReply(R"({"choices":[{"message":{"content":"ok"}}]})"));
    AppConfig config;
    server.pointProvidersHere(config);
    config.addModel("GPT", "gpt-4.1", "openai", "text");

    std::string content;
    const std::string line = "int żółw = 42; // línea de código\n";
    while (content.size() < (50u << 20)) {
        content += line;
    }
    const std::string path = folder + "/big.cpp";
    parlavox_test::writeFile(path, content);
    const std::vector<SelectedFileInfo> files = {{path, "big.cpp"}};

    CommunicationRequestData request;
    request.aiRole = AiRole::Programmer;
    request.aiModel = "gpt-4.1";
    request.interfaceLanguage = "English";
    request.userMessage = "Review";

    std::vector<double> reading;
    std::vector<double> launching;
    std::vector<double> stalls;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        const AttachmentText text = buildAttachmentText(files);
        reading.push_back(millisecondsSince(start));
        double launchMs = 0;
        stalls.push_back(longestStallWhileSending(request, files, launchMs));
        launching.push_back(launchMs);
    }
    std::printf("50 MB attachment, median of 5:\n");
    std::printf("  reading it on the calling thread:         %8.1f ms\n", medianOf(reading));
    std::printf("  launching the request (returns at once):  %8.3f ms\n", medianOf(launching));
    std::printf("  longest main-loop stall until the result: %8.3f ms\n", medianOf(stalls));
    // The floor is what reading the file on the main loop would stall it for.
    bool met = bench::reportBelow("attachment_50MB_longest_stall", medianOf(stalls), "ms", 100.0, medianOf(reading));

    // Noise does not compress: a 3200 x 3200 PNG of it is about 30 MB, over the services' 5 MB, so it is scaled.
    const std::string picture = parlavox_test::makePicture(3200, 3200, "png", false, parlavox_test::Fill::Noise);
    const std::string picturePath = folder + "/photo.png";
    parlavox_test::writeFile(picturePath, picture);
    const std::vector<SelectedFileInfo> pictures = {{picturePath, "photo.png"}};
    request.aiRole = AiRole::Writer;
    std::vector<double> scaling;
    std::vector<double> pictureStalls;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        const ScaledPicture scaled = PictureScaler::scale(picture);
        scaling.push_back(millisecondsSince(start));
        double launchMs = 0;
        pictureStalls.push_back(longestStallWhileSending(request, pictures, launchMs));
    }
    std::printf("%.1f MB picture, scaled to a long edge of 2048 px, median of 5:\n", picture.size() / 1048576.0);
    std::printf("  scaling it on the calling thread:         %8.1f ms\n", medianOf(scaling));
    std::printf("  longest main-loop stall until the result: %8.3f ms\n", medianOf(pictureStalls));
    parlavox_test::removeTree(folder);
    // One frame at 60 Hz; the floor is what scaling on the main loop would stall it for.
    met =
        bench::reportBelow("picture_30MB_longest_stall", medianOf(pictureStalls), "ms", 16.7, medianOf(scaling)) && met;
    return met ? 0 : 1;
}
