// libjpeg's destination and source managers over memory, and its error manager.
#include "imaging/JpegMemory.h"

#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace {

// The compressor's and decompressor's client data are their memory records.
JpegMemoryDestination* DestinationOf(j_compress_ptr info) {
    return static_cast<JpegMemoryDestination*>(info->client_data);
}
JpegMemorySource* SourceOf(j_decompress_ptr info) {
    return static_cast<JpegMemorySource*>(info->client_data);
}

void InitDestination(j_compress_ptr info) {
    JpegMemoryDestination* c = DestinationOf(info);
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
    JpegMemoryDestination* c = DestinationOf(info);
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
    JpegMemoryDestination* c = DestinationOf(info);
    c->writtenLength = int32_t(info->dest->next_output_byte - c->buffer);
    c->state = 3;
}

void InitSource(j_decompress_ptr info) {
    JpegMemorySource* c = SourceOf(info);
    info->src->next_input_byte = c->buffer + c->startOffset;
    info->src->bytes_in_buffer = size_t(std::max(0, c->size - c->startOffset));
    c->consumed = 0;
}

// The data ran out: an end-of-image marker ends the picture (a truncated picture decodes as
// far as it goes). The decoder asks only when its own copy of the count is zero; the count in
// the source record may not have been written back yet, so it says nothing and is never taken as
// data still there (answering "there is more" handed the same bytes back for ever).
boolean FillInputBuffer(j_decompress_ptr info) {
    JpegMemorySource* c = SourceOf(info);
    if (!c)
        return FALSE;
    WARNMS(info, JWRN_JPEG_EOF);
    info->src->next_input_byte = c->endMarker;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    if (count <= 0)
        return;
    JpegMemorySource* c = SourceOf(info);
    const size_t skip = std::min(size_t(count), info->src->bytes_in_buffer);
    info->src->next_input_byte += skip;
    info->src->bytes_in_buffer -= skip;
    if (c)
        c->consumed += int32_t(count);
}

void TermSource(j_decompress_ptr info) {
    JpegMemorySource* c = SourceOf(info);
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

} // namespace

jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager* manager) {
    jpeg_std_error(&manager->base);
    manager->base.error_exit = ErrorExit;
    manager->base.output_message = OutputMessage;
    manager->message[0] = '\0';
    return &manager->base;
}

void JpegMemoryDestination::ClearBuffer() {
    buffer = nullptr;
    capacity = 0;
    writtenLength = 0;
    state = 0;
}

void JpegMemoryDestination::FreeBuffer() {
    free(buffer);
    buffer = nullptr;
    capacity = 0;
    writtenLength = 0;
    state = 0;
}

BOOL JpegMemoryDestination::GetCompressed(int32_t* length, uint8_t** data) const {
    if (!buffer)
        return FALSE;
    if (length)
        *length = writtenLength;
    if (data)
        *data = buffer;
    return writtenLength > 0;
}

int SetupJpegDestination(jpeg_compress_struct* info, jpeg_destination_mgr* manager,
                         JpegMemoryDestination* destination) {
    manager->next_output_byte = destination->buffer;
    manager->free_in_buffer = size_t(destination->capacity);
    manager->init_destination = InitDestination;
    manager->empty_output_buffer = EmptyOutputBuffer;
    manager->term_destination = TermDestination;
    info->client_data = destination;
    info->dest = manager;
    return 1;
}

BOOL JpegMemorySource::AttachSource(const uint8_t* data, int32_t dataSize, int32_t offset) {
    if (!data)
        return FALSE;
    buffer = data;
    size = dataSize;
    startOffset = offset;
    attached = 1;
    return TRUE;
}

int SetupJpegSource(jpeg_decompress_struct* info, jpeg_source_mgr* manager, JpegMemorySource* source) {
    manager->init_source = InitSource;
    manager->fill_input_buffer = FillInputBuffer;
    manager->skip_input_data = SkipInputData;
    manager->resync_to_restart = jpeg_resync_to_restart;
    manager->term_source = TermSource;
    manager->next_input_byte = nullptr;
    manager->bytes_in_buffer = 0;
    info->client_data = source;
    info->src = manager;
    return 1;
}
