// Any bytes through the MPEG audio reader: the tag header, the frame search from a few places
// and the encoder's header of every frame found either refuse the bytes or stay inside them.
#include "imaging/MpegAudio.h"

#include "FuzzHexInput.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Does not return, so the code after each check can rely on the condition it tested.
void Fault(const char* what) {
    std::fprintf(stderr, "MPEG audio reader: %s\n", what);
    std::abort();
}

// Steps over a leading tag, then walks from frame to frame, each search starting where the last
// frame ended.
void Exercise(const uint8_t* data, size_t size) {
    TId3v2Header tag;
    const bool tagged = ReadId3v2Header(data, size, &tag);
    // The tag's fields are looked at only when the reader accepted it.
    if (tagged && (tag.total < int64_t(TId3v2Header::kSize) || tag.size < 0))
        Fault("a tag smaller than its header");
    // A tag that claims more than the input holds is not skipped and the search starts at 0. The
    // seed's empty tag takes 10 bytes, so its search starts at 10.
    size_t from = tagged && tag.total <= int64_t(size) ? size_t(tag.total) : 0;
    // The cap of 64 frames bounds the time spent on a long input.
    for (int frames = 0; frames < 64; ++frames) {
        const int64_t at = FindMpegFrame(data, size, from);
        if (at < 0)
            break;
        // The two header calls below get a pointer without a length, so the four header bytes must
        // be known to lie inside the input first.
        if (at < int64_t(from) || at + 4 > int64_t(size))
            Fault("a frame outside the bytes searched");
        TMpegHeaderInfo info;
        // The search, the header parser and the length function must agree on a frame. A length of
        // at least 4 also makes the walk advance each time.
        if (!GetMpegHeaderInfo(data + at, &info) || info.frameLength < 4 ||
            MpegFrameLength(data + at) != info.frameLength)
            Fault("a frame found whose header does not read");
        TMpegEncoderHeader header;
        // Most frames may carry no such header, so a refusal is fine. Delay and padding are
        // checked against 0 to 4095 only when it was read.
        if (ReadMpegEncoderHeader(data + at, size - size_t(at), &header) &&
            (header.delay < 0 || header.delay > 0xFFF || header.padding < 0 || header.padding > 0xFFF))
            Fault("an encoder gap beyond its 12 bits");
        // In the seed the first frame is at 10 and is 72 * 32000 / 8000 = 288 bytes long, so the
        // next search starts at 298.
        from = size_t(at) + size_t(info.frameLength);
        // The last frame may be cut short, which puts its computed end beyond the input; the walk
        // stops there.
        if (from >= size)
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, Exercise);
    return 0;
}

// The seed is hex text behind an H because a C string would end at the first zero byte, and these
// frames hold many. The array is static, so the returned pointer stays valid.
extern "C" const char* const* FuzzSeeds(size_t* count) {
    // lame: an empty ID3v2.3 tag, then 32 kbit/s mono at 8 kHz, its Info frame with LAME's
    // extension and one frame of audio.
    static const char* const seeds[] = {
        "H49443303000000000000ffe348c4000000000000000000496e666f0000000f00000005000006c0003333333333333333333"
        "333333333333333333366666666666666666666666666666666666666669999999999999999999999999999999999999999c"
        "cccccccccccccccccccccccccccccccccccccccffffffffffffffffffffffffffffffffffffffff000000394c414d45332e3"
        "130300128000000002e7c000014202402c022000020000006c0bb940c6700000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000ffe"
        "348c40032da8e7c555a1801064a1c00b4e5a72c9964cb265a72e5a0fa61a010b6000006081182045a06ccc3e150d1802c6b2"
        "11d2bc79331e0b0731e1ac380238afe1b56f425a2ba83ac76bf0fcb230fe390ee3f918a4c3f3a7a7a7a7b7df734000042ae2"
        "1377388000606ff5c3b8022222222018b77777774444444447777777703000000444080000060606eeee062c000042222041"
        "006062ddddddc00422222220b0f0f0f0f00000000030f0f0f0f00000000461e1e1e1e00000000061e1e1e3c0000000118787"
        "878780000000018787878f00000010a3066c2d630c0432c30f6c502308183b510000a1800682401086bfbeeb988642bc98f7"
        "451e98e6aeee1b19ade79801a06296003931f7c36b3f58430e300d803307018660de3eee6",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}
