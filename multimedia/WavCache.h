#pragma once

#include <string>

// Raw PCM speech is played from a WAV copy in the scratch folder, named after the MD5 digest of the PCM
// bytes so that playing the same audio again reuses the copy. Plain file work, no GTK: callers pass the
// scratch folder in.

// The MD5 digest of the file's bytes as 32 lower-case hexadecimal digits; empty when the file cannot be
// read. An empty file gives the digest of no data.
std::string computeFileMd5(const std::string& path);

// True when the extension of the path's last component (from its last dot), in any letter case, is ".pcm".
bool isPcmAudioPath(const std::string& path);

// scratchFolder/<stem>_<md5>.wav, where stem is the PCM file's name without its extension; empty when the
// PCM file cannot be read.
std::string getWavCachePath(const std::string& pcmPath, const std::string& scratchFolder);

// The playable WAV copy of a raw PCM file: an existing complete copy in the scratch folder is reused,
// otherwise the PCM file is converted into it (the scratch folder is created when missing).
// Throws std::runtime_error with the message to show when the PCM file cannot be read
// ("PCM 文件丢失或为空，无法计算 MD5。") or the copy cannot be written ("无法将PCM数据写入WAV文件：" + path).
std::string prepareCachedWav(const std::string& pcmPath, const std::string& scratchFolder);
