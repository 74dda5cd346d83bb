/*
 * Streams 16-bit stereo frames through one buffer into a WAVE file or a sink and derives the
 * overview's peak records from the same buffer. The constructor creates the files and leaves the
 * data chunk open; WriteSamples fills the buffer and Flush empties it whenever it is full. Finish
 * writes the rest and closes the chunks, Discard drops the files. A set-up error (m_error) or a
 * later write failure (m_failed) stays set and makes further writes fail.
 */
#include "DspNew/FormatSave.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "core/Logger.h"
#include "model/ModelMessages.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr TMemoryType kBufferMemoryType = 12;

HMMIO OpenCreate(const char* path) {
    return CoreFileOpen(path, MMIO_CREATE | MMIO_READWRITE, 0);
}

// Filled by position, so the order has to follow the members of TFormatSaveIo. createChunk and
// ascend have the same signature: swapping those two would still compile.
const TFormatSaveIo kFileIo = {&OpenCreate, &mmioWrite, &mmioSeek, &mmioCreateChunk, &mmioAscend, &mmioClose};

#pragma pack(push, 1)
struct TFormatRecord {
    uint16_t tag;
    uint16_t channels;
    uint32_t rate;
    uint32_t bytesPerSecond;
    uint16_t blockAlign;
    uint16_t bits;
    uint16_t extra;
};
#pragma pack(pop)
// The record is written to the file byte for byte. Without the packing, the 4-byte alignment of
// rate would pad it to 20 bytes.
static_assert(sizeof(TFormatRecord) == 18);

} // namespace

const TFormatSaveIo& FormatSaveFileIo() {
    return kFileIo;
}

void FormatSaveGroupPeaks(const int16_t* frames, int32_t count, int16_t out[2]) {
    for (int c = 0; c < 2; ++c) {
        int32_t high = -32768;
        int32_t low = 32767;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t v = frames[2 * i + c];
            high = std::max(high, v);
            low = std::min(low, v);
        }
        // The result is the largest magnitude: samples -20 and -10 give high -10 and low -20,
        // hence 20. The negation of -32768 does not fit 16 bits, so that case is answered with
        // 32767 before the cast.
        out[c] = static_cast<int16_t>(low == -32768 ? 32767 : std::max(high, -low));
    }
}

// io is held by reference, so the table has to outlive the writer. Failures are not thrown but
// left in m_error, which IsReady reports.
CFormatSave::CFormatSave(Sink* sink, const char* path, bool makeOverview, const TFormatSaveIo& io)
    : m_io(io), m_sink(sink), m_makeOverview(makeOverview) {
    m_buffer = static_cast<uint8_t*>(CoreAlloc(m_capacity, kBufferMemoryType));
    if (!m_buffer) {
        m_error = kError;
        return;
    }
    m_path = path ? path : "";
    if (!sink) {
        m_wave = path ? m_io.open(path) : nullptr;
        if (!m_wave) {
            m_error = kError;
            return;
        }
        const TFormatRecord format{1, 2, 44100, 176400, 4, 16, 0};
        bool ok = m_io.seek(m_wave, 0, SEEK_SET) == 0;
        // m_riff and m_data are members because both chunks stay open while samples arrive;
        // CloseFiles needs the same structures to correct their sizes.
        m_riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
        ok = ok && m_io.createChunk(m_wave, &m_riff, MMIO_CREATERIFF) == MMSYSERR_NOERROR;
        MMCKINFO fmt{};
        fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
        fmt.cksize = sizeof format;
        ok = ok && m_io.createChunk(m_wave, &fmt, 0) == MMSYSERR_NOERROR;
        ok = ok &&
             m_io.write(m_wave, reinterpret_cast<const char*>(&format), sizeof format) == LONG(sizeof format);
        ok = ok && m_io.ascend(m_wave, &fmt, 0) == MMSYSERR_NOERROR;
        m_data.ckid = mmioFOURCC('d', 'a', 't', 'a');
        ok = ok && m_io.createChunk(m_wave, &m_data, 0) == MMSYSERR_NOERROR;
        if (!ok) {
            ReportMioError(kError);
            m_error = kError;
            RemoveFiles();
            return;
        }
    }
    if (makeOverview) {
        m_overviewPath = CdOverviewPath(m_path);
        m_overview = m_io.open(m_overviewPath.c_str());
        if (!m_overview) {
            m_error = kError;
            RemoveFiles();
        }
    }
}

// A writer destroyed without Finish or Discard still completes its file; whoever wants the file
// gone has to call Discard first.
CFormatSave::~CFormatSave() {
    if (!m_finished)
        Finish();
    CoreFree(m_buffer, m_capacity, kBufferMemoryType);
}

