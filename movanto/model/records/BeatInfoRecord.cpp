/*
 * Converts beat information between its struct and the little-endian bytes of the file, and gets
 * and sets the tempo values in it. The write and read functions pass the fields in the same order
 * through a small cursor class, so a change to one side needs the same change on the other. Tempos
 * are held as a whole part and a fraction in units of 1e-8, split on setting and joined again on
 * reading. Value 0 is the one SetBeatInfoTempo writes; values 1 and 2 can block that write, and
 * value 2 can be filled from value 0.
 */
#include "model/records/BeatInfoRecord.h"

#include "RuViCore/NumericHelpers.h"

#include <cmath>
#include <cstring>

namespace {

// Moves through the output without any bounds check; WriteBeatInfoRecord tests the whole size once
// before creating it.
class Writer {
public:
    explicit Writer(uint8_t* out) : p(out) {}
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U32(uint32_t v) {
        // Lowest byte first whatever the machine's byte order: 0x12345678 goes out as 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            *p++ = static_cast<uint8_t>(v >> (8 * i));
    }
    void U16(uint16_t v) {
        *p++ = static_cast<uint8_t>(v);
        *p++ = static_cast<uint8_t>(v >> 8);
    }
    void Text(const char* t, size_t n) {
        std::memcpy(p, t, n);
        p += n;
    }

private:
    uint8_t* p;
};

// The counterpart of Writer, equally unchecked; it relies on being given a full-size buffer.
class Reader {
public:
    explicit Reader(const uint8_t* in) : p(in) {}
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint32_t U32() {
        uint32_t v = 0;
        // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more does
        // not run into the sign bit of an int.
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(*p++) << (8 * i);
        return v;
    }
    uint16_t U16() {
        uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
        p += 2;
        return v;
    }
    // Texts are carried verbatim; readers bound them by their field size.
    void Text(char* t, size_t n) {
        std::memcpy(t, p, n);
        p += n;
    }

private:
    const uint8_t* p;
};

void WriteTempo(Writer& w, int32_t integerPart, int32_t fraction) {
    w.I32(integerPart);
    w.I32(fraction);
}

// Both parts are cut toward zero and so share the sign: 120.5 gives 120 and 50000000, -1.5 gives
// -1 and -50000000. Anything finer than 1e-8 is lost. The caller must make sure the whole part
// fits in 32 bits.
void SplitTempo(double bpm, int32_t* integerPart, int32_t* fraction) {
    double whole = std::trunc(bpm);
    *integerPart = static_cast<int32_t>(whole);
    *fraction = static_cast<int32_t>(std::trunc((bpm - whole) * 1e8));
}

} // namespace

bool WriteBeatInfoRecord(const BeatInfoRecord* r, uint8_t* out, int32_t size) {
    if (!r || !out || size < BEAT_INFO_RECORD_SIZE)
        return false;
    Writer w(out);
    w.I32(r->bi_Carried0);
    w.I32(r->bi_ColourIndex);
    w.I32(r->bi_Colour);
    w.I32(r->bi_Word12);
    WriteTempo(w, r->bi_Tempo0Integer, r->bi_Tempo0Fraction);
    w.I32(r->bi_BeatsPerBar);
    w.I32(r->bi_BeatUnit);
    w.U16(r->bi_Carried32);
    w.Text(r->bi_KeyText, BEAT_INFO_TEXT_SIZE);
    w.Text(r->bi_SecondText, BEAT_INFO_TEXT_SIZE);
    w.Text(r->bi_ThirdText, BEAT_INFO_TEXT_SIZE);
    w.U32(r->bi_KindWord);
    WriteTempo(w, r->bi_Tempo1Integer, r->bi_Tempo1Fraction);
    w.Text(r->bi_Key1Text, BEAT_INFO_KEY1_SIZE);
    WriteTempo(w, r->bi_Tempo2Integer, r->bi_Tempo2Fraction);
    return true;
}

