#include <gtest/gtest.h>

#include "multimedia/AppMultimedia.h"
#include "support/TempFolderTest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Little-endian 16-bit samples of a 440 Hz tone at 24000 Hz.
std::string makeTone(std::size_t sampleCount) {
    std::string bytes;
    bytes.reserve(sampleCount * 2);
    for (std::size_t i = 0; i < sampleCount; ++i) {
        auto sample = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 24000));
        auto bits = static_cast<std::uint16_t>(sample);
        bytes.push_back(static_cast<char>(bits & 0xFF));
        bytes.push_back(static_cast<char>(bits >> 8));
    }
    return bytes;
}

std::uint32_t readLittleEndian(const std::string& bytes, std::size_t offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
    }
    return value;
}

std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
            output += buffer;
        }
        pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

using WavConversion = parlavox_test::TempFolderTest;

TEST_F(WavConversion, OneSecondOfPcmIsAWavThatSoxReadsAsMono16Bit24kHz) {
    std::string pcm = makeTone(24000);
    ASSERT_EQ(pcm.size(), 48000u);
    std::string pcmPath = folder + "/speech.pcm";
    parlavox_test::writeFile(pcmPath, pcm);

    std::string fromFile = folder + "/from-file.wav";
    std::string fromBytes = folder + "/from-bytes.wav";
    ASSERT_TRUE(AppMultimedia::convertPcmFileToWav(pcmPath, fromFile));
    ASSERT_TRUE(AppMultimedia::convertPcmToWav(fromBytes, pcm));

    std::string wav = parlavox_test::readFile(fromFile);
    EXPECT_EQ(wav, parlavox_test::readFile(fromBytes));
    ASSERT_EQ(wav.size(), 48044u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(readLittleEndian(wav, 4, 4), 48036u);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(readLittleEndian(wav, 16, 4), 16u);
    EXPECT_EQ(readLittleEndian(wav, 20, 2), 1u);
    EXPECT_EQ(readLittleEndian(wav, 28, 4), 48000u);
    EXPECT_EQ(readLittleEndian(wav, 32, 2), 2u);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(readLittleEndian(wav, 40, 4), 48000u);
    EXPECT_EQ(wav.substr(44), pcm);

    auto soxi = [&](const char* option) { return run(std::string("soxi ") + option + " '" + fromFile + "'"); };
    EXPECT_EQ(soxi("-r"), "24000");
    EXPECT_EQ(soxi("-c"), "1");
    EXPECT_EQ(soxi("-b"), "16");
    EXPECT_EQ(soxi("-e"), "Signed Integer PCM");
    EXPECT_EQ(soxi("-s"), "24000");
    EXPECT_EQ(soxi("-D"), "1.000000");
}

TEST_F(WavConversion, SizesFromEmptyToManyCopyBlocksKeepTheSamplesUnchanged) {
    // Empty, one odd byte, and more than the copy block so the header is fixed up after several reads.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{3 * 1024 * 1024 + 7}}) {
        SCOPED_TRACE(size);
        std::string pcm = makeTone(size / 2 + 1).substr(0, size);
        std::string pcmPath = folder + "/in.pcm";
        std::string wavPath = folder + "/out.wav";
        parlavox_test::writeFile(pcmPath, pcm);
        ASSERT_TRUE(AppMultimedia::convertPcmFileToWav(pcmPath, wavPath));
        std::string wav = parlavox_test::readFile(wavPath);
        ASSERT_EQ(wav.size(), size + 44);
        EXPECT_EQ(readLittleEndian(wav, 4, 4), size + 36);
        EXPECT_EQ(readLittleEndian(wav, 40, 4), size);
        EXPECT_TRUE(wav.substr(44) == pcm);
    }
}

TEST_F(WavConversion, FailuresReportFalseAndLeaveNoFileBehind) {
    std::string pcmPath = folder + "/speech.pcm";
    parlavox_test::writeFile(pcmPath, makeTone(100));
    std::filesystem::create_directory(folder + "/a-folder.wav");
    std::string earlier = folder + "/earlier.wav";
    parlavox_test::writeFile(earlier, "an earlier, complete file");

    struct Case {
        const char* what;
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        {"missing input", folder + "/missing.pcm", folder + "/new.wav"},
        {"input is a folder", folder, folder + "/new.wav"},
        {"missing input keeps an existing output", folder + "/missing.pcm", earlier},
        // The writer's own failures are tested with it (tests/config); one shows the conversion passes them on.
        {"output is a folder", pcmPath, folder + "/a-folder.wav"},
    };
    auto before = parlavox_test::folderEntries(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(AppMultimedia::convertPcmFileToWav(c.input, c.output));
        EXPECT_EQ(parlavox_test::folderEntries(folder), before);
    }
    EXPECT_FALSE(AppMultimedia::convertPcmToWav(folder + "/a-folder.wav", "pcm"));
    EXPECT_EQ(parlavox_test::folderEntries(folder), before);
    EXPECT_EQ(parlavox_test::readFile(earlier), "an earlier, complete file");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/a-folder.wav"));
}

} // namespace
