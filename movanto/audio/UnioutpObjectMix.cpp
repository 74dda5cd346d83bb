#include "audio/UnioutpObjectMix.h"
#include "audio/samples/SampleReadAhead.h"

#include "AudioEffects/AudioEffectTypes.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/IAudioEffect.h"
#include "audio/MasterTrackEffects.h"
#include "audio/UnioutpKernels.h"
#include "audio/UnioutpMixParams.h"
#include "audio/UnioutpObjectFetch.h"
#include "core/Logger.h"
#include "model/ObjectListServices.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kSkippedKinds = SI_MIDI | SI_VIDEO | SI_PICTURE | SI_EFFECTLIB | SI_TITLE;

bool IsMixedKind(const PlayListEntry* object) {
    return object && object->ple_Sample && !(object->ple_Sample->si_Flags & kSkippedKinds);
}

int32_t TrackVolumeValue(const SampleInfo* track) {
    return track->si_MixerBlock.tf_Volume + 32768;
}

// The curve's points as (source position, value), walked in order.
struct CurveWalk {
    const RubberCurve* curve = nullptr;
    double factor = 1.0;
    bool Open(PlayListEntry* object, int32_t kind) {
        lastPoint_ = nullptr;
        if (!IsRubberCurveActive(object, kind, 0))
            return false;
        curve = FindRubberCurve(object, kind, 0);
        if (!curve || !CountedListFirst<RubberPoint>(curve->rc_Points))
            return false;
        const double f = GetPLETSPSFactor(object, TSPS_FACTOR_TEMPO, nullptr);
        factor = std::fabs(f - 1.0) <= 1e-6 || f == 0.0 ? 1.0 : f;
        return true;
    }
    int32_t Position(const RubberPoint* p) const {
        return factor == 1.0 ? p->rp_Position : static_cast<int32_t>(p->rp_Position / factor);
    }
    static int32_t Value(const RubberPoint* p) { return std::clamp(p->rp_Value, -32768, 32767); }
    // The value at x: the line between the points around it (truncated), the first value before
    // the first point and the last one after the last.
    int32_t At(int32_t x) const {
        const RubberPoint* previous = nullptr;
        for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p)) {
            if (Position(p) > x)
                return Between(previous, p, x);
            previous = p;
        }
        return previous ? Value(previous) : 0;
    }
    // The value at x before point p, the first point past x, with the point before it (if any).
    int32_t Between(const RubberPoint* previous, const RubberPoint* p, int32_t x) const {
        if (!previous)
            return Value(p);
        const int32_t x0 = Position(previous), x1 = Position(p);
        const int32_t y0 = Value(previous), y1 = Value(p);
        if (x1 == x0)
            return y1;
        // At the point before, the line gives its value exactly (a piece after the first starts
        // there).
        if (x == x0)
            return y0;
        // A piece's end is the next piece's start: the value found last is asked for again.
        if (p == lastPoint_ && x == lastX_)
            return lastValue_;
        lastPoint_ = p;
        lastX_ = x;
        lastValue_ = static_cast<int32_t>(y0 + static_cast<double>(y1 - y0) * (x - x0) / (x1 - x0));
        return lastValue_;
    }
    // The last value Between computed, at x before point p (previous is always p's predecessor).
    mutable const RubberPoint* lastPoint_ = nullptr;
    mutable int32_t lastX_ = 0, lastValue_ = 0;
    // Calls piece(from, to, startValue, endValue) for the pieces of [start, end) between points.
    // Every point before p lies at or before `from`, so p is the first point past from and past
    // to: both values are taken between p and the point before it, as At would find them.
    template <typename Fn> void Pieces(int32_t start, int32_t end, Fn piece) const {
        int32_t from = start;
        const RubberPoint* previous = nullptr;
        for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p && from < end;
             previous = p, p = CountedListNext(p)) {
            const int32_t x = Position(p);
            if (x <= from)
                continue;
            const int32_t to = std::min(x, end);
            piece(from, to, Between(previous, p, from), to == x ? Value(p) : Between(previous, p, to));
            from = to;
        }
        if (from < end) {
            const int32_t v = At(from);
            piece(from, end, v, v);
        }
    }
};

// A one-channel track of a pair feeds its own side; a lone one plays in the centre.
int32_t TrackPan(const SampleInfo* track) {
    if (track->si_Channels == 2)
        return track->si_MixerBlock.tf_Pan;
    if (track->si_Flags & SI_LEFT_TRACK)
        return -32768;
    return track->si_Flags & SI_RIGHT_TRACK ? 32767 : 0;
}

