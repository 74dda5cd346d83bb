#include "preview/VideoPreviewServices.h"

#include "TestSupport.h"
#include "VfWTestSupport.h"
#include "shell/AppObject.h"
#include "core/ProgramListeners.h"
#include "dialogs/VideoModeServices.h"
#include "preview/VfWVideoMode.h"
#include "preview/VideoModeFactory.h"
#include "shell/ShellEventReactions.h"
#include "video/VideoOutput.h"

#include <gtest/gtest.h>

namespace {

using namespace vfwtest;

class VideoPreviewServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetVideoModesForTesting();
        RegisterVideoPreviewServices();
        InstallShellEventReactions();
        SetDefaultVideoMode(VIDEO_MODE_VFW);
    }
    void TearDown() override {
        RemoveShellEventReactions();
        UnregisterVideoPreviewServices();
        ResetVideoModesForTesting();
        EXPECT_EQ(VideoModeOwnerCount(), 0u);
    }
};

// What the settings see of the modes: the compatibility mode, the mixer of the component folder,
// the overlay and VMR9 modes play back, the overlay, VMR9 and renderer modes preview captures;
// caps are stored once asked, without deinterlace values.
TEST_F(VideoPreviewServicesTest, TheSettingsAskTheRealModes) {
    EXPECT_EQ(GetVideoModeCaps(0), 0x1Cu);
    EXPECT_EQ(GetVideoModeCaps(6), 0x1Cu);
    EXPECT_EQ(GetVideoModeCaps(4), 111u);
    EXPECT_EQ(GetVideoModeCaps(3), 79u);
    EXPECT_EQ(GetVideoModeCaps(5), VMCAPS_CAPTURE_PREVIEW);
    const std::vector<_VideoOptiModeInfo> playback = ListVideoModes(VMCAPS_ARRANGER_PLAYBACK);
    ASSERT_EQ(playback.size(), 4u);
    EXPECT_EQ(playback[0].modeId, 0);
    EXPECT_EQ(playback[1].modeId, 6);
    EXPECT_EQ(playback[2].modeId, 4);
    EXPECT_EQ(playback[3].modeId, 3);
    const std::vector<_VideoOptiModeInfo> preview = ListVideoModes(VMCAPS_CAPTURE_PREVIEW);
    ASSERT_EQ(preview.size(), 3u);
    EXPECT_EQ(preview[0].modeId, 4);
    EXPECT_EQ(preview[1].modeId, 3);
    EXPECT_EQ(preview[2].modeId, 5);
    std::vector<_VideoOptiModeInfo> listed;
    // The settings' own list takes available types only: without COM here the overlay mixer and
    // the mixing renderer cannot be made, which leaves the compatibility mode and the mixer.
    ASSERT_EQ(CWoxVideoModeSettings::EnumVideoModes(&listed, VMCAPS_ARRANGER_PLAYBACK), S_OK);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].modeId, 6);
    VideoOptiModeMapType& map = VideoOptiModeMap();
    EXPECT_EQ(map["VfW_Caps"], "28");
    EXPECT_EQ(map["Capture_DeinterlaceFlags"], "133");
    EXPECT_EQ(map["VfW_Playback_DeinterlaceMode"], ""); // asked, never written: not saved
    // Written to a settings file, read back by crudini and python's uuid.
    if (testsupport::HaveTool("crudini") && !testsupport::SystemPython().empty()) {
        testsupport::ScopedTempDir dir;
        const CString previous = CNelk4App::GetSettingsFile();
        CNelk4App::SetSettingsFile(dir.file("movanto.ini").c_str());
        EXPECT_TRUE(SaveVideoOptiModeSection(map));
        CNelk4App::SetSettingsFile(previous);
        const std::string file = "'" + dir.file("movanto.ini") + "'";
        std::string out;
        testsupport::RunCommand("crudini --get " + file + " VideoOptiMode VfW_Caps", &out);
        EXPECT_EQ(out, "28\n");
        out.clear();
        testsupport::RunCommand("crudini --get " + file + " VideoOptiMode Capture_DeinterlaceFlags", &out);
        EXPECT_EQ(out, "133\n");
        EXPECT_NE(testsupport::RunCommand("crudini --get " + file + " VideoOptiMode VfW_Playback_DeinterlaceMode"), 0);
        out.clear();
        testsupport::RunCommand("crudini --get " + file + " VideoOptiMode DShowVMR9_Capture_DeinterlaceMode", &out);
        EXPECT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " -c 'import uuid,sys; uuid.UUID(sys.argv[1])' '" +
                                          out.substr(0, out.find('\n')) + "'"),
                  0)
            << out;
    }
    const CWoxVideoModeSettings vfw(0, VIDEO_MODE_USAGE_PLAYBACK);
    EXPECT_TRUE(IsEqualGUID(vfw.GetConnectionSubtype(), MEDIASUBTYPE_RGB24));
    EXPECT_TRUE(GetDeinterlaceModes(0).empty());
    // Without a window that shows video, a switch holds for a mode that can be made.
    EXPECT_EQ(GetActiveVideoModeId(), -1);
    EXPECT_TRUE(SwitchActiveVideoMode(0));
    EXPECT_TRUE(SwitchActiveVideoMode(3));
    EXPECT_TRUE(SwitchActiveVideoMode(6));
    EXPECT_FALSE(SwitchActiveVideoMode(2)); // no mode has that type
    IUnknown* none = nullptr;
    EXPECT_EQ(GetActiveVideoMode(&none), E_FAIL);
}

