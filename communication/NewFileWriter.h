#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Writes one new file without ever replacing an existing one. The content goes into a hidden temporary file
// in the target's folder and gets its final name only when complete, so a failure or a crash leaves no partial
// file under a real name, and a name taken meanwhile by another file is never overwritten.
class NewFileWriter {
public:
    NewFileWriter() = default;
    // Removes the temporary file unless commit() succeeded.
    ~NewFileWriter();
    NewFileWriter(const NewFileWriter&) = delete;
    NewFileWriter& operator=(const NewFileWriter&) = delete;

    // Creates the temporary file beside `path` (the folder must exist). False when it cannot be created.
    bool open(const std::string& path);

    // Appends bytes. False (and the file is spoilt) when they cannot all be written.
    bool write(const char* data, std::size_t size);

    // Closes the file and gives it the name passed to open(); while that name is taken, the names
    // `nextName` offers instead (it may throw, which counts as a failure). Returns the final path, or ""
    // when the file could not be completed or named; the temporary file is gone either way.
    std::string commit(const std::function<std::string()>& nextName);

private:
    void discard();

    std::string targetPath;
    std::string tempPath;
    int descriptor = -1;
    bool failed = false;
};
