// Copies between paged samples in runs bounded by the page edges, and the fixed-point kernels.
#include "audio/samples/SampleKernels.h"

#include "audio/samples/PageMemory.h"

#include "audio/samples/SubSampleBuilder.h"
#include "audio/samples/VPointer.h"
#include "core/Logger.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

const char kUnit[] = "SampleKernels";

constexpr int64_t kOne = int64_t{1} << 20; // 1.0 in the 12.20 phase
constexpr int32_t kGrainFrames = 1000;

// Both cursors of a copy, released together.
struct CursorPair {
    VPointer* source = nullptr;
    VPointer* target = nullptr;
    ~CursorPair() {
        FreeVPointer(target, kUnit, __LINE__);
        FreeVPointer(source, kUnit, __LINE__);
    }
};

// The count cut so that neither range passes its sample's end; 0 for ranges outside.
int64_t ClampCount(const SampleInfo* source, const SampleInfo* target, int64_t from, int64_t to,
                   int64_t count) {
    if (from < 0 || to < 0 || count <= 0)
        return 0;
    count = std::min(count, source->si_Size - from);
    count = std::min(count, target->si_Size - to);
    return std::max<int64_t>(count, 0);
}

bool OpenPair(CursorPair* c, SampleInfo* source, SampleInfo* target, int64_t from, int64_t to, int32_t stride,
              const char* failure) {
    c->source = CreateVPointer(source, from, VP_READ, stride, kUnit, __LINE__);
    if (!c->source) {
        TraceLog("%s", failure);
        return false;
    }
    c->target = CreateVPointer(target, to, VP_WRITE, stride, kUnit, __LINE__);
    return c->target != nullptr;
}

// Values left in the cursor's page from its current value on (forward), or up to and including
// it (backward).
int64_t LeftInPage(const VPointer* p, int32_t stride) {
    return (p->vp_PageEnd - p->vp_Current) / stride;
}
int64_t DoneInPage(const VPointer* p, int32_t stride) {
    return (p->vp_Current - p->vp_PageStart) / stride + 1;
}

// The block the writing cursor enters next will be written over in full (remaining values from
// its edge on): it need not be read from the file first. Only for a block no page holds; with
// source and target the same sample only when the reader is ahead of the writer, so that every
// value the reader still needs from that block sits in the page it holds already.
void SkipReadOfNextBlock(VPointer* p, bool forward, int64_t remaining) {
    BlockEntry* cur = p->vp_Block;
    if (!cur || !(p->vp_Sample->si_Flags & SI_HARDDISK))
        return;
    BlockEntry* b = forward ? CountedListNext(cur) : reinterpret_cast<BlockEntry*>(ListPrev(&cur->be_Node));
    if (!b || (b->be_Flags & (BE_IN_MEMORY | BE_EMPTY)) || b->be_Page ||
        int64_t{b->be_EndSample} - b->be_FirstSample > remaining ||
        FindPageOfRange(p->vp_Sample, b->be_FirstSample, b->be_EndSample))
        return;
    b->be_Flags |= BE_EMPTY;
}

bool CopyLevelForward(SampleInfo* source, SampleInfo* target, int64_t from, int64_t to, int64_t count,
                      int32_t stride, const char* failure) {
    count = ClampCount(source, target, from, to, count);
    if (count == 0)
        return true;
    if (source == target) {
        const int64_t moved = MoveValuesInFile(source, from, to, count, false);
        from += moved;
        to += moved;
        count -= moved;
        if (count == 0)
            return true;
    }
    CursorPair c;
    if (!OpenPair(&c, source, target, from, to, stride, failure))
        return false;
    const bool overwrite = source != target || from >= to;
    while (count > 0) {
        if (!c.source->vp_Current || !c.target->vp_Current)
            return false;
        const int64_t n = std::min({count, LeftInPage(c.source, stride), LeftInPage(c.target, stride)});
        std::memmove(c.target->vp_Current, c.source->vp_Current, static_cast<size_t>(n * stride));
        c.source->vp_Current += n * stride;
        c.target->vp_Current += n * stride;
        count -= n;
        if (count == 0)
            break;
        if (c.source->vp_Current >= c.source->vp_PageEnd && !AdvanceVPointerPage(c.source))
            return false;
        if (c.target->vp_Current >= c.target->vp_PageEnd) {
            if (overwrite)
                SkipReadOfNextBlock(c.target, true, count);
            if (!AdvanceVPointerPage(c.target))
                return false;
        }
    }
    return true;
}

