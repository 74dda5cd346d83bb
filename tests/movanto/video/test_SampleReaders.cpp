// A media file's video reader: the missing-codec message by the code the reader reports, the
// reader's conditions in the log, and the stream opened and released with its DrawDib handle on
// an ffmpeg-made AVI.
#include "video/SampleReaders.h"

#include "../Formate/import/AviFixtures.h"
#include "../model/TraceLogCapture.h"
#include "Formate/import/ImportController.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "TestSupport.h"
#include "audio/samples/SbGlobals.h"
#include "model/records/SampleInfo.h"
#include "frames/MediaSubtypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

using namespace avifixtures;

namespace {

TEST(MissingCodecMessage, NamedCodecsAndOtherCodes) {
    const struct {
        const char* code;
        const char* text;
    } cases[] = {
        {"XVID", "\n\nInstallez s'il vous plaît le codec suivant : XVID"},
        {"DIV3", "\n\nInstallez s'il vous plaît le codec suivant : DivX"},
        {"DX50", "\n\nInstallez s'il vous plaît le codec suivant : DivX"},
        {"IV50", "\n\nInstallez s'il vous plaît le codec suivant : Ligos Indeo"},
        {"MP43", "\n\nInstallez s'il vous plaît le codec suivant : Microsoft MPEG-4"},
        {"HFYU", "\n\nInstallez s'il vous plaît le codec suivant : HuffYUV"},
        {"CVID", "\n\nInstallez s'il vous plaît le codec suivant : Cinepak"},
        {"H264", "\n\nInstallez s'il vous plaît un codec capable de décoder le format 'H264'."},
        {"xvid", "\n\nInstallez s'il vous plaît un codec capable de décoder le format 'xvid'."}, // exact case
        {"A\x01%s", "\n\nInstallez s'il vous plaît un codec capable de décoder le format 'A?%s'."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MissingCodecMessage(c.code), c.text) << c.code;
}

// A reader that fails to open and reports the conditions it is given.
class FailingReader final : public IWOXVideoStream, public IWOXStatus {
public:
    std::set<uint32_t> conditions;
    char codec[4] = {'H', '2', '6', '4'};
    uint32_t openedWith = 0;
    HRESULT openResult = E_FAIL;
    LONG refs = 1;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IWOXVideoStream)
            *object = static_cast<IWOXVideoStream*>(this);
        else if (riid == IID_IWOXStatus)
            *object = static_cast<IWOXStatus*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        ++refs;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(--refs); }
    STDMETHODIMP CheckFile(const char*, uint32_t*, uint32_t*) override { return S_FALSE; }
    STDMETHODIMP InitVideoStream(const char*, GUID, uint32_t flags) override {
        openedWith = flags;
        return openResult;
    }
    STDMETHODIMP CloseVideoStream() override { return S_OK; }
    STDMETHODIMP GetStreamInfo(VideoStreamInfo*) override { return E_FAIL; }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP EndFrameRead() override { return S_OK; }
    STDMETHODIMP GetVideoFrame(uint32_t, int64_t*, int64_t*, BITMAPINFOHEADER**, uint32_t,
                               uint32_t) override {
        return E_FAIL;
    }
    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamTime(uint32_t, uint32_t, int64_t*) override { return E_FAIL; }
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t code) override {
        if (!conditions.count(code))
            return E_FAIL;
        if (code == READER_CONDITION_MISSING_CODEC && buffer && size && *size >= 4) {
            std::memcpy(buffer, codec, 4);
            *size = 4;
        }
        return S_OK;
    }
    STDMETHODIMP SetStatus(const void*, int64_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP SetHostInfo(const WOXHostInfo*) override { return S_OK; }
};