int32_t CurveLevel(int32_t value) {
    return static_cast<int32_t>((value + 32768) * 0.25);
}

// Mixes an object piece into the track buffer: the pan curve when it is on, else the track's pan.
void MixPiece(const MixParams* params, void* scratch, void* trackBuffer, int32_t offset, int32_t frames,
              int32_t objectStart, SampleInfo* track, PlayListEntry* object, int32_t overwrite) {
    const int32_t shift = params->mp_Arrangement->pi_ShiftBits;
    if (track->si_Channels == 1) {
        // A one-channel track takes the left channel of the object's block into its own side of a
        // pair; a lone one plays in the centre. The channel is gathered in place, within the
        // piece's own samples.
        if (IsFloatMix()) {
            float* f = static_cast<float*>(scratch) + offset;
            for (int32_t i = 0; i < frames; ++i)
                f[i] = f[2 * i];
        } else {
            int16_t* f = static_cast<int16_t*>(scratch) + offset;
            for (int32_t i = 0; i < frames; ++i)
                f[i] = f[2 * i];
        }
        MixMonoWithPan(scratch, offset, trackBuffer, offset, 2 * frames,
                       (track->si_Flags & SI_LEFT_TRACK)    ? -32768
                       : (track->si_Flags & SI_RIGHT_TRACK) ? 32767
                                                            : 0,
                       shift, overwrite);
        return;
    }
    if (IsRubberCurveActive(object, MIX_CURVE_PAN, 0) && FindRubberCurve(object, MIX_CURVE_PAN, 0))
        MixWithPanCurve(scratch, offset, trackBuffer, offset, objectStart, objectStart + frames, track,
                        object, shift, 2, overwrite);
    else
        MixStereoWithPan(scratch, offset, trackBuffer, offset, 2 * frames, TrackPan(track), shift, overwrite);
}

bool g_onePass = true;

constexpr int32_t kPieceRuns = 64;
constexpr int32_t kPieceCurves = 64;

// Whether the object's pieces may go from the source into the track in one pass: float mix, a
// stereo track, the source read straight (no tempo effect, no plug-ins, not muted, no silence to
// watch for), and nothing between the gains that works on the whole block (no chain, no filter,
// gain, send or pan curve).
bool MixesInOnePass(PlayListEntry* object, SampleInfo* track) {
    if (!g_onePass || !IsFloatMix() || !CanMixObjectPieceDirect() || track->si_Channels != 2)
        return false;
    if (GetObjectChain(object, 0) || (GetObjectChainCount(object) > 1 && GetObjectChain(object, 1)) ||
        object->ple_DxPlugins || (object->ple_Flags & PLE_FLAG_20000) ||
        (object->ple_MixState & PLE_MIX_SILENT_BLOCK))
        return false;
    // Only the kinds the object has a curve of can be on; one walk over its curves finds them.
    uint32_t kinds = 0;
    bool panCurve = false;
    for (auto* c = CountedListFirst<RubberCurve>(object->ple_CurveList); c; c = CountedListNext(c)) {
        if (c->rc_EffectId >= MIX_CURVE_FILTER_1 && c->rc_EffectId <= MIX_CURVE_AUX_SEND_1)
            kinds |= 1u << c->rc_EffectId;
        panCurve = panCurve || c->rc_EffectId == MIX_CURVE_PAN;
    }
    for (int32_t kind = MIX_CURVE_FILTER_1; kinds && kind <= MIX_CURVE_AUX_SEND_1; ++kind) {
        CurveWalk walk;
        if ((kinds & (1u << kind)) && walk.Open(object, kind) &&
            (kind < MIX_CURVE_AUX_SEND_0 || GetAuxBuffer(kind - MIX_CURVE_AUX_SEND_0)))
            return false;
    }
    return !(panCurve && IsRubberCurveActive(object, MIX_CURVE_PAN, 0) &&
             FindRubberCurve(object, MIX_CURVE_PAN, 0));
}

// Where the source frames of an object's one-pass pieces lie: taken once for all of them, each
// piece then takes its frames from these runs.
struct ObjectRuns {
    MixPieceRun runs[kPieceRuns];
    int32_t count = 0;
    int32_t from = 0; // the timeline position of the first run's first frame
    // The runs of the k frames from timeline position s (inside what was taken) into `to`.
    int32_t Slice(int32_t s, int32_t k, MixPieceRun* to) const {
        int32_t skip = s - from, n = 0;
        int32_t j = 0;
        while (j < count && skip >= runs[j].frames)
            skip -= runs[j++].frames;
        for (int32_t taken = 0; j < count && taken < k; ++j, skip = 0) {
            MixPieceRun r = runs[j];
            r.data = static_cast<const uint8_t*>(r.data) + static_cast<size_t>(skip) * r.channels * r.width;
            r.frames -= skip;
            to[n++] = r;
            taken += r.frames;
        }
        return n;
    }
};

