// What the disc-authoring fuzz targets share: the files they write into their scratch folder
// (FuzzScratchFolder.h) and the edits that the input makes to a well-formed stream.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace fuzzhd {

using Bytes = std::vector<uint8_t>;

inline void WriteFile(const std::string& path, const Bytes& b) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (!b.empty())
            std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
}

// Applies the input's edits from byte 1 on, three bytes each: a 16-bit place (times `spread`,
// modulo the stream size + 1) and a value. The place one past the end cuts cut(value) bytes
// off the tail, never more than the stream holds.
template <typename Cut>
void EditStream(Bytes* stream, const uint8_t* data, size_t size, size_t spread, Cut cut) {
    for (size_t i = 1; i + 2 < size; i += 3) {
        const size_t at = (size_t(data[i]) << 8 | data[i + 1]) * spread % (stream->size() + 1);
        if (at == stream->size())
            stream->resize(stream->size() - std::min<size_t>(stream->size(), cut(data[i + 2])));
        else
            (*stream)[at] = data[i + 2];
    }
}

} // namespace fuzzhd
