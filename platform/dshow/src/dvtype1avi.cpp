// The type-1 DV AVI writer.
#include "DvType1Avi.h"

#include <cstring>

namespace dshow {
namespace {

// Places of the counts written back at the end (file offsets of the fixed header layout).
constexpr uint64_t kRiffSize = 4;
// Counted from the top of the file: the avih data begins at 32 and the frame count is its fifth
// 32-bit field, so 32 + 16 = 48.
constexpr uint64_t kAvihTotalFrames = 48;
// The strh data begins at 108 and its length field lies 32 bytes in, giving 140. A field added to
// Begin ahead of either place moves it.
constexpr uint64_t kStrhLength = 140;
// Comes to 204. Begin compares it with what it has built, so a field added or dropped there fails
// the call instead of shifting the places written back.
constexpr uint64_t kHeaderBytes = 12 + 8 + 4 + (8 + 56) + 12 + (8 + 56) + (8 + 32); // up to 'movi'
constexpr uint32_t kAviHasIndex = 0x10, kAviIsInterleaved = 0x100, kIndexKeyFrame = 0x10;

// Low byte first: 40000 (0x9C40) is stored as 40 9C 00 00.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void PutTag(std::vector<uint8_t>& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}

} // namespace

bool DvType1AviWriter::Begin(bool pal, const DVINFO& info, Put put) {
    m_put = std::move(put);
    m_pal = pal;
    m_sizes.clear();
    const uint32_t frameBytes = pal ? 144000 : 120000, height = pal ? 576 : 480;
    std::vector<uint8_t> b;
    PutTag(b, "RIFF");
    Put32(b, 0); // written back
    PutTag(b, "AVI ");
    PutTag(b, "LIST");
    Put32(b, 4 + (8 + 56) + 12 + (8 + 56) + (8 + 32));
    PutTag(b, "hdrl");
    PutTag(b, "avih");
    Put32(b, 56);
    Put32(b, pal ? 40000 : 33367);          // microseconds a frame
    Put32(b, frameBytes * (pal ? 25 : 30)); // bytes a second at most
    Put32(b, 0);
    Put32(b, kAviHasIndex | kAviIsInterleaved);
    Put32(b, 0); // frames, written back
    Put32(b, 0);
    Put32(b, 1); // one stream
    Put32(b, frameBytes);
    Put32(b, 720);
    Put32(b, height);
    for (int i = 0; i < 4; ++i)
        Put32(b, 0);
    PutTag(b, "LIST");
    Put32(b, 4 + (8 + 56) + (8 + 32));
    PutTag(b, "strl");
    PutTag(b, "strh");
    Put32(b, 56);
    PutTag(b, "iavs");
    PutTag(b, "dvsd");
    Put32(b, 0); // flags
    Put32(b, 0); // priority, language
    Put32(b, 0); // initial frames
    Put32(b, pal ? 1 : 1001);
    Put32(b, pal ? 25 : 30000);
    Put32(b, 0); // start
    Put32(b, 0); // length, written back
    Put32(b, frameBytes);
    Put32(b, 0xFFFFFFFFu); // quality: the default
    Put32(b, 0);           // sample size: frames vary in principle
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, 720);
    Put16(b, uint16_t(height));
    PutTag(b, "strf");
    Put32(b, sizeof(DVINFO));
    const auto* raw = reinterpret_cast<const uint8_t*>(&info);
    b.insert(b.end(), raw, raw + sizeof(DVINFO));
    static_assert(sizeof(DVINFO) == 32, "the stream format is a 32-byte DVINFO");
    if (b.size() != kHeaderBytes)
        return false;
    // Place of the size of the 'movi' list: 204 + 4 = 208, which puts the 'movi' tag at 212 and
    // the first frame at 216.
    m_moviStart = b.size() + 4;
    PutTag(b, "LIST");
    Put32(b, 4); // written back
    PutTag(b, "movi");
    m_end = b.size();
    return m_put(0, b.data(), b.size());
}

bool DvType1AviWriter::AddFrame(const uint8_t* frame, uint32_t bytes) {
    if (!m_put)
        return false;
    // Chunks start at even offsets, so an odd frame is followed by one byte that the size in its
    // own header leaves out.
    const uint64_t padded = bytes + (bytes & 1u);
    // Room kept for the index of every frame so far and this one.
    if (m_end + 8 + padded + 8 + 16 * (m_sizes.size() + 1) > 0xFFFFFFFFull)
        return false;
    uint8_t header[8] = {'0', '0', 'd', 'c'};
    std::memcpy(header + 4, &bytes, 4);
    if (!m_put(m_end, header, 8) || !m_put(m_end + 8, frame, bytes))
        return false;
    if (bytes & 1u) {
        const uint8_t pad = 0;
        if (!m_put(m_end + 8 + bytes, &pad, 1))
            return false;
    }
    // Moved on only after the writes have succeeded: after a failure the next frame goes to the
    // same place, and the index gets no entry for the lost one.
    m_end += 8 + padded;
    m_sizes.push_back(bytes);
    return true;
}

bool DvType1AviWriter::Finish() {
    if (!m_put)
        return false;
    std::vector<uint8_t> index;
    PutTag(index, "idx1");
    Put32(index, uint32_t(16 * m_sizes.size()));
    // The first frame's header at 216 is 4 past the tag at 212. After a 144000-byte frame the next
    // offset is 4 + 8 + 144000 = 144012.
    uint32_t offset = 4; // from the 'movi' tag
    for (uint32_t size : m_sizes) {
        PutTag(index, "00dc");
        Put32(index, kIndexKeyFrame);
        Put32(index, offset);
        Put32(index, size);
        offset += 8 + size + (size & 1u);
    }
    // Includes the tag itself, so a file with no frames gets 216 - 212 = 4. It has to be taken
    // before the index is added to m_end.
    const uint64_t moviBytes = m_end - (m_moviStart + 4);
    bool ok = m_put(m_end, index.data(), index.size());
    m_end += index.size();
    const auto put32At = [&](uint64_t at, uint32_t v) {
        uint8_t bytes[4];
        std::memcpy(bytes, &v, 4);
        return m_put(at, bytes, 4);
    };
    // The write stands before ok in the condition, so the remaining counts are still written after
    // an earlier write has failed.
    ok = put32At(kRiffSize, uint32_t(m_end - 8)) && ok;
    ok = put32At(kAvihTotalFrames, uint32_t(m_sizes.size())) && ok;
    ok = put32At(kStrhLength, uint32_t(m_sizes.size())) && ok;
    ok = put32At(m_moviStart, uint32_t(moviBytes)) && ok;
    // Lets go of the callback, so AddFrame and Finish return false until the next Begin.
    m_put = nullptr;
    return ok;
}

} // namespace dshow
