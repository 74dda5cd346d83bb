/*
 * Puts a small reader in front of the import layer's decoder. Open checks the format of the whole
 * file and stores it, Read uses that stored format to turn frames into bytes and back, and Close
 * clears it. The two free functions open a temporary reader just to test a file or to copy its
 * format.
 */
#include "project/OggImport.h"

#include "Formate/import/OggVorbisDecoder.h"

struct COggVorbisReader::TImpl {
    COggVorbisDecoder decoder;
};

COggVorbisReader::COggVorbisReader() : m_Impl(new TImpl) {}

COggVorbisReader::~COggVorbisReader() {
    Close();
}

HRESULT COggVorbisReader::Open(const char* path) {
    Close();
    if (!path || !*path || m_Impl->decoder.Open(path) != 0)
        return E_FAIL;
    TOggVorbisFormat whole;
    // Chained streams of another format cannot be read as one sample.
    if (!m_Impl->decoder.Format(COggVorbisDecoder::kWholeFile, &whole) || whole.channels < 1 ||
        whole.channels > 2 || whole.sampleRate <= 0 || whole.sampleRate > 1000000 || whole.frames < 0 ||
        !m_Impl->decoder.SameFormatThroughout()) {
        Close();
        return E_FAIL;
    }
    m_Info.channels = whole.channels;
    m_Info.sampleRate = whole.sampleRate;
    m_Info.frames = whole.frames;
    return S_OK;
}

int32_t COggVorbisReader::Read(int16_t* buffer, int32_t frames) {
    const bool open = m_Impl->decoder.IsOpen();
    if (!open || !buffer || frames <= 0)
        return open && frames == 0 ? 0 : -1;
    // Two bytes a sample: in stereo a frame is 4 bytes, so 1000 frames ask for 4000 bytes, and
    // 4000 bytes got count as 1000 frames. Open lets through 1 or 2 channels only, so the divisor
    // is never 0.
    const int frameBytes = 2 * m_Info.channels;
    // Little-endian signed 16-bit: the layout of the program's 16-bit samples; every link of a
    // chain, one after the other.
    const int64_t got = m_Impl->decoder.Read(buffer, int64_t(frames) * frameBytes, false);
    if (m_Impl->decoder.LastError() != 0)
        return -1;
    return static_cast<int32_t>(got / frameBytes);
}

void COggVorbisReader::Close() {
    if (m_Impl)
        m_Impl->decoder.Close();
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
