/*
 * Checks the H.264 bit reader, the NAL unit parser and the start-code source against streams whose
 * field values are known beforehand. A small bit writer assembles the units, a reader is made over
 * their bytes, and the parser fills an info structure from it. That structure is shared state:
 * slices and SEI messages take field widths from the SPS parsed into it earlier, so the order of
 * the parse calls matters. The last test encodes real streams with ffmpeg and compares the parsed
 * SPS with what ffprobe reports, and it is skipped when those tools are missing.
 */
#include "h264/H264Parser.h"
#include "h264/H264Source.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace hdauthor;
using namespace testsupport;

namespace {

// Writes syntax elements most significant bit first, as an encoder would.
class BitWriter {
public:
    // Writes the low n bits of v; higher bits are dropped, and n = 0 writes nothing.
    void u(uint32_t n, uint64_t v) {
        for (uint32_t i = n; i-- > 0;)
            bit((v >> i) & 1);
    }
    // Exp-Golomb code: v + 1 in binary, preceded by one zero fewer than it has digits. For v = 5,
    // x is 6 and len is 2, giving 00110. The sum is 64-bit so that the largest v does not wrap to
    // 0.
    void ue(uint32_t v) {
        const uint64_t x = static_cast<uint64_t>(v) + 1;
        uint32_t len = 0;
        while ((x >> len) > 1)
            ++len;
        u(len, 0);
        u(len + 1, x);
    }
    // Positive values map to odd codes and the others to even ones: 3 becomes 5, -2 becomes 4 and
    // 0 stays 0.
    void se(int32_t v) {
        ue(v > 0 ? static_cast<uint32_t>(2 * v - 1) : static_cast<uint32_t>(-2 * int64_t(v)));
    }
    // Writes the stop bit, then zeros up to the byte edge. If the data is already aligned, this
    // adds a whole byte 0x80.
    void trailing() {
        bit(1);
        while (bits_ % 8)
            bit(0);
    }
    std::vector<uint8_t> bytes() const { return data_; }

private:
    // A fresh zero byte is appended whenever the bit count is a multiple of 8, so data_ holds
    // bits_ / 8 bytes, rounded up, and unwritten low bits read as zero.
    void bit(uint64_t b) {
        if (bits_ % 8 == 0)
            data_.push_back(0);
        if (b)
            data_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
        ++bits_;
    }
    std::vector<uint8_t> data_;
    size_t bits_ = 0;
};

// The reader is given up through Release() and must not be deleted directly.
struct ReaderDeleter {
    void operator()(H264BitReader* r) const { r->Release(); }
};
using ReaderPtr = std::unique_ptr<H264BitReader, ReaderDeleter>;

ReaderPtr MakeReader(const std::vector<uint8_t>& data) {
    H264BitReader* r = nullptr;
    // data() of an empty vector may be null, and a null pointer is an invalid argument for the
    // reader. An empty input therefore passes the address of a dummy byte with size 0.
    static const uint8_t kEmpty = 0;
    EXPECT_EQ(
        CreateH264BitReader(data.empty() ? &kEmpty : data.data(), static_cast<uint32_t>(data.size()), &r),
        0u);
    return ReaderPtr(r);
}

// Parses one unit without clearing info first, so values from earlier units remain available. When
// bits is given, it receives the number of bits the parser used.
uint32_t Parse(H264NalInfo& info, const std::vector<uint8_t>& nal, uint32_t* bits = nullptr) {
    ReaderPtr r = MakeReader(nal);
    return ParseH264Nal(&info, r.get(), bits);
}

// A baseline SPS 352x288 with the given pic_order_cnt_type 1 cycle and optional VUI timing/HRD.
void WriteSpsHead(BitWriter& w, uint32_t profile) {
    // 0x67 is 0 11 00111 in binary: nal_ref_idc 3 and unit type 7, an SPS. The final ue(0) is the
    // parameter set id.
    w.u(8, 0x67);
    w.u(8, profile);
    w.u(8, 0xC0); // constraint_set0/1 set, reserved zero
    w.u(8, 30);
    w.ue(0);
}

void WriteHrd(BitWriter& w, uint32_t cpbCntMinus1, uint32_t delayLenMinus1) {
    w.ue(cpbCntMinus1);
    w.u(4, 1);
    w.u(4, 2);
    // The cap of 40 keeps the writer finite when a test declares a huge count, yet lies above the
    // 32 entries the parser accepts. Values differ by index, so a misplaced entry shows: entry 31
    // has bit rate 1031.
    for (uint32_t i = 0; i <= cpbCntMinus1 && i < 40; ++i) {
        w.ue(1000 + i);
        w.ue(2000 + i);
        w.u(1, i & 1);
    }
    w.u(5, 23); // initial_cpb_removal_delay_length_minus1
    // The lengths of the two picture timing delays, stored minus one: 15 announces 16-bit fields.
    // The 24 that follows is the time offset length and is stored as it is.
    w.u(5, delayLenMinus1);
    w.u(5, delayLenMinus1);
    w.u(5, 24);
}

std::vector<uint8_t> BaselineSps(uint32_t pocCycle, bool vui, uint32_t cpbCntMinus1 = 0) {
    BitWriter w;
    WriteSpsHead(w, 66);
    w.ue(2); // log2_max_frame_num_minus4 -> 6-bit frame_num
    w.ue(1); // pic_order_cnt_type
    w.u(1, 0);
    w.se(-2);
    w.se(3);
    w.ue(pocCycle);
    // The offsets run -1, 0, 1 and so on, covering both signs. The cap of 300 leaves room for a
    // count of 256, which the parser has to refuse.
    for (uint32_t i = 0; i < pocCycle && i < 300; ++i)
        w.se(static_cast<int32_t>(i) - 1);
    w.ue(1);   // max_num_ref_frames
    w.u(1, 0); // gaps
    w.ue(21);  // width in mbs - 1
    // Width is (21 + 1) * 16 = 352. With field coding a map unit spans 32 lines, so the height is
    // (8 + 1) * 32 = 288 before cropping.
    w.ue(8);   // height in map units - 1
    w.u(1, 0); // frame_mbs_only_flag: fields
    w.u(1, 1); // mb_adaptive_frame_field_flag
    w.u(1, 1); // direct_8x8
    w.u(1, 1); // cropping
    w.ue(0), w.ue(4), w.ue(0), w.ue(2);
    w.u(1, vui ? 1 : 0);
    if (vui) {
        // Aspect ratio code 255 means that explicit width and height values follow; other codes
        // have no such fields.
        w.u(1, 1), w.u(8, 255), w.u(16, 12), w.u(16, 11); // SAR 12:11
        w.u(1, 0);                                        // overscan
        w.u(1, 0);                                        // video signal type
        w.u(1, 0);                                        // chroma loc
        w.u(1, 1), w.u(32, 1001), w.u(32, 60000), w.u(1, 1);
        w.u(1, 1); // NAL HRD
        WriteHrd(w, cpbCntMinus1, 15);
        w.u(1, 0); // VCL HRD
        // The low delay flag exists in the syntax because an HRD was written. Without either HRD
        // this bit would have to go, or the later flags would shift.
        w.u(1, 0); // low_delay
        w.u(1, 1); // pic_struct_present
        w.u(1, 0); // bitstream restriction
    }
    w.trailing();
    return w.bytes();
}

} // namespace

