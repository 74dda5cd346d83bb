// A type-1 DV AVI: the DV frames untouched as one interleaved stream ('iavs' / 'dvsd', the
// stream format a DVINFO), which libavformat's avi muxer cannot write. RIFF of our own: the
// headers with room for their counts, the frames as "00dc" chunks in the 'movi' list, the
// 'idx1' index at the end and the counts written back at their places. One RIFF: a file stays
// below 4 GiB (the writer refuses the frame that would pass it).
#pragma once

#include "dshow/DvFilters.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace dshow {

class DvType1AviWriter {
public:
    // Bytes to put at a position of the file; false when they could not be written.
    using Put = std::function<bool(uint64_t position, const uint8_t* bytes, size_t size)>;

    // The headers for a stream of that system.
    bool Begin(bool pal, const DVINFO& info, Put put);
    // One frame after the last; false past the size limit or when it could not be written.
    bool AddFrame(const uint8_t* frame, uint32_t bytes);
    // The index and the counts; the file is whole after it.
    bool Finish();
    bool Active() const { return static_cast<bool>(m_put); }
    uint64_t Frames() const { return m_sizes.size(); }

private:
    Put m_put;
    bool m_pal = true;
    uint64_t m_end = 0;       // the file's length so far
    uint64_t m_moviStart = 0; // where the 'movi' list's size is
    std::vector<uint32_t> m_sizes;
};

} // namespace dshow
