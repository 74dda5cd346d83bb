// Reads and writes of a hard-disk sample's data, from its file or through the compressed-sample
// reader.
#include "audio/samples/SampleFileIO.h"

#include "RuViCore/CoreFile.h"
#include "core/ServiceSeams.h"
#include "audio/samples/SbGlobals.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Pages one gathered read fills at most.
constexpr int32_t kMaxSpans = 64;

// Readers are opened on first use and kept per sample; playback reads from its own threads.
std::mutex g_readerLock;
CompressedSampleReaderOps g_readerOps{nullptr, nullptr, nullptr}; // guarded by g_readerLock
bool g_haveReader = false;                                        // guarded by g_readerLock
// Keyed by the record's address: an entry has to be released before its sample is freed, or a new
// sample at that address would be given the old reader.
std::map<const SampleInfo*, void*> g_readers;

// The sample's reader, opened when it has none yet; null when none can be opened.
void* ReaderOf(SampleInfo* sample, CompressedSampleReaderOps* ops) {
    // Held across open as well, so two threads cannot open two readers for one sample. The mutex
    // is not recursive, so open must not call back into the functions here that lock it.
    std::lock_guard<std::mutex> guard(g_readerLock);
    auto it = g_readers.find(sample);
    if (it != g_readers.end()) {
        *ops = g_readerOps;
        return it->second;
    }
    if (!g_haveReader || !g_readerOps.open)
        return nullptr;
    // A failed open is not remembered; the next read tries again.
    void* reader = g_readerOps.open(sample);
    if (reader)
        g_readers[sample] = reader;
    *ops = g_readerOps;
    return reader;
}

bool HasReader(const SampleInfo* sample) {
    std::lock_guard<std::mutex> guard(g_readerLock);
    return g_readers.count(sample) != 0;
}

} // namespace

void SetCompressedSampleReader(const CompressedSampleReaderOps* ops) {
    NoteServiceSeam("SetCompressedSampleReader", ops != nullptr);
    std::lock_guard<std::mutex> guard(g_readerLock);
    g_haveReader = ops != nullptr;
    g_readerOps = ops ? *ops : CompressedSampleReaderOps{nullptr, nullptr, nullptr};
}

// Does nothing for a sample without a reader. Reads use the reader outside the lock, so reads of
// this sample must have ended before the call.
void ReleaseCompressedSampleReader(SampleInfo* sample) {
    void* reader = nullptr;
    void (*close)(void*) = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_readerLock);
        auto it = g_readers.find(sample);
        if (it == g_readers.end())
            return;
        reader = it->second;
        // The entry is removed and the close function copied under the lock, while close itself
        // runs after it is released, so a slow close does not hold up other samples.
        close = g_readerOps.close;
        g_readers.erase(it);
    }
    if (close)
        close(reader);
}

int32_t ReadSampleFile(SampleInfo* sample, void* buffer, int64_t position, int32_t count, int report) {
    const SampleFileSpan span{buffer, count};
    return ReadSampleFileSpans(sample, &span, 1, position, report);
}