// With a track buffer filled as it goes (cleared points at the first frame not yet written), the
// frames [at, at + k) are made ready for a piece: cleared up to their end, or, when the piece may
// store and is the first to reach all of them, only up to their start. True when it may store.
bool PrepareFrames(void* trackBuffer, int32_t* cleared, int32_t at, int32_t k, bool mayStore) {
    if (!cleared)
        return false;
    const bool store = mayStore && at >= *cleared;
    if (at + k > *cleared) {
        ClearMixFrames(trackBuffer, (store ? at : at + k) - *cleared, *cleared);
        *cleared = at + k;
    }
    return store;
}

// What a piece's passes do, for the one-pass mix.
struct PieceShaping {
    bool fadeOn;          // the piece's fade runs
    int32_t fadeLength;   // samples
    int32_t fadePosition; // samples
    bool fadeIn;
    float gainValue; // the volume gain when there is no volume curve
};

// One piece of k frames from timeline position s into the track in one pass: 1 when mixed, 0 when
// source data is missing, -1 when it must go through the passes.
int32_t MixPieceInOnePass(PlayListEntry* object, SampleInfo* track, const CurveWalk* volume,
                          void* trackBuffer, int32_t offset, int32_t k, int32_t s, int32_t objectStart,
                          const PieceShaping& shape, int32_t overwrite, int32_t* cleared, TrackIntoMix* into,
                          const ObjectRuns* objectRuns) {
    MixPieceRun runs[kPieceRuns];
    MixPieceCurve curves[kPieceCurves];
    MixPiecePlan plan;
    ClearPiecePlan(&plan);
    int32_t runCount = 0;
    if (objectRuns)
        runCount = objectRuns->Slice(s, k, runs);
    else if (const int32_t found = ObjectSourceRuns(object, k, s, runs, kPieceRuns, &runCount); found != 1)
        return found;
    plan.destination = static_cast<float*>(trackBuffer) + offset;
    plan.frames = k;
    plan.runs = runs;
    plan.runCount = runCount;
    if (volume) {
        // The volume curve's pieces as the curve pass walks them, at the curve's scale.
        const double scale = shape.fadeOn ? 65535.0 : object->ple_Volume;
        bool fits = true;
        int32_t covered = 0;
        volume->Pieces(objectStart, objectStart + k, [&](int32_t from, int32_t to, int32_t a, int32_t b) {
            const int32_t count = 2 * std::min(to - from, k - (from - objectStart));
            if (count < 1)
                return;
            if (plan.curveCount >= kPieceCurves || 2 * (from - objectStart) != covered) {
                fits = false;
                return;
            }
            MixPieceCurve& c = curves[plan.curveCount++];
            c.frames = count / 2;
            const int32_t ls = CurveLevel(a), le = CurveLevel(b);
            if (ls != le) {
                c.kind = MIX_PIECE_CURVE_RAMP;
                MixGainRampSteps(ls, le, scale, count, &c.gain, &c.step);
            } else {
                c.kind = MixGainFactor(static_cast<float>(scale * ls / 16384.0), &c.gain)
                             ? MIX_PIECE_CURVE_CONSTANT
                             : MIX_PIECE_CURVE_NONE;
            }
            covered += count;
        });
        if (!fits)
            return -1;
        plan.curves = curves;
    } else {
        plan.gain = MixGainFactor(shape.gainValue, &plan.gainFactor);
    }
    if (shape.fadeOn)
        ObjectFadePlan(object, shape.fadeLength, shape.fadePosition, shape.fadeIn, &plan);
    const double d = object->ple_Balance;
    if ((d > 0.0 || d < 0.0) && d >= -1.0 && d <= 1.0) {
        plan.balance = true;
        plan.balanceChannel = d > 0.0 ? 0 : 1;
        plan.balanceFactor = static_cast<float>(d > 0.0 ? 1.0 - d : 1.0 + d);
    }
    const int32_t pan = std::clamp(TrackPan(track), -32768, 32767);
    if (pan != 0) {
        plan.pan = true;
        plan.panChannel = pan < 0 ? 1 : 0;
        plan.panFactor = static_cast<float>(pan < 0 ? pan + 32768 : 32768 - pan) * (1.0f / 32768.0f);
    }
    plan.overwrite = overwrite != 0;
    if (into && into->summed && cleared) {
        // The track is in the mix: the piece goes there, its frames counted as written.
        plan.destination = into->mix + offset;
        plan.intoMix = true;
        plan.meter = &into->meter;
        plan.meterFrame = offset / 2 - into->meter.first;
        *cleared = std::max(*cleared, offset / 2 + k);
    } else if (PrepareFrames(trackBuffer, cleared, offset / 2, k, true)) {
        plan.overwrite = plan.initialize = true;
    }
    MixObjectPieceDirect(plan);
    return 1;
}

} // namespace