bool CopyLevelBackward(SampleInfo* source, SampleInfo* target, int64_t from, int64_t to, int64_t count,
                       int32_t stride) {
    count = ClampCount(source, target, from, to, count);
    if (count == 0)
        return true;
    if (source == target) {
        count -= MoveValuesInFile(source, from, to, count, true);
        if (count == 0)
            return true;
    }
    CursorPair c;
    if (!OpenPair(&c, source, target, from + count - 1, to + count - 1, stride,
                  "Kein CreateShortPointer in CopySampleMemoryBackward\n"))
        return false;
    const bool overwrite = source != target || to >= from;
    while (count > 0) {
        if (!c.source->vp_Current || !c.target->vp_Current)
            return false;
        const int64_t n = std::min({count, DoneInPage(c.source, stride), DoneInPage(c.target, stride)});
        // The run ends at the current values: move it as one block (overlap-safe).
        std::memmove(c.target->vp_Current - (n - 1) * stride, c.source->vp_Current - (n - 1) * stride,
                     static_cast<size_t>(n * stride));
        count -= n;
        if (count == 0)
            break;
        c.source->vp_Current -= n * stride;
        c.target->vp_Current -= n * stride;
        if (c.source->vp_Current < c.source->vp_PageStart && !PrevPage(c.source))
            return false;
        if (c.target->vp_Current < c.target->vp_PageStart) {
            if (overwrite)
                SkipReadOfNextBlock(c.target, false, count);
            if (!PrevPage(c.target))
                return false;
        }
    }
    return true;
}

// The copy on every level: the sample, then each overview below it.
SampleInfo* CopyAllLevels(SampleInfo* source, SampleInfo* target, int64_t from, int64_t to, int64_t count,
                          bool backward) {
    SampleInfo* last = target;
    while (source && target) {
        if (source->si_BytesPerSample != target->si_BytesPerSample)
            return nullptr;
        const int32_t stride = source->si_BytesPerSample;
        const bool done = backward ? CopyLevelBackward(source, target, from, to, count, stride)
                                   : CopyLevelForward(source, target, from, to, count, stride,
                                                      "Kein CreateShortPointer in CopySampleMemDownShort\n");
        if (!done)
            return nullptr;
        last = target;
        source = source->si_SubSample;
        target = target->si_SubSample;
        if (!source)
            return last;
        if (!target)
            return nullptr;
        from /= SUBSAMPLE_STEP;
        to /= SUBSAMPLE_STEP;
        // The overview values that cover the copied range, one more for a partial step.
        count = (count + SUBSAMPLE_STEP - 1) / SUBSAMPLE_STEP;
    }
    return last;
}

// A sequential cursor over one sample's values with the page bounds held locally; it moves to
// the next page only when a value beyond the current one is wanted, so it never steps past the
// sample's end. Sync hands the position back to the pointer, Reload takes the pointer's.
template <typename T> struct Cursor {
    VPointer* p = nullptr;
    int64_t left = 0; // values from the current one to the end of the work
    T* cur = nullptr;
    T* end = nullptr;
    Cursor(VPointer* vp, int64_t count) : p(vp), left(count) { Reload(); }
    void Reload() {
        cur = reinterpret_cast<T*>(p->vp_Current);
        end = cur ? reinterpret_cast<T*>(p->vp_PageEnd) : cur;
    }
    void Sync() const { p->vp_Current = reinterpret_cast<uint8_t*>(cur); }
    // False when no value is left (or its page could not be loaded).
    bool Ready() {
        if (left <= 0)
            return false;
        if (cur != end)
            return true;
        Sync();
        if (!AdvanceVPointerPage(p)) {
            left = 0;
            return false;
        }
        Reload();
        if (cur == end)
            left = 0;
        return cur != end;
    }
};

// Sequential reads that hold the last value once the sample ends.
template <typename T> struct Reader {
    Cursor<T> c;
    T last = 0;
    Reader(VPointer* p, int64_t size) : c(p, size) {}
    T Next() {
        if (c.Ready()) {
            last = *c.cur++;
            --c.left;
        }
        return last;
    }
};

