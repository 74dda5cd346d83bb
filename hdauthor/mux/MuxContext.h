// The multiplexer's context and stream records (behind the MuxerContext and MuxStream handles).
#pragma once

#include "hdauthor.h"
#include "h264/H264NalInfo.h"
#include "mux/MuxInputQueue.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace hdauthor {

// Stream kinds (the value of HdMuxStream::kind).
enum MuxKind : uint32_t {
    kKindNone = 0,
    kKindMpeg2Sd = 1,
    kKindMpeg2Plain = 2,
    kKindMpeg2Hd = 7,
    kKindH264 = 8,
    kKindLpcm = 10,
    kKindMpegAudio = 12,
    kKindAc3Program = 14,
    kKindAc3 = 16,
    kKindSubpicture = 20,
    kKindSubpicture2 = 21,
    kKindGraphics = 22,
};

enum MuxContextKind : uint32_t { kProgramStream = 0, kTransportStream = 1 };

inline constexpr uint32_t kMaxStreams = 42;
inline constexpr uint32_t kMaxAudioStreams = 8;
inline constexpr uint32_t kMaxGraphicsStreams = 32;

// Picture types of MuxAccessUnit.
inline constexpr uint32_t kPictureI = 1;
inline constexpr uint32_t kPictureP = 2;
inline constexpr uint32_t kPictureB = 3;

struct MuxAccessUnit {
    uint64_t start;    // byte position in the stream's elementary data
    uint32_t sequence; // sequence headers seen when the unit began
    uint32_t pictureType;
    uint32_t pts; // 90 kHz, without the start offset
    uint32_t dts;
    uint32_t sequenceStartTime;
};

struct GraphicsSegment {
    uint64_t offset;
    uint32_t type;
    uint32_t decodeTime;
    uint32_t presentationTime;
};

// Result of a payload rule: what the next packet of a stream carries.
inline constexpr uint32_t kPesStart = 1; // a PES header begins in this packet
inline constexpr uint32_t kPesPts = 2;
inline constexpr uint32_t kPesDts = 4;
inline constexpr uint32_t kPesLpcm = 8;

struct MuxPayload {
    uint32_t payload = 0;
    uint32_t stuffing = 0;
    uint32_t pesFlags = 0;
    int64_t index = 0;
    uint32_t pts = 0;
    uint32_t dts = 0;
    uint32_t unitSize = 0;
};

// One access unit as the lookups report it.
struct MuxUnitRef {
    uint64_t start = 0;
    int32_t pictureType = -1;
    int64_t sequence = -1;
    int64_t index = -1;
};

struct H264InputState {
    std::unique_ptr<uint8_t[]> gather; // NAL gathering buffer
    uint32_t gatherHead = 0;           // first byte still needed
    uint32_t gatherLength = 0;         // bytes gathered
    uint64_t gatherBase = 0;           // stream offset of gather[0]
    uint32_t gatherOrigin = 0;         // gather index where the window of gathered bytes begins
    // Kept pieces that follow each other in memory are gathered where they are: the gathered
    // bytes are then view[0 .. gatherLength), else gather[0 .. gatherLength).
    const uint8_t* view = nullptr;
    std::unique_ptr<uint8_t[]> unescaped;
    bool inNal = false;
    bool nalParsed = false;  // the open unit was already parsed from its first bytes
    uint64_t nalOffset = 0;  // stream offset of the open unit's start code
    uint32_t nalPayload = 0; // gather index of its first byte after the start code
    uint32_t scan = 0;       // gather index where the start-code search resumes
    bool auCandidateSet = false;
    uint64_t auCandidate = 0; // first non-VCL unit after the last kept slice
    int32_t parity = -1;      // bottom_field_flag of the slices kept
    // Picture order counts (type 0): the last reference picture's most and least significant
    // parts, and the access unit and count of the last IDR picture, which restarts the order.
    int64_t pocPreviousMsb = 0;
    uint32_t pocPreviousLsb = 0;
    uint32_t idrUnit = 0;
    int64_t idrPoc = 0;
    H264NalInfo info{};
    // SEI that came before the first sequence parameter set, whose HRD field lengths it needs:
    // read again once that set is known.
    std::vector<std::vector<uint8_t>> earlySei;
};

} // namespace hdauthor