bool IsObjectSilenced(const PlayListEntry* object) {
    return object && ((object->ple_Flags & PLE_FLAG_20000) ||
                      (object->ple_FadeFlags & (PLE_FADE_SILENCED_A | PLE_FADE_SILENCED_B)));
}

bool IsTrackExcluded(ProjektInfo* arrangement, SampleInfo* track) {
    if (!arrangement || !track)
        return true;
    if (track->si_MixerBlock.tf_Flags & TFX_FLAG_MUTE)
        return true;
    if (track->si_MixerBlock.tf_Flags & TFX_FLAG_SOLO)
        return false;
    return AnyTrackSolo(arrangement);
}

bool AnyTrackSolo(const ProjektInfo* arrangement) {
    if (!arrangement)
        return false;
    for (auto* t = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); t; t = CountedListNext(t))
        if (t->si_MixerBlock.tf_Flags & TFX_FLAG_SOLO)
            return true;
    return false;
}

bool IsTrackExcludedWith(const SampleInfo* track, bool anySolo) {
    if (!track || (track->si_MixerBlock.tf_Flags & TFX_FLAG_MUTE))
        return true;
    return !(track->si_MixerBlock.tf_Flags & TFX_FLAG_SOLO) && anySolo;
}

bool TrackHasObjectsToMix(const MixParams* params, SampleInfo* track) {
    return params && track && !IsTrackExcluded(params->mp_Arrangement, track) &&
           CountedListFirst<PlayListEntry>(track->si_PlayListEntryList);
}

bool TrackContributes(ProjektInfo* arrangement, SampleInfo* track) {
    return arrangement && track && !IsTrackExcluded(arrangement, track) &&
           CountedListFirst<PlayListEntry>(track->si_PlayListEntryList);
}

int32_t ObjectAudibleEnd(const PlayListEntry* object, double speed) {
    int32_t end = object->ple_EndZeit;
    const auto* next = CountedListNext(const_cast<PlayListEntry*>(object));
    if (next && !(next->ple_Flags & PLE_MAY_OVERLAP))
        end = std::min(end, next->ple_StartZeit);
    if ((object->ple_MixState & PLE_MIX_EFFECT_TAIL) && speed >= 0)
        end += MIX_EFFECT_TAIL_SAMPLES;
    return end;
}