TEST(H264BitReader, ReadsPastTheEndAsZeros) {
    // The bits are 10100101 11111000. The first 11 form 0x52F and the remaining five, 11000, are
    // 0x18. A peek leaves the position where it was, so five bits still remain afterwards.
    const std::vector<uint8_t> data = {0xA5, 0xF8};
    ReaderPtr r = MakeReader(data);
    uint32_t v = 0;
    r->ReadBits(11, &v);
    EXPECT_EQ(v, 0x52Fu);
    r->PeekBits(16, &v); // 5 bits left: right-aligned
    EXPECT_EQ(v, 0x18u);
    EXPECT_EQ(r->BitsRemaining(), 5u);
    r->PeekBits(0, &v);
    EXPECT_EQ(v, 0u);
    r->AlignToByte(); // 5 mod 8
    EXPECT_EQ(r->BitsRemaining(), 0u);
    // Reading at the end yields zero and leaves the position at 16, without going past the data.
    r->ReadBits(8, &v);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(r->BitPosition(), 16u);

    ReaderPtr s = MakeReader(data);
    s->SkipBits(17); // more than remains: position stays, nothing remains
    EXPECT_EQ(s->BitPosition(), 0u);
    EXPECT_EQ(s->BitsRemaining(), 0u);

    H264BitReader* out = nullptr;
    EXPECT_EQ(CreateH264BitReader(nullptr, 4, &out), kH264ErrInvalidArg);
    EXPECT_EQ(CreateH264BitReader(data.data(), 2, nullptr), kH264ErrInvalidArg);
}

