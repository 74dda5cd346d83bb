#include "MpegPictureScan.h"

#include <atomic>
#include <cstring>

namespace dshow {

namespace {

std::atomic<bool> g_walk{true};
std::atomic<int64_t> g_walked{0};
std::atomic<int64_t> g_decoded{0};

enum : uint8_t { kPicture = 0x00, kSliceLast = 0xAF, kExtension = 0xB5, kSequenceEnd = 0xB7, kGop = 0xB8 };
enum : int { kTypeI = 1, kTypeP = 2, kTypeB = 3 };

// Offset of the first start code prefix (00 00 01) at or after from with its code byte inside the
// packet, or size. The search goes from one 01 byte to the next (slice data holds few) instead of
// looking at every byte.
size_t NextStartCode(const uint8_t* data, size_t size, size_t from) {
    size_t i = from + 2;
    while (i + 1 < size) {
        const void* one = std::memchr(data + i, 1, size - 1 - i);
        if (!one)
            break;
        i = size_t(static_cast<const uint8_t*>(one) - data);
        if (data[i - 1] == 0 && data[i - 2] == 0)
            return i - 2;
        ++i;
    }
    return size;
}

} // namespace

void UseMpegPictureWalk(bool on) {
    g_walk = on;
}

MpegTimesRoads MpegTimesRoadsTaken() {
    return {g_walked.load(), g_decoded.load()};
}

bool MpegPictureWalkOn() {
    return g_walk;
}

void CountMpegTimesRoad(bool walked) {
    ++(walked ? g_walked : g_decoded);
}

void MpegPictureTimes::Output(const Held& picture, int64_t dts) {
    // The decoder's best-effort time: the picture's own time unless those have gone backwards
    // more often than the decoding times.
    if (dts != kNoTime) {
        m_faultyDts += dts <= m_lastDts;
        m_lastDts = dts;
    } else if (picture.pts != kNoTime) {
        m_lastDts = picture.pts;
    }
    if (picture.pts != kNoTime) {
        m_faultyPts += picture.pts <= m_lastPts;
        m_lastPts = picture.pts;
    } else if (dts != kNoTime) {
        m_lastPts = dts;
    }
    int64_t t = (m_faultyPts <= m_faultyDts || dts == kNoTime) && picture.pts != kNoTime ? picture.pts : dts;
    if (t == kNoTime || (m_last != kNoTime && t <= m_last))
        t = m_last == kNoTime ? 0 : m_last + m_step;
    m_last = t;
    m_out.emplace_back(t, picture.key);
}

void MpegPictureTimes::Packet(const uint8_t* data, size_t size, int64_t pts, int64_t dts) {
    if (m_failed)
        return;
    // A packet of only the end code hands out the held reference picture.
    if (size == 4 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == kSequenceEnd) {
        if (!m_lowDelay && m_haveNext)
            Output(m_next, dts);
        m_haveNext = false;
        return;
    }
    int pictures = 0;
    int type = 0;
    bool decoded = false; // the picture's first slice was reached and it is not skipped
    bool skipped = false;
    Held previous;
    bool hadPrevious = false;
    for (size_t i = NextStartCode(data, size, 0); i + 4 <= size; i = NextStartCode(data, size, i + 4)) {
        const uint8_t code = data[i + 3];
        const uint8_t* p = data + i + 4;
        const size_t n = size - i - 4;
        if (code == kPicture) {
            if (++pictures > 1 || n < 2) {
                m_failed = true; // the decoder keeps only the first of two
                return;
            }
            type = (p[1] >> 3) & 7;
            if (type != kTypeI && type != kTypeP && type != kTypeB) {
                m_failed = true;
                return;
            }
        } else if (code == kGop) {
            if (n < 4) {
                m_failed = true;
                return;
            }
            m_closedGop = (p[3] >> 6) & 1;
        } else if (code == 0xB3) {
            m_sequence = true;
        } else if (code == kExtension && n >= 1) {
            const int id = p[0] >> 4;
            if (id == 1) { // sequence extension
                if (n < 6) {
                    m_failed = true;
                    return;
                }
                m_lowDelay = (p[5] >> 7) & 1;
            } else if (id == 8 && pictures == 1) { // picture coding extension
                if (n < 3 || (p[2] & 3) != 3) {
                    m_failed = true; // a field picture: two make one frame
                    return;
                }
            }
        } else if (code >= 0x01 && code <= kSliceLast && pictures == 1 && !decoded && !skipped) {
            // The first slice: the decoder decides whether the picture is decoded and, for a
            // reference picture, moves its references on.
            if (!m_sequence) {
                m_failed = true;
                return;
            }
            if (type == kTypeB && !m_haveLast && !m_closedGop) {
                skipped = true; // an open GOP's leading pictures without their earlier reference
                continue;
            }
            if (type == kTypeI)
                m_sync = true;
            if (type == kTypeP && !m_haveNext && !m_sync) {
                skipped = true;
                continue;
            }
            if ((type == kTypeB && (!m_haveLast || !m_haveNext)) || (type == kTypeP && !m_haveNext)) {
                m_failed = true; // would be decoded from stand-in references
                return;
            }
            decoded = true;
            if (type != kTypeB) {
                hadPrevious = m_haveNext;
                previous = m_next;
                m_haveLast = m_haveNext;
                m_haveNext = true;
                m_next = Held{pts, uint8_t(type == kTypeI ? 1 : 0)};
            }
        }
    }
    if (pictures == 1 && !decoded && !skipped) {
        m_failed = true; // a picture header without a slice
        return;
    }
    if (!decoded)
        return;
    if (type == kTypeB || m_lowDelay)
        Output(type == kTypeB ? Held{pts, 0} : m_next, dts);
    else if (hadPrevious)
        Output(previous, dts);
}

bool MpegPictureTimes::Finish(std::vector<std::pair<int64_t, uint8_t>>* out) {
    out->clear();
    if (m_failed)
        return false;
    if (!m_lowDelay && m_haveNext)
        Output(m_next, kNoTime);
    m_haveNext = false;
    if (m_out.empty())
        return false;
    out->swap(m_out);
    return true;
}

} // namespace dshow
