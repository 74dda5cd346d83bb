// libhdauthor.so loaded at run time shares the client's platform: a HANDLE the client opened with
// CreateFileA is one of the library's own, as on Windows, where both use the one kernel32.
#include "hdauthor.h"

#include <windows.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Sink for the units the library hands out. A C callback carries no object, so the Units address
// travels in the integer user argument and is cast back. The bytes are copied during the call, so
// the test does not depend on how long the library's buffer lives; returning 0 reports success.
struct Units {
    std::vector<Bytes> video, audio;
    static uint32_t Video(const uint8_t* d, uint32_t n, uintptr_t user) {
        reinterpret_cast<Units*>(user)->video.emplace_back(d, d + n);
        return 0;
    }
    static uint32_t Audio(const uint8_t* d, uint32_t n, uintptr_t user) {
        reinterpret_cast<Units*>(user)->audio.emplace_back(d, d + n);
        return 0;
    }
};

// Builds a start code 00 00 01 c followed by body filler bytes, 4 + body bytes in all. The 0x55
// filler can't form another 00 00 01, so a unit holds exactly one code.
Bytes Code(uint8_t c, size_t body) {
    Bytes b = {0, 0, 1, c};
    b.resize(4 + body, 0x55);
    return b;
}

class SharedLibrary : public testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path so =
            std::filesystem::path(MOVANTO_BINARY_DIR) / "hdauthor" / "libhdauthor.so";
        // RTLD_NOW makes an unresolved symbol fail here rather than at a later call; RTLD_LOCAL
        // keeps the library's symbols from resolving references in libraries loaded afterwards.
        lib_ = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib_, nullptr) << dlerror();
        feed_ = reinterpret_cast<decltype(&muxEmuCodeckit)>(dlsym(lib_, "muxEmuCodeckit"));
        ASSERT_NE(feed_, nullptr);
        // The library's own code, not the copy this test program links.
        Dl_info info{};
        ASSERT_NE(dladdr(reinterpret_cast<void*>(feed_), &info), 0);
        ASSERT_NE(std::string(info.dli_fname).find("libhdauthor.so"), std::string::npos) << info.dli_fname;
    }
    // googletest calls this even when an ASSERT in SetUp failed, so lib_ may still be null.
    void TearDown() override {
        if (lib_)
            dlclose(lib_);
    }
    // The caller closes the returned handle. The check is an EXPECT because ASSERT macros can't be
    // used in a function that returns a value.
    HANDLE Open(const std::string& name, const Bytes& content) {
        const std::string path = dir_.str() + "/" + name;
        testsupport::WriteFileText(path, std::string(content.begin(), content.end()));
        HANDLE h =
            CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        return h;
    }
    testsupport::ScopedTempDir dir_;
    void* lib_ = nullptr;
    decltype(&muxEmuCodeckit) feed_ = nullptr;
};

} // namespace

TEST_F(SharedLibrary, ReadsFilesTheClientOpened) {
    const Bytes seq = Code(0xB3, 8), i = Code(0x00, 300), p = Code(0x00, 200), end = Code(0xB7, 0);
    Bytes stream = seq;
    for (const Bytes* part : {&i, &p, &end})
        stream.insert(stream.end(), part->begin(), part->end());
    HANDLE video = Open("v.m2v", stream);
    HANDLE audio = Open("a.raw", Bytes(5000, 0x11));
    Units units;
    ASSERT_EQ(feed_(video, audio, &Units::Video, &Units::Audio, 3840, reinterpret_cast<uintptr_t>(&units)),
              0u);
    // Four start codes give three units: the second is p and the third is end, so the sequence
    // header does not come out apart from the first picture.
    ASSERT_EQ(units.video.size(), 3u);
    EXPECT_EQ(units.video[1], p);
    EXPECT_EQ(units.video[2], end);
    // 5000 audio bytes at 3840 per unit leave a short last unit of 5000 - 3840 = 1160, which is
    // delivered without padding.
    ASSERT_EQ(units.audio.size(), 2u);
    EXPECT_EQ(units.audio[0].size(), 3840u);
    EXPECT_EQ(units.audio[1].size(), 1160u);
    // The library read through the client's handles: their file pointers moved to the end.
    EXPECT_EQ(SetFilePointer(video, 0, nullptr, FILE_CURRENT), static_cast<DWORD>(stream.size()));
    EXPECT_TRUE(CloseHandle(video));
    EXPECT_TRUE(CloseHandle(audio));
}

TEST_F(SharedLibrary, RefusesAHandleTheClientClosed) {
    HANDLE video = Open("v.m2v", Code(0xB3, 8));
    ASSERT_TRUE(CloseHandle(video));
    Units units;
    EXPECT_NE(feed_(video, nullptr, &Units::Video, nullptr, 0, reinterpret_cast<uintptr_t>(&units)), 0u);
    // The refusal must come before any callback, so no partial unit reaches the client.
    EXPECT_TRUE(units.video.empty());
}