int32_t ApplyObjectRubberCurves(void* buffer, int32_t sampleOffset, int32_t blockFrames, int32_t start,
                                int32_t end, SampleInfo* track, PlayListEntry* object, int32_t fade,
                                int32_t sendOffset) {
    if (!buffer || !object || !track || end <= start)
        return 0;
    int32_t answer = 0;
    // Calls piece(sample offset in the block, samples, start level, end level) for each piece of
    // the kind's curve that lies in the block.
    auto walkCurve = [&](int32_t kind, auto piece) {
        CurveWalk walk;
        if (!walk.Open(object, kind))
            return false;
        walk.Pieces(start, end, [&](int32_t from, int32_t to, int32_t a, int32_t b) {
            const int32_t count = 2 * std::min(to - from, blockFrames - (from - start));
            if (count >= 1)
                piece(2 * (from - start), count, CurveLevel(a), CurveLevel(b));
        });
        return true;
    };
    const double scale = fade ? 65535.0 : object->ple_Volume;
    if (walkCurve(MIX_CURVE_VOLUME, [&](int32_t at, int32_t count, int32_t ls, int32_t le) {
            if (ls != le)
                ApplyMixGainRamp(buffer, sampleOffset + at, count, ls, le, scale);
            else
                ApplyMixGain(buffer, sampleOffset + at, count, static_cast<float>(scale * ls / 16384.0));
        }))
        answer = 1;
    // The filter curves run each channel through the track's filter state of that side; the
    // state stays in the track so the next piece or block carries on from it.
    for (int32_t filter = 0; filter < 2; ++filter) {
        const int32_t mode = filter == 0 ? CURVE_FILTER_LOW_PASS : CURVE_FILTER_HIGH_PASS;
        walkCurve(MIX_CURVE_FILTER_1 + filter, [&](int32_t at, int32_t count, int32_t ls, int32_t le) {
            for (int32_t side = 0; side < 2; ++side) {
                const int32_t state = 2 * filter + side;
                if (IsFloatMix())
                    CurveFilterFloat(&track->si_CurveFilterFloat[state],
                                     static_cast<float*>(buffer) + sampleOffset + at + side, count / 2, ls,
                                     le, mode, 2);
                else if (GetMixSampleFormat() == MIX_FORMAT_16BIT)
                    CurveFilter16(&track->si_CurveFilterFixed[state],
                                  static_cast<int16_t*>(buffer) + sampleOffset + at + side, count / 2, ls, le,
                                  mode, 2);
            }
        });
    }
    walkCurve(MIX_CURVE_GAIN, [&](int32_t at, int32_t count, int32_t ls, int32_t le) {
        for (int32_t side = 0; side < 2; ++side) {
            if (IsFloatMix())
                CurveOpFloat(static_cast<float*>(buffer) + sampleOffset + at + side, count / 2, ls, le, 2);
            else if (GetMixSampleFormat() == MIX_FORMAT_16BIT)
                CurveOp16(static_cast<int16_t*>(buffer) + sampleOffset + at + side, count / 2, ls, le, 2);
        }
    });
    // The aux-send curves add the shaped piece into their send buffer.
    for (int32_t bus = 0; bus < 2; ++bus) {
        void* aux = GetAuxBuffer(bus);
        if (!aux)
            continue;
        TrackSends sends = TrackSendsOf(track);
        sends.ts_Channels = 2; // the object's block is stereo whatever the track
        walkCurve(MIX_CURVE_AUX_SEND_0 + bus, [&](int32_t at, int32_t count, int32_t ls, int32_t le) {
            const int32_t frames = count / 2;
            if (IsFloatMix()) {
                const float* from = static_cast<const float*>(buffer) + sampleOffset + at;
                float* to = static_cast<float*>(aux) + sendOffset + at;
                if (ls != le)
                    MixSendRampFloat(sends, to, from, frames, ls, le);
                else
                    MixMultiplyAdd(to, from, frames, static_cast<float>(ls / 16384.0));
            } else if (GetMixSampleFormat() == MIX_FORMAT_16BIT) {
                const int16_t* from = static_cast<const int16_t*>(buffer) + sampleOffset + at;
                int16_t* to = static_cast<int16_t*>(aux) + sendOffset + at;
                if (ls < le)
                    MixSendRampUp16(sends, to, from, frames, ls, le);
                else if (ls > le)
                    MixSendRampDown16(sends, to, from, frames, ls, le);
                else
                    MixSendConst16(to, from, frames, 2 * ls);
            }
        });
    }
    return answer;
}

void MixWithPanCurve(const void* source, int32_t sourceOffset, void* destination, int32_t destinationOffset,
                     int32_t start, int32_t end, SampleInfo* track, PlayListEntry* object, int32_t shift,
                     int32_t sourceChannels, int32_t overwrite) {
    CurveWalk walk;
    if (!source || !destination || !track || !walk.Open(object, MIX_CURVE_PAN))
        return;
    const bool mono = sourceChannels == 1;
    // Ramps one side's channel over frames starting at frame `at` of the piece run.
    auto ramp = [&](bool rightSide, int32_t at, int32_t frames, int32_t from, int32_t to) {
        const int32_t s = sourceOffset + (mono ? at : 2 * at), d = destinationOffset + 2 * at;
        if (mono)
            (rightSide ? MixMonoRampRight : MixMonoRampLeft)(destination, d, source, s, frames, from, to,
                                                             shift, overwrite);
        else
            (rightSide ? MixStereoRampRight : MixStereoRampLeft)(destination, d, source, s, frames, from, to,
                                                                 shift, overwrite);
    };
    walk.Pieces(start, end, [&](int32_t from, int32_t to, int32_t a, int32_t b) {
        const int32_t k = to - from, at = from - start;
        // A value of 0 or more pans left by lowering the right channel, a negative one the left.
        auto level = [](int32_t v) { return v >= 0 ? 32767 - v : 32767 + v; };
        if ((a >= 0) == (b >= 0)) {
            ramp(a >= 0, at, k, level(a), level(b));
            return;
        }
        const int32_t split = static_cast<int32_t>(static_cast<int64_t>(a) * k / (a - b));
        if (split > 0)
            ramp(a >= 0, at, split, level(a), 32767);
        ramp(b >= 0, at + split, k - split, 32767, level(b));
    });
}