// Cuts the request at the end of the sample data, then reads the rest from the compressed reader
// or the file. Example: with 1000 bytes of data, position 900 and two buffers of 60, 100 bytes are
// available; the first buffer is read in full, the second is zeroed and gets 40 bytes.
int32_t ReadSampleFileSpans(SampleInfo* sample, const SampleFileSpan* spans, int32_t spanCount,
                            int64_t position, int report) {
    if (!SampleBase || !sample || !sample->si_Extension || !spans || spanCount <= 0 ||
        spanCount > kMaxSpans || position < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int64_t total = 0;
    for (int32_t i = 0; i < spanCount; ++i) {
        if (!spans[i].buffer || spans[i].count < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        total += spans[i].count;
    }
    // The sum is kept in 64 bits so that it cannot overflow, and is limited because the result is
    // returned as an int32_t.
    if (total > INT32_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // What lies behind the end of the sample data reads as zeros; only the rest is read.
    struct FileSampleInfo* file = sample->si_Extension;
    const int64_t length = sample->si_Size * sample->si_FileBytesPerSample;
    // A position at or behind the end leaves nothing available: the buffers are zeroed and 0 is
    // returned without setting an error.
    const int64_t available = position < length ? std::min(total, length - position) : 0;
    TFileSpan pieces[kMaxSpans];
    int32_t pieceCount = 0;
    // at is the byte offset of buffer i within the request. It has to advance before i does, since
    // it adds the count of the buffer just handled.
    for (int64_t i = 0, at = 0; i < spanCount; at += spans[i].count, ++i) {
        // For a buffer wholly behind the end the difference is negative and is clamped to 0.
        const int64_t inside = std::clamp<int64_t>(available - at, 0, spans[i].count);
        // Zeroed before the read, which then overwrites the front part that has data.
        if (inside < spans[i].count)
            std::memset(spans[i].buffer, 0, static_cast<size_t>(spans[i].count));
        if (inside > 0)
            pieces[pieceCount++] = TFileSpan{spans[i].buffer, static_cast<int32_t>(inside)};
    }
    const int32_t count = static_cast<int32_t>(available);
    if (count == 0)
        return 0;

    if (sample->si_Flags & SI_NOFILE) {
        CompressedSampleReaderOps ops;
        void* reader = ReaderOf(sample, &ops);
        // The order of the tests matters: ReaderOf leaves ops unfilled when it returns null.
        if (!reader || !ops.read) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return 0;
        }
        // The reader counts in frames, so the byte position is divided: with 2-byte stereo a frame
        // is 4 bytes and position 4000 is frame 1000. The division truncates, so the position and
        // each piece followed by another must be whole frames.
        const int32_t frameBytes =
            sample->si_BytesPerSample * (sample->si_Channels > 0 ? sample->si_Channels : 1);
        if (frameBytes <= 0) {
            SetLastError(ERROR_INVALID_DATA);
            return 0;
        }
        int32_t done = 0;
        for (int32_t i = 0; i < pieceCount; ++i) {
            // One failed piece makes the whole read return 0, even if earlier buffers have already
            // been filled.
            if (!ops.read(reader, (position + done) / frameBytes, pieces[i].buffer, pieces[i].count))
                return 0;
            done += pieces[i].count;
        }
        return done;
    }

    if (!file->fsi_File) {
        SetLastError(ERROR_SEEK);
        return 0;
    }
    // Positions count from the start of the sample data; fsi_DataOffset shifts them to the place
    // in the file.
    const int32_t read = CoreFileReadSpansAt(file->fsi_File, pieces, pieceCount,
                                             file->fsi_DataOffset + position, file->fsi_Name, report);
    // A negative result becomes 0, while a short count is passed on as it is.
    return read > 0 ? read : 0;
}

int32_t WriteSampleFile(SampleInfo* sample, const void* buffer, int64_t position, int32_t count, int report) {
    if (!buffer || count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The cast only fits the shared span type; the buffer serves as the source of the write.
    const SampleFileSpan span{const_cast<void*>(buffer), count};
    return WriteSampleFileSpans(sample, &span, 1, position, report);
}

// Unlike the read, this does not cut the range at the sample's length: every byte given is passed
// to the file layer.
int32_t WriteSampleFileSpans(SampleInfo* sample, const SampleFileSpan* spans, int32_t spanCount,
                             int64_t position, int report) {
    if (!sample || !sample->si_Extension || !spans || spanCount <= 0 || spanCount > kMaxSpans ||
        position < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    TFileSpan pieces[kMaxSpans];
    int64_t total = 0;
    for (int32_t i = 0; i < spanCount; ++i) {
        if (!spans[i].buffer || spans[i].count < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        pieces[i] = TFileSpan{spans[i].buffer, spans[i].count};
        total += spans[i].count;
    }
    if (total > INT32_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A compressed sample has no writable data file: claiming the write would lose the data.
    if ((sample->si_Flags & SI_NOFILE) || HasReader(sample)) {
        // Tested before the empty-write case below, so even a write of 0 bytes to such a sample
        // reports ERROR_NOT_SUPPORTED.
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    struct FileSampleInfo* file = sample->si_Extension;
    // An empty write returns 0 without an error and needs no open file.
    if (total == 0)
        return 0;
    if (!file->fsi_File) {
        SetLastError(ERROR_SEEK);
        return 0;
    }
    const int32_t written = CoreFileWriteSpansAt(file->fsi_File, pieces, spanCount,
                                                 file->fsi_DataOffset + position, file->fsi_Name, report);
    return written > 0 ? written : 0;
}