TEST(H264BitReader, ExpGolomb) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t err, ue, bits;
        int32_t se;
    };
    // The code 00111 is 7 - 1 = 6 unsigned; 6 is even, so the signed value is -3. Up to 31 leading
    // zeros are accepted, which gives a 63-bit code. Empty input fails like 32 zeros do, since the
    // reader supplies zeros past the end.
    const Case cases[] = {
        {{0x80}, 0, 0, 1, 0},
        {{0x38}, 0, 6, 5, -3},                                                               // 00111
        {{0x20}, 0, 3, 5, 2},                                                                // 00100
        {{0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFE}, 0, 0xFFFFFFFEu, 63, -0x7FFFFFFF}, // 31 zeros
        {{0x00, 0x00, 0x00, 0x00, 0x80}, kH264ErrExpGolomb, 0, 0, 0},                        // 32 zeros
        {{}, kH264ErrExpGolomb, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t v = 0, bits = 0;
        int32_t s = 0;
        // Reading consumes the code, so the signed and unsigned forms each get a fresh reader over
        // the same bytes.
        EXPECT_EQ(ReadUe(MakeReader(c.bytes).get(), &v, &bits), c.err);
        EXPECT_EQ(ReadSe(MakeReader(c.bytes).get(), &s, nullptr), c.err);
        if (!c.err) {
            EXPECT_EQ(v, c.ue);
            EXPECT_EQ(bits, c.bits);
            EXPECT_EQ(s, c.se);
        }
    }
}

TEST(H264Parser, HeaderAndSimpleUnits) {
    H264NalInfo info{};
    uint32_t bits = 0;
    // The second byte begins with the three bits of primary_pic_type: 0x10 gives 0 and 0xF0 gives
    // 7. The used length is 8 + 3 = 11 bits, so the stop bit and padding are not counted.
    EXPECT_EQ(Parse(info, {0x09, 0x10}, &bits), 0u);
    EXPECT_EQ(info.nal_unit_type, 9u);
    EXPECT_EQ(info.primary_pic_type, 0u);
    EXPECT_EQ(bits, 11u);
    EXPECT_EQ(Parse(info, {0x09, 0xF0}), 0u);
    EXPECT_EQ(info.primary_pic_type, 7u);

    // 0x89 is the same unit type with the top bit set, which must be zero in a NAL header. An
    // end-of-sequence unit, in contrast, is complete with its header byte alone.
    EXPECT_EQ(Parse(info, {0x89, 0x10}), kH264ErrForbiddenBit);
    EXPECT_EQ(Parse(info, {0x02, 0x00}), kH264ErrUnknownNalType);
    EXPECT_EQ(Parse(info, {0x0A}, &bits), 0u); // end of sequence
    EXPECT_EQ(bits, 8u);
    ReaderPtr r = MakeReader({0x09});
    EXPECT_EQ(ParseH264Nal(nullptr, r.get(), nullptr), kH264ErrInvalidArg);
}

TEST(H264Parser, TruncatedHighProfileSps) {
    H264NalInfo info{};
    // The data stops after the level byte, so the parameter set id meets nothing but zeros and
    // fails as a bad code. Fields read before the failure stay in info, which is what the checks
    // below rely on.
    EXPECT_EQ(Parse(info, {0x67, 0x64, 0x00, 0x28}), kH264ErrExpGolomb);
    EXPECT_EQ(info.nal_unit_type, 7u);
    EXPECT_EQ(info.nal_ref_idc, 3u);
    EXPECT_EQ(info.sps.profile_idc, 100u);
    EXPECT_EQ(info.sps.constraint_set0_flag + info.sps.constraint_set1_flag + info.sps.constraint_set2_flag,
              0u);
    EXPECT_EQ(info.sps.level_idc, 40u);
}

