/*
 * Decodes Ogg Vorbis from a path or a caller's memory block by giving vorbisfile one of two sets
 * of I/O callbacks. Open and OpenMemory first close what was open and set the open flag once
 * vorbisfile has accepted the source; the methods that use the OggVorbis_File test that flag
 * first. Read gathers samples in a loop and keeps a decoding error in lastError, which Close and a
 * Seek on an open decoder clear.
 */
#include "Formate/import/OggVorbisDecoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A memory block read as a file by vorbisfile.
struct TMemorySource {
    const unsigned char* data = nullptr;
    size_t size = 0;
    // Stays within 0..size: MemoryRead and MemorySeek both keep it there, so size - at cannot
    // wrap.
    size_t at = 0;
};

size_t MemoryRead(void* out, size_t size, size_t count, void* source) {
    auto* m = static_cast<TMemorySource*>(source);
    if (size == 0)
        return 0;
    // Hands out whole items only: with 10 bytes left, size 4 and count 5, it copies 2 items and
    // leaves 2 bytes unread.
    const size_t items = std::min(count, (m->size - m->at) / size);
    std::memcpy(out, m->data + m->at, items * size);
    m->at += items * size;
    return items;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<TMemorySource*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = ogg_int64_t(m->at);
    else if (whence == SEEK_END)
        base = ogg_int64_t(m->size);
    else if (whence != SEEK_SET)
        return -1;
    // Compares without forming base + offset, so a huge offset cannot overflow. With size 100 and
    // at 40, SEEK_CUR takes -40 to 60; the end itself is a valid position.
    if (offset < -base || offset > ogg_int64_t(m->size) - base)
        return -1;
    m->at = size_t(base + offset);
    return 0;
}

long MemoryTell(void* source) {
    return long(static_cast<TMemorySource*>(source)->at);
}

int FileSeek(void* f, ogg_int64_t offset, int whence) {
    return fseeko(static_cast<FILE*>(f), off_t(offset), whence);
}

int FileClose(void* f) {
    return fclose(static_cast<FILE*>(f));
}

long FileTell(void* f) {
    return long(ftello(static_cast<FILE*>(f)));
}

size_t FileRead(void* out, size_t size, size_t count, void* f) {
    return fread(out, size, count, static_cast<FILE*>(f));
}

// The header spells these codes as plain numbers to stay free of vorbisfile.h; the build stops
// here if they ever differ.
static_assert(COggVorbisDecoder::kNotOpened == OV_EREAD && COggVorbisDecoder::kInvalidArgument == OV_EINVAL,
              "the decoder's codes are vorbisfile's");

} // namespace

struct COggVorbisDecoder::TImpl {
    OggVorbis_File file{};
    bool open = false;
    int lastError = 0;
    // vorbisfile keeps this member's address as its data source, so it must stay in place until
    // ov_clear.
    TMemorySource memory;
};

COggVorbisDecoder::COggVorbisDecoder() : m_Impl(new TImpl) {}

COggVorbisDecoder::~COggVorbisDecoder() {
    Close();
}

int COggVorbisDecoder::Open(const char* path) {
    Close();
    FILE* f = path && *path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return OV_EREAD;
    // With FileClose in the set, ov_clear closes the FILE after a successful open; Close must not
    // do it again.
    const ov_callbacks callbacks{FileRead, FileSeek, FileClose, FileTell};
    const int r = ov_open_callbacks(f, &m_Impl->file, nullptr, 0, callbacks);
    if (r != 0) {
        // A failed open leaves the file to its opener.
        std::fclose(f);
        m_Impl->file = OggVorbis_File{};
        return r;
    }
    m_Impl->open = true;
    return 0;
}

int COggVorbisDecoder::OpenMemory(const void* data, size_t size) {
    Close();
    if (!data && size)
        return OV_EREAD;
    m_Impl->memory = TMemorySource{static_cast<const unsigned char*>(data), size, 0};
    // No close callback: the block stays the caller's, and ov_clear releases only vorbisfile's own
    // data.
    const ov_callbacks callbacks{MemoryRead, MemorySeek, nullptr, MemoryTell};
    const int r = ov_open_callbacks(&m_Impl->memory, &m_Impl->file, nullptr, 0, callbacks);
    if (r != 0) {
        m_Impl->file = OggVorbis_File{};
        return r;
    }
    m_Impl->open = true;
    return 0;
}