TEST(OpenReaderWithDiagnostics, FailureNamesTheCodecAndLogsTheConditions) {
    modeltest::TraceLogCapture log;
    FailingReader reader;
    reader.conditions = {READER_CONDITION_MISSING_CODEC, READER_CONDITION_NO_VIDEO_STREAM_HEADER,
                         READER_CONDITION_NO_INDEX};
    ReaderDescription* description = nullptr;
    std::string message;
    EXPECT_EQ(OpenReaderWithDiagnostics(&reader, &description, "/x/clip.avi", MEDIASUBTYPE_RGB24, 0, nullptr,
                                        &message),
              E_FAIL);
    EXPECT_EQ(message, "\n\nInstallez s'il vous plaît un codec capable de décoder le format 'H264'.");
    EXPECT_TRUE(log.Has("AVI Reader: no video stream header"));
    EXPECT_TRUE(log.Has("AVI Reader: no Index"));
    const std::string text = log.Text();
    EXPECT_EQ(text.find("AVI Reader: no Avi File"), std::string::npos);
    EXPECT_EQ(text.find("no audio stream header"), std::string::npos);
    EXPECT_EQ(reader.refs, 1);
    FreeReaderDescription(&description);
}

TEST(OpenReaderWithDiagnostics, NamedCodecAndNoMessageWithoutItsCondition) {
    FailingReader reader;
    std::memcpy(reader.codec, "XVID", 4);
    reader.conditions = {READER_CONDITION_MISSING_CODEC};
    ReaderDescription* description = nullptr;
    std::string message;
    OpenReaderWithDiagnostics(&reader, &description, "/x/a.avi", MEDIASUBTYPE_RGB24, 0, nullptr, &message);
    EXPECT_EQ(message, "\n\nInstallez s'il vous plaît le codec suivant : XVID");

    reader.conditions.clear();
    message = "unchanged";
    OpenReaderWithDiagnostics(&reader, &description, "/x/a.avi", MEDIASUBTYPE_RGB24, 0, nullptr, &message);
    EXPECT_EQ(message, "unchanged");

    // The arrangement's flag adds the init flag; a success reports nothing.
    ProjektInfo arrangement{};
    arrangement.pi_Flags = PI_FLAG_READER_INIT_40000;
    reader.openResult = S_OK;
    reader.conditions = {READER_CONDITION_MISSING_CODEC};
    EXPECT_EQ(OpenReaderWithDiagnostics(&reader, &description, "/x/a.avi", MEDIASUBTYPE_RGB24, 0x4000,
                                        &arrangement, &message),
              S_OK);
    EXPECT_EQ(reader.openedWith, 0x44000u);
    EXPECT_EQ(message, "unchanged");

    EXPECT_EQ(OpenReaderWithDiagnostics(nullptr, &description, "/x/a.avi", MEDIASUBTYPE_RGB24, 0, nullptr,
                                        &message),
              E_POINTER);
    EXPECT_EQ(
        OpenReaderWithDiagnostics(&reader, nullptr, "/x/a.avi", MEDIASUBTYPE_RGB24, 0, nullptr, &message),
        E_POINTER);
    FreeReaderDescription(&description);
}

IWOXVideoStream* NewAviReader() {
    IWOXVideoImportPlugIn* plugIn = CreateReaderWrapper(&CreateAviVideoReader);
    IWOXVideoStream* stream = nullptr;
    if (plugIn) {
        plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream));
        plugIn->Release();
    }
    return stream;
}