TEST(H264Parser, SpsVuiHrdThenSliceAndSei) {
    H264NalInfo info{};
    ASSERT_EQ(Parse(info, BaselineSps(3, true)), 0u);
    const H264Sps& s = info.sps;
    EXPECT_EQ(s.profile_idc, 66u);
    EXPECT_EQ(s.constraint_set0_flag, 1u);
    EXPECT_EQ(s.constraint_set1_flag, 1u);
    EXPECT_EQ(s.level_idc, 30u);
    // The zero comes from the initialised structure, because the parser leaves this field
    // untouched for profile 66.
    EXPECT_EQ(s.chroma_format_idc, 0u); // not read for baseline
    EXPECT_EQ(s.offset_for_non_ref_pic, -2);
    EXPECT_EQ(s.offset_for_top_to_bottom_field, 3);
    EXPECT_EQ(s.num_ref_frames_in_pic_order_cnt_cycle, 3u);
    EXPECT_EQ(s.offset_for_ref_frame[0], -1);
    EXPECT_EQ(s.offset_for_ref_frame[2], 1);
    EXPECT_EQ(s.pic_width_in_mbs_minus1, 21u);
    EXPECT_EQ(s.frame_mbs_only_flag, 0u);
    EXPECT_EQ(s.mb_adaptive_frame_field_flag, 1u);
    EXPECT_EQ(s.frame_crop_right_offset, 4u);
    EXPECT_EQ(s.frame_crop_bottom_offset, 2u);
    const H264Vui& v = info.vui;
    EXPECT_EQ(v.sar_width, 12u);
    EXPECT_EQ(v.sar_height, 11u);
    EXPECT_EQ(v.num_units_in_tick, 1001u);
    EXPECT_EQ(v.time_scale, 60000u);
    EXPECT_EQ(v.nal_hrd.bit_rate_value_minus1[0], 1000u);
    EXPECT_EQ(v.nal_hrd.time_offset_length, 24u);
    EXPECT_EQ(v.pic_struct_present_flag, 1u);

    // Slice: frame_num is 6 bits (from the SPS), then field and bottom flags.
    BitWriter sl;
    // 0x41 is unit type 1, a slice. Its frame_num width is 4 + 2 = 6 bits from the stored SPS, and
    // the field flag is present because that SPS has frame_mbs_only_flag 0. Parsing it with a
    // fresh info would read other widths.
    sl.u(8, 0x41);
    sl.ue(0), sl.ue(5), sl.ue(0), sl.u(6, 37), sl.u(1, 1), sl.u(1, 1);
    sl.trailing();
    ASSERT_EQ(Parse(info, sl.bytes()), 0u);
    EXPECT_EQ(info.slice.slice_type, 5u);
    EXPECT_EQ(info.slice.frame_num, 37u);
    EXPECT_EQ(info.slice.field_pic_flag, 1u);
    EXPECT_EQ(info.slice.bottom_field_flag, 1u);

    // SEI: a buffering period (24-bit delays) and a picture timing (16-bit delays), each
    // filling its payload exactly, then the stop bit.
    BitWriter sei;
    sei.u(8, 0x06);
    // Payload type 0 with 7 bytes: one bit for the id, two 24-bit delays and 7 bits of fill make
    // 56 bits. The next message has type 1 and 4 bytes for two 16-bit delays.
    sei.u(8, 0), sei.u(8, 7);
    sei.ue(0), sei.u(24, 0x123456), sei.u(24, 0x0ABCDE), sei.u(7, 0);
    sei.u(8, 1), sei.u(8, 4);
    sei.u(16, 0x0102), sei.u(16, 0x0304);
    sei.trailing();
    uint32_t bits = 0;
    ASSERT_EQ(Parse(info, sei.bytes(), &bits), 0u);
    EXPECT_EQ(info.sei.kinds, kSeiBufferingPeriod | kSeiPictureTiming);
    EXPECT_EQ(info.sei.initial_cpb_removal_delay[0], 0x123456u);
    EXPECT_EQ(info.sei.initial_cpb_removal_delay_offset[0], 0x0ABCDEu);
    EXPECT_EQ(info.sei.cpb_removal_delay, 0x0102u);
    EXPECT_EQ(info.sei.dpb_output_delay, 0x0304u);
}

