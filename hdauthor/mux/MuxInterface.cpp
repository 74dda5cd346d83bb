// The multiplexer exports: contexts, streams, feeding and shut-down.
#include "hdauthor.h"

#include "mux/EsInputs.h"
#include "mux/MuxErrors.h"
#include "mux/PsMuxer.h"
#include "mux/TsMuxer.h"
#include "support/HdFile.h"

#include <cstring>
#include <new>

using namespace hdauthor;

namespace {

// CreateStream refuses flags with a bit outside this set, before any kind is derived from them.
constexpr uint32_t kKindFlagBits = MUX_STREAM_LPCM | MUX_STREAM_LPCM_ALT | MUX_STREAM_MPEG_AUDIO |
                                   MUX_STREAM_AC3 | MUX_STREAM_SUBPICTURE | MUX_STREAM_MPEG2 |
                                   MUX_STREAM_MPEG2_HD | MUX_STREAM_H264 | MUX_STREAM_BD_GRAPHICS;
constexpr uint32_t kReadBufferBytes = 0x4000;

// Each later match overrides the earlier ones.
uint32_t KindFromFlags(uint32_t flags, uint32_t contextKind) {
    // Stays in place when no kind flag is set; both context kinds then refuse the stream.
    uint32_t kind = kKindNone;
    if (flags & (MUX_STREAM_LPCM | MUX_STREAM_LPCM_ALT))
        kind = kKindLpcm;
    if (flags & MUX_STREAM_MPEG_AUDIO)
        kind = kKindMpegAudio;
    if (flags & MUX_STREAM_AC3)
        kind = kKindAc3;
    if (flags & MUX_STREAM_SUBPICTURE)
        kind = kKindSubpicture;
    if (flags & MUX_STREAM_MPEG2)
        kind = kKindMpeg2Sd;
    if (flags & MUX_STREAM_MPEG2_HD)
        kind = kKindMpeg2Hd;
    if (flags & MUX_STREAM_H264)
        kind = kKindH264;
    if (flags & MUX_STREAM_BD_GRAPHICS)
        kind = kKindGraphics;
    // The transport stream's set-up has a case for the high-definition kind only, so the plain
    // MPEG-2 flag is mapped onto it there.
    if (contextKind == kTransportStream && kind == kKindMpeg2Sd)
        kind = kKindMpeg2Hd;
    return kind;
}

// Shared by both exported initialisers, which differ only in the kind they pass. The caller's
// handle is cleared first and set last, so a failure never leaves it pointing at a half-built
// context.
HdResult InitContext(MuxerContext* out, uint32_t videoStandard, MuxOutputCallback callback, uintptr_t user,
                     uint32_t kind) {
    if (!out)
        return kMuxErrNullArg;
    *out = nullptr;
    // Output that has nowhere to go would be lost.
    if (!callback)
        return kMuxErrNullArg;
    auto* c = new (std::nothrow) HdMuxerContext();
    if (!c)
        return HD_E_OUTOFMEMORY;
    c->videoStandard = videoStandard;
    c->contextKind = kind;
    c->callback = callback;
    c->callbackUser = user;
    // A program-stream unit is held whole until its navigation pack is filled in.
    const uint32_t bytes = kind == kProgramStream ? kPsOutputBytes : kPacketsPerUnit * kSourcePacketBytes;
    // The capacity counts packs or packets, while the allocation size above is in bytes.
    c->outputCapacity = kind == kProgramStream ? kPsMaxPacks : kPacketsPerUnit;
    c->output.reset(new (std::nothrow) uint8_t[bytes]);
    if (!c->output) {
        delete c;
        return HD_E_OUTOFMEMORY;
    }
    *out = c;
    return HD_OK;
}

// Compares handles without reading through them, so a foreign pointer is turned down unread. A
// null handle would match an empty slot, so MuxData tests for null first.
bool Owns(const HdMuxerContext* c, const HdMuxStream* s) {
    for (const HdMuxStream* t : c->slots)
        if (t == s)
            return true;
    return false;
}

// Accepts null because ExitMuxer passes every slot, filled or not.
void FreeStream(HdMuxStream* s) {
    if (!s)
        return;
    FileClose(&s->file);
    delete s;
}

HdResult CreateProgramStream(HdMuxerContext* c, uint32_t kind, HdMuxStream** out) {
    uint32_t threshold = 0;
    // A scratch stream takes the settings first, so an unsupported kind is refused before the
    // limits are checked and before anything is allocated.
    HdMuxStream probe;
    HdResult r = PsSetUpStream(&probe, kind, 0, &threshold);
    if (r)
        return r;
    if (IsVideoKind(kind) && c->videoStreams >= 1)
        return kMuxErrSecondVideo;
    if (IsAudioKind(kind) && c->audioStreams >= kMaxAudioStreams)
        return kMuxErrTooManyStreams;
    auto* s = new (std::nothrow) HdMuxStream();
    if (!s)
        return HD_E_OUTOFMEMORY;
    s->kind = kind;
    s->source = 1;
    // The audio count has not yet been raised for this stream, so it serves as a zero-based index:
    // the second MPEG audio stream gets stream id 0xC1. PlaceStream raises it later.
    PsSetUpStream(s, kind, c->audioStreams, &threshold);
    r = s->queue.Create(threshold);
    // The read buffer also marks the stream as one that may be fed from a file; AddFileStream
    // tests for it.
    if (r == HD_OK && kind == kKindMpegAudio) {
        s->readBuffer.reset(new (std::nothrow) uint8_t[kReadBufferBytes]);
        if (!s->readBuffer)
            r = HD_E_OUTOFMEMORY;
    }
    if (r) {
        FreeStream(s);
        return r;
    }
    *out = s;
    return HD_OK;
}

// Checks the kind against the context and its limits, then builds the stream (not yet placed).
HdResult CreateStream(HdMuxerContext* c, uint32_t flags, HdMuxStream** out) {
    *out = nullptr;
    // The checks from here to the allocation change nothing in the context, so a refusal leaves
    // nothing to undo.
    if (flags & ~kKindFlagBits)
        return kMuxErrStreamKind;
    const uint32_t kind = KindFromFlags(flags, c->contextKind);
    if (c->contextKind == kProgramStream)
        return CreateProgramStream(c, kind, out);
    if (kind == kKindMpegAudio)
        return kMuxErrMpegAudioOnBluray;
    if (kind != kKindMpeg2Hd && kind != kKindH264 && kind != kKindLpcm && kind != kKindAc3 &&
        kind != kKindGraphics)
        return kMuxErrStreamKind;
    const bool video = IsVideoKind(kind);
    if (video && c->videoStreams >= 1)
        return kMuxErrSecondVideo;
    if (IsAudioKind(kind) && c->audioStreams >= kMaxAudioStreams)
        return kMuxErrTooManyStreams;
    if (kind == kKindGraphics && c->graphicsStreams >= kMaxGraphicsStreams)
        return kMuxErrTooManyStreams;
    // The program map table has one packet.
    const uint32_t extra = video ? TsPmtEntryBytes(kind) - 15 : TsPmtEntryBytes(kind);
    if (TsPmtSectionBytes(c, extra) > kPmtSectionLimit)
        return kMuxErrTooManyStreams;

    auto* s = new (std::nothrow) HdMuxStream();
    if (!s)
        return HD_E_OUTOFMEMORY;
    s->kind = kind;
    s->source = 1;
    uint32_t threshold = 0;
    // LPCM and AC-3 are numbered from the same audio count, so with one audio stream already
    // counted the next of either kind gets PID 0x1101. Graphics streams have their own count,
    // starting at PID 0x1400.
    const uint32_t n = kind == kKindGraphics ? c->graphicsStreams : c->audioStreams;
    switch (kind) {
    case kKindMpeg2Hd:
        s->streamId = 0xE0;
        s->streamType = 0x02;
        s->pid = 0x1011;
        s->bufferSize = 0x12A800;
        s->pstdScale = 1;
        s->pstdSize = 0x4B2;
        s->codingType = 2;
        threshold = 0x80000;
        break;
    case kKindH264:
        s->streamId = 0xE0;
        s->streamType = 0x1B;
        s->pid = 0x1011;
        s->bufferSize = 3750000;
        s->pstdScale = 1;
        s->pstdSize = 1808;
        s->codingType = 0x1B;
        threshold = 0x80000;
        break;
    case kKindLpcm:
        s->streamId = 0xBD;
        s->subStreamId = 0xA0 + n;
        s->streamType = 0x80;
        s->pid = 0x1100 + n;
        s->bufferSize = 0x8000;
        s->pstdScale = 1;
        s->pstdSize = 0x620;
        threshold = 0x10000;
        break;
    case kKindAc3:
        s->streamId = 0xFD;
        s->streamType = 0x81;
        s->pid = 0x1100 + n;
        s->bufferSize = 0x48D0;
        threshold = 0x2000;
        break;
    default: // graphics: a PID of its own for each stream
        s->streamId = 0xBD;
        s->subStreamId = 0x20 + n;
        s->streamType = 0x91;
        s->pid = 0x1400 + n;
        s->bufferSize = 0x2000000;
        s->frameBytes = 240;
        s->frameDuration = 240;
        // With a threshold of 0 the queue is ready even when empty, so a graphics stream without
        // data does not count as waiting for input.
        threshold = 0;
        break;
    }
    HdResult r = s->queue.Create(threshold);
    // The extra set-up runs only while r is still HD_OK, and a failure in any of it reaches the
    // single clean-up below.
    if (r == HD_OK && kind == kKindH264)
        r = CreateH264Input(s);
    if (r == HD_OK && kind == kKindAc3) {
        s->readBuffer.reset(new (std::nothrow) uint8_t[kReadBufferBytes]);
        if (!s->readBuffer)
            r = HD_E_OUTOFMEMORY;
    }
    if (r) {
        FreeStream(s);
        return r;
    }
    *out = s;
    return HD_OK;
}

// Does no checks of its own: CreateStream must have accepted the stream against the current
// counts. The counts raised here also number the next stream, so callers place a stream only once
// nothing else can fail.
void PlaceStream(HdMuxerContext* c, HdMuxStream* s) {
    if (IsVideoKind(s->kind)) {
        c->slots[0] = s;
        ++c->videoStreams;
    } else {
        // Slot 0 stays free for the video, whenever it is added.
        c->slots[1 + c->audioStreams + c->graphicsStreams] = s;
        if (IsAudioKind(s->kind))
            ++c->audioStreams;
        else
            ++c->graphicsStreams;
    }
    ++c->streams;
}

HdResult Step(HdMuxerContext* c) {
    return c->contextKind == kTransportStream ? TsStep(c) : PsStep(c);
}

// The kept mark reaches only the transport parser; the program-stream parser has no parameter for
// it.
HdResult ParseInput(const HdMuxerContext* c, HdMuxStream* s, const uint8_t* data, uint32_t length,
                    bool kept = false) {
    return c->contextKind == kTransportStream ? ParseTransportInput(s, data, length, kept)
                                              : ParseProgramInput(s, data, length);
}

// Reads four bytes, so callers must make sure that d has that many left.
bool HasCode(const uint8_t* d, uint8_t code) {
    return d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == code;
}

// Parses and queues one piece of a program stream's input, then steps.
HdResult FeedProgramPiece(HdMuxerContext* c, HdMuxStream* s, const uint8_t* data, uint32_t length) {
    // The parser sees the bytes before the queue does, so a piece it rejects is never stored. A
    // "configured" status means the piece was used for set-up, and it is neither queued nor
    // counted.
    HdResult r = ParseProgramInput(s, data, length);
    if (r == kMuxStatusConfigured)
        return HD_OK;
    if (r)
        return r;
    r = s->queue.Write(data, length);
    if (r)
        return r;
    s->bytesReceived += length;
    return PsStep(c);
}

// A whole still picture: sequence header .. picture start .. end code, as three pieces.
HdResult FeedStillPicture(HdMuxerContext* c, HdMuxStream* s, const uint8_t* d, uint32_t length) {
    // Twelve bytes are the least that can hold the three four-byte codes. The length is tested
    // before the end code, since d + length - 4 would otherwise point before the data.
    if (!IsVideoKind(s->kind) || length < 12 || !HasCode(d, 0xB3) || !HasCode(d + length - 4, 0xB7))
        return kMuxErrStreamKind;
    uint32_t pic = 4;
    // The bound keeps the picture start code clear of the end code: with length 12 only offset 4
    // is tried, and a miss there moves pic to 5, which the next test refuses.
    while (pic + 4 <= length - 4 && !HasCode(d + pic, 0x00))
        ++pic;
    if (pic + 4 > length - 4)
        return kMuxErrStreamKind;
    // Exactly one end code, at the very end.
    for (uint32_t k = pic; k + 4 < length; ++k)
        if (HasCode(d + k, 0xB7))
            return kMuxErrStreamKind;
    // The video parser takes a sequence header together with the picture after it, so the
    // header and the picture go in as one piece, then the end code.
    const uint32_t end = length - 4;
    HdResult r = FeedProgramPiece(c, s, d, end);
    if (!r)
        r = FeedProgramPiece(c, s, d + end, 4);
    return r;
}

// File-fed streams read their next piece themselves.
HdResult ReadFilePiece(HdMuxStream* s, const uint8_t** data, uint32_t* length) {
    // Tops the queue up to twice its threshold: with a threshold of 0x2000 and 0x1000 bytes
    // queued, 0x3000 bytes are asked for.
    const int64_t want64 = 2 * static_cast<int64_t>(s->queue.Threshold()) - s->queue.Fill();
    uint32_t want =
        (want64 < 0 || want64 > kReadBufferBytes) ? kReadBufferBytes : static_cast<uint32_t>(want64);
    *length = 0;
    if (want == 0)
        return HD_OK;
    // The 64-bit position is passed as a low and a high half. It lives in the stream, so reading
    // does not depend on where the file pointer was left.
    HdResult r = FileSeek(s->file, static_cast<uint32_t>(s->filePosition),
                          static_cast<int32_t>(s->filePosition >> 32), FILE_BEGIN);
    uint32_t got = 0;
    if (r == HD_OK)
        r = FileReadSome(s->file, s->readBuffer.get(), want, &got);
    if (r)
        return r;
    // The end of the file finishes the queue, which makes it ready below its threshold. Without
    // this the stream would hold up the step for ever.
    if (got == 0) {
        s->queue.Finish();
        return HD_OK;
    }
    s->filePosition += got;
    *data = s->readBuffer.get();
    *length = got;
    return HD_OK;
}

} // namespace

