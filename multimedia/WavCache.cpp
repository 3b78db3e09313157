/*
 * Finds or makes the WAV copy of a raw PCM file, so that the same audio is converted once.
 * prepareCachedWav digests the PCM bytes, builds the copy's path from stem and digest, checks the
 * sizes of a copy already there, and otherwise has AppMultimedia write it. The digest has to come
 * first, since the path depends on it; an empty digest means the PCM file could not be read and
 * ends the work.
 */
#include "multimedia/WavCache.h"

#include "config/TextHelpers.h"
#include "multimedia/AppMultimedia.h"

#include <glib.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t digestBlockSize = 64 * 1024;
constexpr std::uintmax_t wavHeaderSize = 44;

// The last path component, split at its last dot: {stem, extension with the dot}.
std::pair<std::string, std::string> splitFileName(const std::string& path) {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) {
        return {name, ""};
    }
    // "a.b.PCM" gives {"a.b", ".PCM"}.
    return {name.substr(0, dot), name.substr(dot)};
}

// A copy is trusted only when it holds the header plus every PCM byte; anything else is made again.
bool isCompleteCopy(const std::string& wavPath, const std::string& pcmPath) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(wavPath, error)) {
        return false;
    }
    std::uintmax_t wavSize = std::filesystem::file_size(wavPath, error);
    if (error) {
        return false;
    }
    std::uintmax_t pcmSize = std::filesystem::file_size(pcmPath, error);
    // For example, 48000 bytes of PCM need a copy of exactly 48044 bytes.
    return !error && wavSize == pcmSize + wavHeaderSize;
}

} // namespace

std::string computeFileMd5(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    g_autoptr(GChecksum) checksum = g_checksum_new(G_CHECKSUM_MD5);
    auto buffer = std::make_unique_for_overwrite<guchar[]>(digestBlockSize);
    bool readFailed = false;
    while (checksum) {
        ssize_t count = ::read(fd, buffer.get(), digestBlockSize);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            // A count of 0 is the end of the file; a negative one makes the digest worthless, as
            // it would cover part of the bytes.
            readFailed = count < 0;
            break;
        }
        g_checksum_update(checksum, buffer.get(), count);
    }
    ::close(fd);
    if (!checksum || readFailed) {
        return {};
    }
    // The string belongs to the checksum, so it is copied into the result before the checksum is
    // freed.
    return g_checksum_get_string(checksum);
}

bool isPcmAudioPath(const std::string& path) {
    return asciiLower(splitFileName(path).second) == ".pcm";
}

std::string getWavCachePath(const std::string& pcmPath, const std::string& scratchFolder) {
    std::string digest = computeFileMd5(pcmPath);
    if (digest.empty()) {
        return {};
    }
    std::string name = splitFileName(pcmPath).first + "_" + digest + ".wav";
    return (std::filesystem::path(scratchFolder) / name).string();
}

std::string prepareCachedWav(const std::string& pcmPath, const std::string& scratchFolder) {
    std::string wavPath = getWavCachePath(pcmPath, scratchFolder);
    if (wavPath.empty()) {
        throw std::runtime_error("PCM 文件丢失或为空，无法计算 MD5。");
    }
    if (isCompleteCopy(wavPath, pcmPath)) {
        return wavPath;
    }
    g_mkdir_with_parents(scratchFolder.c_str(), 0700);
    if (!AppMultimedia::convertPcmFileToWav(pcmPath, wavPath)) {
        throw std::runtime_error("无法将PCM数据写入WAV文件：" + wavPath);
    }
    return wavPath;
}
