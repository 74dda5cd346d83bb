// Helpers of the track, sample-file and project tests.
#pragma once

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "ShownMessages.h"
#include "TestSupport.h"
#include "audio/samples/SbGlobals.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/Tracks.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace modeltest {

using ShownMessages = testsupport::ShownMessages;

// Builds a description in which only length, bits, flags and path are set. A path longer than
// sd_Path is cut to fit and still ends in a null.
inline SampleDescription Describe(int32_t frames, int32_t bits, uint32_t flags,
                                  const std::string& path = "") {
    SampleDescription d;
    // Clearing first makes every field not set below zero instead of leftover stack content.
    std::memset(&d, 0, sizeof d);
    d.sd_Length = frames;
    d.sd_Bits = bits;
    d.sd_Flags = flags;
    std::snprintf(d.sd_Path, sizeof d.sd_Path, "%s", path.c_str());
    return d;
}

// Binary mode keeps line-end bytes as they are. A file that cannot be opened reads as an empty
// string, just like an empty file.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces existing content. The stream closes on return, so the file can be read back at once.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Low byte first: 0x1234 becomes the bytes 34 12.
inline std::string Le16(uint16_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// Low half first: 0x11223344 becomes 44 33 22 11.
inline std::string Le32(uint32_t v) {
    return Le16(static_cast<uint16_t>(v)) + Le16(static_cast<uint16_t>(v >> 16));
}

// The size field counts the body alone, without the eight bytes of id and size. No pad byte is
// added after an odd body.
inline std::string Chunk(const std::string& id, const std::string& body) {
    return id + Le32(static_cast<uint32_t>(body.size())) + body;
}

// Two channels of 16 bits at 48000 Hz give a block of 4 bytes and 192000 bytes per second; the
// body is 16 bytes long.
inline std::string FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    const uint16_t align = static_cast<uint16_t>(channels * (bits / 8));
    return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
}

// The outer size includes the four bytes of "WAVE", so 24 bytes of chunks give a size of 28.
inline std::string Riff(const std::string& chunks) {
    return Chunk("RIFF", "WAVE" + chunks);
}

// Tracks made with their sample files in a temporary folder; checks that every file and file
// record is released again.
class TrackFileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        // Both counts are taken before a track exists, so TearDown can expect exactly these
        // values.
        openFiles = GetOpenFileCount();
        fileRecordBytes = GetMemoryTypeBytes(MEMTYPE_FILESAMPLEINFO);
    }
    void TearDown() override {
        for (SampleInfo* t : made)
            DeleteOneSample(nullptr, t, 0);
        EXPECT_EQ(GetOpenFileCount(), openFiles);
        EXPECT_EQ(GetMemoryTypeBytes(MEMTYPE_FILESAMPLEINFO), fileRecordBytes);
        FreeSampleBase();
    }
    SampleInfo* Make(const SampleDescription& d, const std::string& name, int create = 1,
                     int32_t rate = 48000) {
        // The project record lives only for this call and carries the sample rate to CreateSample.
        ProjektInfo p{};
        p.pi_Periods = rate;
        SampleInfo* t = CreateSample(&p, &d, name.c_str(), create);
        // Only a track that was really made is noted for TearDown; a failure reaches the test as
        // null.
        if (t)
            made.push_back(t);
        return t;
    }
    // For tests that need the track gone early. It is taken off the list first, so TearDown does
    // not delete it a second time.
    void Release(SampleInfo* t) {
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i] == t)
                made.erase(made.begin() + static_cast<long>(i));
        DeleteOneSample(nullptr, t, 0);
    }
    testsupport::ScopedTempDir dir;
    std::vector<SampleInfo*> made;
    int32_t openFiles = 0;
    int64_t fileRecordBytes = 0;
};

} // namespace modeltest
