// AppMultimedia's WAV writing: raw mono 16-bit 24000 Hz PCM behind a 44-byte RIFF header. A file already under
// the target's name is replaced: the cache names a copy after its samples, so an earlier file there is an
// incomplete one.
#include "multimedia/AppMultimedia.h"

#include "config/NewFileWriter.h"
#include "config/WavHeader.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr std::size_t copyBlockSize = 1 << 20;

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
        if (!WavHeader::fits(pcmBytes.size())) {
            return false;
        }
        NewFileWriter output;
        const WavHeader header(static_cast<std::uint32_t>(pcmBytes.size()));
        return output.open(wavPath) && output.write(header.data(), WavHeader::size) &&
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
        if (!output.open(wavPath) || !output.write(WavHeader(0).data(), WavHeader::size)) {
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
            if (!WavHeader::fits(dataSize) || !output.write(buffer.get(), static_cast<std::size_t>(count))) {
                return false;
            }
        }
        const WavHeader header(static_cast<std::uint32_t>(dataSize));
        return output.writeAt(0, header.data(), WavHeader::size) && output.commitReplacing();
    } catch (...) {
        return false;
    }
}