extern "C" HDAUTHOR_API HdErrorCode InitMuxer(MuxerContext* outContext, uint32_t videoStandard,
                                              MuxOutputCallback outputCallback, uintptr_t callbackUser) {
    return InitContext(outContext, videoStandard, outputCallback, callbackUser, kProgramStream);
}

extern "C" HDAUTHOR_API HdErrorCode InitBlurayMuxer(MuxerContext* outContext, uint32_t videoStandard,
                                                    MuxOutputCallback outputCallback,
                                                    uintptr_t callbackUser) {
    return InitContext(outContext, videoStandard, outputCallback, callbackUser, kTransportStream);
}

// The two unnamed arguments are ignored. outStream may be null: the context owns the stream either
// way, and ExitMuxer frees it.
extern "C" HDAUTHOR_API HdErrorCode AddStream(MuxerContext context, uint32_t, uint32_t, uint32_t flags,
                                              MuxStream* outStream) {
    if (outStream)
        *outStream = nullptr;
    if (!context)
        return kMuxErrNullArg;
    HdMuxStream* s = nullptr;
    const HdResult r = CreateStream(context, flags, &s);
    if (r)
        return r;
    PlaceStream(context, s);
    if (outStream)
        *outStream = s;
    return HD_OK;
}

extern "C" HDAUTHOR_API HdErrorCode AddFileStream(MuxerContext context, const char* fileName, uint32_t flags,
                                                  MuxStream* outStream) {
    if (outStream)
        *outStream = nullptr;
    // Unlike in AddStream the handle is required here, because the file is read only when MuxData
    // is called with it.
    if (!context || !fileName || !outStream)
        return kMuxErrNullArg;
    HdMuxStream* s = nullptr;
    HdResult r = CreateStream(context, flags, &s);
    if (r)
        return r;
    // Only the compressed-audio kinds have a read buffer to be fed from a file.
    if (!s->readBuffer) {
        FreeStream(s);
        return kMuxErrStreamKind;
    }
    // The file is opened before the stream is placed, so a failed open uses up neither a slot nor
    // a number.
    if (FileOpenA(fileName, HD_OPEN_READ, &s->file) != HD_OK) {
        FreeStream(s);
        return kMuxErrOpenFile;
    }
    s->source = 2;
    s->filePosition = 0;
    PlaceStream(context, s);
    *outStream = s;
    return HD_OK;
}