// With a window that shows video: the switch builds the mode, the render entry reaches it,
// playback start pauses its frame path and the stop resumes it, a fallback for a type that is not
// the active one changes nothing, and releasing leaves no active mode.
TEST_F(VideoPreviewServicesTest, TheActiveModeIsReachedFromBelow) {
    HWND window = MakeOwnerWindow(320, 240);
    {
        WindowOwner owner(window, RECT{0, 0, 320, 240}, true);
        ASSERT_TRUE(SwitchActiveVideoMode(0));
        EXPECT_EQ(GetActiveVideoModeId(), 0);
        IUnknown* mode = nullptr;
        ASSERT_EQ(GetActiveVideoMode(&mode), S_OK);
        auto* vfw = static_cast<CWoxVfWVideoMode*>(static_cast<CWoxVideoModeBase*>(owner.mode));
        EXPECT_EQ(static_cast<IUnknown*>(static_cast<IWoxVideoMode*>(owner.mode)), mode);
        mode->Release();
        CGeneralProgramListenerAccu accu;
        CGeneralProgramListenerAccu* previous = GetProgramListenerAccu();
        SetProgramListenerAccu(&accu);
        NotifyPlayStateListeners(nullptr, PE_PLAY_ABOUT_TO_START);
        EXPECT_TRUE(vfw->IsDisabled());
        NotifyPlayStateListeners(nullptr, PE_PLAY_STOPPED);
        EXPECT_FALSE(vfw->IsDisabled());
        SetProgramListenerAccu(previous);
        // The render entry's device is the mode with its owner's window; a frame it paints is
        // what the mode shows.
        VideoOutputDevice* device = MonitorOutputDevice(nullptr);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->window, window);
        EXPECT_EQ(device->rect.right, 320);
        EXPECT_NE(device->kind, 6);
        IWOXVideoFrame* frame = MakeRgbFrame(720, 576, nullptr, 0, 0, 255);
        PaintVideoDirect(device, nullptr, frame);
        IWOXVideoFrame* shown = vfw->ActiveCacheFrame();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(PixelAt(shown, 160, 120)[2], 255);
        frame->Release();
        ReleaseVideoOutputDevice(device);
        EXPECT_EQ(SetVideoOptiModeFallback(3, false, __FILE__, __LINE__), 0);
        EXPECT_EQ(owner.mode, static_cast<IWoxVideoMode*>(vfw));
        ReleaseActiveVideoOutput();
        EXPECT_EQ(GetActiveVideoModeId(), -1);
    }
    DestroyWindow(window);
}

} // namespace
