// Random elementary streams through the multiplexer's inputs and its transport-stream step: any
// bytes, cut into any pieces, must be taken or refused cleanly and the context always closes.
#include <cstddef>
#include <cstdint>
#include <vector>

// Until this target links hdauthor_core (which brings the library's include folder) it
// compiles to an empty run.
#if __has_include("hdauthor.h")
#include "hdauthor.h"

namespace {

// Accepts digits and lower-case letters only. Anything else, upper case included, gives -1, which
// ends the decoding below.
int Hex(uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Output callback for the muxer: it keeps nothing and returns 0 every time, so a run needs no
// file.
uint32_t Discard(uintptr_t, const uint8_t*, uint32_t) {
    return 0;
}

// Byte 0 chooses the streams: bit 0 H.264 (else MPEG-2) video, bits 1-2 the audio (none, LPCM,
// AC-3, both), bit 3 a graphics stream. Then pieces: selector, 16-bit length, bytes.
void Mux(const uint8_t* data, size_t size) {
    if (size == 0)
        return;
    // The first seed starts with 0x0e, binary 1110: bit 0 clear gives MPEG-2, the audio bits give
    // 3 for both kinds, and bit 3 adds graphics. The third starts with 0x01, H.264 video alone.
    const uint8_t config = data[0];
    MuxerContext mux = nullptr;
    if (InitBlurayMuxer(&mux, 0, Discard, 0) != 0)
        return;
    // Zeroed so that a stream the input didn't ask for stays null and its pieces are skipped. Slot
    // 0 is video, 1 the main audio, 2 graphics, and 3 is used only when both audio kinds are
    // present.
    MuxStream streams[4] = {};
    AddStream(mux, 0, 0, (config & 1) ? MUX_STREAM_H264 : MUX_STREAM_MPEG2, &streams[0]);
    const uint32_t audio = (config >> 1) & 3;
    // LPCM sits in slot 1 when it is the only audio, but moves to slot 3 when AC-3 is there too,
    // because AC-3 takes slot 1.
    if (audio == 1 || audio == 3)
        AddStream(mux, 0, 0, MUX_STREAM_LPCM, &streams[audio == 3 ? 3 : 1]);
    if (audio >= 2)
        AddStream(mux, 0, 0, MUX_STREAM_AC3, &streams[1]);
    if (config & 8)
        AddStream(mux, 0, 0, MUX_STREAM_BD_GRAPHICS, &streams[2]);
    size_t pos = 1;
    // A piece needs its three header bytes, so one or two bytes left at the end are ignored.
    while (pos + 3 <= size) {
        // Values 0 to 3 name a slot. Value 4 sends the piece to slot 1 as well, but marked as a
        // wave format header instead of samples.
        const uint32_t selector = data[pos] % 5;
        size_t length = (static_cast<size_t>(data[pos + 1]) << 8) | data[pos + 2];
        pos += 3;
        // A length running past the input is cut to what is left, so the last piece may be shorter
        // than announced. A length of 0 is kept and reaches the muxer as an empty piece.
        if (length > size - pos)
            length = size - pos;
        const uint32_t flags = selector == 4 ? MUX_DATA_WAVEFORMAT : 0;
        MuxStream s = streams[selector == 4 ? 1 : selector];
        uint32_t consumed = 0;
        if (s)
            MuxData(mux, s, data + pos, static_cast<uint32_t>(length), &consumed, flags);
        // Moves on by the whole piece, whatever consumed says: bytes the muxer didn't take are
        // dropped, not offered again. This also keeps the loop advancing when a piece is refused.
        pos += length;
    }
    // Reached after every successful InitBlurayMuxer, including runs where no piece was accepted,
    // so closing is tried on a context in any state the input led to.
    ExitMuxer(mux);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs starting with 'H' are hex text (how the seeds are written); others are raw bytes.
    if (size > 0 && data[0] == 'H') {
        std::vector<uint8_t> bytes;
        // Takes two digits at a time, and an odd last digit is dropped: "H0e0" gives the single
        // byte 0x0e. The first character that isn't a hex digit ends the text, but the bytes
        // before it are still used.
        for (size_t i = 1; i + 1 < size; i += 2) {
            const int hi = Hex(data[i]), lo = Hex(data[i + 1]);
            if (hi < 0 || lo < 0)
                break;
            bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
        }
        // The vector may be empty, for a lone H or a bad first pair. Mux returns on size 0 before
        // it touches the pointer.
        Mux(bytes.data(), bytes.size());
        return 0;
    }
    Mux(data, size);
    return 0;
}
#else
// Without the library header the target still builds and has its entry point, but accepts each
// input without doing anything.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) {
    return 0;
}
#endif

// The seeds are C strings handed over without lengths, so a zero byte would end one early. Hex
// text avoids that, as these streams are full of zeros. Each starts with H, then the stream
// choice, then pieces: the first seed opens with 0e for the streams, 00 for the video slot and
// 0044 for a piece of 68 bytes.
extern "C" const char* const* FuzzSeeds(size_t* count) {
    // MPEG-2 pictures with AC-3, LPCM and graphics; MPEG-2 with a WAVE header, samples and "END ";
    // four small H.264 pictures (576 lines, with delimiters and buffering-period messages).
    static const char* const seeds[] = {
        "H0e000044000001b32d024023ffffe018000001b800080000000001000008fff855555555555555555555555555555555555"
        "5555555555555555555555555555555555555555555550100800b77000000404033333333333333333333333333333333333"
        "3333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333"
        "3333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333"
        "3333333000030000001000050fff855555555555555555555555555555555555555555555555555555555555555555555555"
        "5555555550100800b77000000404033333333333333333333333333333333333333333333333333333333333333333333333"
        "3333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333"
        "33333333333333333333333333333333333333333333333333333333333333333333333020018180002010115000d000100c"
        "0000014000a0005aabb800000000004000001b7",
        "H0201002c524946460000000057415645666d7420100000000100020080bb000000ee0200040010006461746100000000000"
        "044000001b32d024023ffffe018000001b800080000000001000008fff855555555555555555555555555555555555555555"
        "555555555555555555555555555555555555555010040000102030405060708090a0b0c0d0e0f101112131415161718191a1"
        "b1c1d1e1f202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f000030000001000058fff855555"
        "555555555555555555555555555555555555555555555555555555555555555555555555555010004454e4420",
        "H010002bc00000109100000016742c01eda02d049b011000003000100000300326040001312d00009896a4c20078b175"
        "000000168ce01972000000106000593c670465380000001060103000020800000016588843a272727272727272727272"
        "7272727272727272727272727272727272727272727272727272727272727272727275d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d0002ab75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d75d7"
        "5d75d75d75d75d75d75d75d75d75d75d75d75e0000001093000000106010300102080000001419a202a800cab0000010"
        "93000000106010300202080000001419a402a800cab000001093000000106010300302080000001419a602a800cab",
    };
    *count = sizeof seeds / sizeof seeds[0];
    // The array is static, so the pointers stay valid after the return.
    return seeds;
}