template <typename T> struct Writer {
    Cursor<T> c;
    Writer(VPointer* p, int64_t size) : c(p, size) {}
    bool Put(T v) {
        if (!c.Ready())
            return false;
        *c.cur++ = v;
        --c.left;
        return true;
    }
};

template <typename T> bool Resample(SampleInfo* source, SampleInfo* target, double factor) {
    if (!source || !target || !(factor > 0) || source->si_Size <= 0 || target->si_Size <= 0 ||
        source->si_BytesPerSample != static_cast<int32_t>(sizeof(T)) ||
        target->si_BytesPerSample != static_cast<int32_t>(sizeof(T)))
        return false;
    CursorPair c;
    if (!OpenPair(&c, source, target, 0, 0, sizeof(T), "Kein CreateShortPointer in ResampleLinear\n"))
        return false;
    Reader<T> in(c.source, source->si_Size);
    Writer<T> out(c.target, target->si_Size);
    const int64_t step = static_cast<int64_t>(static_cast<double>(kOne) / factor);
    const int channels = (source->si_Flags & SI_STEREO) ? 2 : 1;
    int32_t left[2], right[2];
    for (int ch = 0; ch < channels; ++ch)
        left[ch] = in.Next();
    for (int ch = 0; ch < channels; ++ch)
        right[ch] = in.Next();
    int64_t phase = 0;
    auto interpolate = [&](int ch) {
        return static_cast<T>(left[ch] + static_cast<int32_t>(((phase >> 5) * (right[ch] - left[ch])) >> 15));
    };
    auto advance = [&]() {
        phase += step;
        while (phase >= kOne) {
            // Past the input's end the last frame holds.
            const bool more = in.c.left > 0;
            for (int ch = 0; ch < channels; ++ch) {
                left[ch] = right[ch];
                if (more)
                    right[ch] = in.Next();
            }
            phase -= kOne;
        }
    };
    int64_t frames = target->si_Size / channels;
    if (channels == 1) {
        out.Put(static_cast<T>(left[0]));
        --frames;
    }
    while (frames > 0) {
        if (!out.c.Ready())
            break;
        // A run of frames whose output fits the target's page and whose input lies in the
        // source's page goes without the page checks.
        const int64_t have = in.c.left > 0 && in.c.cur != in.c.end
                                 ? std::min<int64_t>(in.c.end - in.c.cur, in.c.left) / channels
                                 : 0;
        // Frames whose input frames all lie in the page: phase + f x step stays below have x 2^20.
        const int64_t inputRoom = have > 0 && step > 0 ? ((have << 20) - phase - 1) / step : 0;
        const int64_t room =
            std::min({frames, std::min<int64_t>(out.c.end - out.c.cur, out.c.left) / channels, inputRoom});
        if (room > 0) {
            const T* src = in.c.cur;
            T* dst = out.c.cur;
            if (channels == 1) {
                // Mono in registers.
                int64_t ph = phase;
                int32_t l = left[0], r = right[0];
                for (int64_t f = 0; f < room; ++f) {
                    ph += step;
                    while (ph >= kOne) {
                        l = r;
                        r = *src++;
                        ph -= kOne;
                    }
                    *dst++ = static_cast<T>(l + static_cast<int32_t>(((ph >> 5) * (r - l)) >> 15));
                }
                phase = ph;
                left[0] = l;
                right[0] = r;
            } else
                for (int64_t f = 0; f < room; ++f) {
                    phase += step;
                    while (phase >= kOne) {
                        for (int ch = 0; ch < channels; ++ch) {
                            left[ch] = right[ch];
                            right[ch] = *src++;
                        }
                        phase -= kOne;
                    }
                    for (int ch = 0; ch < channels; ++ch)
                        *dst++ = interpolate(ch);
                }
            in.c.left -= src - in.c.cur;
            in.c.cur = const_cast<T*>(src);
            if (in.c.left == 0 || in.c.cur != in.c.end)
                in.last = in.c.cur[-1];
            out.c.left -= dst - out.c.cur;
            out.c.cur = dst;
            frames -= room;
            continue;
        }
        // At a page edge: one frame the careful way.
        advance();
        for (int ch = 0; ch < channels; ++ch)
            out.Put(interpolate(ch));
        --frames;
    }
    return true;
}