struct HdMuxerContext;

struct HdMuxStream {
    uint32_t kind = 0;
    hdauthor::MuxInputQueue queue;
    uint32_t streamId = 0;
    uint32_t subStreamId = 0;
    std::vector<hdauthor::MuxAccessUnit> units;
    // The unit CurrentUnit found last: the bytes multiplexed only grow and units are only
    // added, so the next look-up goes on from there.
    mutable size_t currentUnit = 0;
    std::vector<hdauthor::GraphicsSegment> segments;
    uint32_t lpcmLayout = 0;
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t bitsPerSample = 0;
    uint32_t frameBytes = 0;
    uint32_t lpcmBitsCode = 0;
    uint32_t samplingCode = 0;
    uint32_t bitRate = 0;
    uint32_t frameDuration = 0;
    uint32_t startOffset = 0;
    uint32_t bufferSize = 0;
    uint32_t bufferFill = 0;
    // The transport step's fill level and the audio frame at the bytes multiplexed, kept while
    // what they are worked out from stays the same.
    mutable uint64_t levelFill = ~0ull;
    mutable uint32_t level = 0;
    mutable uint64_t frameAt = ~0ull;
    mutable uint32_t frameAtBytes = 0;
    mutable uint64_t frameIndex = 0;
    uint64_t bytesMuxed = 0;
    uint32_t nextRemoval = 0;
    uint32_t pstdScale = 0;
    uint32_t pstdSize = 0;
    bool headerSeen = false;
    uint32_t sequenceCount = 0;
    bool sequenceStartPending = false;
    uint64_t sequenceStartOffset = 0;
    uint64_t bytesReceived = 0;
    uint32_t firstPictureOfSequence = 0;
    HdMuxStream* videoLink = nullptr;
    uint32_t videoCountAtLink = 0;
    uint32_t source = 1; // 1 fed by MuxData, 2 read from a file
    uint32_t streamType = 0;
    uint32_t pid = 0;
    uint32_t continuity = 0;
    uint32_t frameRateCode = 0;
    uint32_t aspectCode = 0;
    uint32_t codingType = 0;
    uint32_t videoFormat = 0;
    HANDLE file = nullptr;
    std::unique_ptr<uint8_t[]> readBuffer;
    uint64_t filePosition = 0;
    uint8_t ac3Bsid = 0, ac3BitRateCode = 0, ac3Bsmod = 0, ac3Acmod = 0;
    std::unique_ptr<hdauthor::H264InputState> h264;
    // A fault in the input that did not stop the piece from being stored (H.264): MuxData
    // reports it once the piece is queued.
    HdResult pendingError = 0;
    // Program stream: time of the access unit due next, and that time at the last navigation pack.
    uint32_t currentAuTime = 0;
    uint32_t timeAtLastNav = 0;
};

struct HdMuxerContext {
    uint32_t videoStandard = 0;
    uint32_t contextKind = 0;
    MuxOutputCallback callback = nullptr;
    uintptr_t callbackUser = 0;
    std::unique_ptr<uint8_t[]> output; // 32 source packets
    uint32_t bufferedUnits = 0;
    uint32_t lastTableTime = 0;
    uint32_t tableContinuity = 0;
    uint32_t videoStreams = 0, audioStreams = 0, graphicsStreams = 0, streams = 0;
    bool started = false;
    uint32_t unitsHandedOut = 0;
    uint64_t clock = 0;
    HdResult failure = 0;        // a callback failure stops the context
    uint32_t outputCapacity = 0; // units the output buffer holds
    // Program-stream navigation state of the open video object unit.
    uint32_t packsWritten = 0;
    uint32_t navPackNumber = 0;
    uint32_t navScr = 0;
    uint32_t unitPictures = 0;
    uint32_t unitFirstPicture = 0;
    uint32_t unitStartTime = 0;
    uint32_t refEnd[3] = {};
    uint32_t refCount = 0;
    int64_t currentSequence = 0;
    HdMuxStream* slots[hdauthor::kMaxStreams] = {};

    // Slot 0 (the video, null until it is added) and the slots filled after it, in order: the
    // steps walk these alone, as they run once a packet.
    std::span<HdMuxStream* const> Used() const { return {slots, 1 + audioStreams + graphicsStreams}; }
};