TEST(H264Parser, PocCycleZeroReadsNoOffsets) {
    H264NalInfo info{};
    // The marker value must survive: with a count of zero no array element is written. Entries
    // beyond the current count can thus hold values from an earlier SPS.
    info.sps.offset_for_ref_frame[0] = 1234;
    ASSERT_EQ(Parse(info, BaselineSps(0, false)), 0u);
    EXPECT_EQ(info.sps.offset_for_ref_frame[0], 1234);
    EXPECT_EQ(info.sps.max_num_ref_frames, 1u);
}

TEST(H264Parser, CountsBeyondTheStandardAreRefused) {
    H264NalInfo info{};
    // Both limits are tested on each side: 255 offsets pass and 256 fail, while a stored HRD count
    // of 31, meaning 32 entries, passes and 32 fails. The last, huge count must be refused before
    // it controls a loop.
    EXPECT_EQ(Parse(info, BaselineSps(255, false)), 0u);
    EXPECT_EQ(Parse(info, BaselineSps(256, false)), kH264ErrValueOutOfRange);
    EXPECT_EQ(Parse(info, BaselineSps(0, true, 31)), 0u);
    EXPECT_EQ(info.vui.nal_hrd.bit_rate_value_minus1[31], 1031u);
    EXPECT_EQ(Parse(info, BaselineSps(0, true, 32)), kH264ErrValueOutOfRange);
    EXPECT_EQ(Parse(info, BaselineSps(0, true, 0xFFFFFFF0u)), kH264ErrValueOutOfRange);

    BitWriter pps;
    pps.u(8, 0x68);
    pps.ue(0), pps.ue(0), pps.u(1, 0), pps.u(1, 0);
    pps.ue(8); // nine slice groups
    pps.ue(0);
    pps.trailing();
    EXPECT_EQ(Parse(info, pps.bytes()), kH264ErrValueOutOfRange);
}

TEST(H264Parser, PpsWithSliceGroups) {
    H264NalInfo info{};
    BitWriter p;
    p.u(8, 0x68);
    // The fields are picture set id 3, SPS id 1, entropy coding flag 1 and the bottom-field order
    // flag 0. Differing values throughout this unit reveal fields read in the wrong order.
    p.ue(3), p.ue(1), p.u(1, 1), p.u(1, 0);
    p.ue(7); // eight groups, map type 0: eight run lengths
    p.ue(0);
    // Map type 0 stores one run length per group, here 10 to 17, so the last index holds 17.
    for (uint32_t i = 0; i < 8; ++i)
        p.ue(10 + i);
    p.ue(2), p.ue(0), p.u(1, 1), p.u(2, 2), p.se(-4), p.se(1), p.se(-2), p.u(1, 1), p.u(1, 0), p.u(1, 1);
    p.trailing();
    ASSERT_EQ(Parse(info, p.bytes()), 0u);
    EXPECT_EQ(info.pps.pic_parameter_set_id, 3u);
    EXPECT_EQ(info.pps.entropy_coding_mode_flag, 1u);
    EXPECT_EQ(info.pps.run_length_minus1[7], 17u);
    EXPECT_EQ(info.pps.num_ref_idx_l0_default_active_minus1, 2u);
    EXPECT_EQ(info.pps.weighted_bipred_idc, 2u);
    EXPECT_EQ(info.pps.pic_init_qp_minus26, -4);
    EXPECT_EQ(info.pps.chroma_qp_index_offset, -2);
    EXPECT_EQ(info.pps.redundant_pic_cnt_present_flag, 1u);
}

TEST(H264Parser, MalformedUnitsEndPromptly) {
    H264NalInfo info{};
    // SEI whose payloads never end in a stop bit, and a huge declared size.
    EXPECT_EQ(Parse(info, {0x06, 0x05, 0x02, 0x00, 0x00, 0x05, 0xFF, 0xFF, 0xFF, 0x10}), 0u);
    EXPECT_EQ(Parse(info, {0x06, 0x00, 0x00}), 0u);
    // Map type 6 with 2^32 - 2 map units in a few bytes.
    BitWriter p;
    p.u(8, 0x68);
    p.ue(0), p.ue(0), p.u(1, 0), p.u(1, 0), p.ue(3), p.ue(6), p.ue(0xFFFFFFFEu);
    // Map type 6 lists a group id for each map unit, so the loop must end when the bits run out
    // and not follow the declared count. Again the result is 0.
    EXPECT_EQ(Parse(info, p.bytes()), 0u);
    // pic_order_cnt_type 3.
    BitWriter s;
    WriteSpsHead(s, 66);
    s.ue(0), s.ue(3);
    s.trailing();
    EXPECT_EQ(Parse(info, s.bytes()), kH264ErrPocType);
}

