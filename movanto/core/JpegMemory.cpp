#include "core/JpegMemory.h"

#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace {

// The compressor's client data is its encode context.
JpegEncodeContext* EncodeOf(j_compress_ptr info) {
    return static_cast<JpegEncodeContext*>(info->client_data);
}
JpegDecodeContext* DecodeOf(j_decompress_ptr info) {
    return static_cast<JpegDecodeContext*>(info->client_data);
}

void InitDestination(j_compress_ptr info) {
    JpegEncodeContext* c = EncodeOf(info);
    const int64_t needed = int64_t(info->image_width) * info->image_height * 3 + c->startOffset;
    if (needed > INT32_MAX)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    if (c->capacity < needed) {
        auto* grown = static_cast<uint8_t*>(malloc(size_t(needed)));
        if (!grown)
            ERREXIT(info, JERR_OUT_OF_MEMORY);
        if (c->buffer) {
            memcpy(grown, c->buffer, size_t(std::min(c->capacity, c->startOffset)));
            free(c->buffer);
        }
        c->buffer = grown;
        c->capacity = int32_t(needed);
    }
    info->dest->next_output_byte = c->buffer + c->startOffset;
    info->dest->free_in_buffer = size_t(c->capacity - c->startOffset);
    c->writtenLength = 0;
    c->state = 2;
}

// Called when the buffer is full: it grows (doubling), so that nothing is written past it and
// no compressed data are lost.
boolean EmptyOutputBuffer(j_compress_ptr info) {
    JpegEncodeContext* c = EncodeOf(info);
    const int64_t grownSize = std::max<int64_t>(int64_t(c->capacity) * 2, c->capacity + 65536);
    if (grownSize > INT32_MAX)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    auto* grown = static_cast<uint8_t*>(realloc(c->buffer, size_t(grownSize)));
    if (!grown)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    const int32_t used = c->capacity;
    c->buffer = grown;
    c->capacity = int32_t(grownSize);
    c->writtenLength = used;
    info->dest->next_output_byte = c->buffer + used;
    info->dest->free_in_buffer = size_t(c->capacity - used);
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    JpegEncodeContext* c = EncodeOf(info);
    c->writtenLength = int32_t(info->dest->next_output_byte - c->buffer);
    c->state = 3;
}

void InitSource(j_decompress_ptr info) {
    JpegDecodeContext* c = DecodeOf(info);
    info->src->next_input_byte = c->buffer + c->startOffset;
    info->src->bytes_in_buffer = size_t(std::max(0, c->size - c->startOffset));
    c->consumed = 0;
}

// The data ran out: an end-of-image marker ends the picture (a truncated picture decodes as
// far as it goes).
boolean FillInputBuffer(j_decompress_ptr info) {
    JpegDecodeContext* c = DecodeOf(info);
    if (!c)
        return FALSE;
    if (info->src->bytes_in_buffer > 0)
        return TRUE;
    WARNMS(info, JWRN_JPEG_EOF);
    info->src->next_input_byte = c->endMarker;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    if (count <= 0)
        return;
    JpegDecodeContext* c = DecodeOf(info);
    const size_t skip = std::min(size_t(count), info->src->bytes_in_buffer);
    info->src->next_input_byte += skip;
    info->src->bytes_in_buffer -= skip;
    if (c)
        c->consumed += int32_t(count);
}

void TermSource(j_decompress_ptr info) {
    JpegDecodeContext* c = DecodeOf(info);
    if (!c)
        return;
    c->buffer = nullptr;
    c->size = 0;
    c->consumed = 0;
}

void ErrorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    info->err->format_message(info, manager->message);
    longjmp(manager->jump, 1);
}

void OutputMessage(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    info->err->format_message(info, manager->message);
}

// Palette or masks between the header and the rows.
int64_t ExtraRoom(uint32_t compression, int32_t bitCount) {
    if (compression == BI_RGB && bitCount < 16)
        return (int64_t(1) << bitCount) * 4;
    if (compression == BI_BITFIELDS)
        return 12;
    if (compression == mmioFOURCC('R', 'G', 'B', 'A'))
        return 16;
    return 0;
}

int32_t Stride(int32_t width, int32_t bitCount) {
    return width > 0 ? int32_t(((int64_t(width) * bitCount + 31) / 32) * 4) : 0;
}

