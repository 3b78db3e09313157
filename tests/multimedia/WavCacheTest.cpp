#include <gtest/gtest.h>

#include "multimedia/WavCache.h"
#include "support/TestEnvironment.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace {

std::string md5sumOf(const std::string& path) {
    std::string output;
    if (FILE* pipe = popen(("md5sum '" + path + "'").c_str(), "r")) {
        char buffer[33] = {};
        if (fread(buffer, 1, 32, pipe) == 32) {
            output = buffer;
        }
        pclose(pipe);
    }
    return output;
}

ino_t inodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::string errorOf(const std::string& pcmPath, const std::string& scratch) {
    try {
        prepareCachedWav(pcmPath, scratch);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

class WavCache : public testing::Test {
protected:
    void TearDown() override { parlavox_test::removeTree(folder); }
    std::string folder = parlavox_test::makeTempFolder("parlavox-cache-");
    std::string scratch = folder + "/temp";
};

TEST_F(WavCache, Md5MatchesMd5sumAndIsEmptyForUnreadableFiles) {
    std::string bigContent;
    for (int i = 0; i < 100000; ++i) {
        bigContent += static_cast<char>(i * 7);
    }
    parlavox_test::writeFile(folder + "/empty", "");
    parlavox_test::writeFile(folder + "/abc", "abc");
    parlavox_test::writeFile(folder + "/big", bigContent);

    EXPECT_EQ(computeFileMd5(folder + "/empty"), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(computeFileMd5(folder + "/abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(computeFileMd5(folder + "/big"), md5sumOf(folder + "/big"));
    EXPECT_EQ(computeFileMd5(folder + "/missing"), "");
    EXPECT_EQ(computeFileMd5(folder), "");
}

TEST_F(WavCache, OnlyThePcmExtensionInAnyCaseNeedsConversion) {
    EXPECT_TRUE(isPcmAudioPath("/a/speech.pcm"));
    EXPECT_TRUE(isPcmAudioPath("/a/SPEECH.PCM"));
    EXPECT_TRUE(isPcmAudioPath("relative.Pcm"));
    EXPECT_FALSE(isPcmAudioPath("/a/speech.pcm.wav"));
    EXPECT_FALSE(isPcmAudioPath("/a/speech.mp3"));
    EXPECT_FALSE(isPcmAudioPath("/audio.pcm/speech"));
    EXPECT_FALSE(isPcmAudioPath("/a/pcm"));
}

TEST_F(WavCache, CopyIsNamedByStemAndDigestAndMadeOnlyOnce) {
    std::string pcmPath = folder + "/speech_20240101.PCM";
    parlavox_test::writeFile(pcmPath, std::string(4800, '\x11'));
    std::string digest = md5sumOf(pcmPath);

    std::string wavPath = prepareCachedWav(pcmPath, scratch);
    EXPECT_EQ(wavPath, scratch + "/speech_20240101_" + digest + ".wav");
    EXPECT_EQ(getWavCachePath(pcmPath, scratch), wavPath);
    EXPECT_EQ(parlavox_test::readFile(wavPath).size(), 4844u);
    EXPECT_EQ(parlavox_test::readFile(wavPath).substr(44), std::string(4800, '\x11'));

    // The second play reuses the file as it is: same inode, untouched bytes.
    ino_t inode = inodeOf(wavPath);
    EXPECT_EQ(prepareCachedWav(pcmPath, scratch), wavPath);
    EXPECT_EQ(inodeOf(wavPath), inode);

    // Same bytes under another name get their own copy; same name and bytes elsewhere share it.
    parlavox_test::writeFile(folder + "/other.pcm", std::string(4800, '\x11'));
    parlavox_test::writeFile(folder + "/elsewhere/speech_20240101.PCM", std::string(4800, '\x11'));
    EXPECT_EQ(prepareCachedWav(folder + "/other.pcm", scratch), scratch + "/other_" + digest + ".wav");
    EXPECT_EQ(prepareCachedWav(folder + "/elsewhere/speech_20240101.PCM", scratch), wavPath);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch), std::filesystem::directory_iterator()), 2);
}

TEST_F(WavCache, ATruncatedCopyIsMadeAgain) {
    std::string pcmPath = folder + "/speech.pcm";
    parlavox_test::writeFile(pcmPath, std::string(4800, '\x22'));
    std::string wavPath = getWavCachePath(pcmPath, scratch);
    parlavox_test::writeFile(wavPath, "RIFF");

    EXPECT_EQ(prepareCachedWav(pcmPath, scratch), wavPath);
    EXPECT_EQ(parlavox_test::readFile(wavPath).size(), 4844u);
}

TEST_F(WavCache, FailuresCarryTheMessageToShow) {
    EXPECT_EQ(errorOf(folder + "/missing.pcm", scratch), "PCM 文件丢失或为空，无法计算 MD5。");
    EXPECT_EQ(getWavCachePath(folder + "/missing.pcm", scratch), "");

    // A scratch "folder" that is a file cannot hold the copy.
    std::string pcmPath = folder + "/speech.pcm";
    parlavox_test::writeFile(pcmPath, "pcm");
    parlavox_test::writeFile(scratch, "not a folder");
    EXPECT_EQ(errorOf(pcmPath, scratch), "无法将PCM数据写入WAV文件：" + getWavCachePath(pcmPath, scratch));
}

} // namespace