// Leaves the pointer where the cursor stands, as if it had stepped value by value: at a page's
// end it moves on to the next page.
template <typename T> void HandBack(Cursor<T>& c) {
    c.Sync();
    if (c.cur == c.end && c.cur)
        AdvanceVPointerPage(c.p);
}

template <typename T> void Crossfade(VPointer* a, VPointer* b, VPointer* target, int64_t count) {
    if (count <= 0 || !a || !b || !target)
        return;
    uint32_t gainA = 0x80000000u, gainB = 0;
    const uint32_t delta = static_cast<uint32_t>(0x80000000u / static_cast<uint64_t>(count));
    Cursor<T> ca(a, count), cb(b, count), ct(target, count);
    while (ca.Ready() && cb.Ready() && ct.Ready()) {
        // A run up to the nearest page end of the three.
        const int64_t n =
            std::min({ca.left, static_cast<int64_t>(ca.end - ca.cur), static_cast<int64_t>(cb.end - cb.cur),
                      static_cast<int64_t>(ct.end - ct.cur)});
        for (int64_t i = 0; i < n; ++i) {
            const int64_t mixed = (static_cast<int64_t>(ca.cur[i]) * (gainA >> 16) +
                                   static_cast<int64_t>(cb.cur[i]) * (gainB >> 16)) >>
                                  15;
            ct.cur[i] = static_cast<T>(mixed);
            gainA -= delta;
            gainB += delta;
        }
        ca.cur += n;
        cb.cur += n;
        ct.cur += n;
        ca.left -= n;
        cb.left -= n;
        ct.left -= n;
    }
    HandBack(ca);
    HandBack(cb);
    HandBack(ct);
}

