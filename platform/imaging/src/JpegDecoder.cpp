// The one JPEG decoder over libjpeg and the program's memory source and error manager.
#include "imaging/JpegDecoder.h"
#include "imaging/JpegMemory.h"

#include <jerror.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <new>

namespace {

// Decodes a JPEG held in memory, either to BGR or BGRA rows or to raw YCbCr planes. Open reads the
// header and fills the stream facts; one decode call may follow, after which Open is needed again.
// libjpeg reports fatal errors by a jump, so each entry point that runs the library sets its own
// landing place and returns false from it. Warnings don't stop decoding: they are counted, and a
// premature end of data is remembered so that strict mode can reject the image.
struct DecoderErrors {
    // Must stay the first member, because EmitMessage casts libjpeg's error pointer back to this
    // structure.
    JpegErrorManager manager;
    bool truncated;
};

// Negative levels are warnings; trace messages are dropped. Each warning replaces the previous
// text.
void EmitMessage(j_common_ptr info, int level) {
    if (level >= 0)
        return;
    auto* errors = reinterpret_cast<DecoderErrors*>(info->err);
    if (info->err->msg_code == JWRN_JPEG_EOF)
        errors->truncated = true;
    info->err->format_message(info, errors->manager.message);
    info->err->num_warnings++;
}

} // namespace

struct JpegDecoder::State {
    jpeg_decompress_struct info{};
    DecoderErrors errors{};
    jpeg_source_mgr manager{};
    JpegMemorySource source;
    JpegStreamInfo stream;
    // Set once jpeg_create_decompress has returned, so that only a constructed decompressor is
    // destroyed.
    bool created = false;
    bool open = false;    // a header was read and nothing decoded yet
    bool strict = false;
};

JpegDecoder::JpegDecoder() : m(new State) {}

JpegDecoder::~JpegDecoder() {
    if (m->created)
        jpeg_destroy_decompress(&m->info);
}

// Can be called repeatedly; the previous decompressor and all results are dropped first. The data
// is attached by pointer for the later decode, so the caller should keep it alive until then.
bool JpegDecoder::Open(const uint8_t* data, size_t size, bool strict) {
    if (m->created) {
        jpeg_destroy_decompress(&m->info);
        m->created = false;
    }
    m->open = false;
    m->strict = strict;
    m->stream = JpegStreamInfo();
    m->errors = DecoderErrors{};
    // The source takes a 32-bit signed size, hence the upper limit.
    if (!data || size < 4 || size > size_t(INT32_MAX))
        return false;
    m->info = jpeg_decompress_struct{};
    m->info.err = InitJpegErrorManager(&m->errors.manager);
    m->errors.manager.base.emit_message = EmitMessage;
    // Set before the first library call that can fail. A jump from the header leaves open false
    // and created true, so the next Open or the destructor still frees the decompressor.
    if (setjmp(m->errors.manager.jump))
        return false;
    jpeg_create_decompress(&m->info);
    m->created = true;
    m->source = JpegMemorySource();
    m->source.AttachSource(data, int32_t(size), 0);
    SetupJpegSource(&m->info, &m->manager, &m->source);
    jpeg_read_header(&m->info, TRUE);
    if (m->info.image_width == 0 || m->info.image_height == 0 || m->info.image_width > INT32_MAX ||
        m->info.image_height > INT32_MAX || (strict && m->errors.truncated))
        return false;
    JpegStreamInfo& s = m->stream;
    s.width = int32_t(m->info.image_width);
    s.height = int32_t(m->info.image_height);
    s.components = m->info.num_components;
    s.ycbcr = m->info.jpeg_color_space == JCS_YCbCr;
    s.progressive = m->info.progressive_mode != 0;
    for (int k = 0; k < std::min(4, m->info.num_components); ++k) {
        s.hSampling[k] = m->info.comp_info[k].h_samp_factor;
        s.vSampling[k] = m->info.comp_info[k].v_samp_factor;
    }
    m->open = true;
    return true;
}

const JpegStreamInfo& JpegDecoder::Info() const {
    return m->stream;
}

// Denominators other than 2, 4 and 8 count as 1. A width of 1001 at 8 gives (1001 + 7) / 8 = 126.
void JpegDecoder::ScaledSize(int denominator, int32_t* width, int32_t* height) const {
    // libjpeg's rounding: up.
    const int d = denominator == 2 || denominator == 4 || denominator == 8 ? denominator : 1;
    if (width)
        *width = int32_t((int64_t(m->stream.width) + d - 1) / d);
    if (height)
        *height = int32_t((int64_t(m->stream.height) + d - 1) / d);
}

