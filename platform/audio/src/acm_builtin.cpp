// The manager's own driver: decoders of the common wave formats into 16-bit PCM of the same
// channel count and rate. PCM depth changes and float go through the kernels the program
// registers; the ADPCM and G.711 decoders are here. Every conversion takes whole source blocks.
#include <msacm.h>
#include <msacmdrv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Decodes whole blocks of the common wave formats into 16-bit PCM, behind the driver messages of
// acmBuiltInDriverProc. Opening a stream has MakeCodec check the two formats and work out the
// block sizes; the resulting Codec is kept in the instance's dwDriver until the stream closes.
// Size and convert messages read that Codec without changing it, and no decoder state passes from
// one block to the next. The registered depth kernels are shared by all streams, guarded by a lock
// and copied out before use.
enum class Kind { Pcm8, Pcm16, Pcm24, Pcm32, Float32, ImaAdpcm, MsAdpcm, ALaw, MuLaw };

// What a stream needs to decode. A block is the smallest unit converted: one frame for PCM, float
// and G.711, many for the ADPCM kinds. The coefficients are filled for Microsoft ADPCM alone, up
// to the 256 pairs that a one-byte predictor index can reach.
struct Codec {
    Kind kind;
    int channels;
    DWORD sourceBlock; // bytes of one source block
    DWORD framesPerBlock;
    int coefficientCount;
    int16_t coefficients[256][2];
};

std::mutex g_NarrowerLock;
AcmSampleNarrowers g_Narrowers{};

// Copies the whole set under the lock, so a caller sees one consistent registration and runs the
// kernels without holding the lock.
AcmSampleNarrowers Narrowers() {
    std::lock_guard<std::mutex> guard(g_NarrowerLock);
    return g_Narrowers;
}

