// The MPEG property module "RegModule/mpeg2.dll" through the reader pool's property lookup, on
// files made by ffmpeg, beside ffprobe's width, height and codec.
#include "Formate/import/ReaderPool.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Asks for one entry of the first video stream as a bare value, without key or section names.
// Cutting at the first line end drops the newline and further lines, so a value printed twice
// still compares as one.
std::string ProbeFirst(const std::string& path, const char* entry) {
    std::string out;
    testsupport::RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=" +
                                std::string(entry) + " -of default=nw=1:nk=1 " + path,
                            &out);
    return out.substr(0, out.find_first_of("\r\n"));
}

TEST(MpegPropertyModule, AgreesWithFfprobe) {
    // The shell joins both calls with &&, so the test is skipped if either tool is missing.
    if (testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg missing";
    // Must be set before the lookup below, so that the module comes from the build tree; the 1
    // replaces a value already in the environment.
    setenv("MOVANTO_COMPONENT_DIR", MOVANTO_BINARY_DIR "/lib/movanto", 1);
    testsupport::ScopedTempDir dir;
    // Container and codec vary separately: program streams with MPEG-2 and MPEG-1, transport
    // streams with H.264 and MPEG-2. The args begin with the test source because they are put
    // right after "-i".
    const struct {
        const char* name;
        const char* args;
    } files[] = {
        {"pal.mpg", "testsrc=size=720x576:rate=25 -t 0.5 -c:v mpeg2video -f vob"},
        {"one.mpg", "testsrc=size=352x288:rate=25 -t 0.5 -c:v mpeg1video -f mpeg"},
        {"avc.ts",
         "testsrc=size=640x360:rate=25 -t 0.5 -c:v libx264 -preset veryfast -pix_fmt yuv420p -f mpegts"},
        {"m2v.ts", "testsrc=size=704x480:rate=30000/1001 -t 0.5 -c:v mpeg2video -f mpegts"},
    };
    for (const auto& f : files) {
        const std::string path = dir.file(f.name);
        ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i " +
                                          std::string(f.args) + " " + path),
                  0);
        int32_t w = 0, h = 0;
        // Starting from true, the three files that are not H.264 pass only if the call writes
        // false.
        bool avc = true;
        ASSERT_TRUE(GetMpegProperties(path.c_str(), &w, &h, &avc)) << f.name;
        EXPECT_EQ(w, std::stoi(ProbeFirst(path, "width"))) << f.name;
        EXPECT_EQ(h, std::stoi(ProbeFirst(path, "height"))) << f.name;
        EXPECT_EQ(avc, ProbeFirst(path, "codec_name") == "h264") << f.name;
    }
    // A file without pictures, and one that is no media at all: nothing to tell.
    const std::string tone = dir.file("tone.wav");
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=d=0.2 " + tone),
              0);
    const std::string text = dir.file("text.mpg");
    ASSERT_EQ(testsupport::RunCommand("echo not a stream > " + text), 0);
    for (const std::string& path : {tone, text}) {
        // The 5s show that a failed lookup clears both sizes instead of leaving them. The null
        // stands for a codec flag the caller does not want.
        int32_t w = 5, h = 5;
        EXPECT_FALSE(GetMpegProperties(path.c_str(), &w, &h, nullptr)) << path;
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
}

// The module's record as a Python struct walker reads it, from the record's table: size, flags,
// stream type, frame rate, duration (100 ns), width and height at their documented offsets.
TEST(MpegPropertyModule, RecordBytesReadByAStructWalker) {
    if (testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1") != 0 || testsupport::SystemPython().empty())
        GTEST_SKIP() << "ffmpeg or python missing";
    // Loaded by its full path, without the reader pool, so that the raw record can be seen.
    // Despite its name the module is a shared object that dlopen can open.
    void* module = dlopen(MOVANTO_BINARY_DIR "/lib/movanto/RegModule/mpeg2.dll", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using Callback = HRESULT (*)(const uint8_t* record, void* context);
    using GetProps = HRESULT (*)(const char* path, Callback callback, void* context);
    // The cast is not checked against the module, so the two signatures above must be kept in step
    // with its export by hand.
    auto get = reinterpret_cast<GetProps>(dlsym(module, "GetMpegProps"));
    ASSERT_NE(get, nullptr);
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("ntsc.mpg");
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                      "testsrc=size=704x480:rate=30000/1001 -t 1 -c:v mpeg2video -f vob " +
                                      path),
              0);
    std::string record;
    ASSERT_EQ(get(path.c_str(),
                  [](const uint8_t* bytes, void* context) -> HRESULT {
                      // The bytes are copied during the callback, so the test does not rely on
                      // them afterwards. The explicit length of 64 keeps zero bytes from ending
                      // the string. The lambda captures nothing, as a plain function pointer
                      // requires, and gets its target through the context.
                      static_cast<std::string*>(context)->assign(reinterpret_cast<const char*>(bytes), 64);
                      return S_OK;
                  },
                  &record),
              S_OK);
    // Nothing from the module is used after this; get is invalid from here on.
    dlclose(module);
    const std::string file = dir.file("record.bin");
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(record.data(), 1, record.size(), out);
    std::fclose(out);
    std::string walked;
    // "<" turns off alignment: size is at 0, flags at 4, three bytes are skipped, then type at 8,
    // rate at 12 and 16, and the 8-byte duration at 20. One second is 10,000,000 units; 30 frames
    // at 30000/1001 last 1.001 s, which rounds to 1.
    ASSERT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " -c \"import struct,sys; b=open(sys.argv[1],'rb').read(); "
                                      "size,flags,kind,num,den,dur=struct.unpack_from('<IB3xIIIQ',b,0); "
                                      "w,h=struct.unpack_from('<II',b,36); "
                                      "print(size,flags,kind,num,den,round(dur/1e7),w,h)\" " + file,
                                      &walked),
              0);
    // 64 bytes, the picture size known, MPEG-2, 30000/1001, about a second, 704 x 480.
    EXPECT_EQ(walked, "64 128 2 30000 1001 1 704 480\n");
}

} // namespace