void MarkObjectEffectTail(PlayListEntry* object) {
    // Effects that ring on (a plug-in chain, or an effect of the tail group in a chain) give the
    // object a tail.
    bool tail = object->ple_DxPlugins != nullptr;
    for (int32_t i = 0; !tail && i < GetObjectChainCount(object); ++i)
        tail = IsAnyEffectOfGroupActive(GetObjectChains(object)[i]);
    if (tail)
        object->ple_MixState |= PLE_MIX_EFFECT_TAIL;
    else
        object->ple_MixState &= ~PLE_MIX_EFFECT_TAIL;
}

bool ObjectCoversBlock(PlayUnit*, ProjektInfo* arrangement, PlayListEntry* object, SampleInfo*,
                       int32_t frames, int32_t position, uint32_t* flags) {
    if (!object || !flags || !arrangement)
        return false;
    // A mix that may not wait finds the tail marked by the feeder's read-ahead (the walk takes
    // the chains' locks).
    if ((*flags & MIX_COVER_RECHECK_TAILS) && !MixMayNotWait())
        MarkObjectEffectTail(object);
    const int32_t e = ObjectAudibleEnd(object, 1.0);
    const int32_t objectEnd = object->ple_EndZeit;
    const int32_t blockEnd = position + frames;
    if (!IsMixedKind(object) || blockEnd <= object->ple_StartZeit || position >= e)
        return false;
    const int32_t bodyStart = object->ple_StartZeit + object->ple_TempStartOffset;
    const int32_t fadeOutStart = objectEnd - object->ple_TempEndOffset;
    if ((position >= bodyStart && blockEnd <= std::min(fadeOutStart, e)) ||
        (position >= fadeOutStart && blockEnd <= std::min(objectEnd, e)))
        return true;
    if (blockEnd <= objectEnd || position > std::min(objectEnd + MIX_EFFECT_TAIL_SAMPLES, e))
        return false;
    *flags &= ~MIX_COVER_ALONE;
    return false;
}

void MarkTrackCoverage(PlayUnit* unit, ProjektInfo* arrangement, SampleInfo* track, int32_t position,
                       int32_t frames, uint32_t* flags, int32_t excluded) {
    if (!flags)
        return;
    *flags &= ~MIX_COVER_ALONE;
    if (!arrangement || !track || (excluded < 0 ? IsTrackExcluded(arrangement, track) : excluded != 0))
        return;
    for (auto* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o; o = CountedListNext(o))
        if (ObjectCoversBlock(unit, arrangement, o, track, frames, position, flags))
            *flags |= MIX_COVER_ALONE;
}

