#include "project/OggImport.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

struct COggVorbisReader::TImpl {
    OggVorbis_File file{};
    bool open = false;
    int section = -1;
};

COggVorbisReader::COggVorbisReader() : m_Impl(new TImpl) {}

COggVorbisReader::~COggVorbisReader() {
    Close();
}

HRESULT COggVorbisReader::Open(const char* path) {
    Close();
    if (!path || !*path)
        return E_FAIL;
    // ov_fopen takes the FILE and closes it with the stream.
    if (ov_fopen(path, &m_Impl->file) != 0)
        return E_FAIL;
    m_Impl->open = true;
    const vorbis_info* vi = ov_info(&m_Impl->file, -1);
    const ogg_int64_t total = ov_pcm_total(&m_Impl->file, -1);
    if (!vi || vi->channels < 1 || vi->channels > 2 || vi->rate <= 0 || vi->rate > 1000000 || total < 0) {
        Close();
        return E_FAIL;
    }
    // Chained streams of another format cannot be read as one sample.
    for (long link = 1; link < ov_streams(&m_Impl->file); ++link) {
        const vorbis_info* other = ov_info(&m_Impl->file, static_cast<int>(link));
        if (!other || other->channels != vi->channels || other->rate != vi->rate) {
            Close();
            return E_FAIL;
        }
    }
    m_Info.channels = vi->channels;
    m_Info.sampleRate = static_cast<int32_t>(vi->rate);
    m_Info.frames = total;
    return S_OK;
}

int32_t COggVorbisReader::Read(int16_t* buffer, int32_t frames) {
    if (!m_Impl->open || !buffer || frames <= 0)
        return m_Impl->open && frames == 0 ? 0 : -1;
    const int frameBytes = 2 * m_Info.channels;
    char* out = reinterpret_cast<char*>(buffer);
    const int64_t wanted = static_cast<int64_t>(frames) * frameBytes;
    int64_t got = 0;
    while (got < wanted) {
        const int ask = static_cast<int>(std::min<int64_t>(wanted - got, 65536));
        // Little-endian signed 16-bit: the layout of the program's 16-bit samples.
        const long n = ov_read(&m_Impl->file, out + got, ask, 0, 2, 1, &m_Impl->section);
        if (n == 0)
            break;
        if (n < 0) {
            if (n == OV_HOLE)
                continue; // a gap in the pages: the decoder goes on after it
            return -1;
        }
        got += n;
    }
    return static_cast<int32_t>(got / frameBytes);
}

void COggVorbisReader::Close() {
    if (m_Impl && m_Impl->open) {
        ov_clear(&m_Impl->file);
        m_Impl->open = false;
    }
    m_Info = TOggStreamInfo{};
}

bool IsOggVorbisFile(const char* path) {
    COggVorbisReader reader;
    return reader.Open(path) == S_OK;
}

HRESULT GetOggStreamInfo(const char* path, TOggStreamInfo* info) {
    if (!info)
        return E_POINTER;
    COggVorbisReader reader;
    if (reader.Open(path) != S_OK)
        return E_FAIL;
    *info = reader.Info();
    return S_OK;
}