TEST(SampleReaderStream, OpensBeginsAndReleasesWithItsDrawDib) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("clip.avi");
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=32x24:rate=5:duration=1", "-c:v rawvideo -pix_fmt bgr24"));
    auto project = std::make_unique<ProjektInfo>();
    project->pi_VideoReader = NewAviReader();
    ASSERT_NE(project->pi_VideoReader, nullptr);
    EXPECT_TRUE(OpenSampleReaderStream(nullptr, project.get(), path.c_str(), 0, MEDIASUBTYPE_RGB24));
    EXPECT_NE(project->pi_VideoDrawHandle, nullptr);
    ReleaseSampleReader(project.get());
    EXPECT_EQ(project->pi_VideoReader, nullptr);
    EXPECT_EQ(project->pi_VideoDrawHandle, nullptr);
    ReleaseSampleReader(project.get()); // nothing left: nothing done

    // A file that is no AVI: no stream, no handle, the reader kept for the caller to release.
    const std::string bad = dir.file("bad.avi");
    WriteBytes(bad, Bytes(100, 'x'));
    project->pi_VideoReader = NewAviReader();
    std::string message;
    EXPECT_FALSE(
        OpenSampleReaderStream(nullptr, project.get(), bad.c_str(), 0, MEDIASUBTYPE_RGB24, &message));
    EXPECT_EQ(project->pi_VideoDrawHandle, nullptr);
    ReleaseSampleReader(project.get());
    FreeReaderDescription(&project->pi_ReaderDescription);
    EXPECT_FALSE(OpenSampleReaderStream(nullptr, nullptr, path.c_str(), 0, MEDIASUBTYPE_RGB24));
    EXPECT_EQ(GetReaderOfOpenFile(nullptr), nullptr);
    EXPECT_EQ(GetReaderOfOpenFile(path.c_str()), nullptr); // no open project of the file
}

IWOXVideoStream* AviModuleReader(const GUID&, uint32_t requestFlags) {
    EXPECT_TRUE(requestFlags == 2 || requestFlags == 6);
    return NewAviReader();
}

TEST(SampleVideoReader, OpensThroughTheModuleSourceAndLengthsAgreeWithFfprobe) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("two.avi");
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=32x24:rate=5:duration=2", "-c:v rawvideo -pix_fmt bgr24"));
    const auto probe = Probe(path);
    const double seconds = std::stod(probe.at("duration"));
    const double fps = Rational(probe.at("r_frame_rate"));

    auto project = std::make_unique<ProjektInfo>();
    project->pi_Periods = 48000;
    project->pi_Size = 4800;
    // Without the controller's reader source nothing opens.
    EXPECT_EQ(
        OpenSampleVideoReader(nullptr, project.get(), path.c_str(), WOX_MODULE_ID_INTERNAL_AVI, -1, false),
        0);
    EXPECT_EQ(project->pi_VideoReader, nullptr);
    EXPECT_EQ(GetMediaFileLength(path.c_str(), WOX_MODULE_ID_INTERNAL_AVI, nullptr), -1);

    SampleInfo sample{};
    sample.si_Channels = 2;
    sample.si_Size = 2 * 4800;
    CountedListInit(&project->pi_SampleInfoList);
    ListAddTail(&project->pi_SampleInfoList.list, &sample.si_Node, &project->pi_SampleInfoList.count, 0);
    SetModuleReaderSource(&AviModuleReader);
    EXPECT_EQ(
        OpenSampleVideoReader(nullptr, project.get(), path.c_str(), WOX_MODULE_ID_INTERNAL_AVI, -1, false),
        1);
    EXPECT_NE(project->pi_VideoReader, nullptr);
    EXPECT_EQ(project->pi_Size, int32_t(std::lround(seconds * 48000))); // grown to the stream's end
    EXPECT_EQ(sample.si_Size, 2 * int64_t(project->pi_Size));           // and its first sample
    double rate = 0;
    EXPECT_EQ(GetMediaFileLength(path.c_str(), WOX_MODULE_ID_INTERNAL_AVI, &rate),
              int64_t(std::lround(seconds * 1000)));
    EXPECT_DOUBLE_EQ(rate, fps);
    ProjektInfo arrangement{};
    arrangement.pi_Periods = 44100;
    EXPECT_EQ(GetMediaFileLengthInSamples(path.c_str(), &arrangement, WOX_MODULE_ID_INTERNAL_AVI),
              std::llround(seconds * 44100));
    // A longer stored length stays; a missing file fails and leaves the project without reader.
    project->pi_Size = 10 * 48000;
    EXPECT_EQ(
        OpenSampleVideoReader(nullptr, project.get(), path.c_str(), WOX_MODULE_ID_INTERNAL_AVI, 1, false), 1);
    EXPECT_EQ(project->pi_Size, 10 * 48000);
    EXPECT_EQ(OpenSampleVideoReader(nullptr, project.get(), dir.file("gone.avi").c_str(),
                                    WOX_MODULE_ID_INTERNAL_AVI, 1, false),
              0);
    EXPECT_EQ(project->pi_VideoReader, nullptr);
    EXPECT_EQ(GetMediaFileLength(dir.file("gone.avi").c_str(), WOX_MODULE_ID_INTERNAL_AVI, nullptr), -1);
    SetModuleReaderSource(nullptr);

    // Without a registered source the file-import controller makes the module's reader.
    CreateFileImportController();
    EXPECT_EQ(
        OpenSampleVideoReader(nullptr, project.get(), path.c_str(), WOX_MODULE_ID_INTERNAL_AVI, 1, false), 1);
    EXPECT_EQ(GetMediaFileLength(path.c_str(), WOX_MODULE_ID_INTERNAL_AVI, nullptr),
              int64_t(std::lround(seconds * 1000)));
    ReleaseSampleReader(project.get());
    DestroyFileImportController();
    FreeReaderDescription(&project->pi_ReaderDescription);
}