void COggVorbisDecoder::Close() {
    if (m_Impl && m_Impl->open) {
        ov_clear(&m_Impl->file);
        m_Impl->open = false;
    }
    if (m_Impl)
        m_Impl->lastError = 0;
}

bool COggVorbisDecoder::IsOpen() const {
    return m_Impl->open;
}

int COggVorbisDecoder::Links() const {
    return m_Impl->open ? int(ov_streams(&m_Impl->file)) : 0;
}

bool COggVorbisDecoder::Format(int link, TOggVorbisFormat* format) const {
    if (!format || !m_Impl->open || link < kWholeFile || link >= Links())
        return false;
    OggVorbis_File* vf = &m_Impl->file;
    // Link 0 stands in for the whole file because ov_info with -1 may describe the link being
    // decoded, which changes as reading goes on.
    const vorbis_info* vi = ov_info(vf, link == kWholeFile ? 0 : link);
    if (!vi)
        return false;
    format->channels = vi->channels;
    format->sampleRate = vi->rate > 0 && vi->rate <= 0x7FFFFFFF ? int32_t(vi->rate) : 0;
    const ogg_int64_t total = ov_pcm_total(vf, link);
    format->frames = total >= 0 ? total : -1;
    const long bits = ov_bitrate(vf, link);
    format->bitRate = bits > 0 ? bits : 0;
    return true;
}

bool COggVorbisDecoder::SameFormatThroughout() const {
    if (!m_Impl->open)
        return false;
    const vorbis_info* first = ov_info(&m_Impl->file, 0);
    // A file with one link skips the loop and counts as uniform.
    for (int link = 1; first && link < Links(); ++link) {
        const vorbis_info* other = ov_info(&m_Impl->file, link);
        if (!other || other->channels != first->channels || other->rate != first->rate)
            return false;
    }
    return first != nullptr;
}

int COggVorbisDecoder::CommentCount() const {
    const vorbis_comment* vc = m_Impl->open ? ov_comment(&m_Impl->file, 0) : nullptr;
    return vc && vc->comments > 0 && vc->user_comments && vc->comment_lengths ? vc->comments : 0;
}

const char* const* COggVorbisDecoder::Comments() const {
    // A count above 0 proves that the comment block and both arrays exist, so the second
    // ov_comment needs no test. The arrays belong to vorbisfile and end with Close.
    return CommentCount() ? ov_comment(&m_Impl->file, 0)->user_comments : nullptr;
}

const int* COggVorbisDecoder::CommentLengths() const {
    return CommentCount() ? ov_comment(&m_Impl->file, 0)->comment_lengths : nullptr;
}

int COggVorbisDecoder::Seek(int64_t frame) {
    if (!m_Impl->open)
        return OV_EINVAL;
    m_Impl->lastError = 0;
    return ov_pcm_seek(&m_Impl->file, frame);
}

int64_t COggVorbisDecoder::Read(void* out, int64_t bytes, bool firstLinkOnly) {
    m_Impl->lastError = 0;
    if (!m_Impl->open || !out || bytes <= 0) {
        // A closed decoder asked for bytes reports OV_EINVAL; a request for 0 bytes, or a null out
        // on an open decoder, returns 0 without an error.
        m_Impl->lastError = m_Impl->open || bytes == 0 ? 0 : OV_EINVAL;
        return 0;
    }
    auto* to = static_cast<char*>(out);
    int64_t done = 0;
    while (done < bytes) {
        int link = 0;
        // ov_read takes an int and may return less than asked, hence the capped request and the
        // loop.
        const int ask = int(std::min<int64_t>(bytes - done, 65536));
        const long got = ov_read(&m_Impl->file, to + done, ask, 0, 2, 1, &link);
        if (got == OV_HOLE)
            continue; // a gap in the pages: decoding goes on behind it
        if (got < 0) {
            m_Impl->lastError = int(got);
            break;
        }
        // ov_read has already written the next link's samples behind done; leaving them out of the
        // count keeps them from the caller.
        if (got == 0 || (firstLinkOnly && link != 0))
            break; // the end, or the next stream of a chain
        done += got;
    }
    return done;
}

int COggVorbisDecoder::LastError() const {
    return m_Impl->lastError;
}