// Takes one piece through parser, queue and step, in that order. For a file-fed stream data is
// ignored and length only has to be non-zero: the piece is read here and replaces both.
extern "C" HDAUTHOR_API HdErrorCode MuxData(MuxerContext context, MuxStream stream, const void* data,
                                            uint32_t length, uint32_t* outConsumed, uint32_t flags) {
    // Cleared first, so that every early return reports nothing as taken.
    if (outConsumed)
        *outConsumed = 0;
    if (!context || !stream || !Owns(context, stream))
        return kMuxErrNullArg;
    HdMuxerContext* c = context;
    HdMuxStream* s = stream;
    // Once the output callback has failed, further calls return that same status and take no data.
    if (c->failure)
        return c->failure;
    if (length == 0)
        return HD_OK;
    // The flag must stand alone here; combined with others it falls through to the flag test below
    // and is refused.
    if (c->contextKind == kProgramStream && flags == MUX_DATA_STILL_PICTURE && s->source == 1) {
        if (!data)
            return kMuxErrNullArg;
        const HdResult r = FeedStillPicture(c, s, static_cast<const uint8_t*>(data), length);
        if (outConsumed && r == HD_OK)
            *outConsumed = length;
        return r;
    }
    // Still pictures belong to the program stream.
    if ((flags & ~(MUX_DATA_WAVEFORMAT | MUX_DATA_KEEP)) != 0)
        return kMuxErrStreamKind;
    // The client's bytes can be kept in place, not those read from a file or made up here.
    bool keep = (flags & MUX_DATA_KEEP) != 0 && (flags & MUX_DATA_WAVEFORMAT) == 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (s->source == 2) {
        keep = false;
        const HdResult r = ReadFilePiece(s, &bytes, &length);
        if (r || length == 0)
            return r;
    } else if (!bytes) {
        return kMuxErrNullArg;
    }
    // Noted before the length is changed by the header wrapping or the four-byte skip below, so
    // the caller is told the size of its own piece.
    const uint32_t taken = length;
    uint8_t wave[38];
    // Wraps a bare 18-byte format structure in a minimal RIFF header so that the wave parser can
    // read it: 20 bytes of chunk headers plus 18 make the 38 of the buffer. The size fields are
    // left at zero.
    if (flags & MUX_DATA_WAVEFORMAT) {
        if (length < 18)
            return kMuxErrNullArg;
        std::memcpy(wave, "RIFF\0\0\0\0WAVEfmt \0\0\0\0", 20);
        std::memcpy(wave + 20, bytes, 18);
        bytes = wave;
        length = sizeof wave;
    }
    // A piece the queue has no room for is refused whole, before it is parsed: the client feeds
    // the streams the multiplexer waits for, and then offers the piece again.
    if (s->source != 2 && !s->queue.Fits(length))
        return kMuxErrQueueOverflow;
    HdResult status = ParseInput(c, s, bytes, length, keep);
    if (status == kMuxStatusConfigured) {
        if (outConsumed)
            *outConsumed = taken;
        return HD_OK;
    }
    // The parser asks for the first four bytes to be left out of the queue. A piece of exactly
    // four bytes leaves length 0 and skips the queueing, but the step still runs.
    if (status == kMuxStatusPcmDone) {
        bytes += 4;
        length -= 4;
        status = HD_OK;
    }
    if (status) {
        s->pendingError = 0;
        return status; // nothing of the piece is stored
    }
    if (length) {
        const HdResult w = keep ? s->queue.Keep(bytes, length) : s->queue.Write(bytes, length);
        if (w)
            return w;
    }
    if (outConsumed)
        *outConsumed = taken;
    s->bytesReceived += length;
    // Notes how many video units were known when this graphics data arrived. Without a video
    // stream the link is left as it was.
    if (s->kind == kKindGraphics && c->slots[0]) {
        s->videoLink = c->slots[0];
        s->videoCountAtLink = static_cast<uint32_t>(c->slots[0]->units.size());
    }
    // An error held back in the stream is reported only if the step succeeded, but it is cleared
    // in both cases so that it does not surface on a later call.
    const HdResult step = Step(c);
    const HdResult pending = s->pendingError;
    s->pendingError = 0;
    return step ? step : pending;
}

