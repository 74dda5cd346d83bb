// The transport-stream step: buffer model, table bursts, stream selection and the clock.
#include "mux/TsMuxer.h"

#include "mux/EsInputs.h"
#include "mux/MuxErrors.h"

namespace hdauthor {
namespace {

constexpr uint32_t kTableInterval = 8000;     // 90 kHz ticks, about 89 ms
constexpr int64_t kMaxClockJump = 1221736224; // about 4.5 ms
constexpr uint32_t kMaxIdlePasses = 1u << 20; // passes without output before the step gives up

// The fill of the modelled buffer in 1/1024; worked out again only when the fill changed, as
// each packet asks for every stream's.
uint32_t FillLevel(const HdMuxStream* s) {
    if (s->levelFill == s->bufferFill)
        return s->level;
    uint32_t level = 0;
    if (s->bufferSize != 0)
        level = s->bufferFill > s->bufferSize
                    ? 0xFFFFFFFFu
                    : static_cast<uint32_t>(static_cast<uint64_t>(s->bufferFill) * 1024 / s->bufferSize);
    s->levelFill = s->bufferFill;
    s->level = level;
    return level;
}

// A stream whose input ended and is all written no longer holds the clock back.
bool HasData(const HdMuxStream* s) {
    return !s->queue.Finished() || s->queue.Fill() > 0;
}

// Whether an access unit of the stream can still leave its modelled buffer.
bool RemovalAhead(const HdMuxStream* s) {
    if (IsVideoKind(s->kind))
        return s->nextRemoval < s->units.size() && UnitSize(s, s->nextRemoval) <= s->bufferFill;
    if (IsAudioKind(s->kind))
        return s->frameBytes != 0 && s->bufferFill >= s->frameBytes;
    return false;
}

// Packets are built in their place in the output unit.
uint8_t* NextPacket(HdMuxerContext* c) {
    return c->output.get() + c->bufferedUnits * kSourcePacketBytes;
}

// Counts the packet built at NextPacket and hands out the unit once it holds 32.
HdResult Commit(HdMuxerContext* c) {
    if (++c->bufferedUnits < kPacketsPerUnit)
        return HD_OK;
    const HdResult r = c->callback(c->callbackUser, c->output.get(), kPacketsPerUnit * kSourcePacketBytes);
    if (r) {
        // Nothing more is written through a sink that failed.
        c->failure = r;
        return r;
    }
    c->unitsHandedOut += kPacketsPerUnit;
    c->bufferedUnits = 0;
    return HD_OK;
}

// Takes the due access unit of each stream out of its modelled buffer. `removed` tells whether
// any left.
HdResult RemoveDue(HdMuxerContext* c, uint64_t t90, bool* removed) {
    for (HdMuxStream* s : c->Used()) {
        if (!s)
            continue;
        const uint32_t i = s->nextRemoval;
        uint64_t due = 0;
        uint32_t z = 0;
        if (IsVideoKind(s->kind)) {
            if (i >= s->units.size())
                continue; // only parsed units take part
            due = static_cast<uint64_t>(s->units[i].dts) + s->startOffset;
            z = UnitSize(s, i);
        } else if (s->kind == kKindGraphics) {
            if (s->headerSeen && s->queue.Fill() > 0) {
                s->bufferFill = 0;
                s->nextRemoval = i + 1;
            }
            continue;
        } else if (IsAudioKind(s->kind) && s->frameBytes) {
            due = static_cast<uint64_t>(i) * s->frameDuration + s->startOffset;
            z = s->frameBytes;
        } else {
            continue;
        }
        if (due > t90)
            continue;
        if (s->bufferFill < z) {
            if (!s->queue.Finished())
                return kMuxErrNotEnoughData;
            continue;
        }
        s->bufferFill -= z;
        s->nextRemoval = i + 1;
        *removed = true;
    }
    return HD_OK;
}

HdResult SendTables(HdMuxerContext* c) {
    const uint32_t cc = c->tableContinuity;
    TsBuildPat(NextPacket(c), c->clock, cc);
    HdResult r = Commit(c);
    c->clock += kPacketTime;
    if (r)
        return r;
    TsBuildPmt(c, NextPacket(c), c->clock, cc);
    r = Commit(c);
    c->clock += kPacketTime;
    if (r)
        return r;
    TsBuildSit(NextPacket(c), c->clock, cc);
    r = Commit(c);
    c->clock += kPacketTime;
    if (r)
        return r;
    TsBuildPcr(NextPacket(c), c->clock, cc);
    r = Commit(c);
    c->clock += kPacketTime;
    c->tableContinuity = (cc + 1) & 15;
    return r;
}

HdResult Send(HdMuxerContext* c, HdMuxStream* s, MuxPayload p) {
    // Never claim more than the queue holds.
    if (p.payload > s->queue.Fill()) {
        p.stuffing += p.payload - s->queue.Fill();
        p.payload = s->queue.Fill();
    }
    uint8_t* packet = NextPacket(c);
    const uint32_t h = TsBuildPacket(s, packet, c->clock, s->continuity, s->pid, s->streamId, p);
    s->continuity = (s->continuity + 1) & 15;
    uint32_t got = 0;
    if (p.payload)
        s->queue.Read(packet + h, p.payload, &got);
    if (s->kind == kKindLpcm)
        LpcmReorder(s->lpcmLayout, packet + h, got);
    s->bytesMuxed += got;
    s->bufferFill += got;
    return Commit(c);
}

} // namespace

HdResult TsStep(HdMuxerContext* c) {
    if (c->failure)
        return c->failure;
    HdMuxStream* video = c->slots[0];
    if (!video)
        return kMuxErrNoVideo;
    MuxPayload payloads[kMaxStreams];
    const uint32_t used = static_cast<uint32_t>(c->Used().size());
    uint32_t idle = 0;
    for (;;) {
        bool allDone = true, allFinished = true;
        for (HdMuxStream* s : c->Used()) {
            if (!s)
                continue;
            if (!s->queue.Ready() || !TsStreamReady(s))
                return HD_OK;
            if (!s->queue.Finished() || s->queue.Fill() > 0)
                allDone = false;
            allFinished = allFinished && s->queue.Finished();
        }
        if (allDone)
            return HD_OK;
        if (!c->started) {
            c->started = true;
            uint32_t t = 0;
            for (uint32_t k = 0; k < used; ++k) {
                HdMuxStream* s = c->slots[k];
                if (!s)
                    continue;
                TsSetStart(s, t);
                if (k == 0)
                    t = video->startOffset + FirstSoundTime(video);
            }
            c->unitsHandedOut = 0;
            c->clock = 0;
        }
        const uint64_t t90 = c->clock / kClockPer90k;
        bool progress = false;
        HdResult r = RemoveDue(c, t90, &progress);
        if (r)
            return r;
        if (t90 == 0 ||
            static_cast<uint32_t>(static_cast<uint32_t>(t90) - c->lastTableTime) > kTableInterval) {
            c->lastTableTime = static_cast<uint32_t>(t90);
            r = SendTables(c);
            if (r)
                return r;
        }
        // The stream whose modelled buffer is emptiest and has room goes next.
        uint32_t levels[kMaxStreams];
        for (uint32_t k = 0; k < used; ++k) {
            if (const HdMuxStream* s = c->slots[k]) {
                TsPayloadFor(s, &payloads[k]);
                levels[k] = FillLevel(s);
            }
        }
        uint32_t best = 961;
        int32_t chosen = -1;
        bool any = false;
        auto choose = [&](uint32_t first) {
            best = 961;
            chosen = -1;
            any = false;
            for (uint32_t k = first; k < used; ++k) {
                const HdMuxStream* s = c->slots[k];
                if (!s)
                    continue;
                const uint32_t level = levels[k];
                const bool room = static_cast<uint64_t>(s->bufferFill) + payloads[k].payload <= s->bufferSize;
                if (level < best && room && payloads[k].payload != 0) {
                    best = level;
                    chosen = static_cast<int32_t>(k);
                }
                if (level < 960 && room && HasData(s))
                    any = true;
            }
        };
        choose(0);
        // The video may run at most 24 pictures ahead of its decoding.
        if (chosen == 0 && static_cast<int64_t>(video->nextRemoval) + 24 < payloads[0].index)
            choose(1);
        if (chosen >= 0 && best < 960) {
            HdMuxStream* s = c->slots[chosen];
            if (s->queue.Available() != 0 && s->queue.Fill() != 0) {
                r = Send(c, s, payloads[chosen]);
                progress = true;
                if (r)
                    return r;
            }
        }
        if (!any) {
            // Every buffer is full: jump to the next removal (not backwards, at most ~4.5 ms).
            int64_t jump = -1;
            for (const HdMuxStream* s : c->Used()) {
                if (!s || !HasData(s))
                    continue;
                const int64_t at = static_cast<int64_t>(
                    (static_cast<uint64_t>(s->nextRemoval) * s->frameDuration + s->startOffset) *
                    kClockPer90k);
                const int64_t d = at - static_cast<int64_t>(c->clock);
                if (d > 0 && (jump < 0 || d < jump))
                    jump = d;
            }
            if (jump < 0)
                jump = 0;
            if (jump > kMaxClockJump)
                jump = kMaxClockJump;
            c->clock += static_cast<uint64_t>(jump) + kPacketTime;
        } else {
            c->clock += kPacketTime;
        }
        if (progress) {
            idle = 0;
            continue;
        }
        if (allFinished) {
            // The input has ended: stop once no buffer can empty any further, so data that can
            // never be sent does not hold the step.
            bool ahead = false;
            for (const HdMuxStream* s : c->Used())
                ahead = ahead || (s && RemovalAhead(s));
            if (!ahead)
                return HD_OK;
        }
        if (++idle > kMaxIdlePasses)
            return HD_OK; // nothing can move until more input arrives
    }
}

HdResult TsFinish(HdMuxerContext* c) {
    if (c->failure)
        return c->failure;
    if (c->bufferedUnits == 0)
        return HD_OK;
    // The last unit is filled with null packets and handed out like any other.
    while (c->bufferedUnits != 0) {
        TsBuildNull(NextPacket(c), c->clock);
        if (const HdResult r = Commit(c))
            return r;
    }
    return HD_OK;
}

} // namespace hdauthor