bool ReadBeatInfoRecord(const uint8_t* data, int32_t size, BeatInfoRecord* record) {
    if (!data || !record || size < BEAT_INFO_OLD_RECORD_SIZE)
        return false;
    // The tail of an older record reads as zero.
    uint8_t full[BEAT_INFO_RECORD_SIZE] = {};
    // Copying into a full-size zeroed buffer lets one read sequence serve both lengths: a 124-byte
    // record fills everything up to bi_ThirdText, and the reader cannot run past the caller's
    // data.
    std::memcpy(full, data, size < BEAT_INFO_RECORD_SIZE ? size : BEAT_INFO_RECORD_SIZE);
    // Fields are gathered in a local record and handed over in one assignment at the end.
    BeatInfoRecord r{};
    Reader in(full);
    r.bi_Carried0 = in.I32();
    r.bi_ColourIndex = in.I32();
    r.bi_Colour = in.I32();
    r.bi_Word12 = in.I32();
    r.bi_Tempo0Integer = in.I32();
    r.bi_Tempo0Fraction = in.I32();
    r.bi_BeatsPerBar = in.I32();
    r.bi_BeatUnit = in.I32();
    r.bi_Carried32 = in.U16();
    in.Text(r.bi_KeyText, BEAT_INFO_TEXT_SIZE);
    in.Text(r.bi_SecondText, BEAT_INFO_TEXT_SIZE);
    in.Text(r.bi_ThirdText, BEAT_INFO_TEXT_SIZE);
    r.bi_KindWord = in.U32();
    r.bi_Tempo1Integer = in.I32();
    r.bi_Tempo1Fraction = in.I32();
    in.Text(r.bi_Key1Text, BEAT_INFO_KEY1_SIZE);
    r.bi_Tempo2Integer = in.I32();
    r.bi_Tempo2Fraction = in.I32();
    *record = r;
    return true;
}

double FixedE8ToDouble(int32_t integerPart, int32_t fraction) {
    double v = integerPart;
    if (fraction != 0)
        v += fraction * 1e-8;
    return v;
}

double GetBeatInfoRecordValue(const BeatInfoRecord* r, int32_t kind) {
    if (!r)
        return 0.0;
    switch (kind) {
    case 0:
        return FixedE8ToDouble(r->bi_Tempo0Integer, r->bi_Tempo0Fraction);
    case 1:
        return FixedE8ToDouble(r->bi_Tempo1Integer, r->bi_Tempo1Fraction);
    case 2:
        return FixedE8ToDouble(r->bi_Tempo2Integer, r->bi_Tempo2Fraction);
    default:
        return 0.0;
    }
}

bool IsBeatInfoValueValid(const BeatInfoRecord* record, int32_t kind) {
    return IsValidBpm(GetBeatInfoRecordValue(record, kind));
}

bool SetBeatInfoTempo(BeatInfoRecord* r, double bpm, bool keepUserTempo) {
    // Refuses NaN, infinities and magnitudes whose whole part might not fit in an int32_t, since
    // converting those would be undefined.
    if (!r || !std::isfinite(bpm) || std::fabs(bpm) >= 2147483647.0)
        return false;
    // Tested before anything is written, so a refusal leaves value 0 as it was.
    if (keepUserTempo && (IsBeatInfoValueValid(r, 1) || IsBeatInfoValueValid(r, 2)))
        return false;
    SplitTempo(bpm, &r->bi_Tempo0Integer, &r->bi_Tempo0Fraction);
    return true;
}

bool SetBeatInfoTempo(BeatInfoRecord* r, float bpm, bool keepUserTempo) {
    return SetBeatInfoTempo(r, static_cast<double>(bpm), keepUserTempo);
}

bool CopyTempoToUserTempo(BeatInfoRecord* r) {
    if (!r)
        return false;
    // The two parts are copied as integers, so no rounding through a double can creep in.
    r->bi_Tempo2Integer = r->bi_Tempo0Integer;
    r->bi_Tempo2Fraction = r->bi_Tempo0Fraction;
    return true;
}

// Resets the 52 bytes an older record lacks (4 + 8 + 32 + 8), giving the same tail as reading a
// 124-byte record.
void ClearBeatInfoTail(BeatInfoRecord* r) {
    if (!r)
        return;
    r->bi_KindWord = 0;
    r->bi_Tempo1Integer = r->bi_Tempo1Fraction = 0;
    std::memset(r->bi_Key1Text, 0, sizeof r->bi_Key1Text);
    r->bi_Tempo2Integer = r->bi_Tempo2Fraction = 0;
}
