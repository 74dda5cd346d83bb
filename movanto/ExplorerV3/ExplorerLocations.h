// Tests of explorer locations and files shared by every explorer: whether a location can still
// be shown, which files a folder scan shows, and which wave files only stand for another file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

// False for null or empty texts; "fs::" places when they can be read; "db::", "oa::", "cl::" and
// "vb::" always; "vi::" and texts without a known prefix never.
bool ExplorerLocationExists(const char* location);
// Whether a folder scan shows the file (see IsCompanionWaveFile and the titles folder's rule).
bool ExplorerFilterFile(const char* folder, const char* fileName);
// A ".wav" whose ".HDP" companion is a wave project that names an existing source file: it
// stands for that file and is not listed.
bool IsCompanionWaveFile(const char* folder, const char* fileName);

namespace explorerv3 {
// The source file a wave project's bytes name when its header chunks come before the name and
// its project flags mark it as a stand-in; empty otherwise (bad or cut bytes included).
std::string CompanionSourceOfBytes(const uint8_t* data, size_t size);
std::string CompanionSourceOfFile(const std::string& path);
} // namespace explorerv3