// The grain stretcher. T: int16_t or int8_t; the 8-bit form ends where the 16-bit one cuts a
// skip to fit or fills the tail.
template <typename T> bool Stretch(SampleInfo* source, SampleInfo* target, double factor) {
    constexpr bool kWide = std::is_same_v<T, int16_t>;
    if (!source || !target || !(factor > 0) || factor > STRETCH_FACTOR_LIMIT || source->si_Size <= 0 ||
        source->si_BytesPerSample != static_cast<int32_t>(sizeof(T)) ||
        target->si_BytesPerSample != static_cast<int32_t>(sizeof(T)))
        return false;
    const int channels = (source->si_Flags & SI_STEREO) ? 2 : 1;
    const int64_t g = int64_t{kGrainFrames} * channels;
    const int64_t d = source->si_Size;
    const int64_t e =
        std::min<int64_t>(static_cast<int64_t>(factor * static_cast<double>(d)), target->si_Size);
    const int64_t f = static_cast<int64_t>(factor * static_cast<double>(kOne));
    const bool shrinking = f <= kOne;
    const int64_t increment =
        shrinking ? static_cast<int64_t>(static_cast<double>(kOne) / factor) - kOne : f - kOne;
    if (e <= 0)
        return false;
    CursorPair c;
    if (!OpenPair(&c, source, target, 0, 0, sizeof(T), "Kein CreateShortPointer in TimeStretch\n"))
        return false;
    int64_t read = 0, written = 0, acc = 0, h = 0;
    auto even = [&](int64_t v) { return channels == 2 ? v & ~int64_t{1} : v; };
    auto accumulate = [&](int64_t values) {
        acc += increment * values;
        h += acc >> 20;
        acc &= kOne - 1;
    };
    // A crossfade of n values from the source at pa into the source at pb, written at the target.
    // The two read pointers of the crossfades, opened once and moved to each grain.
    CursorPair fades;
    fades.source = CreateVPointer(source, 0, VP_READ, sizeof(T), kUnit, __LINE__);
    fades.target = CreateVPointer(source, 0, VP_READ, sizeof(T), kUnit, __LINE__);
    if (!fades.source || !fades.target)
        return false;
    auto fade = [&](int64_t pa, int64_t pb, int64_t n) -> bool {
        if (!MovePointer(fades.source, pa) || !MovePointer(fades.target, pb))
            return false;
        Crossfade<T>(fades.source, fades.target, c.target, n);
        return true;
    };
    Cursor<T> rd(c.source, d), wr(c.target, e);
    while (written < e && read < d) {
        // The frames copied before h passes the grain (the accumulator's carries over k steps are
        // the carry of their sum), copied in runs between page edges.
        int64_t steps = 1;
        const int64_t perStep = increment * channels;
        if (perStep > 0) {
            const int64_t units = ((g + 1 - h) << 20) - acc;
            steps = std::max<int64_t>(1, (units + perStep - 1) / perStep);
        } else {
            steps = (std::min(e - written, d - read) + channels - 1) / channels;
        }
        int64_t k = std::min({steps * channels, e - written, d - read});
        const int64_t copied = k;
        while (k > 0) {
            if (!rd.Ready() || !wr.Ready())
                return false;
            const int64_t n =
                std::min({k, static_cast<int64_t>(rd.end - rd.cur), static_cast<int64_t>(wr.end - wr.cur)});
            std::memcpy(wr.cur, rd.cur, static_cast<size_t>(n) * sizeof(T));
            wr.cur += n;
            rd.cur += n;
            wr.left -= n;
            rd.left -= n;
            k -= n;
        }
        read += copied;
        written += copied;
        accumulate(((copied + channels - 1) / channels) * channels);
        if (h <= g)
            continue;
        // The crossfade writes through the target pointer: it takes the cursor's place.
        HandBack(wr);
        wr.Reload();
        if (shrinking) {
            int64_t n = even(std::min({h, e - written, (d - read) / 2}));
            if (!kWide && n < h)
                return true; // the 8-bit form ends where a skip does not fit
            if (n <= 0) {
                h = 0;
                continue;
            }
            if (!fade(read, read + n, n))
                return false;
            written += n;
            read += 2 * n;
            h = 0;
            accumulate(n);
        } else {
            const int64_t n = even(std::min({h, e - written, d - read, read}));
            if (n <= 0) {
                h = 0;
                continue;
            }
            if (!fade(read, read - n, n))
                return false;
            written += n;
            h = 0;
            accumulate(channels);
        }
        wr.Reload();
        wr.left = e - written;
        if (read >= d || written >= e)
            break;
        if (!MovePointer(c.source, read))
            return false;
        rd.Reload();
        rd.left = d - read;
    }
    HandBack(wr);
    const int64_t m = e - written;
    if (m > 0) {
        if (!kWide)
            return true; // the rest of the target keeps what it held
        if (written < g || d < g + m)
            return true; // too short for a closing crossfade: the tail is left as written
        if (!MovePointer(c.target, written - g) || !fade(d - g, d - g - m, g))
            return false;
        VPointer* tail = CreateVPointer(source, d - m, VP_READ, sizeof(T), kUnit, __LINE__);
        if (!tail)
            return false;
        for (int64_t i = 0; i < m && tail->vp_Current && c.target->vp_Current; ++i) {
            *reinterpret_cast<T*>(c.target->vp_Current) = *reinterpret_cast<const T*>(tail->vp_Current);
            if (i + 1 < m) {
                StepVPointer(tail);
                StepVPointer(c.target);
            }
        }
        FreeVPointer(tail, kUnit, __LINE__);
    }
    return true;
}

} // namespace

SampleInfo* CopySampleMemory(SampleInfo* source, SampleInfo* target, int64_t from, int64_t to, int64_t count,
                             int32_t) {
    if (!source || !target)
        return nullptr;
    return CopyAllLevels(source, target, from, to, count, false);
}

SampleInfo* CopySampleMemoryBackward(SampleInfo* source, SampleInfo* target, int64_t from, int64_t to,
                                     int64_t count, int32_t) {
    if (!source || !target)
        return nullptr;
    return CopyAllLevels(source, target, from, to, count, true);
}

bool CopySampleMemDownShort(SampleInfo* source, SampleInfo* target, int64_t from, int64_t to, int64_t count,
                            int32_t) {
    return source && target &&
           CopyLevelForward(source, target, from, to, count, 2,
                            "Kein CreateShortPointer in CopySampleMemDownShort\n");
}

