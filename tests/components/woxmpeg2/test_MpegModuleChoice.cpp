// The MPEG row of the module table: which module reads an MPEG file made by ffmpeg, by whether
// the display mode offers the hardware renderer and whether the video options forbid hardware
// reading; the pooled reader of the chosen module reads the file.
#include "Formate/import/ImportController.h"
#include "Formate/import/VideoReaderWrapper.h"

#include "../../movanto/Formate/import/AviFixtures.h"
#include "TestSupport.h"

#include <dshow.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace avifixtures;

namespace {

struct World {
    bool renderer = false;
    uint32_t options = 0;
} g_world;

GUID ModuleOf(IUnknown* reader) {
    GUID id = {};
    void* p = nullptr;
    if (!reader || FAILED(reader->QueryInterface(IID_IWOXVideoImportPlugIn, &p)) || !p)
        return id;
    auto* plugIn = static_cast<IWOXVideoImportPlugIn*>(p);
    ImportModuleInfo info = {};
    if (SUCCEEDED(plugIn->GetModuleInfo(&info))) {
        id = info.imi_ModuleId;
        CoTaskMemFree(info.imi_ExcludeExtensions);
        CoTaskMemFree(info.imi_IncludeExtensions);
        CoTaskMemFree(info.imi_Name);
    }
    plugIn->Release();
    return id;
}

} // namespace

TEST(MpegModuleChoice, TheMpegRowReadsThroughTheChosenModule) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("o.mpg");
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=64x48:rate=25:duration=1", "-c:v mpeg1video -q:v 2 -f mpeg"));
    ImportControllerServices services;
    services.activeVideoModeHasHardwareRenderer = [] { return g_world.renderer; };
    services.videoOptionFlags = [] { return g_world.options; };
    SetImportControllerServices(&services);
    g_world = {};
    CreateFileImportController();
    CFileImportController* controller = GetImportController();
    ASSERT_NE(controller, nullptr);

    GUID id = {};
    EXPECT_GT(controller->FindImportModule(path.c_str(), &id, 0), 0);
    EXPECT_TRUE(IsEqualGUID(id, CLSID_WOXMpeg2Reader));

    // Without a hardware renderer: the processor module, lent by the pool.
    ASSERT_EQ(ChooseMpegModule(), MpegModule::WoxMpeg2);
    IWOXVideoImportPlugIn* reader = nullptr;
    ASSERT_EQ(controller->GetReaderForModule(CLSID_WOXMpeg2Reader, &reader, IMPORT_READER_OWN), S_OK);
    ASSERT_NE(reader, nullptr);
    CWOXVideoReaderWrapper* wrapper = AsReaderWrapper(reader);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->Pool(), static_cast<CVideoReaderPoolManager*>(controller));
    auto* stream = static_cast<IWOXVideoStream*>(wrapper);
    ASSERT_EQ(stream->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(stream->BeginFrameRead(2, 0, 0), S_OK);
    int64_t start = 0;
    ASSERT_EQ(stream->GetStreamTime(WOX_STREAM_TIME_START, 2, &start), S_OK);
    int64_t at = start + 5 * 40 + 20;
    BITMAPINFOHEADER* frame = nullptr;
    ASSERT_EQ(stream->GetVideoFrame(2, &at, nullptr, &frame, 0, 0), S_OK);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->biWidth, 64);
    ASSERT_EQ(frame->biHeight, 48);
    // The sixth picture as ffmpeg decodes it (ffmpeg's rows top-down, ours bottom-up).
    const Bytes reference = FfmpegFrame(dir, path, 5);
    ASSERT_EQ(reference.size(), size_t(64 * 48 * 3));
    const BYTE* bits = reinterpret_cast<const BYTE*>(frame) + frame->biSize;
    int worst = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64 * 3; ++x)
            worst = std::max(worst,
                             std::abs(int(bits[(47 - y) * 192 + x]) - int(reference[size_t(y * 192 + x)])));
    EXPECT_EQ(worst, 0);
    EXPECT_TRUE(IsEqualGUID(ModuleOf(wrapper->CurrentInstance()), CLSID_WOXMpeg2Reader));
    EXPECT_EQ(controller->CountPoolReaders(CLSID_WOXMpeg2Reader, 2), 1);
    reader->Release();

    // A display mode with the hardware renderer asks for the DirectShow module (absent modules
    // give no reader); the video option forbidding hardware reading keeps the processor module.
    struct Case {
        bool renderer;
        uint32_t options;
        MpegModule module;
        GUID id;
    } cases[] = {
        {true, 0, MpegModule::WoxDSRead, CLSID_WOXDSReader},
        {true, VIDEO_OPTION_NO_HARDWARE_READING, MpegModule::WoxMpeg2, CLSID_WOXMpeg2Reader},
        {false, 0, MpegModule::WoxMpeg2, CLSID_WOXMpeg2Reader},
    };
    for (const Case& c : cases) {
        g_world = {c.renderer, c.options};
        EXPECT_EQ(ChooseMpegModule(), c.module);
        IWOXVideoImportPlugIn* made = CreateMpegModuleReader();
        if (c.module == MpegModule::WoxMpeg2) {
            ASSERT_NE(made, nullptr);
        }
        if (made) {
            EXPECT_TRUE(IsEqualGUID(ModuleOf(made), c.id));
            made->Release();
        }
    }
    DestroyFileImportController();
    SetImportControllerServices(nullptr);
    g_world = {};
}