int32_t MixObjectIntoTrack(PlayUnit* unit, const MixParams* params, PlayListEntry* object, SampleInfo* track,
                           void* scratch, void* trackBuffer, int32_t frames, int32_t bufferFrameOffset,
                           int32_t position, int32_t overwrite, int32_t* cleared, TrackIntoMix* into) {
    if (!params || !params->mp_Arrangement || !object || !track || !scratch || !trackBuffer)
        return 0;
    if (!cleared || !IsFloatMix())
        into = nullptr;
    // A piece mixed into the track buffer: added into the mix when the track is there, else the
    // first piece that is not silent puts the track there with all the buffer holds so far.
    auto pieceInTrack = [&](int32_t frameOffset, int32_t k) {
        if (!into)
            return;
        if (into->summed) {
            SumFramesWithPeaks(into->mix, static_cast<const float*>(trackBuffer), frameOffset, k,
                               &into->meter);
        } else if (!IsBlockSilent(trackBuffer, k, frameOffset)) {
            SumFramesWithPeaks(into->mix, static_cast<const float*>(trackBuffer), bufferFrameOffset,
                               *cleared - bufferFrameOffset, &into->meter);
            into->summed = true;
        }
    };
    if (!IsMixedKind(object))
        return 1;
    const int32_t P = position, blockEnd = position + frames;
    const int32_t start = object->ple_StartZeit, objectEnd = object->ple_EndZeit;
    const int32_t fadeIn = object->ple_TempStartOffset, fadeOut = object->ple_TempEndOffset;
    const int32_t tail =
        (object->ple_MixState & PLE_MIX_EFFECT_TAIL) && params->mp_Speed >= 0 ? MIX_EFFECT_TAIL_SAMPLES : 0;
    const int32_t audibleEnd = ObjectAudibleEnd(object, params->mp_Speed);
    if (blockEnd <= start || audibleEnd <= P)
        return 1;
    // The object's effects stop playing locally with the block that reaches its audible end (in
    // a mix that may not wait, the feeder's read-ahead stops them before the next block).
    struct StopAtEnd {
        PlayListEntry* object;
        bool reached;
        ~StopAtEnd() {
            for (int32_t i = 0; reached && i < GetObjectChainCount(object); ++i)
                if (IAudioEffect* c = GetObjectChains(object)[i];
                    c && (c->GetStateFlags() & EFFECT_LOCAL_PLAYING))
                    c->LocalPlayStop();
        }
    } stopAtEnd{object, blockEnd >= audibleEnd && !MixMayNotWait()};
    if (fadeIn < 0 || fadeOut < 0 ||
        static_cast<int64_t>(fadeIn) + fadeOut > static_cast<int64_t>(objectEnd) - start) {
        TraceLog("***************************** "
                 "PLE->ple_TempStartOffset+PLE->ple_TempEndOffset) > "
                 "(PLE->ple_TempEndZeit-PLE->ple_StartZeit)***\n");
        return 1;
    }
    const bool noFadeIn = (object->ple_FadeFlags & PLE_FADE_NO_FADE_IN) != 0;
    const bool noFadeOut = (object->ple_FadeFlags & PLE_FADE_NO_FADE_OUT) != 0;
    const double trackVolume = TrackVolumeValue(track);
    const float withObject = static_cast<float>(trackVolume * object->ple_Volume / 65535.0);
    const int32_t pieceEnds[4] = {start + fadeIn, objectEnd - fadeOut, objectEnd, objectEnd + tail};
    const bool onePass = MixesInOnePass(object, track);
    CurveWalk volume;
    const bool hasVolume = onePass && volume.Open(object, MIX_CURVE_VOLUME);
    // The source runs of the one-pass pieces (up to the object's end), taken once; pieces take
    // theirs one by one when these cannot be taken.
    ObjectRuns objectRuns;
    bool haveRuns = false;
    if (onePass) {
        objectRuns.from = std::max(P, start);
        const int32_t k = std::min({objectEnd, blockEnd, audibleEnd}) - objectRuns.from;
        if (k > 0) {
            const int32_t found =
                ObjectSourceRuns(object, k, objectRuns.from, objectRuns.runs, kPieceRuns, &objectRuns.count);
            if (found == 0)
                return 0;
            haveRuns = found == 1;
        }
    }
    int32_t from = start;
    for (int piece = 0; piece < 4; ++piece) {
        const int32_t to = pieceEnds[piece];
        const int32_t s = std::max({from, P, start});
        const int32_t e = std::min({to, blockEnd, audibleEnd});
        from = to;
        if (e <= s)
            continue;
        const int32_t k = e - s;
        const int32_t frameOffset = s - P + bufferFrameOffset;
        const int32_t offset = 2 * frameOffset;
        const int32_t objectStart = std::max(0, object->ple_StartSample + s - start);
        if (onePass && piece < 3) {
            PieceShaping shape{};
            if (piece == 0) {
                shape = {!noFadeIn, 2 * fadeIn, 2 * std::max(0, P - start), true,
                         noFadeIn ? withObject : static_cast<float>(trackVolume)};
            } else if (piece == 1) {
                shape.gainValue = withObject;
            } else {
                shape = {!noFadeOut, 2 * fadeOut, 2 * std::max(0, P - (objectEnd - fadeOut)), false,
                         noFadeOut ? withObject : static_cast<float>(trackVolume)};
            }
            const bool inMix = into && into->summed;
            const int32_t mixed = MixPieceInOnePass(object, track, hasVolume ? &volume : nullptr, trackBuffer,
                                                    offset, k, s, objectStart, shape, overwrite, cleared,
                                                    into, haveRuns ? &objectRuns : nullptr);
            if (mixed == 0)
                return 0;
            if (mixed == 1) {
                if (!inMix)
                    pieceInTrack(frameOffset, k);
                continue;
            }
        }
        if (!FetchObjectBlock(unit, params, object, track, scratch, k, s, frameOffset, P, piece < 3 ? 1 : 0))
            return 0;
        switch (piece) {
        case 0: {
            const bool curve = ApplyObjectRubberCurves(scratch, offset, k, objectStart, objectStart + k,
                                                       track, object, noFadeIn ? 0 : 1, 2 * (s - P)) &
                               0xFF;
            if (!noFadeIn)
                ApplyObjectFadeIn(scratch, offset, object, track, 2 * fadeIn, 2 * std::max(0, P - start),
                                  2 * k);
            if (!curve)
                ApplyMixGain(scratch, offset, 2 * k, noFadeIn ? withObject : static_cast<float>(trackVolume));
            break;
        }
        case 1:
            if (!(ApplyObjectRubberCurves(scratch, offset, k, objectStart, objectStart + k, track, object, 0,
                                          2 * (s - P)) &
                  0xFF))
                ApplyMixGain(scratch, offset, 2 * k, withObject);
            break;
        case 2: {
            const bool curve = ApplyObjectRubberCurves(scratch, offset, k, objectStart, objectStart + k,
                                                       track, object, noFadeOut ? 0 : 1, 2 * (s - P)) &
                               0xFF;
            if (!noFadeOut)
                ApplyObjectFadeOut(scratch, offset, object, track, 2 * fadeOut,
                                   2 * std::max(0, P - (objectEnd - fadeOut)), 2 * k);
            if (!curve)
                ApplyMixGain(scratch, offset, 2 * k,
                             noFadeOut ? withObject : static_cast<float>(trackVolume));
            break;
        }
        default:
            ApplyMixGain(scratch, offset, 2 * k, withObject);
            break;
        }
        ApplyObjectBalanceAndChain(object, scratch, k, offset);
        PrepareFrames(trackBuffer, cleared, frameOffset, k, false);
        if (piece < 3)
            MixPiece(params, scratch, trackBuffer, offset, k, objectStart, track, object, overwrite);
        else
            MixStereoWithPan(scratch, offset, trackBuffer, offset, 2 * k, TrackPan(track),
                             params->mp_Arrangement->pi_ShiftBits, overwrite);
        pieceInTrack(frameOffset, k);
    }
    return 1;
}