namespace {

// Inserts emulation-prevention bytes as an encoder does.
std::vector<uint8_t> Escape(const std::vector<uint8_t>& raw) {
    // After two zero bytes, a byte from 0 to 3 gets a 03 in front, so that no start code can
    // appear inside the unit. The zero count restarts after the insertion: 00 00 00 00 becomes 00
    // 00 03 00 00.
    std::vector<uint8_t> out;
    int zeros = 0;
    for (uint8_t b : raw) {
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

} // namespace

TEST(H264Source, StartCodesAndEmulationPrevention) {
    // SPS with constraint and level bytes 0 and seq_parameter_set_id 63: its bytes need an 03.
    BitWriter w;
    // Id 63 is coded as six zeros, a one and six more zeros, so its first byte is 0x02. Following
    // the two zero bytes it needs an escape, which puts the 03 at index 4.
    w.u(8, 0x67), w.u(8, 66), w.u(8, 0), w.u(8, 0), w.ue(63);
    w.ue(0), w.ue(2), w.ue(1), w.u(1, 0), w.ue(19), w.ue(14), w.u(1, 1), w.u(1, 1), w.u(1, 0), w.u(1, 0);
    w.trailing();
    const std::vector<uint8_t> sps = Escape(w.bytes());
    ASSERT_EQ(sps[4], 3u);
    std::vector<uint8_t> stream = {0xFF, 0x00, 0x00, 0x00, 0x01};
    stream.insert(stream.end(), sps.begin(), sps.end());
    stream.insert(stream.end(), {0x00, 0x00, 0x01, 0x09, 0x30});

    ReaderPtr source = MakeReader(stream);
    uint32_t count = 0;
    ASSERT_EQ(SkipToNextStartCode(source.get(), &count), 0u);
    // The count covers the skipped bytes and the start code itself: 0xFF, three zeros and the 1.
    EXPECT_EQ(count, 5u);
    H264NalInfo info{};
    // Reads one unit with the escape bytes removed and stops before the next start code. That is
    // why the following skip counts exactly 3 bytes.
    ASSERT_EQ(ReadH264NalFromSource(&info, source.get(), nullptr), 0u);
    EXPECT_EQ(info.nal_unit_type, kNalSps);
    EXPECT_EQ(info.sps.seq_parameter_set_id, 63u);
    EXPECT_EQ(info.sps.pic_width_in_mbs_minus1, 19u);
    EXPECT_EQ(info.sps.frame_mbs_only_flag, 1u);
    ASSERT_EQ(SkipToNextStartCode(source.get(), &count), 0u);
    EXPECT_EQ(count, 3u);
    uint32_t bits = 0;
    ASSERT_EQ(ReadH264NalFromSource(&info, source.get(), &bits), 0u);
    EXPECT_EQ(info.nal_unit_type, kNalAud);
    EXPECT_EQ(info.primary_pic_type, 1u);
    EXPECT_EQ(bits, 11u);
    // With no start code left the search fails and sets the count to 0.
    EXPECT_EQ(SkipToNextStartCode(source.get(), &count), 0x80004005u); // E_FAIL
    EXPECT_EQ(count, 0u);
}

TEST(H264Source, ScalingLists) {
    struct Case {
        uint32_t size;
        std::vector<int32_t> deltas;
        uint32_t useDefault;
        std::vector<std::pair<int, int32_t>> expect; // raster position, value
    };
    // Each delta adds to the previous value, starting from 8, and a result of 0 ends the list.
    // Zero at the first position selects the default list; later, the last value fills the rest.
    // For {2, 3, -13} the values are 10, 13, then 0, so 13 repeats. Values are stored in zigzag
    // order, so the third one lands at raster position 4 of a 4x4 list and 8 of an 8x8 list.
    const Case cases[] = {
        {16, {-8}, 1, {{0, 8}, {15, 8}}},
        {16, {2, 3, -13}, 0, {{0, 10}, {1, 13}, {4, 13}, {15, 13}}},
        {64, {1, 1, 1, 1, -12}, 0, {{0, 9}, {1, 10}, {8, 11}, {16, 12}, {2, 12}, {63, 12}}},
    };
    for (const Case& c : cases) {
        BitWriter w;
        for (int32_t d : c.deltas)
            w.se(d);
        w.trailing();
        int32_t list[64] = {};
        // The odd starting value shows that the function also writes the flag when the default
        // list is not used.
        uint32_t useDefault = 9;
        ASSERT_EQ(ReadScalingList(MakeReader(w.bytes()).get(), c.size, list, &useDefault), 0u);
        EXPECT_EQ(useDefault, c.useDefault);
        for (const auto& [pos, value] : c.expect)
            EXPECT_EQ(list[pos], value) << "size " << c.size << " position " << pos;
    }
    int32_t list[64];
    uint32_t useDefault = 0;
    EXPECT_EQ(ReadScalingList(MakeReader({0x80}).get(), 32, list, &useDefault), kH264ErrInvalidArg);
}

namespace {

// NAL units of an Annex B stream with the emulation-prevention bytes removed.
std::vector<std::vector<uint8_t>> SplitAnnexB(const std::string& data) {
    std::vector<std::vector<uint8_t>> units;
    const size_t n = data.size();
    auto startAt = [&](size_t i) {
        return i + 2 < n && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1;
    };
    size_t i = 0;
    while (i < n && !startAt(i))
        ++i;
    while (i < n) {
        size_t begin = i + 3, end = begin;
        while (end < n && !startAt(end))
            ++end;
        // Zeros before the next start code are padding or the first byte of a four-byte start
        // code. A NAL unit cannot end in a zero byte, so trimming loses no data.
        size_t stop = end;
        while (stop > begin && data[stop - 1] == 0)
            --stop;
        std::vector<uint8_t> nal;
        int zeros = 0;
        for (size_t k = begin; k < stop; ++k) {
            const uint8_t b = static_cast<uint8_t>(data[k]);
            // A 03 after two zeros is dropped and the count restarts, which undoes what Escape
            // does.
            if (zeros >= 2 && b == 3) {
                zeros = 0;
                continue;
            }
            zeros = b == 0 ? zeros + 1 : 0;
            nal.push_back(b);
        }
        units.push_back(std::move(nal));
        i = end;
    }
    return units;
}

// Returns the names in ffprobe's spelling so that they can be compared as strings. Profile 66 is
// split by constraint_set1_flag, and the fallback makes the comparison fail for an unlisted
// profile.
std::string ProfileName(const H264Sps& s) {
    switch (s.profile_idc) {
    case 66:
        return s.constraint_set1_flag ? "Constrained Baseline" : "Baseline";
    case 77:
        return "Main";
    case 100:
        return "High";
    case 110:
        return "High 10";
    case 122:
        return "High 4:2:2";
    case 244:
        return "High 4:4:4 Predictive";
    default:
        return "?";
    }
}

// Collects the key=value lines printed by ffprobe. Lines without an equals sign are skipped and a
// final line without a newline still counts. If the command fails, missing keys surface later
// through at(), which throws.
std::map<std::string, std::string> ProbeStream(const std::string& file) {
    std::string out;
    RunCommand("ffprobe -v error -select_streams v:0 -show_entries "
               "stream=profile,level,r_frame_rate,field_order,width,height "
               "-of default=noprint_wrappers=1 '" +
                   file + "'",
               &out);
    std::map<std::string, std::string> fields;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t eol = out.find('\n', pos);
        if (eol == std::string::npos)
            eol = out.size();
        const std::string line = out.substr(pos, eol - pos);
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);
        pos = eol + 1;
    }
    return fields;
}

bool HaveLibx264() {
    std::string out;
    return RunCommand("ffmpeg -hide_banner -encoders 2>/dev/null", &out) == 0 &&
           out.find("libx264") != std::string::npos && RunCommand("ffprobe -version >/dev/null 2>&1") == 0;
}

} // namespace

