// Display times and key marks of an MPEG-1/2 video stream from its packets alone, without
// decoding a picture: the picture headers (coding type), GOP headers (closed flag), sequence
// extensions (low delay) and picture coding extensions (structure) the packets carry are walked
// the way the decoder walks them, and the packets' own time stamps go where the decoder puts them:
// a B picture (or any picture of a low-delay stream) comes out on its own packet, an I or P
// picture one reference later, the last reference when the stream ends; each output's time is
// chosen from the picture's packet time and the output packet's decoding time as the decoder's
// best-effort time stamp does, and a time missing or not rising becomes the one before plus a frame.
// Streams the walk cannot follow exactly (field pictures, a packet with two pictures or a picture
// without slices, B or P pictures that would be decoded from stand-in references) are refused:
// the caller then decodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace dshow {

class MpegPictureTimes {
public:
    static constexpr int64_t kNoTime = INT64_MIN; // a packet without this time stamp

    // step: one frame in the stream's time base.
    explicit MpegPictureTimes(int64_t step) : m_step(step) {}

    // One packet of the stream as the demultiplexer hands it on, in file order.
    void Packet(const uint8_t* data, size_t size, int64_t pts, int64_t dts);
    // The pictures' (time, key) in the order the decoder hands them out; false, with out empty,
    // when the stream could not be followed.
    bool Finish(std::vector<std::pair<int64_t, uint8_t>>* out);

private:
    struct Held {
        int64_t pts = kNoTime;
        uint8_t key = 0;
    };
    void Output(const Held& picture, int64_t dts);

    int64_t m_step;
    bool m_failed = false;
    bool m_closedGop = false;
    bool m_lowDelay = false;
    bool m_sequence = false; // a sequence header was read
    bool m_sync = false;
    bool m_haveNext = false; // a reference picture decoded
    bool m_haveLast = false; // and one before it
    Held m_next;
    int64_t m_faultyPts = 0, m_faultyDts = 0;
    int64_t m_lastPts = INT64_MIN, m_lastDts = INT64_MIN;
    int64_t m_last = kNoTime; // the time handed out last
    std::vector<std::pair<int64_t, uint8_t>> m_out;
};

// Which road the media core takes for the times of MPEG-1/2 video in streams whose packets carry
// no time of their own: the packet walk above (the default) or decoding every picture; and how
// often each was taken (the walk's refusals count as decoding).
void UseMpegPictureWalk(bool on);
struct MpegTimesRoads {
    int64_t walked = 0;
    int64_t decoded = 0;
};
MpegTimesRoads MpegTimesRoadsTaken();
// For the media core: whether the walk is on; counting the road it took.
bool MpegPictureWalkOn();
void CountMpegTimesRoad(bool walked);

} // namespace dshow
