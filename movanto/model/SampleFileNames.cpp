// File names of a hard-disk wave project's track data and sub-sample files.
#include "model/SampleFileNames.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The name without its extension (the part after the last separator, up to its last '.').
std::string BaseName(const char* name) {
    if (!name)
        return std::string();
    const char* start = name;
    for (const char* p = name; *p; ++p)
        if (IsSeparator(*p))
            start = p + 1;
    const char* dot = std::strrchr(start, '.');
    return dot ? std::string(start, dot) : std::string(start);
}

// folder/base.extension; no separator is added after an empty folder or one that has it.
void Compose(char* buffer, const char* folder, const std::string& base, const std::string& extension) {
    if (!buffer)
        return;
    std::string path = folder ? folder : "";
    if (!path.empty() && !IsSeparator(path.back()))
        path += '/';
    path += base;
    path += '.';
    path += extension;
    std::snprintf(buffer, MAX_PATH, "%s", path.c_str());
}

std::string Hex(const char* prefix, int32_t index) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%1x", prefix, static_cast<unsigned>(index));
    return text;
}

} // namespace

void MakeSampleFileName(char* buffer, const char* folder, const char* projectFileName, int32_t index,
                        bool wave, int32_t trackCount) {
    const std::string base = BaseName(projectFileName);
    if (!wave)
        Compose(buffer, folder, base, Hex("S", index));
    else if (trackCount <= 1)
        Compose(buffer, folder, base, "WAV");
    else
        Compose(buffer, folder, base, Hex("WA", index));
}

void MakeWaveFileName(char* buffer, const char* folder, const char* projectFileName, int32_t index,
                      int32_t trackCount) {
    MakeSampleFileName(buffer, folder, projectFileName, index, true, trackCount);
}

void MakeSubSampleFileName(char* buffer, const char* folder, const char* projectFileName, int32_t index) {
    Compose(buffer, folder, BaseName(projectFileName), Hex("H", index));
}

void MakeSampleHeaderFileName(char* buffer, const char* path, int32_t index) {
    if (!buffer)
        return;
    std::string folder;
    if (path) {
        const char* last = nullptr;
        for (const char* p = path; *p; ++p)
            if (IsSeparator(*p))
                last = p;
        if (last)
            folder.assign(path, last + 1);
    }
    Compose(buffer, folder.c_str(), BaseName(path), Hex("H", index));
}