const int16_t kMsDefaultCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                              {240, 0}, {460, -208}, {392, -232}};
// Factors in 1/256 for the next delta: 230 shrinks it to about 0.9, 768 triples it. Indexed by the
// raw nibble, before its sign is applied.
const int kMsAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                               768, 614, 512, 409, 307, 230, 230, 230};
// Moves within kImaStep: small magnitudes go one step down, large ones up to eight steps up. The
// sign bit does not matter, so both halves are equal.
const int kImaIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
const int kImaStep[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

int16_t Clamp16(int v) {
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

int16_t ReadLe16(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

// Mu-law bytes are stored inverted. The bias 0x84 is added before the segment shift and taken off
// afterwards: 0xFF gives 0, and 0x00 gives 132 - (252 << 7) = -32124.
int16_t DecodeMuLaw(uint8_t u) {
    u = static_cast<uint8_t>(~u);
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return static_cast<int16_t>((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

int16_t DecodeALaw(uint8_t a) {
    // A-law is stored with alternate bits flipped. 0x80 becomes 0xD5: low bits 5 give 80, segment
    // 5 adds 264 and shifts 344 by 4, so the sample is 5504.
    a ^= 0x55;
    int t = (a & 0x0F) << 4;
    const int segment = (a & 0x70) >> 4;
    // Segments 0 and 1 share the same step size, so neither is shifted; the 8 puts the value in
    // the middle of its step. Thus 0xD5 decodes to 8 and 0x55 to -8.
    if (segment == 0)
        t += 8;
    else if (segment == 1)
        t += 0x108;
    else {
        t += 0x108;
        t <<= segment - 1;
    }
    return static_cast<int16_t>((a & 0x80) ? t : -t);
}

// One IMA ADPCM block: a 4-byte header per channel, then 4-byte groups of 8 nibbles per channel.
void DecodeImaBlock(const Codec& c, const uint8_t* in, int16_t* out) {
    const int ch = c.channels;
    for (int k = 0; k < ch; ++k) {
        int predictor = ReadLe16(in + 4 * k);
        // The header byte can hold up to 255, but kImaStep ends at index 88.
        int index = std::clamp(static_cast<int>(in[4 * k + 2]), 0, 88);
        // The header's predictor is itself the first frame, which is why framesPerBlock has a 1
        // beyond the nibbles.
        out[k] = static_cast<int16_t>(predictor);
        const uint8_t* data = in + 4 * ch;
        const DWORD groups = (c.framesPerBlock - 1) / 8;
        for (DWORD g = 0; g < groups; ++g) {
            // The 4-byte groups alternate between channels: in stereo, group 1 of channel 1 starts
            // at byte (1 * 2 + 1) * 4 = 12 of the data.
            const uint8_t* bytes = data + (g * ch + k) * 4;
            for (int n = 0; n < 8; ++n) {
                // The low nibble of a byte comes first, the reverse of the Microsoft layout.
                const int nibble = (bytes[n / 2] >> ((n & 1) * 4)) & 0x0F;
                const int step = kImaStep[index];
                // Adds up the step's fractions by the magnitude bits, each shift dropping its
                // remainder. At index 0 the step is 7, so nibble 7 gives 0 + 7 + 3 + 1 = 11, and
                // the index then moves to 8.
                int diff = step >> 3;
                if (nibble & 4)
                    diff += step;
                if (nibble & 2)
                    diff += step >> 1;
                if (nibble & 1)
                    diff += step >> 2;
                predictor = (nibble & 8) ? predictor - diff : predictor + diff;
                // The clamped value feeds the next sample, so clamping the output alone would make
                // the decoding drift.
                predictor = std::clamp(predictor, -32768, 32767);
                index = std::clamp(index + kImaIndex[nibble], 0, 88);
                out[(1 + g * 8 + n) * ch + k] = static_cast<int16_t>(predictor);
            }
        }
    }
}

// One Microsoft ADPCM block: predictor indexes, deltas and two first samples per channel, then
// nibbles high first, channels interleaved. False for a predictor the format does not hold.
bool DecodeMsBlock(const Codec& c, const uint8_t* in, int16_t* out) {
    const int ch = c.channels;
    int coef1[2], coef2[2], delta[2], s1[2], s2[2];
    for (int k = 0; k < ch; ++k) {
        const int predictor = in[k];
        // Checked before the table is read, since the index comes straight from the data. Output
        // may already hold an earlier channel's first samples; Convert does not count a refused
        // block.
        if (predictor >= c.coefficientCount)
            return false;
        coef1[k] = c.coefficients[predictor][0];
        coef2[k] = c.coefficients[predictor][1];
        // The header is grouped by field, not by channel: all predictor bytes, then all deltas,
        // then the s1 and the s2 values, 7 bytes per channel in total.
        delta[k] = ReadLe16(in + ch + 2 * k);
        s1[k] = ReadLe16(in + 3 * ch + 2 * k);
        s2[k] = ReadLe16(in + 5 * ch + 2 * k);
        // s2 is the older of the two samples, so it is played first although it is stored last.
        out[k] = static_cast<int16_t>(s2[k]);
        out[ch + k] = static_cast<int16_t>(s1[k]);
    }
    const uint8_t* data = in + 7 * ch;
    const DWORD nibbles = (c.framesPerBlock - 2) * ch;
    for (DWORD i = 0; i < nibbles; ++i) {
        const int k = static_cast<int>(i % ch);
        int nibble = (data[i / 2] >> ((i & 1) ? 0 : 4)) & 0x0F;
        // The sample uses the delta from before this nibble, so it is saved before the update.
        // With delta 16 and nibble 7 the next delta is 614 * 16 >> 8 = 38; the floor of 16 keeps
        // it from dying away.
        const int step = delta[k];
        delta[k] = std::max(16, (kMsAdaptation[nibble] * step) >> 8);
        // The nibble is a signed 4-bit number: 8 to 15 stand for -8 to -1. This comes after the
        // table lookup, which needs 0 to 15.
        if (nibble & 8)
            nibble -= 16;
        const int predicted = (s1[k] * coef1[k] + s2[k] * coef2[k]) >> 8;
        const int16_t sample = Clamp16(predicted + nibble * step);
        s2[k] = s1[k];
        s1[k] = sample;
        out[2 * ch + i] = sample;
    }
    return true;
}

// The subformat's tag of an extensible format (the first word of its GUID), or the tag.
WORD EffectiveTag(const WAVEFORMATEX* f) {
    if (f->wFormatTag == WAVE_FORMAT_EXTENSIBLE && f->cbSize >= 22) {
        // The extension starts with 6 bytes of other fields, then the 16-byte GUID, hence the 22
        // required. Its first word is read bytewise, low byte first.
        const uint8_t* extra = reinterpret_cast<const uint8_t*>(f) + sizeof(WAVEFORMATEX);
        return static_cast<WORD>(extra[6] | (extra[7] << 8));
    }
    return f->wFormatTag;
}

// The decoder of a source format into the destination, or false.
bool MakeCodec(const WAVEFORMATEX* src, const WAVEFORMATEX* dst, Codec* c) {
    // Neither rate nor channel count is changed here, so both must match, and the output must be
    // tightly packed 16-bit PCM.
    if (!src || !dst || dst->wFormatTag != WAVE_FORMAT_PCM || dst->wBitsPerSample != 16 ||
        dst->nChannels != src->nChannels || dst->nSamplesPerSec != src->nSamplesPerSec ||
        dst->nBlockAlign != 2 * dst->nChannels)
        return false;
    const int ch = src->nChannels;
    if (ch < 1 || ch > 8 || src->nSamplesPerSec == 0 || src->nBlockAlign == 0)
        return false;
    std::memset(c, 0, sizeof(*c));
    c->channels = ch;
    c->sourceBlock = src->nBlockAlign;
    c->framesPerBlock = 1;
    const AcmSampleNarrowers n = Narrowers();
    const WORD tag = EffectiveTag(src);
    const int bits = src->wBitsPerSample;
    // Takes tightly packed samples only: 24-bit stereo needs a block of 6 bytes, and 24 bits in
    // 4-byte containers are refused. A depth whose kernel is not registered is refused as well.
    auto pcm = [&](Kind kind, int bytes, bool available) {
        c->kind = kind;
        return available && src->nBlockAlign == bytes * ch;
    };
    switch (tag) {
    case WAVE_FORMAT_PCM:
        if (bits == 8)
            return pcm(Kind::Pcm8, 1, n.from8 != nullptr);
        if (bits == 16)
            return pcm(Kind::Pcm16, 2, true);
        if (bits == 24)
            return pcm(Kind::Pcm24, 3, n.from24 != nullptr);
        if (bits == 32)
            return pcm(Kind::Pcm32, 4, n.from32 != nullptr);
        return false;
    case WAVE_FORMAT_IEEE_FLOAT:
        return bits == 32 && pcm(Kind::Float32, 4, n.fromFloat != nullptr);
    case WAVE_FORMAT_ALAW:
        return bits == 8 && pcm(Kind::ALaw, 1, true);
    case WAVE_FORMAT_MULAW:
        return bits == 8 && pcm(Kind::MuLaw, 1, true);
    case WAVE_FORMAT_IMA_ADPCM: {
        // There must be data after the 4-byte headers, in complete groups for every channel; the
        // decoder relies on both.
        if (bits != 4 || src->nBlockAlign <= 4 * ch || (src->nBlockAlign % (4 * ch)) != 0)
            return false;
        c->kind = Kind::ImaAdpcm;
        // Each data byte holds two samples: a mono block of 1024 bytes gives 1020 * 8 / 4 + 1 =
        // 2041 frames, and so does a stereo block of 2048.
        c->framesPerBlock = (src->nBlockAlign - 4 * ch) * 8 / (4 * ch) + 1;
        return true;
    }
    case WAVE_FORMAT_ADPCM: {
        // DecodeMsBlock keeps its state in arrays of two, so more channels must not get through.
        if (bits != 4 || ch > 2 || src->nBlockAlign <= 7 * ch)
            return false;
        c->kind = Kind::MsAdpcm;
        // The 2 are the samples in the header: a mono block of 256 bytes gives 249 * 8 / 4 + 2 =
        // 500 frames.
        c->framesPerBlock = (src->nBlockAlign - 7 * ch) * 8 / (4 * ch) + 2;
        const uint8_t* extra = reinterpret_cast<const uint8_t*>(src) + sizeof(WAVEFORMATEX);
        if (src->cbSize >= 4) {
            const int count = ReadLe16(extra + 2);
            // The pairs must fit in the extension that cbSize declares; seven pairs need 4 + 28 =
            // 32 bytes.
            if (count < 1 || count > 256 || src->cbSize < 4 + 4 * count)
                return false;
            c->coefficientCount = count;
            for (int i = 0; i < count; ++i) {
                c->coefficients[i][0] = ReadLe16(extra + 4 + 4 * i);
                c->coefficients[i][1] = ReadLe16(extra + 6 + 4 * i);
            }
        } else {
            // A format that carries no table is decoded with the seven standard pairs.
            c->coefficientCount = 7;
            std::memcpy(c->coefficients, kMsDefaultCoefficients, sizeof(kMsDefaultCoefficients));
        }
        return true;
    }
    default:
        return false;
    }
}

DWORD OutputBlockBytes(const Codec& c) {
    return c.framesPerBlock * 2 * c.channels;
}

LRESULT Convert(const Codec& c, ACMDRVSTREAMHEADER* h) {
    const DWORD outBlock = OutputBlockBytes(c);
    // The shorter buffer decides, and a partial block stays unused. Mono Microsoft ADPCM in
    // 256-byte blocks, given 600 bytes and ample room, uses 512 and makes 2000.
    const DWORD blocks = std::min(h->cbSrcLength / c.sourceBlock, h->cbDstLength / outBlock);
    auto* out = reinterpret_cast<int16_t*>(h->pbDst);
    const uint8_t* in = h->pbSrc;
    const int32_t samples = static_cast<int32_t>(blocks * c.framesPerBlock * c.channels);
    // Fetched for each conversion rather than kept in the codec, so an open stream runs with the
    // kernels registered now.
    const AcmSampleNarrowers n = Narrowers();
    DWORD done = blocks;
    switch (c.kind) {
    case Kind::Pcm8:
        n.from8(out, in, samples);
        break;
    case Kind::Pcm16:
        std::memcpy(out, in, static_cast<size_t>(samples) * 2);
        break;
    case Kind::Pcm24:
        n.from24(out, in, samples);
        break;
    case Kind::Pcm32: {
        // The source may be unaligned for 32-bit loads: narrow through an aligned copy.
        int32_t chunk[1024];
        for (int32_t i = 0; i < samples; i += 1024) {
            const int32_t k = std::min<int32_t>(1024, samples - i);
            std::memcpy(chunk, in + 4 * static_cast<size_t>(i), 4 * static_cast<size_t>(k));
            n.from32(out + i, chunk, k);
        }
        break;
    }
    case Kind::Float32: {
        float chunk[1024];
        for (int32_t i = 0; i < samples; i += 1024) {
            const int32_t k = std::min<int32_t>(1024, samples - i);
            std::memcpy(chunk, in + 4 * static_cast<size_t>(i), 4 * static_cast<size_t>(k));
            n.fromFloat(out + i, chunk, k);
        }
        break;
    }
    case Kind::ALaw:
        for (int32_t i = 0; i < samples; ++i)
            out[i] = DecodeALaw(in[i]);
        break;
    case Kind::MuLaw:
        for (int32_t i = 0; i < samples; ++i)
            out[i] = DecodeMuLaw(in[i]);
        break;
    case Kind::ImaAdpcm:
        for (DWORD b = 0; b < blocks; ++b)
            DecodeImaBlock(c, in + b * c.sourceBlock, out + b * c.framesPerBlock * c.channels);
        break;
    case Kind::MsAdpcm:
        // A bad block ends the work, and done then counts the blocks before it. The result code
        // stays MMSYSERR_NOERROR, so the caller learns of the stop from the used lengths.
        for (done = 0; done < blocks; ++done)
            if (!DecodeMsBlock(c, in + done * c.sourceBlock, out + done * c.framesPerBlock * c.channels))
                break;
        break;
    }
    h->cbSrcLengthUsed = done * c.sourceBlock;
    h->cbDstLengthUsed = done * outBlock;
    return MMSYSERR_NOERROR;
}

struct TagName {
    WORD tag;
    const char* name;
};
const TagName kTagNames[] = {{WAVE_FORMAT_PCM, "PCM"},
                             {WAVE_FORMAT_ADPCM, "Microsoft ADPCM"},
                             {WAVE_FORMAT_IEEE_FLOAT, "IEEE Float"},
                             {WAVE_FORMAT_ALAW, "CCITT A-Law"},
                             {WAVE_FORMAT_MULAW, "CCITT u-Law"},
                             {WAVE_FORMAT_IMA_ADPCM, "IMA ADPCM"}};

// The largest format this driver describes: Microsoft ADPCM with its seven coefficient pairs.
constexpr DWORD kLargestFormat = sizeof(WAVEFORMATEX) + 32;

} // namespace

void acmSetSampleNarrowers(const AcmSampleNarrowers* narrowers) {
    std::lock_guard<std::mutex> guard(g_NarrowerLock);
    g_Narrowers = narrowers ? *narrowers : AcmSampleNarrowers{};
}

LRESULT CALLBACK acmBuiltInDriverProc(DWORD_PTR, HDRVR, UINT message, LPARAM lParam1, LPARAM lParam2) {
    switch (message) {
    case DRV_LOAD:
    case DRV_OPEN:
    case DRV_CLOSE:
    case DRV_FREE:
        // Nonzero means success for these messages, unlike the ACMDM ones, where success is
        // MMSYSERR_NOERROR.
        return 1;
    case ACMDM_DRIVER_DETAILS:
        *reinterpret_cast<DWORD*>(lParam1) = kLargestFormat;
        return MMSYSERR_NOERROR;
    case ACMDM_FORMATTAG_DETAILS: {
        auto* d = reinterpret_cast<ACMFORMATTAGDETAILSA*>(lParam1);
        const TagName* found = nullptr;
        if (static_cast<DWORD>(lParam2) == ACM_FORMATTAGDETAILSF_INDEX) {
            if (d->dwFormatTagIndex < std::size(kTagNames))
                found = &kTagNames[d->dwFormatTagIndex];
        } else {
            for (const TagName& t : kTagNames)
                if (t.tag == d->dwFormatTag)
                    found = &t;
        }
        // Nothing has been written to the record yet, so the caller's search sees it unchanged.
        if (!found)
            return ACMERR_NOTPOSSIBLE;
        d->dwFormatTag = found->tag;
        d->cbFormatSize = found->tag == WAVE_FORMAT_ADPCM ? kLargestFormat : sizeof(WAVEFORMATEX);
        d->fdwSupport = 1; // a codec
        d->cStandardFormats = 0;
        std::snprintf(d->szFormatTag, sizeof(d->szFormatTag), "%s", found->name);
        return MMSYSERR_NOERROR;
    }
    case ACMDM_STREAM_OPEN: {
        auto* si = reinterpret_cast<ACMDRVSTREAMINSTANCE*>(lParam1);
        Codec probe;
        if (!MakeCodec(si->pwfxSrc, si->pwfxDst, &probe))
            return ACMERR_NOTPOSSIBLE;
        // A query ends before the allocation, because no close message follows that would free the
        // codec.
        if (si->fdwOpen & ACM_STREAMOPENF_QUERY)
            return MMSYSERR_NOERROR;
        auto* c = new (std::nothrow) Codec(probe);
        if (!c)
            return MMSYSERR_NOMEM;
        // The instance owns the codec from here until ACMDM_STREAM_CLOSE deletes it.
        si->dwDriver = reinterpret_cast<DWORD_PTR>(c);
        return MMSYSERR_NOERROR;
    }
    case ACMDM_STREAM_CLOSE:
        delete reinterpret_cast<Codec*>(reinterpret_cast<ACMDRVSTREAMINSTANCE*>(lParam1)->dwDriver);
        return MMSYSERR_NOERROR;
    case ACMDM_STREAM_SIZE: {
        const Codec& c =
            *reinterpret_cast<Codec*>(reinterpret_cast<ACMDRVSTREAMINSTANCE*>(lParam1)->dwDriver);
        auto* s = reinterpret_cast<ACMDRVSTREAMSIZE*>(lParam2);
        const uint64_t outBlock = OutputBlockBytes(c);
        // Needed input rounds up to whole blocks, while expected output rounds down. For 24-bit
        // stereo (6 bytes in, 4 out), 10 bytes of output need 3 blocks or 18 bytes, and 100 bytes
        // of input give 16 blocks or 64 bytes. The 64-bit products are capped at the largest DWORD
        // instead of wrapping.
        if (s->fdwSize & ACM_STREAMSIZEF_DESTINATION) {
            const uint64_t blocks = (s->cbDstLength + outBlock - 1) / outBlock;
            s->cbSrcLength = static_cast<DWORD>(std::min<uint64_t>(blocks * c.sourceBlock, 0xFFFFFFFFu));
        } else {
            const uint64_t blocks = s->cbSrcLength / c.sourceBlock;
            s->cbDstLength = static_cast<DWORD>(std::min<uint64_t>(blocks * outBlock, 0xFFFFFFFFu));
        }
        return MMSYSERR_NOERROR;
    }
    case ACMDM_STREAM_CONVERT: {
        const Codec& c =
            *reinterpret_cast<Codec*>(reinterpret_cast<ACMDRVSTREAMINSTANCE*>(lParam1)->dwDriver);
        return Convert(c, reinterpret_cast<ACMDRVSTREAMHEADER*>(lParam2));
    }
    // Each block decodes on its own and headers need no preparation, so there is nothing to do.
    case ACMDM_STREAM_RESET:
    case ACMDM_STREAM_PREPARE:
    case ACMDM_STREAM_UNPREPARE:
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
}