bool HasRows(uint32_t compression) {
    return compression == BI_RGB || compression == BI_BITFIELDS ||
           compression == mmioFOURCC('R', 'G', 'B', 'A') || compression == mmioFOURCC('Y', 'U', 'Y', '2') ||
           compression == mmioFOURCC('Y', 'U', 'Y', 'V') || compression == mmioFOURCC('Y', 'U', 'N', 'V') ||
           compression == mmioFOURCC('V', '4', '2', '2');
}

} // namespace

jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager* manager) {
    jpeg_std_error(&manager->base);
    manager->base.error_exit = ErrorExit;
    manager->base.output_message = OutputMessage;
    manager->message[0] = '\0';
    return &manager->base;
}

void JpegEncodeContext::ClearBuffer() {
    buffer = nullptr;
    capacity = 0;
    writtenLength = 0;
    state = 0;
}

void JpegEncodeContext::FreeBuffer() {
    free(buffer);
    buffer = nullptr;
    capacity = 0;
    writtenLength = 0;
    state = 0;
}

int JpegEncodeContext::SetupDestination(jpeg_destination_mgr* manager) {
    manager->next_output_byte = buffer;
    manager->free_in_buffer = size_t(capacity);
    manager->init_destination = InitDestination;
    manager->empty_output_buffer = EmptyOutputBuffer;
    manager->term_destination = TermDestination;
    return 1;
}

BOOL JpegEncodeContext::GetCompressed(int32_t* length, uint8_t** data) const {
    if (!buffer)
        return FALSE;
    if (length)
        *length = writtenLength;
    if (data)
        *data = buffer;
    return writtenLength > 0;
}

void JpegDecodeContext::InitContext() {
    *this = JpegDecodeContext();
}

void JpegDecodeContext::FreeBitmap() {
    buffer = nullptr;
    free(bitmap);
    bitmap = nullptr;
    bitmapSize = width = height = attached = 0;
}

int JpegDecodeContext::SetupSource(jpeg_source_mgr* manager) {
    manager->init_source = InitSource;
    manager->fill_input_buffer = FillInputBuffer;
    manager->skip_input_data = SkipInputData;
    manager->resync_to_restart = jpeg_resync_to_restart;
    manager->term_source = TermSource;
    manager->next_input_byte = nullptr;
    manager->bytes_in_buffer = 0;
    return 1;
}

BOOL JpegDecodeContext::AttachSource(const uint8_t* data, int32_t dataSize, int32_t offset) {
    if (!data)
        return FALSE;
    buffer = data;
    size = dataSize;
    startOffset = offset;
    attached = 1;
    return TRUE;
}

BOOL JpegDecodeContext::PrepareBitmap(int32_t w, int32_t h, uint32_t compression, int32_t bitCount,
                                      int32_t minImageSize) {
    if (bitCount <= 0 || bitCount > 32 || h < 0)
        return FALSE;
    const int32_t stride = Stride(w, bitCount);
    const int64_t rows = int64_t(stride) * h;
    const int64_t imageSize = std::max<int64_t>(rows, minImageSize);
    const int64_t extra = ExtraRoom(compression, bitCount);
    const int64_t needed = 40 + extra + imageSize;
    if (needed > INT32_MAX)
        return FALSE;
    if (!bitmap || bitmapSize < needed) {
        free(bitmap);
        bitmap = static_cast<uint8_t*>(calloc(1, size_t(needed)));
        bitmapSize = bitmap ? int32_t(needed) : 0;
        if (!bitmap)
            return FALSE;
    }
    BITMAPINFOHEADER* header = Header();
    memset(header, 0, sizeof(BITMAPINFOHEADER));
    header->biSize = 40;
    header->biWidth = w;
    header->biHeight = h;
    header->biPlanes = 1;
    header->biBitCount = WORD(bitCount);
    header->biCompression = compression;
    header->biSizeImage = DWORD(rows);
    width = w;
    height = h;
    return TRUE;
}

uint8_t* JpegDecodeContext::GetRow(int32_t row) const {
    if (!bitmap)
        return nullptr;
    const BITMAPINFOHEADER* header = Header();
    if (!HasRows(header->biCompression))
        return bitmap + 40;
    // Rows start behind the palette or masks, so that writing them never overwrites those.
    return bitmap + 40 + ExtraRoom(header->biCompression, header->biBitCount) +
           int64_t(row) * Stride(header->biWidth, header->biBitCount);
}
