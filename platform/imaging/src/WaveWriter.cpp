/*
 * Turns a TWaveSpec into RIFF/WAVE header bytes and writes wave files through either multimedia
 * I/O chunks or a plain stdio stream. Both paths take their format record from
 * WriteWaveFormatRecord. The stdio writer puts down a header with zero sizes first, appends the
 * samples while counting them in m_bytes, and on Close rebuilds the header with the real sizes
 * over the first one. This works because the header's length depends on the spec alone, so m_spec
 * must stay as it was at Open.
 */
#include "imaging/WaveWriter.h"

#include "imaging/WaveDecoder.h"

#include <algorithm>
#include <cstring>

uint32_t WriteWaveFormatRecord(const TWaveSpec& spec, uint8_t* out) {
    std::memset(out, 0, kWaveFormatMax);
    const uint16_t block = spec.BlockAlign();
    // An extensible record announces itself here and carries the real format tag at the start of
    // its subformat GUID, completed by the fixed tail below.
    wavefmtex::FormatTag.Write(out, spec.extensible ? wavefmtextensible::kTag : spec.tag);
    wavefmtex::Channels.Write(out, spec.channels);
    wavefmtex::SamplesPerSec.Write(out, spec.rate);
    wavefmtex::AvgBytesPerSec.Write(out, spec.rate * block);
    wavefmtex::BlockAlign.Write(out, block);
    wavefmtex::BitsPerSample.Write(out, spec.bits);
    if (spec.extensible) {
        wavefmtex::ExtraSize.Write(out, wavefmtextensible::kExtraSize);
        wavefmtextensible::ValidBits.Write(out, spec.bits);
        wavefmtextensible::ChannelMask.Write(out, spec.channelMask);
        wavefmtextensible::SubFormatTag.Write(out, spec.tag);
        std::memcpy(out + wavefmtextensible::SubFormatTail.offset, wavefmtextensible::kGuidTail,
                    sizeof wavefmtextensible::kGuidTail);
        return wavefmtextensible::kSize;
    }
    // A requested size is kept only if it is one of the two plain record sizes; otherwise the tag
    // decides.
    if (spec.recordSize == wavefmtex::kSizePcm || spec.recordSize == wavefmtex::kSize)
        return spec.recordSize;
    // Formats other than PCM carry the size of their extra bytes.
    return spec.tag == TWaveSpec::kPcm ? wavefmtex::kSizePcm : wavefmtex::kSize;
}

TWaveHeaderLayout MakeWaveHeader(const TWaveSpec& spec, uint64_t dataBytes, uint8_t* out) {
    std::memset(out, 0, kWaveHeaderMax);
    // Clamped before narrowing, so a count beyond the limit cannot wrap to a small 32-bit size.
    const uint32_t data = uint32_t(std::min(dataBytes, kWaveDataMax));
    TWaveHeaderLayout layout;
    uint32_t at = riffform::kSize;
    riffchunk::Id.Write(out + at, RiffFourCC("fmt "));
    const uint32_t formatSize = WriteWaveFormatRecord(spec, out + at + riffchunk::kSize);
    riffchunk::Size.Write(out + at, formatSize);
    at += riffchunk::kSize + formatSize;
    if (spec.HasFact()) {
        riffchunk::Id.Write(out + at, RiffFourCC("fact"));
        riffchunk::Size.Write(out + at, 4);
        layout.factAt = at + riffchunk::kSize;
        const uint16_t block = spec.BlockAlign();
        // Sample frames, not bytes: 400 data bytes in 4-byte blocks give 100. A zero block size
        // gives 0 instead of a division by zero.
        recordfields::Field<uint32_t>{"dwSampleLength", 0}.Write(out + layout.factAt,
                                                                 block ? data / block : 0);
        at += riffchunk::kSize + 4;
    }
    riffchunk::Id.Write(out + at, RiffFourCC("data"));
    riffchunk::Size.Write(out + at, data);
    layout.dataSizeAt = at + riffchunk::Size.offset;
    layout.size = at + riffchunk::kSize;
    riffform::Id.Write(out, RiffFourCC("RIFF"));
    // The form counts the pad byte behind odd data.
    riffform::Size.Write(out, layout.size - riffchunk::kSize + data + (data & 1));
    riffform::Type.Write(out, RiffFourCC("WAVE"));
    return layout;
}

