// File names of a hard-disk wave project's track data and sub-sample files.
#include "model/SampleFileNames.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The name without its extension (the part after the last separator, up to its last '.').
std::string_view BaseName(const char* name) {
    if (!name)
        return {};
    const char* start = name;
    for (const char* p = name; *p; ++p)
        if (IsSeparator(*p))
            start = p + 1;
    const char* dot = std::strrchr(start, '.');
    return dot ? std::string_view(start, static_cast<size_t>(dot - start)) : std::string_view(start);
}

// folder/base.extension, cut to MAX_PATH - 1 characters; no separator is added after an empty
// folder or one that has it. Written in place: a new movie names each of its tracks so.
void Compose(char* buffer, const char* folder, std::string_view base, std::string_view extension) {
    if (!buffer)
        return;
    size_t n = 0;
    const auto put = [&](std::string_view part) {
        const size_t take = std::min(part.size(), static_cast<size_t>(MAX_PATH - 1) - n);
        if (take) // an empty part may have no data at all
            std::memcpy(buffer + n, part.data(), take);
        n += take;
    };
    const std::string_view path = folder ? folder : "";
    put(path);
    if (!path.empty() && !IsSeparator(path.back()))
        put("/");
    put(base);
    put(".");
    put(extension);
    buffer[n] = 0;
}

// The prefix and the index in lower-case hexadecimal digits.
struct Hex {
    Hex(const char* prefix, int32_t index) {
        size_t n = 0;
        while (prefix[n] && n < 4)
            text[n] = prefix[n], ++n;
        char digits[8];
        size_t count = 0;
        for (unsigned v = static_cast<unsigned>(index); count == 0 || v; v >>= 4)
            digits[count++] = "0123456789abcdef"[v & 15u];
        while (count)
            text[n++] = digits[--count];
        length = n;
    }
    operator std::string_view() const { return {text, length}; }
    char text[12];
    size_t length;
};

} // namespace

void MakeSampleFileName(char* buffer, const char* folder, const char* projectFileName, int32_t index,
                        bool wave, int32_t trackCount) {
    const std::string_view base = BaseName(projectFileName);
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
