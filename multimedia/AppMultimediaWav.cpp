// AppMultimedia's WAV writing: raw mono 16-bit 24000 Hz PCM behind a 44-byte RIFF header. A file already under
// the target's name is replaced: the cache names a copy after its samples, so an earlier file there is an
// incomplete one.
#include "multimedia/AppMultimedia.h"

#include "config/NewFileWriter.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr std::uint16_t channelCount = 1;
constexpr std::uint32_t sampleRate = 24000;
constexpr std::uint16_t bitsPerSample = 16;
constexpr std::uint16_t blockAlign = channelCount * bitsPerSample / 8;
constexpr std::size_t headerSize = 44;
// Both size fields are 32-bit; the RIFF chunk size adds 36 to the data size.
constexpr std::uint64_t maxDataSize = 0xFFFFFFFFull - 36;
constexpr std::size_t copyBlockSize = 1 << 20;

using WavHeader = std::array<char, headerSize>;

void putText(char* at, const char (&text)[5]) {
    for (int i = 0; i < 4; ++i) {
        at[i] = text[i];
    }
}

void putLittleEndian(char* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

WavHeader makeHeader(std::uint32_t dataSize) {
    WavHeader header{};
    char* h = header.data();
    putText(h + 0, "RIFF");
    putLittleEndian(h + 4, dataSize + 36, 4);
    putText(h + 8, "WAVE");
    putText(h + 12, "fmt ");
    putLittleEndian(h + 16, 16, 4);
    putLittleEndian(h + 20, 1, 2); // linear PCM
    putLittleEndian(h + 22, channelCount, 2);
    putLittleEndian(h + 24, sampleRate, 4);
    putLittleEndian(h + 28, sampleRate * blockAlign, 4);
    putLittleEndian(h + 32, blockAlign, 2);
    putLittleEndian(h + 34, bitsPerSample, 2);
    putText(h + 36, "data");
    putLittleEndian(h + 40, dataSize, 4);
    return header;
}

class InputFile {
public:
    explicit InputFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~InputFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    int fd;
};

} // namespace

bool AppMultimedia::convertPcmToWav(const std::string& wavPath, std::string_view pcmBytes) {
    try {
        if (pcmBytes.size() > maxDataSize) {
            return false;
        }
        NewFileWriter output;
        WavHeader header = makeHeader(static_cast<std::uint32_t>(pcmBytes.size()));
        return output.open(wavPath) && output.write(header.data(), header.size()) &&
               output.write(pcmBytes.data(), pcmBytes.size()) && output.commitReplacing();
    } catch (...) {
        return false;
    }
}

bool AppMultimedia::convertPcmFileToWav(const std::string& pcmPath, const std::string& wavPath) {
    try {
        InputFile input(pcmPath);
        if (input.fd < 0) {
            return false;
        }
        ::posix_fadvise(input.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        NewFileWriter output;
        // The header is written last, with the number of bytes really copied.
        WavHeader header = makeHeader(0);
        if (!output.open(wavPath) || !output.write(header.data(), header.size())) {
            return false;
        }
        auto buffer = std::make_unique_for_overwrite<char[]>(copyBlockSize);
        std::uint64_t dataSize = 0;
        for (;;) {
            ssize_t count = ::read(input.fd, buffer.get(), copyBlockSize);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                return false;
            }
            if (count == 0) {
                break;
            }
            dataSize += static_cast<std::uint64_t>(count);
            if (dataSize > maxDataSize || !output.write(buffer.get(), static_cast<std::size_t>(count))) {
                return false;
            }
        }
        header = makeHeader(static_cast<std::uint32_t>(dataSize));
        return output.writeAt(0, header.data(), header.size()) && output.commitReplacing();
    } catch (...) {
        return false;
    }
}