bool CFormatSave::WriteSamples(const void* data, uint32_t bytes) {
    // The copy hands whole frames; any other count is refused.
    if (m_error || m_failed || m_finished || bytes % 4 != 0)
        return false;
    const auto* in = static_cast<const uint8_t*>(data);
    uint32_t taken = 0;
    while (taken < bytes) {
        const int32_t used = m_bufferedFrames * 4;
        // There is room here in each pass, since a full buffer is flushed at once. For 70000 bytes
        // and an empty buffer the pieces are 65536, which is flushed, and 4464, which stays as
        // 1116 frames.
        const uint32_t piece = std::min<uint32_t>(bytes - taken, uint32_t(m_capacity - used));
        std::memcpy(m_buffer + used, in + taken, piece);
        taken += piece;
        m_bufferedFrames = (used + int32_t(piece)) / 4;
        if (m_bufferedFrames * 4 == m_capacity && !Flush())
            return false;
    }
    return true;
}

bool CFormatSave::Flush() {
    const int32_t bytes = m_bufferedFrames * 4;
    int32_t moved;
    if (m_sink)
        moved = m_sink->Take(m_buffer, bytes, m_framesWritten);
    else
        moved = m_io.write(m_wave, reinterpret_cast<const char*>(m_buffer), bytes);
    if (moved != bytes) {
        m_failed = true;
        return false;
    }
    const int32_t frames = moved / 4;
    if (m_overview) {
        // The records overwrite the buffer's front: 4 bytes out for every 512 bytes read.
        const auto* samples = reinterpret_cast<const int16_t*>(m_buffer);
        auto* records = reinterpret_cast<int16_t*>(m_buffer);
        int32_t count = 0;
        // A full buffer of 16384 frames gives exactly 128 records, so a group shorter than 128
        // frames arises only in the flush from Finish. The samples are lost after this loop, which
        // is why they are written out before it.
        for (int32_t g = 0; g < frames; g += kGroupFrames, ++count) {
            int16_t peaks[2];
            FormatSaveGroupPeaks(samples + 2 * g, std::min(kGroupFrames, frames - g), peaks);
            records[2 * count] = peaks[0];
            records[2 * count + 1] = peaks[1];
        }
        if (m_io.write(m_overview, reinterpret_cast<const char*>(records), count * 4) != count * 4) {
            m_failed = true;
            return false;
        }
    }
    m_bytesWritten += moved;
    m_bufferedFrames -= frames;
    m_framesWritten += frames;
    return true;
}

void CFormatSave::CloseFiles(bool complete) {
    if (m_wave) {
        if (complete) {
            // Ascending takes the current position as the end of a chunk it has to correct, hence
            // the seek to the end. The inner data chunk is closed before the RIFF chunk around it.
            bool ok = m_io.seek(m_wave, 0, SEEK_END) >= 0;
            ok = ok && m_io.ascend(m_wave, &m_data, 0) == MMSYSERR_NOERROR;
            ok = ok && m_io.ascend(m_wave, &m_riff, 0) == MMSYSERR_NOERROR;
            if (!ok) {
                ReportMioError(kError);
                m_failed = true;
            }
        }
        if (m_io.close(m_wave, 0) != MMSYSERR_NOERROR)
            m_failed = true;
        m_wave = nullptr;
    }
    if (m_overview) {
        if (m_io.close(m_overview, 0) != MMSYSERR_NOERROR)
            m_failed = true;
        m_overview = nullptr;
    }
}

void CFormatSave::RemoveFiles() {
    CloseFiles(false);
    // The files are closed before this point, as Windows refuses to delete an open one. With a
    // sink, m_path only served to name the overview, and a file of that name is not the writer's
    // to delete.
    if (!m_sink && !m_path.empty() && CoreFileExists(m_path.c_str()))
        CoreFileDelete(m_path.c_str(), 0);
    if (!m_overviewPath.empty() && CoreFileExists(m_overviewPath.c_str()))
        CoreFileDelete(m_overviewPath.c_str(), 0);
}

bool CFormatSave::Finish() {
    if (m_finished)
        return !m_failed && !m_error;
    m_finished = true;
    if (m_error)
        return false;
    if (!m_failed && m_bufferedFrames > 0)
        Flush();
    if (!m_failed)
        CloseFiles(true);
    // Tested anew and not as an else, because both Flush and CloseFiles can set m_failed just
    // above.
    if (m_failed) {
        GlobalLogPrintfOwnLevel("CD track writer: a write to %s failed, the files are removed",
                                m_path.c_str());
        RemoveFiles();
        return false;
    }
    return true;
}

void CFormatSave::Discard() {
    m_finished = true;
    RemoveFiles();
}

std::unique_ptr<CCdTrackWriter> CreateFormatSave(const char* path) {
    auto writer = std::make_unique<CFormatSave>(nullptr, path, true);
    if (!writer->IsReady())
        return nullptr;
    return writer;
}