bool JpegDecoder::DecodeRows(const PixelRows& target, int denominator) {
    if (!m->open || !target.top)
        return false;
    // Cleared before decoding starts, so a failed attempt can't be resumed either.
    m->open = false;
    int32_t width = 0, height = 0;
    ScaledSize(denominator, &width, &height);
    if (target.width < width || target.height < height)
        return false;
    jpeg_decompress_struct& info = m->info;
    // The jump target set in Open died with that call's frame, so it has to be set again here.
    if (setjmp(m->errors.manager.jump))
        return false;
    info.scale_num = 1;
    info.scale_denom = unsigned(denominator == 2 || denominator == 4 || denominator == 8 ? denominator : 1);
    info.out_color_space = target.layout == PixelLayout::Bgr24 ? JCS_EXT_BGR : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    // Checks the library's final sizes before any row is written into the target.
    if (info.output_components != target.BytesPerPixel() || int64_t(info.output_width) > target.width ||
        int64_t(info.output_height) > target.height)
        return false;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = target.Row(int32_t(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // In strict mode a truncated image fails only here, after its rows have been written.
    return !(m->strict && m->errors.truncated);
}

// Takes three-component streams only and skips upsampling. The planes point into buffer and hold
// until it is resized or destroyed.
bool JpegDecoder::DecodeRawPlanes(std::vector<uint8_t>* buffer, uint8_t* planes[3], int32_t strides[3]) {
    if (!m->open || !buffer || m->info.num_components != 3)
        return false;
    m->open = false;
    jpeg_decompress_struct& info = m->info;
    if (setjmp(m->errors.manager.jump))
        return false;
    info.raw_data_out = TRUE;
    info.out_color_space = JCS_YCbCr;
    jpeg_start_decompress(&info);
    const int group = info.max_v_samp_factor * DCTSIZE;
    // Raw output comes in whole groups, so the height is rounded up. With a vertical factor of 2 a
    // group is 16 rows: 1001 becomes 1008, and a half-height plane gets 504.
    const int64_t totalRows = (int64_t(info.output_height) + group - 1) / group * group;
    int64_t offsets[4] = {0, 0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const jpeg_component_info& comp = info.comp_info[k];
        strides[k] = int32_t(comp.width_in_blocks * DCTSIZE);
        const int64_t rows = totalRows * comp.v_samp_factor / info.max_v_samp_factor;
        offsets[k + 1] = offsets[k] + int64_t(strides[k]) * rows;
    }
    if (offsets[3] > INT32_MAX)
        return false;
    // A large enough buffer is reused and never shrunk.
    if (buffer->size() < size_t(offsets[3])) {
        // Grown in a nothrow form: an exception must not cross the library's jump.
        std::vector<uint8_t> grown;
        try {
            grown.resize(size_t(offsets[3]));
        } catch (const std::bad_alloc&) {
            return false;
        }
        buffer->swap(grown);
    }
    for (int k = 0; k < 3; ++k)
        planes[k] = buffer->data() + offsets[k];
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[3][4 * DCTSIZE];
        JSAMPARRAY arrays[3];
        const int64_t done = info.output_scanline;
        for (int k = 0; k < 3; ++k) {
            const int perCall = info.comp_info[k].v_samp_factor * DCTSIZE;
            // Maps the output row to the plane's own row: at output row 16 a half-height plane
            // continues at row 8.
            const int64_t first = done * info.comp_info[k].v_samp_factor / info.max_v_samp_factor;
            for (int i = 0; i < perCall && i < 4 * DCTSIZE; ++i)
                rows[k][i] = planes[k] + int64_t(strides[k]) * (first + i);
            arrays[k] = rows[k];
        }
        if (jpeg_read_raw_data(&info, arrays, JDIMENSION(group)) == 0)
            return false;
    }
    jpeg_finish_decompress(&info);
    return !(m->strict && m->errors.truncated);
}

bool JpegDecoder::Truncated() const {
    return m->errors.truncated;
}

// Returns 0 while no decompressor exists, for instance after Open refused its arguments.
int JpegDecoder::Warnings() const {
    return m->created ? int(m->errors.manager.base.num_warnings) : 0;
}

// The text belongs to the decoder; a later warning or Open overwrites it.
const char* JpegDecoder::Message() const {
    return m->errors.manager.message;
}
