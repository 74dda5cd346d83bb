/*
 * Decodes one NAL unit into a record that the caller keeps from call to call. ParseH264Nal reads
 * the header byte and then hands the same reader to the routine for the unit type. Slice headers
 * take field widths and presence flags from the SPS and PPS in the record, and SEI timing takes
 * its widths from the VUI, so those parameter sets must have been parsed into the same record
 * first. The routines write straight into the record, so a unit that fails part way leaves behind
 * the fields read up to that point.
 */
#include "h264/H264Parser.h"

namespace hdauthor {

namespace {

// Limits of ITU-T H.264 that size the record's lists.
constexpr uint32_t kMaxCpbCntMinus1 = 31;
// Counts are checked against these limits before they drive a loop that writes into a list,
// because ue(v) codes can carry far larger numbers.
constexpr uint32_t kMaxPocCycle = 255;
constexpr uint32_t kMaxSliceGroupsMinus1 = 7;

// Thin view of a reader that remembers the bit position at which it was made. Count() therefore
// covers just what was read since then: a Bits made after the NAL header does not include the
// header's 8 bits. The reader is not owned and must outlive the object, and reads through reader()
// move the same position, so they are counted as well.
class Bits {
public:
    explicit Bits(H264BitReader* r) : r_(r), start_(r->BitPosition()) {}
    uint32_t u(uint32_t n, uint32_t* v) { return r_->ReadBits(n, v); }
    uint32_t ue(uint32_t* v) { return ReadUe(r_, v, nullptr); }
    uint32_t se(int32_t* v) { return ReadSe(r_, v, nullptr); }
    uint32_t Count() const { return static_cast<uint32_t>(r_->BitPosition() - start_); }
    H264BitReader* reader() const { return r_; }

private:
    H264BitReader* r_;
    uint64_t start_;
};

// Returns from the enclosing function on any nonzero code. The do/while form makes it one
// statement, so it can stand as the body of an unbraced if or for. It fits only functions that
// return uint32_t.
#define HD_TRY(expr)                                                                                         \
    do {                                                                                                     \
        const uint32_t hdErr_ = (expr);                                                                      \
        if (hdErr_)                                                                                          \
            return hdErr_;                                                                                   \
    } while (0)

// Walks over a scaling list to move the reader past it; the values are not stored. The loop ends
// early when nextScale becomes 0, since no further deltas are coded after that. Reading on would
// take bits that belong to the next syntax element.
uint32_t ParseScalingList(Bits& b, uint32_t size) {
    uint32_t lastScale = 8, nextScale = 8;
    for (uint32_t j = 0; j < size && nextScale != 0; ++j) {
        int32_t delta = 0;
        HD_TRY(b.se(&delta));
        // Wraps the sum into 0..255 even for a large negative delta, where C++ % gives a negative
        // remainder. With lastScale 8, delta -10 gives 254 and delta -8 gives 0, which ends the
        // list.
        nextScale = static_cast<uint32_t>((static_cast<int64_t>(lastScale) + delta + 256) % 256 + 256) % 256;
        if (nextScale != 0)
            lastScale = nextScale;
    }
    return 0;
}

// Reads one HRD block; ParseVui calls it for the NAL and the VCL variant, which share this layout.
uint32_t ParseHrd(Bits& b, H264HrdParameters& h) {
    HD_TRY(b.ue(&h.cpb_cnt_minus1));
    // The count is already stored when it is checked, so a refused value stays in the record. Code
    // that loops over it later needs its own bound, as ParseSei has.
    if (h.cpb_cnt_minus1 > kMaxCpbCntMinus1)
        return kH264ErrValueOutOfRange;
    HD_TRY(b.u(4, &h.bit_rate_scale));
    HD_TRY(b.u(4, &h.cpb_size_scale));
    // The count is coded minus one, so the loop includes the upper bound: a value of 0 still
    // carries one entry.
    for (uint32_t i = 0; i <= h.cpb_cnt_minus1; ++i) {
        HD_TRY(b.ue(&h.bit_rate_value_minus1[i]));
        HD_TRY(b.ue(&h.cpb_size_value_minus1[i]));
        HD_TRY(b.u(1, &h.cbr_flag[i]));
    }
    // These lengths are also coded minus one. ParseSei adds 1 and uses them as bit widths, so a
    // 5-bit field gives widths from 1 to 32.
    HD_TRY(b.u(5, &h.initial_cpb_removal_delay_length_minus1));
    HD_TRY(b.u(5, &h.cpb_removal_delay_length_minus1));
    HD_TRY(b.u(5, &h.dpb_output_delay_length_minus1));
    return b.u(5, &h.time_offset_length);
}

// Each optional group follows its own presence flag, and the groups have no length field. Skipping
// or reordering one read would shift everything after it. A group whose flag is 0 is not written,
// so readers of the record must test the flag first.
uint32_t ParseVui(Bits& b, H264Vui& v) {
    HD_TRY(b.u(1, &v.aspect_ratio_info_present_flag));
    if (v.aspect_ratio_info_present_flag) {
        HD_TRY(b.u(8, &v.aspect_ratio_idc));
        // 255 is Extended_SAR in the standard: the ratio is then written out as width and height
        // instead of being looked up by index.
        if (v.aspect_ratio_idc == 255) {
            HD_TRY(b.u(16, &v.sar_width));
            HD_TRY(b.u(16, &v.sar_height));
        }
    }
    HD_TRY(b.u(1, &v.overscan_info_present_flag));
    if (v.overscan_info_present_flag)
        HD_TRY(b.u(1, &v.overscan_appropriate_flag));
    HD_TRY(b.u(1, &v.video_signal_type_present_flag));
    if (v.video_signal_type_present_flag) {
        HD_TRY(b.u(3, &v.video_format));
        HD_TRY(b.u(1, &v.video_full_range_flag));
        HD_TRY(b.u(1, &v.colour_description_present_flag));
        if (v.colour_description_present_flag) {
            HD_TRY(b.u(8, &v.colour_primaries));
            HD_TRY(b.u(8, &v.transfer_characteristics));
            HD_TRY(b.u(8, &v.matrix_coefficients));
        }
    }
    HD_TRY(b.u(1, &v.chroma_loc_info_present_flag));
    if (v.chroma_loc_info_present_flag) {
        HD_TRY(b.ue(&v.chroma_sample_loc_type_top_field));
        HD_TRY(b.ue(&v.chroma_sample_loc_type_bottom_field));
    }
    HD_TRY(b.u(1, &v.timing_info_present_flag));
    if (v.timing_info_present_flag) {
        // The two 32-bit values are read as 16-bit halves, high half first. For example hi = 1 and
        // lo = 0x5F90 give 0x15F90, which is 90000.
        uint32_t hi = 0, lo = 0;
        HD_TRY(b.u(16, &hi));
        HD_TRY(b.u(16, &lo));
        v.num_units_in_tick = (hi << 16) | lo;
        HD_TRY(b.u(16, &hi));
        HD_TRY(b.u(16, &lo));
        v.time_scale = (hi << 16) | lo;
        HD_TRY(b.u(1, &v.fixed_frame_rate_flag));
    }
    HD_TRY(b.u(1, &v.nal_hrd_parameters_present_flag));
    if (v.nal_hrd_parameters_present_flag)
        HD_TRY(ParseHrd(b, v.nal_hrd));
    HD_TRY(b.u(1, &v.vcl_hrd_parameters_present_flag));
    if (v.vcl_hrd_parameters_present_flag)
        HD_TRY(ParseHrd(b, v.vcl_hrd));
    // This flag is coded once for both HRD blocks and exists only if at least one of them was
    // present.
    if (v.nal_hrd_parameters_present_flag || v.vcl_hrd_parameters_present_flag)
        HD_TRY(b.u(1, &v.low_delay_hrd_flag));
    HD_TRY(b.u(1, &v.pic_struct_present_flag));
    HD_TRY(b.u(1, &v.bitstream_restriction_flag));
    if (v.bitstream_restriction_flag) {
        HD_TRY(b.u(1, &v.motion_vectors_over_pic_boundaries_flag));
        HD_TRY(b.ue(&v.max_bytes_per_pic_denom));
        HD_TRY(b.ue(&v.max_bits_per_mb_denom));
        HD_TRY(b.ue(&v.log2_max_mv_length_horizontal));
        HD_TRY(b.ue(&v.log2_max_mv_length_vertical));
        HD_TRY(b.ue(&v.max_num_reorder_frames));
        HD_TRY(b.ue(&v.max_dec_frame_buffering));
    }
    return 0;
}

// Chooses whether an SPS carries the chroma format, bit depth and scaling matrix fields. A wrong
// answer here makes ParseSps read log2_max_frame_num_minus4 from the wrong bits, and so everything
// after it.
bool IsHighProfile(uint32_t profile) {
    return profile == 100 || profile == 110 || profile == 122 || profile == 144 || profile == 244;
}

// Fills info.sps in stream order and, if flagged, info.vui. Values read early steer later reads in
// the same unit, such as chroma_format_idc for the number of scaling lists, and others are kept
// for the slice headers that follow.
uint32_t ParseSps(Bits& b, H264NalInfo& info) {
    H264Sps& s = info.sps;
    HD_TRY(b.u(8, &s.profile_idc));
    HD_TRY(b.u(1, &s.constraint_set0_flag));
    HD_TRY(b.u(1, &s.constraint_set1_flag));
    HD_TRY(b.u(1, &s.constraint_set2_flag));
    // Together with the three flags above, these five bits complete the byte between profile_idc
    // and level_idc.
    HD_TRY(b.reader()->SkipBits(5));
    HD_TRY(b.u(8, &s.level_idc));
    HD_TRY(b.ue(&s.seq_parameter_set_id));
    if (IsHighProfile(s.profile_idc)) {
        HD_TRY(b.ue(&s.chroma_format_idc));
        if (s.chroma_format_idc == 3)
            HD_TRY(b.u(1, &s.separate_colour_plane_flag));
        HD_TRY(b.ue(&s.bit_depth_luma_minus8));
        HD_TRY(b.ue(&s.bit_depth_chroma_minus8));
        HD_TRY(b.u(1, &s.qpprime_y_zero_transform_bypass_flag));
        HD_TRY(b.u(1, &s.seq_scaling_matrix_present_flag));
        if (s.seq_scaling_matrix_present_flag) {
            // Six 4x4 lists come first, followed by two 8x8 lists, or by six of them for 4:4:4
            // (chroma_format_idc 3). That is why the index test below picks 16 entries for i < 6
            // and 64 for the rest.
            const uint32_t lists = s.chroma_format_idc == 3 ? 12 : 8;
            for (uint32_t i = 0; i < lists; ++i) {
                uint32_t present = 0;
                HD_TRY(b.u(1, &present));
                if (present)
                    HD_TRY(ParseScalingList(b, i < 6 ? 16 : 64));
            }
        }
    }
    HD_TRY(b.ue(&s.log2_max_frame_num_minus4));
    HD_TRY(b.ue(&s.pic_order_cnt_type));
    // The type selects which fields follow. Type 2 has none and passes straight through; above 2
    // the layout is unknown, so the parse has to stop.
    if (s.pic_order_cnt_type == 0) {
        HD_TRY(b.ue(&s.log2_max_pic_order_cnt_lsb_minus4));
    } else if (s.pic_order_cnt_type == 1) {
        HD_TRY(b.u(1, &s.delta_pic_order_always_zero_flag));
        HD_TRY(b.se(&s.offset_for_non_ref_pic));
        HD_TRY(b.se(&s.offset_for_top_to_bottom_field));
        HD_TRY(b.ue(&s.num_ref_frames_in_pic_order_cnt_cycle));
        // Must come before the loop, which writes one offset per counted frame. A count of 0 is
        // valid and reads no offsets.
        if (s.num_ref_frames_in_pic_order_cnt_cycle > kMaxPocCycle)
            return kH264ErrValueOutOfRange;
        for (uint32_t i = 0; i < s.num_ref_frames_in_pic_order_cnt_cycle; ++i)
            HD_TRY(b.se(&s.offset_for_ref_frame[i]));
    } else if (s.pic_order_cnt_type > 2) {
        return kH264ErrPocType;
    }
    HD_TRY(b.ue(&s.max_num_ref_frames));
    HD_TRY(b.u(1, &s.gaps_in_frame_num_value_allowed_flag));
    HD_TRY(b.ue(&s.pic_width_in_mbs_minus1));
    HD_TRY(b.ue(&s.pic_height_in_map_units_minus1));
    HD_TRY(b.u(1, &s.frame_mbs_only_flag));
    // The adaptive flag is coded only when field coding is possible, that is when
    // frame_mbs_only_flag is 0.
    if (!s.frame_mbs_only_flag)
        HD_TRY(b.u(1, &s.mb_adaptive_frame_field_flag));
    HD_TRY(b.u(1, &s.direct_8x8_inference_flag));
    HD_TRY(b.u(1, &s.frame_cropping_flag));
    if (s.frame_cropping_flag) {
        HD_TRY(b.ue(&s.frame_crop_left_offset));
        HD_TRY(b.ue(&s.frame_crop_right_offset));
        HD_TRY(b.ue(&s.frame_crop_top_offset));
        HD_TRY(b.ue(&s.frame_crop_bottom_offset));
    }
    HD_TRY(b.u(1, &s.vui_parameters_present_flag));
    if (s.vui_parameters_present_flag)
        HD_TRY(ParseVui(b, info.vui));
    return 0;
}

// Returns the smallest number of bits that can tell n values apart: 1 gives 0, 3 gives 2 and 8
// gives 3. The 64-bit shift keeps the comparison valid when n is above 2^31 and the loop has to
// reach bits = 32.
uint32_t CeilLog2(uint32_t n) {
    uint32_t bits = 0;
    while ((1ull << bits) < n)
        ++bits;
    return bits;
}

// Reads a PPS in stream order. The slice group part has a different shape for each map type, and
// its full length must be consumed because the reference counts, weighting and QP fields come
// directly after it.
uint32_t ParsePps(Bits& b, H264Pps& p) {
    HD_TRY(b.ue(&p.pic_parameter_set_id));
    HD_TRY(b.ue(&p.seq_parameter_set_id));
    HD_TRY(b.u(1, &p.entropy_coding_mode_flag));
    HD_TRY(b.u(1, &p.bottom_field_pic_order_in_frame_present_flag));
    HD_TRY(b.ue(&p.num_slice_groups_minus1));
    if (p.num_slice_groups_minus1 > kMaxSliceGroupsMinus1)
        return kH264ErrValueOutOfRange;
    // With a single slice group no map is coded, so neither the type nor its parameters are
    // present.
    if (p.num_slice_groups_minus1 != 0) {
        HD_TRY(b.ue(&p.slice_group_map_type));
        switch (p.slice_group_map_type) {
        case 0:
            for (uint32_t i = 0; i <= p.num_slice_groups_minus1; ++i)
                HD_TRY(b.ue(&p.run_length_minus1[i]));
            break;
        case 2:
            // One rectangle fewer than there are groups: the last group takes the macroblocks that
            // no rectangle covers, so it has no corners of its own.
            for (uint32_t i = 0; i < p.num_slice_groups_minus1; ++i) {
                HD_TRY(b.ue(&p.top_left[i]));
                HD_TRY(b.ue(&p.bottom_right[i]));
            }
            break;
        case 3:
        case 4:
        case 5:
            HD_TRY(b.u(1, &p.slice_group_change_direction_flag));
            HD_TRY(b.ue(&p.slice_group_change_rate_minus1));
            break;
        case 6: {
            uint32_t mapUnitsMinus1 = 0;
            HD_TRY(b.ue(&mapUnitsMinus1));
            // The count is 2 to 8 here, so each id takes 1 to 3 bits; three groups need 2. The
            // index of the loop below is 64 bits wide so that it can pass a mapUnitsMinus1 of
            // 0xFFFFFFFF and end.
            const uint32_t width = CeilLog2(p.num_slice_groups_minus1 + 1);
            // The ids are not kept; once the unit is used up the rest would read as zeros.
            for (uint64_t i = 0; i <= mapUnitsMinus1 && b.reader()->BitsRemaining() > 0; ++i)
                HD_TRY(b.reader()->SkipBits(width));
            break;
        }
        // Map type 1 is computed by formula and carries no parameters, so there is nothing to
        // read.
        default:
            break;
        }
    }
    HD_TRY(b.ue(&p.num_ref_idx_l0_default_active_minus1));
    HD_TRY(b.ue(&p.num_ref_idx_l1_default_active_minus1));
    HD_TRY(b.u(1, &p.weighted_pred_flag));
    HD_TRY(b.u(2, &p.weighted_bipred_idc));
    HD_TRY(b.se(&p.pic_init_qp_minus26));
    HD_TRY(b.se(&p.pic_init_qs_minus26));
    HD_TRY(b.se(&p.chroma_qp_index_offset));
    HD_TRY(b.u(1, &p.deblocking_filter_control_present_flag));
    HD_TRY(b.u(1, &p.constrained_intra_pred_flag));
    return b.u(1, &p.redundant_pic_cnt_present_flag);
}

// Reads the start of a slice header, up to the picture order count fields. It relies on info.sps,
// info.pps and info.nal_unit_type being set, as they decide both which fields exist and how wide
// they are.
uint32_t ParseSliceHeader(Bits& b, H264NalInfo& info) {
    H264SliceHeader& s = info.slice;
    HD_TRY(b.ue(&s.first_mb_in_slice));
    HD_TRY(b.ue(&s.slice_type));
    HD_TRY(b.ue(&s.pic_parameter_set_id));
    // The width comes from the SPS: log2_max_frame_num_minus4 = 0 means 4 bits, 4 means 8 bits.
    HD_TRY(b.u(info.sps.log2_max_frame_num_minus4 + 4, &s.frame_num));
    if (!info.sps.frame_mbs_only_flag) {
        HD_TRY(b.u(1, &s.field_pic_flag));
        if (s.field_pic_flag)
            HD_TRY(b.u(1, &s.bottom_field_flag));
    } else {
        // No field flags are coded for frame-only streams, so the values of an earlier slice in
        // the same record have to be cleared.
        s.field_pic_flag = 0;
        s.bottom_field_flag = 0;
    }
    // These three are coded only in some slices. Zeroing them first keeps a non-IDR slice from
    // showing the idr_pic_id of the IDR slice before it.
    s.idr_pic_id = 0;
    s.pic_order_cnt_lsb = 0;
    s.delta_pic_order_cnt_bottom = 0;
    if (info.nal_unit_type == 5)
        HD_TRY(b.ue(&s.idr_pic_id));
    if (info.sps.pic_order_cnt_type == 0) {
        HD_TRY(b.u(info.sps.log2_max_pic_order_cnt_lsb_minus4 + 4, &s.pic_order_cnt_lsb));
        // The bottom delta applies to frames only; a field picture has no second field to
        // describe.
        if (info.pps.bottom_field_pic_order_in_frame_present_flag && !s.field_pic_flag)
            HD_TRY(b.se(&s.delta_pic_order_cnt_bottom));
    }
    return 0;
}

// Reads the 255-extended type or size of an SEI message.
uint32_t SeiNumber(Bits& b, uint32_t* value, uint32_t* bitCount) {
    // The sum is 64 bits wide and saturates at 0xFFFFFFFF instead of wrapping to a small number.
    // Bytes 255, 255, 10 give 520 and add 24 to *bitCount.
    uint64_t sum = 0;
    uint32_t byte = 0;
    do {
        b.u(8, &byte);
        sum += byte;
        *bitCount += 8;
    } while (byte == 255);
    *value = sum > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
    return 0;
}

// Skips what is left of a payload of payloadBits after read bits, in steps of at most 8 bits.
void SkipPayloadRest(H264BitReader* r, uint64_t payloadBits, uint64_t read) {
    // The test for remaining data ends the loop early when a message declares more bytes than the
    // unit holds. With 24 payload bits of which 9 were read, the steps are 8 and 7.
    while (read < payloadBits && r->BitsRemaining() > 0) {
        const uint64_t step = payloadBits - read < 8 ? payloadBits - read : 8;
        r->SkipBits(static_cast<uint32_t>(step));
        read += step;
    }
}

// Returns 0 and sets *reported when the parse ended at the trailing stop bit.
uint32_t ParseSei(Bits& b, H264NalInfo& info, uint32_t* seiBits, bool* reported) {
    H264BitReader* r = b.reader();
    H264Sei& sei = info.sei;
    const H264Vui& vui = info.vui;
    uint32_t count = 0;
    *reported = false;
    // A unit cut short has no stop bit: the end of the data ends the messages too.
    while (r->BitsRemaining() > 0) {
        uint32_t type = 0, size = 0;
        SeiNumber(b, &type, &count);
        SeiNumber(b, &size, &count);
        // Widened before the multiplication, since a size near the 32-bit limit times 8 would not
        // fit.
        const uint64_t payloadBits = static_cast<uint64_t>(size) * 8;
        const uint64_t start = r->BitPosition();
        if (type == 0 || type == 1) {
            if (type == 0) {
                sei.kinds |= kSeiBufferingPeriod;
                HD_TRY(ReadUe(r, &sei.seq_parameter_set_id, nullptr));
                const H264HrdParameters* hrds[2] = {
                    vui.nal_hrd_parameters_present_flag ? &vui.nal_hrd : nullptr,
                    vui.vcl_hrd_parameters_present_flag ? &vui.vcl_hrd : nullptr};
                for (const H264HrdParameters* h : hrds) {
                    if (!h)
                        continue;
                    const uint32_t len = h->initial_cpb_removal_delay_length_minus1 + 1;
                    // The extra limit of 32 protects the lists when the record still holds a
                    // cpb_cnt_minus1 that ParseHrd refused.
                    for (uint32_t i = 0; i <= h->cpb_cnt_minus1 && i < 32; ++i) {
                        r->ReadBits(len, &sei.initial_cpb_removal_delay[i]);
                        r->ReadBits(len, &sei.initial_cpb_removal_delay_offset[i]);
                    }
                }
            } else {
                sei.kinds |= kSeiPictureTiming;
                if (vui.nal_hrd_parameters_present_flag || vui.vcl_hrd_parameters_present_flag) {
                    r->ReadBits(vui.nal_hrd.cpb_removal_delay_length_minus1 + 1, &sei.cpb_removal_delay);
                    r->ReadBits(vui.nal_hrd.dpb_output_delay_length_minus1 + 1, &sei.dpb_output_delay);
                }
            }
            // Measured from the reader's position, because the ue(v) id and the HRD lengths make
            // the decoded part vary in size.
            const uint64_t read = r->BitPosition() - start;
            if (read >= payloadBits)
                return 0;
            SkipPayloadRest(r, payloadBits, read);
        } else {
            SkipPayloadRest(r, payloadBits, 0);
        }
        count += size * 8;
        uint32_t stop = 0;
        // Peeked, not read: if the bit is 0 it is the first bit of the next message's type and
        // must stay in the reader. If it is 1, the alignment below drops it with the zero bits
        // that fill its byte.
        r->PeekBits(1, &stop);
        if (stop) {
            r->AlignToByte();
            *seiBits = count;
            *reported = true;
            return 0;
        }
    }
    return 0;
}

} // namespace

// Checks the header, then dispatches on the unit type. *bitCount is written only on success, so
// callers must not use it after an error.
uint32_t ParseH264Nal(H264NalInfo* info, H264BitReader* reader, uint32_t* bitCount) {
    if (!info || !reader)
        return kH264ErrInvalidArg;
    Bits b(reader);
    HD_TRY(b.u(1, &info->forbidden_zero_bit));
    if (info->forbidden_zero_bit)
        return kH264ErrForbiddenBit;
    HD_TRY(b.u(2, &info->nal_ref_idc));
    HD_TRY(b.u(5, &info->nal_unit_type));
    // The header is 1 + 2 + 5 bits. Routines that report their length add to this; an access unit
    // delimiter, for instance, ends at 8 + 3 = 11.
    uint32_t count = 8;
    switch (info->nal_unit_type) {
    case kNalSps: {
        // A new Bits starts its count here, after the header, so the 8 above is not added twice.
        Bits sub(reader);
        const uint32_t err = ParseSps(sub, *info);
        if (err)
            return err;
        count += sub.Count();
        break;
    }
    case kNalPps: {
        Bits sub(reader);
        // Only a count beyond the record's lists is reported; other faults of a PPS are not.
        if (ParsePps(sub, info->pps) == kH264ErrValueOutOfRange)
            return kH264ErrValueOutOfRange;
        count += sub.Count();
        break;
    }
    case kNalSlice:
    case kNalIdrSlice: {
        Bits sub(reader);
        // The result is dropped: a slice header cut short does not fail the call, and its bits are
        // not added, so the count stays 8.
        ParseSliceHeader(sub, *info);
        break;
    }
    case kNalAud:
        HD_TRY(b.u(3, &info->primary_pic_type));
        count += 3;
        break;
    case kNalSei: {
        Bits sub(reader);
        uint32_t seiBits = 0;
        bool reported = false;
        ParseSei(sub, *info, &seiBits, &reported);
        if (reported)
            count += seiBits;
        break;
    }
    case kNalEndOfSequence:
        break;
    default:
        return kH264ErrUnknownNalType;
    }
    if (bitCount)
        *bitCount = count;
    return 0;
}

} // namespace hdauthor
