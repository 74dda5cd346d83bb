// Three minutes of the capture pattern through the proxy into the program's MPEG module, the sound
// clock 0.5 % fast on the manual clock: the pictures ffprobe counts and the sound ffmpeg decodes
// last the same within a frame; after the first minute (the timer's correction waits for it) each
// beep starts within the timer's dead band and the whole frame of its offset of its white square
// (proxy_mpeg_check.py with ffmpeg and numpy); 0.5 % of the frames after the first minute were
// doubled. MOVANTO_KEEP_CAPTURES=/dir keeps the written file.
#include "capture/ExportCaptureProxy.h"

#include "Formate/ExportModules.h"
#include "TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ProxyIntoMpeg, ThreeMinutesOfPatternKeepBeepsOnTheirSquares) {
    if (!testsupport::HaveTool("ffprobe") || !testsupport::HaveTool("ffmpeg") ||
        testsupport::SystemPython().empty())
        GTEST_SKIP() << "ffmpeg, ffprobe and python3 with numpy are needed";
    IWOXVideoExport* mpeg = CreateWoxMcmpegExporter();
    ASSERT_NE(mpeg, nullptr) << "woxmcmpeg.dll is built into the component folder";
    testsupport::ScopedTempDir dir;
    const std::string target = dir.file("capture.mpg");
    ExporterStreamInfo info{};
    info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    info.vsi_ValidMask = VSI_MASK_ALL;
    ASSERT_EQ(mpeg->GetExportInfo(&info, nullptr), S_OK);
    const int32_t w = info.vsi_Source.right, h = info.vsi_Source.bottom, stride = (w * 3 + 3) & ~3;
    const double fps = info.vsi_FrameRate;
    ASSERT_GT(w, 63);
    ASSERT_NEAR(fps, 25.0, 1e-9) << "the module's default is PAL";
    std::vector<uint8_t> frame(40 + size_t(stride) * size_t(h), 0x10);
    auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(frame.data());
    *bih = BITMAPINFOHEADER{40, w, h, 1, 24, BI_RGB, DWORD(stride * h), 0, 0, 0, 0};
    WAVEFORMATEX wf{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};

    win32::SetManualTickCount(true, 10000);
    CExportCaptureProxy* proxy = CreateExportCaptureProxy();
    ASSERT_EQ(proxy->SetExporter(mpeg, 0), S_OK);
    ASSERT_EQ(proxy->InitWriter(target.c_str(), bih, 0, &wf, 0), S_OK);
    const int frames = 180 * 25;
    const double soundPerFrame = 1920.0 * 1.005; // the sound's clock runs 0.5 % fast
    int64_t p = 0;
    double due = 0;
    int64_t doubledAtMinute = 0;
    std::vector<int16_t> sound;
    for (int f = 0; f < frames; ++f) {
        // A white square in the centre on the first frame of each second.
        const bool square = f % 25 == 0;
        for (int y = h / 2 - 40; y < h / 2 + 40; ++y)
            std::memset(frame.data() + 40 + size_t(y) * size_t(stride) + size_t(w / 2 - 40) * 3,
                        square ? 0xF0 : 0x10, 80 * 3);
        proxy->WriteVideoFrame(EXPORT_VIDEO_FORMAT, uint64_t(f), bih, nullptr, 0);
        // The sound of the same 40 ms: a 1 kHz beep over the first 40 ms of each of its seconds.
        due += soundPerFrame;
        const int32_t n = int32_t(int64_t(due) - p);
        sound.assign(size_t(n) * 2, 0);
        for (int32_t i = 0; i < n; ++i) {
            const int64_t at = p + i;
            const double second = 48000.0 * 1.005;
            const double into = std::fmod(double(at), second);
            if (into < 0.040 * second) {
                const int16_t v = int16_t(12000 * std::sin(2 * M_PI * 1000.0 * into / second));
                sound[size_t(i) * 2] = sound[size_t(i) * 2 + 1] = v;
            }
        }
        proxy->WriteAudioBuffer(EXPORT_AUDIO_FORMAT, uint64_t(p), sound.data(), uint32_t(n), nullptr, 0);
        p += n;
        win32::AdvanceTickCount(40);
        if (f == 60 * 25)
            doubledAtMinute = proxy->GetStatistics().doubled;
        // The device's pace: the encoder keeps up, nothing is dropped for want of a buffer.
        for (int wait = 0; wait < 20000 && proxy->GetStatistics().videoOut + 30 < f; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(proxy->Finish(), S_OK);
    win32::SetManualTickCount(false);
    const auto st = proxy->GetStatistics();
    proxy->Release();
    mpeg->Release();
    // After the first minute 4500 - 1500 frames met 0.5 % more sound: 15 doubled, ± 1.
    const int64_t later = st.doubled - doubledAtMinute;
    EXPECT_GE(later, 14) << st.doubled << " doubled, " << doubledAtMinute << " in the first minute";
    EXPECT_LE(later, 16) << st.doubled << " doubled, " << doubledAtMinute << " in the first minute";
    std::string out;
    testsupport::RunCommand(testsupport::SystemPython() +
                                " '" MOVANTO_SOURCE_DIR "/tests/movanto/capture/proxy_mpeg_check.py' '" +
                                target + "' 25",
                            &out);
    EXPECT_EQ(out.rfind("OK", 0), 0u) << out;
    if (std::getenv("MOVANTO_KEEP_CAPTURES"))
        testsupport::RunCommand("cp '" + target + "' '" + std::getenv("MOVANTO_KEEP_CAPTURES") + "'");
    std::printf("%s", out.c_str());
}

} // namespace
