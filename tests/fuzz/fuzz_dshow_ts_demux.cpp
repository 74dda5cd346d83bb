// The demultiplexer takes transport streams from tuners and files: bytes of any kind, in any
// chunking, give only whole packets, whole sections no longer than 4096 bytes whose length
// fields agree with their size, and payloads no longer than a packet's; the sections filter's
// matching and CRC check take every such section.
#include "dshow/TransportStream.h"

#include "FuzzHexInput.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        // A PAT (program 1 on PID 0x100), a packet of PID 0x100 with an adaptation field and a PES
        // start with its time, and the PAT again.
        "H10474000100000b00d0001c100000001e100aabbccddfffffffffffffffffffffffffffffffffffffffffffffffffffffff"
        "fff"
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff474100300710000000000000"
        "000001e0000080800521000100010000aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa474000100000b00d0001c100000001e100aabbccddffffff"
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
        "ffffffffffffffffffffffffffff",
        "H8047474700",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}

namespace {

class Checker final : public dshow::ts::DemuxOutputs {
public:
    void OnData(int output, ULONG pid, MEDIA_SAMPLE_CONTENT content, const BYTE* data, size_t size, bool,
                bool, int64_t pts) override {
        namespace ts = dshow::ts;
        if (output < 0 || output > 3 || pid >= ts::kPidCount || pts < -1 || pts >= (int64_t{1} << 33))
            std::abort();
        switch (content) {
        case MEDIA_TRANSPORT_PACKET:
            if (size != ts::kPacketSize || data[0] != ts::kSyncByte)
                std::abort();
            break;
        case MEDIA_MPEG2_PSI: {
            if (size > ts::kMaxSectionSize || ts::SectionLength(data, size) != size)
                std::abort();
            ts::SectionCrcOk(data, size);
            MPEG2_FILTER filter{};
            filter.bVersionNumber = 1;
            filter.wFilterSize = MPEG2_FILTER_VERSION_1_SIZE;
            filter.fSpecifyTableIdExtension = TRUE;
            filter.fUseRawFilteringBits = TRUE;
            for (BYTE& m : filter.Mask)
                m = 0xF0;
            ts::SectionMatches(data, size, data[0], &filter);
            ts::SectionMatches(data, size, data[0], nullptr);
            break;
        }
        default:
            if (size > ts::kPacketSize - 4)
                std::abort();
        }
        // Touch every byte: a pointer past the packet or section shows under the sanitizer.
        volatile BYTE sum = 0;
        for (size_t i = 0; i < size; ++i)
            sum = BYTE(sum + data[i]);
    }
};

} // namespace

namespace {

void Run(const uint8_t* data, size_t size) {
    Checker checker;
    dshow::ts::DemuxCore core(&checker);
    for (ULONG pid = 0; pid < dshow::ts::kPidCount; ++pid)
        core.Map(pid, int(pid % 4), static_cast<MEDIA_SAMPLE_CONTENT>((pid / 4) % 4));
    // The first byte is no part of the stream: it picks the chunking, as a tuner's or a file's reads would
    // cut the stream, and whether every 188th byte is made a sync byte (so that random bytes become packets).
    const size_t chunk = size > 0 ? 1 + (data[0] & 0x7F) * 7u : 1;
    std::vector<BYTE> copy(size > 0 ? data + 1 : data, data + size);
    if (size > 0 && (data[0] & 0x80) == 0)
        for (size_t at = 0; at < copy.size(); at += dshow::ts::kPacketSize)
            copy[at] = dshow::ts::kSyncByte;
    for (size_t at = 0; at < copy.size(); at += chunk) {
        const size_t n = copy.size() - at < chunk ? copy.size() - at : chunk;
        // Each chunk its own block, so that reading past it is seen.
        std::vector<BYTE> piece(copy.begin() + long(at), copy.begin() + long(at + n));
        core.Feed(piece.data(), piece.size());
    }
    core.Finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, Run);
    return 0;
}