bool CopySampleMemory8(SampleInfo* source, SampleInfo* target, int64_t from, int64_t to, int64_t count,
                       int32_t) {
    return source && target &&
           CopyLevelForward(source, target, from, to, count, 1,
                            "Kein CreateBytePointer in CopySampleMemory8\n");
}

bool CopySampleMemoryBackward16(SampleInfo* source, SampleInfo* target, int64_t from, int64_t to,
                                int64_t count, int32_t) {
    return source && target && CopyLevelBackward(source, target, from, to, count, 2);
}

bool CopySampleMemoryBackward8(SampleInfo* source, SampleInfo* target, int64_t from, int64_t to,
                               int64_t count, int32_t) {
    return source && target && CopyLevelBackward(source, target, from, to, count, 1);
}

bool CopyFramesConverted(SampleInfo* source, SampleInfo* target, int64_t fromFrame, int64_t toFrame,
                         int64_t frames, int32_t) {
    if (!source || !target || fromFrame < 0 || toFrame < 0)
        return false;
    const int32_t sw = source->si_BytesPerSample, tw = target->si_BytesPerSample;
    const int sc = (source->si_Flags & SI_STEREO) ? 2 : 1, tc = (target->si_Flags & SI_STEREO) ? 2 : 1;
    if (sw == tw && sc == tc)
        return CopyLevelForward(source, target, fromFrame * sc, toFrame * tc, frames * sc, sw,
                                "Kein CreateVPointer in CopyFramesConverted\n");
    if ((sw != 1 && sw != 2) || (tw != 1 && tw != 2))
        return false;
    frames = std::min(frames, source->si_Size / sc - fromFrame);
    frames = std::min(frames, target->si_Size / tc - toFrame);
    if (frames <= 0)
        return true;
    VPointer* s = CreateVPointer(source, fromFrame * sc, VP_READ, sw, kUnit, __LINE__);
    VPointer* t = s ? CreateVPointer(target, toFrame * tc, VP_WRITE, tw, kUnit, __LINE__) : nullptr;
    bool ok = s && t;
    const int64_t sourceValues = frames * sc, targetValues = frames * tc;
    int64_t readValues = 0, writtenValues = 0;
    auto read = [&]() -> int32_t {
        int32_t v = sw == 1 ? int32_t{*reinterpret_cast<const int8_t*>(s->vp_Current)} * 256
                            : int32_t{*reinterpret_cast<const int16_t*>(s->vp_Current)};
        if (++readValues < sourceValues)
            StepVPointer(s);
        return v;
    };
    auto write = [&](int32_t v) {
        if (tw == 1)
            *reinterpret_cast<int8_t*>(t->vp_Current) = static_cast<int8_t>(v >> 8);
        else
            *reinterpret_cast<int16_t*>(t->vp_Current) = static_cast<int16_t>(v);
        if (++writtenValues < targetValues)
            StepVPointer(t);
    };
    for (int64_t i = 0; ok && i < frames; ++i) {
        if (!s->vp_Current || !t->vp_Current) {
            ok = false;
            break;
        }
        const int32_t left = read();
        const int32_t right = sc == 2 ? read() : left;
        write(left);
        if (tc == 2)
            write(right);
    }
    FreeVPointer(t, kUnit, __LINE__);
    FreeVPointer(s, kUnit, __LINE__);
    return ok;
}

bool ResampleLinear16(SampleInfo* source, SampleInfo* target, int32_t, int32_t, double factor) {
    return Resample<int16_t>(source, target, factor);
}

bool ResampleLinear8(SampleInfo* source, SampleInfo* target, int32_t, int32_t, double factor) {
    return Resample<int8_t>(source, target, factor);
}

void CrossfadeMix16(VPointer* a, VPointer* b, VPointer* target, int64_t count) {
    Crossfade<int16_t>(a, b, target, count);
}

void CrossfadeMix8(VPointer* a, VPointer* b, VPointer* target, int64_t count) {
    Crossfade<int8_t>(a, b, target, count);
}

bool TimeStretch16(SampleInfo* source, SampleInfo* target, int32_t, int32_t, double factor) {
    return Stretch<int16_t>(source, target, factor);
}

bool TimeStretch8(SampleInfo* source, SampleInfo* target, int32_t, int32_t, double factor) {
    return Stretch<int8_t>(source, target, factor);
}