// Ends the inputs, flushes the parsers, drains the queues, hands out the last output and frees
// everything. An error does not stop the clean-up; the first one met is returned, and the context
// is gone in every case but a null handle.
extern "C" HDAUTHOR_API HdErrorCode ExitMuxer(MuxerContext context) {
    if (!context)
        return kMuxErrNullArg;
    HdMuxerContext* c = context;
    HdResult first = c->failure;
    bool noPictures = false;
    if (c->streams > 0 && !first) {
        for (HdMuxStream* s : c->slots) {
            if (!s)
                continue;
            // A finished queue is ready at any fill and reports its true fill as available, which
            // lets the last step send less than a full payload.
            s->queue.Finish();
            // A call with no data tells the parser that its input has ended, so that it can close
            // what is still open.
            HdResult r = ParseInput(c, s, nullptr, 0);
            if (!r)
                r = s->pendingError;
            // These two statuses report progress in the parser and do not count as errors.
            if (r && r != kMuxStatusConfigured && r != kMuxStatusPcmDone && !first)
                first = r;
        }
        // Video input in which no picture was found: no clip is made of the other streams alone.
        const HdMuxStream* video = c->slots[0];
        if (video && video->units.empty()) {
            noPictures = true;
            if (!first)
                first = kMuxErrEndOfVideo;
        } else {
            // Runs after the loop because a step returns at the first queue that is not ready;
            // every input has to be finished first.
            const HdResult r = Step(c);
            if (r && !first)
                first = r;
        }
    }
    // Tests the sink's failure and not first, so output already buffered is still completed after
    // a parse error.
    if (!c->failure && !noPictures) {
        // The finish's callback status is reported.
        const HdResult r = c->contextKind == kTransportStream ? TsFinish(c) : PsFinish(c);
        if (r && !first)
            first = r;
    }
    for (HdMuxStream*& s : c->slots) {
        FreeStream(s);
        s = nullptr;
    }
    delete c;
    return first;
}