namespace {

// Whether the frames the objects may write in the block follow one another in list order without
// sharing a frame: each frame is then one object's piece's at most.
bool ObjectFramesApart(const MixParams* params, SampleInfo* track, int32_t position, int32_t frames) {
    const int32_t blockEnd = position + frames;
    int32_t reached = position;
    for (auto* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o; o = CountedListNext(o)) {
        if (!IsMixedKind(o))
            continue;
        const int32_t tail =
            (o->ple_MixState & PLE_MIX_EFFECT_TAIL) && params->mp_Speed >= 0 ? MIX_EFFECT_TAIL_SAMPLES : 0;
        const int32_t s = std::max(o->ple_StartZeit, position);
        const int32_t e = std::min({o->ple_EndZeit + tail, ObjectAudibleEnd(o, params->mp_Speed), blockEnd});
        if (e <= s)
            continue;
        if (s < reached)
            return false;
        reached = e;
    }
    return true;
}

} // namespace

int32_t MixTrackObjects(PlayUnit* unit, const MixParams* params, SampleInfo* track, void* scratch,
                        void* trackBuffer, int32_t position, int32_t frames, int32_t bufferFrameOffset,
                        int32_t overwrite, bool uncleared, TrackIntoMix* into, bool included) {
    // An uncleared float stereo track buffer is filled as the objects go, each frame cleared or
    // stored by the first piece that reaches it; other buffers are cleared first.
    const bool asItGoes = uncleared && !overwrite && IsFloatMix() && track && track->si_Channels == 2;
    if (uncleared && !asItGoes)
        ClearMixFrames(trackBuffer, frames, bufferFrameOffset);
    if (into)
        into->summed = false;
    int32_t cleared = bufferFrameOffset;
    // A track that went into the mix leaves the track buffer holding no block.
    struct ClearRest {
        void* buffer;
        int32_t* cleared;
        int32_t end;
        const TrackIntoMix* into;
        ~ClearRest() {
            if (buffer && *cleared < end && !(into && into->summed))
                ClearMixFrames(buffer, end - *cleared, *cleared);
        }
    } rest{asItGoes ? trackBuffer : nullptr, &cleared, bufferFrameOffset + frames, into};
    if (!params || !params->mp_Arrangement)
        return 0;
    if (!track || (!included && IsTrackExcluded(params->mp_Arrangement, track)))
        return 1;
    TrackIntoMix* sum =
        asItGoes && into && into->mix && ObjectFramesApart(params, track, position, frames) ? into : nullptr;
    for (auto* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o; o = CountedListNext(o))
        if (!MixObjectIntoTrack(unit, params, o, track, scratch, trackBuffer, frames, bufferFrameOffset,
                                position, overwrite, asItGoes ? &cleared : nullptr, sum))
            return 0;
    return 1;
}

void SetObjectMixInOnePass(bool on) {
    g_onePass = on;
}