TEST(H264Parser, AgreesWithFfprobeOnEncodedStreams) {
    if (!HaveLibx264())
        GTEST_SKIP() << "ffmpeg with libx264 or ffprobe missing";
    struct Case {
        const char* name;
        const char* rate;
        const char* options;
    };
    // The cases vary what the SPS carries: profile, frame rate, HRD data, field coding and chroma
    // format. The picture size 318x236 is not a multiple of 16, so the cropping fields are needed
    // to recover it.
    const Case cases[] = {
        {"high", "25", "-pix_fmt yuv420p -profile:v high -level 4.0"},
        {"baseline", "30000/1001", "-pix_fmt yuv420p -profile:v baseline"},
        {"main", "24000/1001",
         "-pix_fmt yuv420p -profile:v main -x264-params "
         "nal-hrd=vbr:bitrate=400:vbv-maxrate=500:vbv-bufsize=500"},
        {"interlaced", "25", "-pix_fmt yuv420p -flags +ildct+ilme -x264opts tff=1"},
        {"high444", "50", "-pix_fmt yuv444p"},
    };
    ScopedTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file(std::string(c.name) + ".h264");
        ASSERT_EQ(
            RunCommand(
                std::string("ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=size=318x236:rate=") +
                c.rate + " -frames:v 12 -c:v libx264 " + c.options + " -f h264 -y '" + file + "'"),
            0);
        std::ifstream in(file, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // One info serves the whole stream, since its slices depend on the parameter sets parsed
        // before them.
        H264NalInfo info{};
        bool sawSps = false;
        int slices = 0;
        for (const std::vector<uint8_t>& nal : SplitAnnexB(data)) {
            ASSERT_FALSE(nal.empty());
            const uint32_t err = Parse(info, nal);
            ASSERT_EQ(err, 0u) << "NAL type " << (nal[0] & 0x1F);
            sawSps |= info.nal_unit_type == kNalSps;
            slices += info.nal_unit_type == kNalSlice || info.nal_unit_type == kNalIdrSlice;
        }
        ASSERT_TRUE(sawSps);
        // Twelve frames were encoded and a frame has at least one slice, but it may have more.
        EXPECT_GE(slices, 12);
        const auto probe = ProbeStream(file);
        EXPECT_EQ(ProfileName(info.sps), probe.at("profile"));
        EXPECT_EQ(std::to_string(info.sps.level_idc), probe.at("level"));
        ASSERT_EQ(info.vui.timing_info_present_flag, 1u);
        // Two ticks per frame.
        uint64_t num = info.vui.time_scale, den = 2ull * info.vui.num_units_in_tick;
        // Euclid's algorithm: when b reaches 0, a holds the greatest common divisor and the
        // fraction is reduced once. A time scale of 60000 with 1001 units starts as 60000/2002 and
        // becomes 30000/1001. A zero denominator skips the loop.
        for (uint64_t a = num, b = den; b;) {
            const uint64_t t = a % b;
            a = b;
            b = t;
            if (!b) {
                num /= a;
                den /= a;
            }
        }
        EXPECT_EQ(std::to_string(num) + "/" + std::to_string(den), probe.at("r_frame_rate"));
        EXPECT_EQ(info.sps.frame_mbs_only_flag == 1, probe.at("field_order") == "progressive");
        // Displayed size: macroblocks less the cropping, in chroma units (4:2:0 or 4:4:4 here).
        const H264Sps& s = info.sps;
        // A crop unit is one chroma sample: two luma samples in 4:2:0, one in 4:4:4. A width of
        // 318 takes 20 macroblocks, 320 samples, so the crop of 2 is stored as 1 or 2
        // respectively.
        const uint32_t cropX = s.chroma_format_idc == 3 ? 1 : 2;
        // Vertical units double again when frame_mbs_only_flag is 0, because a cropped row then
        // counts in both fields. The map unit height in the formula below doubles for the same
        // reason.
        const uint32_t cropY = (s.chroma_format_idc == 3 ? 1 : 2) * (2 - s.frame_mbs_only_flag);
        const uint32_t width = (s.pic_width_in_mbs_minus1 + 1) * 16 -
                               cropX * (s.frame_crop_left_offset + s.frame_crop_right_offset);
        const uint32_t height = (2 - s.frame_mbs_only_flag) * (s.pic_height_in_map_units_minus1 + 1) * 16 -
                                cropY * (s.frame_crop_top_offset + s.frame_crop_bottom_offset);
        EXPECT_EQ(std::to_string(width), probe.at("width"));
        EXPECT_EQ(std::to_string(height), probe.at("height"));
    }
}