TEST(SampleVideoReader, ResolutionNamesByTheFirstSetBit) {
    const struct {
        uint32_t flags;
        const char* name;
    } cases[] = {{1, "full"},     {3, "full"},  {2, "half"},    {6, "half"},      {4, "quarter"},
                 {12, "quarter"}, {8, "small"}, {0, "unknown"}, {0x10, "unknown"}};
    for (const auto& c : cases)
        EXPECT_STREQ(ReaderResolutionName(c.flags), c.name) << c.flags;
}

TEST(ReaderPoolModeGuard, SetsHardwareOffForTheOpenAndRestoresTheFlags) {
    { CReaderPoolModeGuard nothing("/x/clip.mpg", false); } // without controller: nothing at all
    CreateFileImportController();
    CFileImportController* controller = GetImportController();
    ASSERT_NE(controller, nullptr);
    const struct {
        uint32_t before;
        bool hardwareOff;
        uint32_t during;
    } cases[] = {
        {0, true, FIC_HARDWARE_READING_OFF},
        // No display mode offers the GPU display here: hardware stays off.
        {0, false, FIC_HARDWARE_READING_OFF},
        {FIC_HARDWARE_READING_FORCED, false, FIC_HARDWARE_READING_FORCED | FIC_HARDWARE_READING_OFF},
        {FIC_HARDWARE_READING_OFF, false, FIC_HARDWARE_READING_OFF},
    };
    for (const auto& c : cases) {
        controller->SetControllerFlag(0xFFFFFFFFu, FALSE);
        controller->SetControllerFlag(c.before, TRUE);
        uint32_t flags = 0;
        {
            CReaderPoolModeGuard guard("/x/clip.mpg", c.hardwareOff);
            ASSERT_EQ(controller->GetControllerFlags(&flags), S_OK);
            EXPECT_EQ(flags, c.during) << c.before << c.hardwareOff;
        }
        ASSERT_EQ(controller->GetControllerFlags(&flags), S_OK);
        EXPECT_EQ(flags, c.before);
    }
    DestroyFileImportController();
}