// On success the RIFF and data chunks are left open, and the caller must ascend out of data, then
// riff, to settle their sizes. After a failure the remaining file steps are skipped and the first
// error is returned.
MMRESULT MmioBeginWave(HMMIO file, const TWaveSpec& spec, MMCKINFO* riff, MMCKINFO* data, MMCKINFO* fmtOut) {
    *riff = MMCKINFO{};
    *data = MMCKINFO{};
    riff->fccType = mmioFOURCC('W', 'A', 'V', 'E');
    MMRESULT r = mmioCreateChunk(file, riff, MMIO_CREATERIFF);
    uint8_t record[kWaveFormatMax];
    const LONG size = LONG(WriteWaveFormatRecord(spec, record));
    MMCKINFO fmt{};
    fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
    fmt.cksize = DWORD(size);
    if (r == MMSYSERR_NOERROR)
        r = mmioCreateChunk(file, &fmt, 0);
    if (r == MMSYSERR_NOERROR && mmioWrite(file, reinterpret_cast<const char*>(record), size) != size)
        r = MMIOERR_CANNOTWRITE;
    if (r == MMSYSERR_NOERROR)
        r = mmioAscend(file, &fmt, 0);
    // Filled in even when a step failed, so the result code must be checked first.
    if (fmtOut)
        *fmtOut = fmt;
    data->ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (r == MMSYSERR_NOERROR)
        r = mmioCreateChunk(file, data, 0);
    return r;
}

CWaveFileWriter::~CWaveFileWriter() {
    // The result is lost here; call Close directly to learn whether the file was completed.
    Close();
}

bool CWaveFileWriter::Open(const std::string& path, const TWaveSpec& spec) {
    Close();
    m_spec = spec;
    m_bytes = 0;
    m_failed = false;
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        return false;
    uint8_t header[kWaveHeaderMax];
    const TWaveHeaderLayout layout = MakeWaveHeader(spec, 0, header);
    if (std::fwrite(header, 1, layout.size, m_file) != layout.size) {
        Close();
        return false;
    }
    return true;
}

bool CWaveFileWriter::Write(const void* data, size_t bytes) {
    if (!m_file || m_failed)
        return false;
    // A failure is sticky: a short write may leave bytes that m_bytes does not count, so later
    // writes are refused.
    if (m_bytes + bytes > kWaveDataMax || std::fwrite(data, 1, bytes, m_file) != bytes) {
        m_failed = true;
        return false;
    }
    m_bytes += bytes;
    return true;
}

bool CWaveFileWriter::PatchSizes() {
    if (!m_file)
        return false;
    uint8_t header[kWaveHeaderMax];
    const TWaveHeaderLayout layout = MakeWaveHeader(m_spec, m_bytes, header);
    // Returns to the end afterwards so that further writes append rather than overwrite samples.
    const bool ok = std::fseek(m_file, 0, SEEK_SET) == 0 &&
                    std::fwrite(header, 1, layout.size, m_file) == layout.size &&
                    std::fseek(m_file, 0, SEEK_END) == 0 && std::fflush(m_file) == 0;
    if (!ok)
        m_failed = true;
    return ok;
}

bool CWaveFileWriter::Close() {
    if (!m_file)
        return false;
    const uint8_t pad = 0;
    // The pad byte is not added to m_bytes: the data size excludes it, while the form size counts
    // it.
    const bool padded = (m_bytes & 1) == 0 || std::fwrite(&pad, 1, 1, m_file) == 1;
    const bool patched = padded && PatchSizes();
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    // Also reports a write that failed earlier, even if closing itself went well.
    return patched && closed && !m_failed;
}
