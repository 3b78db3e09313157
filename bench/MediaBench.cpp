// Media output speed against what the system's own tools need for the same bytes:
//   saving a base64 image reply (parse, validate, decode, write) against `base64 -d` of the same text into a file;
//   converting raw PCM speech to WAV against `cp` of the same file.
// Goal: at most twice the tool's time. Prints the median of several runs; exits 1 when a goal is missed.
#include "bench/BenchResult.h"
#include "communication/Base64File.h"
#include "communication/ImageReply.h"
#include "communication/JsonReply.h"
#include "communication/MediaReply.h"
#include "config/AppConfig.h"
#include "multimedia/AppMultimedia.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr std::size_t base64Characters = 20u << 20; // 20 MiB of base64 text: 15 MiB of picture
constexpr std::size_t pcmBytes = 50u << 20;
constexpr int runs = 7;

using Clock = std::chrono::steady_clock;

// Wall time, and processor time (user + system) of this process or of the commands it ran. The machine may be
// shared, so the processor time is what the goal is judged by; the wall time is printed beside it.
struct Timing {
    double wallMs = 0;
    double cpuMs = 0;
};

double cpuMilliseconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Median of several runs; `children` measures the commands the action runs instead of this process.
Timing median(const std::function<void()>& action, const std::function<void()>& cleanUp, bool children = false) {
    std::vector<double> walls;
    std::vector<double> cpus;
    const int who = children ? RUSAGE_CHILDREN : RUSAGE_SELF;
    for (int run = 0; run < runs; ++run) {
        const double cpuBefore = cpuMilliseconds(who);
        const auto start = Clock::now();
        action();
        walls.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        cpus.push_back(cpuMilliseconds(who) - cpuBefore);
        cleanUp();
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937_64 random(seed);
    std::string bytes(size, '\0');
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        const std::uint64_t value = random();
        std::memcpy(bytes.data() + at, &value, 8);
    }
    return bytes;
}

void writeWhole(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

void runShell(const std::string& command) {
    gint status = 0;
    const gchar* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr,
                      &status, nullptr) ||
        !g_spawn_check_wait_status(status, nullptr)) {
        throw std::runtime_error("failed: " + command);
    }
}

void removeFolderContent(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::filesystem::remove_all(entry.path());
    }
}

bool report(const char* what, const char* name, Timing mine, Timing floor, const char* floorName) {
    const double ratio = mine.cpuMs / floor.cpuMs;
    std::printf("%-30s cpu %7.1f ms (wall %7.1f)   %-9s cpu %7.1f ms (wall %7.1f)   ratio cpu %.2f, wall %.2f  %s\n",
                what, mine.cpuMs, mine.wallMs, floorName, floor.cpuMs, floor.wallMs, ratio, mine.wallMs / floor.wallMs,
                ratio <= 2.0 ? "ok" : "OVER GOAL (2.0)");
    return bench::reportRatio(name, mine.cpuMs, "ms_cpu", floor.cpuMs, 2.0);
}

} // namespace

int main() {
    gchar* made = g_dir_make_tmp("parlavox-bench-XXXXXX", nullptr);
    if (made == nullptr) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 2;
    }
    const std::string work(made);
    g_free(made);
    const std::string images = work + "/images";
    const std::string copies = work + "/copies";
    std::filesystem::create_directories(images);
    std::filesystem::create_directories(copies);
    // Settings of the benchmark's own, never the user's.
    g_setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), TRUE);

    bool withinGoals = true;
    try {
        AppConfig config;
        config.addModel("DALL-E 3", "dall-e-3", "openai", "image_generation");
        config.setValue("image_generation_file_path", images + "/picture.png");

        // The image reply as a service sends it.
        const std::string picture = randomBytes(base64Characters / 4 * 3, 1);
        gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(picture.data()), picture.size());
        const std::string base64(encoded);
        g_free(encoded);
        const std::string reply = R"({"created":1,"data":[{"b64_json":")" + base64 + "\"}]}";
        writeWhole(work + "/picture.b64", base64);

        std::string savedPath;
        const Timing save = median([&] { savedPath = saveOpenAIImage(reply, "dall-e-3", config).filePath; },
                                   [&] { removeFolderContent(images); });
        const Timing decodeTool =
            median([&] { runShell("base64 -d '" + work + "/picture.b64' > '" + copies + "/picture'"); },
                   [&] { removeFolderContent(copies); }, true);
        // Where the time goes: parsing alone, then the check and the decoding into the file.
        const Timing parse = median([&] { MediaReply parsed(reply); }, [] {});
        const Timing parseWhole = median([&] { JsonReply parsed(reply); }, [] {});
        const Timing decode = median(
            [&] {
                NewFileWriter file;
                file.open(images + "/direct.png");
                if (!isValidBase64(base64) || !decodeBase64Into(file, base64) ||
                    file.commit([] { return std::string(); }).empty()) {
                    throw std::runtime_error("decoding failed");
                }
            },
            [&] { removeFolderContent(images); });

        std::printf("Image reply: %zu MiB of base64 text (%zu MiB picture), median of %d runs\n", base64.size() >> 20,
                    picture.size() >> 20, runs);
        withinGoals &= report("save image reply", "save_20MB_image_reply_vs_base64", save, decodeTool, "base64 -d");
        std::printf("  of which: parse %.1f ms, check+decode+write %.1f ms (cpu); a plain JSON parse of the reply "
                    "would take %.1f ms\n",
                    parse.cpuMs, decode.cpuMs, parseWhole.cpuMs);

        // Raw speech samples as Gemini's reply leaves them on disk.
        const std::string samples = randomBytes(pcmBytes, 2);
        const std::string pcmPath = work + "/speech.pcm";
        writeWhole(pcmPath, samples);
        const std::string wavPath = copies + "/speech.wav";
        bool converted = true;
        const Timing convertFile = median([&] { converted &= AppMultimedia::convertPcmFileToWav(pcmPath, wavPath); },
                                          [&] { removeFolderContent(copies); });
        const Timing convertMemory = median([&] { converted &= AppMultimedia::convertPcmToWav(wavPath, samples); },
                                            [&] { removeFolderContent(copies); });
        const Timing copyTool = median([&] { runShell("cp '" + pcmPath + "' '" + copies + "/speech'"); },
                                       [&] { removeFolderContent(copies); }, true);
        if (!converted) {
            throw std::runtime_error("PCM to WAV conversion failed");
        }
        std::printf("PCM speech: %zu MiB, median of %d runs\n", samples.size() >> 20, runs);
        withinGoals &= report("PCM file to WAV file", "pcm_file_to_wav_50MB_vs_cp", convertFile, copyTool, "cp");
        withinGoals &=
            report("PCM in memory to WAV file", "pcm_memory_to_wav_50MB_vs_cp", convertMemory, copyTool, "cp");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        std::filesystem::remove_all(work);
        return 2;
    }
    std::filesystem::remove_all(work);
    return withinGoals ? 0 : 1;
}