TEST(SwitchVideoReadersGpuCpu, TracesAndAnswersByDirection) {
    {
        modeltest::TraceLogCapture log;
        EXPECT_EQ(SwitchVideoReadersGpuCpu(true, false), 0); // no controller
        EXPECT_TRUE(log.Has("---> GPU/CPU Switch From CPU TO GPU before"));
    }
    CreateFileImportController();
    {
        // To the processor the pool is always told and the after trace written.
        modeltest::TraceLogCapture log;
        EXPECT_EQ(SwitchVideoReadersGpuCpu(false, true), 1);
        EXPECT_TRUE(log.Has("---> GPU/CPU Switch From GPU TO CPU after"));
    }
    {
        // To hardware with nothing reopened: no after trace.
        modeltest::TraceLogCapture log;
        EXPECT_EQ(SwitchVideoReadersGpuCpu(true, false), 1);
        EXPECT_TRUE(log.Has("---> GPU/CPU Switch From CPU TO GPU before"));
        EXPECT_EQ(log.Text().find("From CPU TO GPU after"), std::string::npos);
    }
    uint32_t flags = 0xFFu;
    ASSERT_EQ(GetImportController()->GetControllerFlags(&flags), S_OK);
    EXPECT_EQ(flags, 0u); // the flags as they were
    DestroyFileImportController();
}

TEST(SwitchVideoReadersGpuCpu, ProcessorReadersOfOtherFormatsStayOpen) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("clip.avi");
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=32x24:rate=5:duration=1", "-c:v rawvideo -pix_fmt bgr24"));
    auto globals = std::make_unique<SbGlobals>();
    CountedListInit(&globals->sb_ProjektList);
    CountedListInit(&globals->sb_PLProjektList);
    SbGlobals* saved = SampleBase;
    SampleBase = globals.get();
    auto project = std::make_unique<ProjektInfo>();
    project->pi_Periods = 48000;
    std::snprintf(project->pi_SourceFileName, sizeof project->pi_SourceFileName, "%s", path.c_str());
    ListAddTail(&globals->sb_ProjektList.list, &project->pi_Node, &globals->sb_ProjektList.count, 0);
    auto arrangement = std::make_unique<ProjektInfo>();
    arrangement->pi_Type = PI_TYPE_ARRANGEMENT;
    ListAddTail(&globals->sb_PLProjektList.list, &arrangement->pi_Node, &globals->sb_PLProjektList.count, 0);
    CreateFileImportController();
    ASSERT_EQ(OpenSampleVideoReader(arrangement.get(), project.get(), path.c_str(),
                                    WOX_MODULE_ID_INTERNAL_AVI, 1, false),
              1);
    IWOXVideoStream* before = project->pi_VideoReader;
    // Reopened in place: the same reader, readable again.
    EXPECT_EQ(ReopenSampleVideoReader(arrangement.get(), project.get(), path.c_str(), 1, MEDIASUBTYPE_RGB24),
              1);
    EXPECT_EQ(project->pi_VideoReader, before);
    VideoStreamInfo info{};
    info.vsi_Size = sizeof info;
    EXPECT_EQ(before->GetStreamInfo(&info), S_OK);
    EXPECT_EQ(info.vsi_Source.right - info.vsi_Source.left, 32);
    EXPECT_EQ(ReopenSampleVideoReader(nullptr, project.get(), path.c_str(), 1, MEDIASUBTYPE_RGB24), 0);
    EXPECT_EQ(ReopenSampleVideoReader(arrangement.get(), project.get(), dir.file("gone.avi").c_str(), 1,
                                      MEDIASUBTYPE_RGB24),
              0);
    EXPECT_EQ(ReopenSampleVideoReader(arrangement.get(), project.get(), path.c_str(), 1, MEDIASUBTYPE_RGB24),
              1);
    {
        // An uncompressed AVI stream is neither a hardware stream nor one for the hardware reader.
        modeltest::TraceLogCapture log;
        EXPECT_EQ(SwitchVideoReadersGpuCpu(false, true), 1);
        EXPECT_EQ(SwitchVideoReadersGpuCpu(true, true), 1);
        EXPECT_TRUE(log.Has("---> GPU/CPU Switch From GPU TO CPU after"));
        EXPECT_EQ(log.Text().find("From CPU TO GPU after"), std::string::npos);
    }
    EXPECT_EQ(project->pi_VideoReader, before);
    ReleaseSampleReader(project.get());
    FreeReaderDescription(&project->pi_ReaderDescription);
    DestroyFileImportController();
    SampleBase = saved;
}

} // namespace
