#include "config/NewFileWriter.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the file at `from` the name `to` unless that name exists. 0 when moved, EEXIST when the name is
// taken, another errno value when moving failed.
int moveWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    int error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) {
        return error;
    }
    // File systems without that flag: a hard link never replaces either.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return 0;
    }
    error = errno;
    if (error != EPERM && error != EOPNOTSUPP) {
        return error;
    }
    // Nor hard links (FAT and the like): the best left is to look before renaming.
    struct stat existing;
    if (lstat(to.c_str(), &existing) == 0) {
        return EEXIST;
    }
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Writes all bytes at the file's position, or at `offset` when one is given. False on any error.
bool writeFully(int descriptor, const char* data, std::size_t size, std::optional<std::uint64_t> offset) {
    if (descriptor < 0) {
        return false;
    }
    while (size > 0) {
        const ssize_t written =
            offset ? pwrite(descriptor, data, size, static_cast<off_t>(*offset)) : ::write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        if (offset) {
            *offset += static_cast<std::uint64_t>(written);
        }
    }
    return true;
}

} // namespace

NewFileWriter::~NewFileWriter() {
    discard();
}

bool NewFileWriter::open(const std::string& path) {
    discard();
    failed = false;
    targetPath = path;
    g_autofree gchar* folder = g_path_get_dirname(path.c_str());
    g_autofree gchar* pattern = g_build_filename(folder, ".parlavox-XXXXXX", nullptr);
    // Mode 0666 so the finished file gets the user's usual permissions through the umask.
    descriptor = g_mkstemp_full(pattern, O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
        tempPath = pattern;
    }
    return descriptor >= 0;
}

bool NewFileWriter::write(const char* data, std::size_t size) {
    failed = failed || !writeFully(descriptor, data, size, std::nullopt);
    return !failed;
}

bool NewFileWriter::writeAt(std::uint64_t offset, const char* data, std::size_t size) {
    failed = failed || !writeFully(descriptor, data, size, offset);
    return !failed;
}

bool NewFileWriter::finish() {
    if (descriptor < 0) {
        return false;
    }
    // A full disk may only show when the data is flushed on close.
    const bool closed = close(descriptor) == 0;
    descriptor = -1;
    if (failed || !closed) {
        discard();
        return false;
    }
    return true;
}

std::string NewFileWriter::commit(const std::function<std::string()>& nextName) {
    if (!finish()) {
        return {};
    }
    std::string name = targetPath;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        int error = moveWithoutReplacing(tempPath, name);
        if (error == 0) {
            tempPath.clear();
            return name;
        }
        if (error != EEXIST) {
            break;
        }
        try {
            name = nextName();
        } catch (const std::exception&) {
            break;
        }
    }
    discard();
    return {};
}

bool NewFileWriter::commitReplacing() {
    if (!finish()) {
        return false;
    }
    if (rename(tempPath.c_str(), targetPath.c_str()) != 0) {
        discard();
        return false;
    }
    tempPath.clear();
    return true;
}

void NewFileWriter::discard() {
    if (descriptor >= 0) {
        close(descriptor);
        descriptor = -1;
    }
    if (!tempPath.empty()) {
        g_unlink(tempPath.c_str());
        tempPath.clear();
    }
}
