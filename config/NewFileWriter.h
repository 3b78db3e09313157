#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Writes one file so that it appears under its name only when complete. The content goes into a hidden temporary
// file in the target's folder and gets its final name at commit, so a failure or a crash leaves no partial file
// under a real name. Used for every file the program makes: pictures, speech and the WAV copies of speech.
class NewFileWriter {
public:
    NewFileWriter() = default;
    // Removes the temporary file unless a commit succeeded.
    ~NewFileWriter();
    NewFileWriter(const NewFileWriter&) = delete;
    NewFileWriter& operator=(const NewFileWriter&) = delete;

    // Creates the temporary file beside `path` (the folder must exist). False when it cannot be created.
    bool open(const std::string& path);

    // Appends bytes. False (and the file is spoilt) when they cannot all be written.
    bool write(const char* data, std::size_t size);

    // Writes bytes over what was written at `offset`, for a header whose sizes are known only at the end.
    // False (and the file is spoilt) when they cannot all be written.
    bool writeAt(std::uint64_t offset, const char* data, std::size_t size);

    // Closes the file and gives it the name passed to open(), never replacing an existing file: while that name
    // is taken, the names `nextName` offers instead (it may throw, which counts as a failure). Returns the final
    // path, or "" when the file could not be completed or named; the temporary file is gone either way.
    std::string commit(const std::function<std::string()>& nextName);

    // Closes the file and gives it the name passed to open(), replacing a file of that name: for a name that
    // says what the file holds (a cache entry), where an earlier file under it is an unusable copy. False when
    // the file could not be completed or named (a folder of that name is never replaced); the temporary file is
    // gone either way.
    bool commitReplacing();

private:
    // Closes the file; false, and the temporary file is gone, when the content is not complete on disk.
    bool finish();
    void discard();

    std::string targetPath;
    std::string tempPath;
    int descriptor = -1;
    bool failed = false;
};
