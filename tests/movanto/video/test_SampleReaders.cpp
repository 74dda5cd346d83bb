// A media file's video reader: the missing-codec message by the code the reader reports, the
// reader's conditions in the log, the stream opened and released with its DrawDib handle on
// an ffmpeg-made AVI, lengths on the frame grid, description files, reopening, the file's audio
// reader and the switch between hardware and processor readers.
#include "video/SampleReaders.h"

#include "../Formate/import/AviFixtures.h"
#include "../model/TraceLogCapture.h"
#include "Formate/import/ImportController.h"
#include "Formate/import/ReaderPool.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "TestSupport.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "model/records/SampleInfo.h"
#include "frames/MediaSubtypes.h"
#include "Formate/import/AudioReader.h"
#include "core/ProgramPaths.h"
#include "model/PlayListEntry.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "project/CompanionFiles.h"
#include "project/MediaTypeDetection.h"
#include "project/VideoDescriptionFile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using namespace avifixtures;

namespace {

// Known codes give the name of a codec to install, and two codes may share one name, as DIV3 and
// DX50 do. A code that is not known is quoted in the general sentence. In the last row the
// unprintable byte 1 becomes a question mark while "%s" comes out as it went in, so the code must
// not be treated as a format string.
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
    // The status codes this reader answers with S_OK. GetStatus fails for a code that is not in
    // the set, which is how a condition counts as absent.
    std::set<uint32_t> conditions;
    // Four bytes without a terminating zero, so the code is copied by length and not as a string.
    char codec[4] = {'H', '2', '6', '4'};
    uint32_t openedWith = 0;
    HRESULT openResult = E_FAIL;
    // Starts at one for the test that holds the object. Release counts down but does not delete,
    // because the readers live on the stack, so a test can read the balance afterwards.
    LONG refs = 1;

    // Both bases derive from IUnknown, so the object has two such parts. The answer for IUnknown
    // is fixed to the video stream part, since COM identifies an object by that one pointer. A
    // successful query adds a reference that the asker must release.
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
    // The return value alone tells whether a condition holds. Data comes back just for the codec
    // condition, and then only into a buffer of at least four bytes, whose size is set to the four
    // bytes written.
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

// The reader refuses to open, and the opening call must then ask it for its conditions. The codec
// ends up in the message for the user, the other two in the log.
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
    // Conditions the reader does not report must leave no line, so a log that simply listed
    // everything would fail here.
    EXPECT_EQ(text.find("AVI Reader: no Avi File"), std::string::npos);
    EXPECT_EQ(text.find("no audio stream header"), std::string::npos);
    // Back at one, so the interfaces queried for the diagnosis were released again.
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

    // Without the codec condition the message is not even cleared: a caller's text stays as it
    // was.
    reader.conditions.clear();
    message = "unchanged";
    OpenReaderWithDiagnostics(&reader, &description, "/x/a.avi", MEDIASUBTYPE_RGB24, 0, nullptr, &message);
    EXPECT_EQ(message, "unchanged");

    // The arrangement's flag adds the init flag; a success reports nothing.
    ProjektInfo arrangement{};
    // The request brings 0x4000 and the arrangement's flag adds 0x40000, so the reader has to be
    // opened with 0x44000.
    arrangement.pi_Flags = PI_FLAG_READER_INIT_40000;
    reader.openResult = S_OK;
    // The codec condition is set although the opening succeeds. The message must stay untouched,
    // which shows that a success does not lead to a diagnosis.
    reader.conditions = {READER_CONDITION_MISSING_CODEC};
    EXPECT_EQ(OpenReaderWithDiagnostics(&reader, &description, "/x/a.avi", MEDIASUBTYPE_RGB24, 0x4000,
                                        &arrangement, &message),
              S_OK);
    EXPECT_EQ(reader.openedWith, 0x44000u);
    EXPECT_EQ(message, "unchanged");

    // A null reader and a null description slot are both refused with E_POINTER.
    EXPECT_EQ(OpenReaderWithDiagnostics(nullptr, &description, "/x/a.avi", MEDIASUBTYPE_RGB24, 0, nullptr,
                                        &message),
              E_POINTER);
    EXPECT_EQ(
        OpenReaderWithDiagnostics(&reader, nullptr, "/x/a.avi", MEDIASUBTYPE_RGB24, 0, nullptr, &message),
        E_POINTER);
    FreeReaderDescription(&description);
}

// Makes the AVI reader inside a reader wrapper and returns its stream interface. The query adds a
// reference and the plug-in's own is released, so the caller holds the one that remains. The
// result is null if no wrapper could be made.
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
    // Five uncompressed frames of 32 x 24 pixels, so the test depends on no codec.
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=32x24:rate=5:duration=1", "-c:v rawvideo -pix_fmt bgr24"));
    auto project = std::make_unique<ProjektInfo>();
    // The reader has to be in the project before the call, because OpenSampleReaderStream opens
    // the one it finds there and creates none.
    project->pi_VideoReader = NewAviReader();
    ASSERT_NE(project->pi_VideoReader, nullptr);
    EXPECT_TRUE(OpenSampleReaderStream(nullptr, project.get(), path.c_str(), 0, MEDIASUBTYPE_RGB24));
    EXPECT_NE(project->pi_VideoDrawHandle, nullptr);
    // The expected size is what ffprobe reads from the same file, so the reader is checked against
    // a second implementation and not against the numbers given to ffmpeg.
    const auto probe = Probe(path);
    EXPECT_EQ(project->pi_CropSize[0], std::stoi(probe.at("width")));
    EXPECT_EQ(project->pi_CropSize[1], std::stoi(probe.at("height")));
    ReleaseSampleReader(project.get());
    EXPECT_EQ(project->pi_VideoReader, nullptr);
    EXPECT_EQ(project->pi_VideoDrawHandle, nullptr);
    ReleaseSampleReader(project.get()); // nothing left: nothing done

    // A file that is no AVI: no stream, no handle, the reader kept for the caller to release.
    const std::string bad = dir.file("bad.avi");
    // A hundred bytes of 'x' have no RIFF header, so the reader exists but its stream cannot be
    // opened.
    WriteBytes(bad, Bytes(100, 'x'));
    project->pi_VideoReader = NewAviReader();
    std::string message;
    EXPECT_FALSE(
        OpenSampleReaderStream(nullptr, project.get(), bad.c_str(), 0, MEDIASUBTYPE_RGB24, &message));
    EXPECT_EQ(project->pi_VideoDrawHandle, nullptr);
    // The failed opening left the reader in the project, and so the test releases it. The
    // description is a record of its own and needs a separate call.
    ReleaseSampleReader(project.get());
    FreeReaderDescription(&project->pi_ReaderDescription);
    EXPECT_FALSE(OpenSampleReaderStream(nullptr, nullptr, path.c_str(), 0, MEDIASUBTYPE_RGB24));
    EXPECT_EQ(GetReaderOfOpenFile(nullptr), nullptr);
    EXPECT_EQ(GetReaderOfOpenFile(path.c_str()), nullptr); // no open project of the file
}

// Module source for the tests with real AVI files. It ignores the module asked for and hands out a
// new AVI reader, whose reference passes to the caller. The expectation records that requests
// arrive with the flags 2 or 6 and no others.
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
    // A tenth of a second at 48000 samples per second, well short of the two-second stream, so
    // that the opening has something to extend.
    project->pi_Periods = 48000;
    project->pi_Size = 4800;
    // Without the controller's reader source nothing opens.
    EXPECT_EQ(
        OpenSampleVideoReader(nullptr, project.get(), path.c_str(), WOX_MODULE_ID_INTERNAL_AVI, -1, false),
        0);
    EXPECT_EQ(project->pi_VideoReader, nullptr);
    EXPECT_EQ(GetMediaFileLength(path.c_str(), WOX_MODULE_ID_INTERNAL_AVI, nullptr), -1);

    // The sample's size counts the values of both channels, so it is twice the project's length:
    // 9600 now, and 192000 once the project has grown to 96000. It lives on the stack and is
    // linked into the project by its node.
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
    // Two seconds at 48000 give 96000. Duration and rate come from ffprobe, so a rounding
    // difference in the reader would show.
    EXPECT_EQ(project->pi_Size, int32_t(std::lround(seconds * 48000))); // grown to the stream's end
    EXPECT_EQ(sample.si_Size, 2 * int64_t(project->pi_Size));           // and its first sample
    double rate = 0;
    EXPECT_EQ(GetMediaFileLength(path.c_str(), WOX_MODULE_ID_INTERNAL_AVI, &rate),
              int64_t(std::lround(seconds * 1000)));
    EXPECT_DOUBLE_EQ(rate, fps);
    ProjektInfo arrangement{};
    arrangement.pi_Periods = 44100;
    // The length follows the arrangement's own sample rate, not the 48000 of the project: 2 s x
    // 44100 = 88200.
    EXPECT_EQ(GetMediaFileLengthInSamples(path.c_str(), &arrangement, WOX_MODULE_ID_INTERNAL_AVI),
              std::llround(seconds * 44100));
    // A longer stored length stays; a missing file fails and leaves the project without reader.
    project->pi_Size = 10 * 48000;
    // The project already has a reader here, so this also covers opening over an existing one. The
    // ten seconds stay, because a stream may lengthen a project but not shorten it.
    EXPECT_EQ(
        OpenSampleVideoReader(nullptr, project.get(), path.c_str(), WOX_MODULE_ID_INTERNAL_AVI, 1, false), 1);
    EXPECT_EQ(project->pi_Size, 10 * 48000);
    // The failed opening must not leave the earlier reader behind, since it belongs to a different
    // file. The length query reports the same failure as -1, which cannot be mistaken for an empty
    // file.
    EXPECT_EQ(OpenSampleVideoReader(nullptr, project.get(), dir.file("gone.avi").c_str(),
                                    WOX_MODULE_ID_INTERNAL_AVI, 1, false),
              0);
    EXPECT_EQ(project->pi_VideoReader, nullptr);
    EXPECT_EQ(GetMediaFileLength(dir.file("gone.avi").c_str(), WOX_MODULE_ID_INTERNAL_AVI, nullptr), -1);
    // The source is global to the program and has to be cleared before the controller can be seen
    // to supply the reader. Left in place, it would answer first and hide the second path.
    SetModuleReaderSource(nullptr);

    // Without a registered source the file-import controller makes the module's reader.
    CreateFileImportController();
    EXPECT_EQ(
        OpenSampleVideoReader(nullptr, project.get(), path.c_str(), WOX_MODULE_ID_INTERNAL_AVI, 1, false), 1);
    EXPECT_EQ(GetMediaFileLength(path.c_str(), WOX_MODULE_ID_INTERNAL_AVI, nullptr),
              int64_t(std::lround(seconds * 1000)));
    // The reader is released while the controller it came through still exists.
    ReleaseSampleReader(project.get());
    DestroyFileImportController();
    FreeReaderDescription(&project->pi_ReaderDescription);
}

// The bits are tested from the lowest up, so a combined value takes the finer resolution's name: 6
// is 2 and 4 and gives "half", 12 is 4 and 8 and gives "quarter". A value with none of the four
// bits, such as 0 or 0x10, is "unknown".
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
    // Flags before the guard, the argument it is given and the flags expected while it lives. The
    // guard adds the off flag without taking others away, so a forced setting is still there
    // beside it. The last row starts with the flag already on, which catches a guard that clears
    // it at the end instead of restoring.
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
        // Every flag is cleared before the row's own are set, since the controller is shared by
        // the rows and would otherwise carry flags over.
        controller->SetControllerFlag(0xFFFFFFFFu, FALSE);
        controller->SetControllerFlag(c.before, TRUE);
        uint32_t flags = 0;
        {
            // The inner scope ends the guard's life, and its destructor has to put the flags back
            // before they are read again below.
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
        // The answer is 0 without a controller, but the trace written before the switch appears
        // even then.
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
    // Filled with other bits first, so that the zero below must have been written by the call.
    uint32_t flags = 0xFFu;
    ASSERT_EQ(GetImportController()->GetControllerFlags(&flags), S_OK);
    EXPECT_EQ(flags, 0u); // the flags as they were
    DestroyFileImportController();
}

// Runs a switch in both directions over a list that holds one real, uncompressed AVI reader, and
// requires that the project keeps the very same reader object. Before that, the reopening in place
// is checked in its good and failing forms.
TEST(SwitchVideoReadersGpuCpu, ProcessorReadersOfOtherFormatsStayOpen) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("clip.avi");
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=32x24:rate=5:duration=1", "-c:v rawvideo -pix_fmt bgr24"));
    // The switch walks the lists of the global program record, so the test puts its own record
    // there with one project and one arrangement. The former pointer is put back at the end,
    // before the record goes out of scope.
    auto globals = std::make_unique<SbGlobals>();
    CountedListInit(&globals->sb_ProjektList);
    CountedListInit(&globals->sb_PLProjektList);
    SbGlobals* saved = SampleBase;
    SampleBase = globals.get();
    auto project = std::make_unique<ProjektInfo>();
    project->pi_Periods = 48000;
    // The project is tied to its file by this path, which snprintf cuts to the field's size if
    // need be.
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
    // The caller states the size of the structure before asking for the information.
    info.vsi_Size = sizeof info;
    EXPECT_EQ(before->GetStreamInfo(&info), S_OK);
    EXPECT_EQ(info.vsi_Source.right - info.vsi_Source.left, 32);
    // No arrangement means no reopening: the call answers 0 even though project and file are good.
    EXPECT_EQ(ReopenSampleVideoReader(nullptr, project.get(), path.c_str(), 1, MEDIASUBTYPE_RGB24), 0);
    // A path that does not exist makes the reopening fail. The next call opens the real file
    // again, so that the switch below meets a readable stream.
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
    // An equal pointer shows that neither direction replaced the reader. The traces alone would
    // not tell.
    EXPECT_EQ(project->pi_VideoReader, before);
    ReleaseSampleReader(project.get());
    FreeReaderDescription(&project->pi_ReaderDescription);
    DestroyFileImportController();
    SampleBase = saved;
}

// ---- A reader that does as it is told ------------------------------------------------------------

// What fake readers were asked, kept beyond their lifetime.
struct FakeLog {
    // The flags of each InitVideoStream call in order, so tests can tell how often a stream was
    // opened and with what.
    std::vector<uint32_t> initFlags;
    std::vector<std::string> audio; // "open <flags>", "begin", "end", "close"
    std::vector<std::string> statusSet;
    std::vector<std::pair<GUID, uint32_t>> colorFormats; // subtype and mode of each SetColorFormat
    // Stays true once a reader was asked for its stream information while a switch was marked as
    // running. A test resets it before the switch it wants to observe.
    bool switchMarkSeen = false;
    // Readers constructed less readers destroyed. A zero at the end of a test proves that no
    // reference was left over, because a reader deletes itself on its last release.
    int alive = 0;
};

// What a fake reader answers. The defaults describe two seconds of 720 x 576 video at 25 frames
// per second, and 96000 audio samples, which is two seconds at 48000. A reader copies the
// configuration when it is built, so later changes to the shared one reach new readers but not
// existing ones.
struct FakeConfig {
    uint32_t formatCode = VSI_FORMAT_JPEG_FRAMES;
    // Tells the caller which of the stream information fields count. The fake fills them in
    // regardless, so code that ignores the mask is caught.
    uint32_t validMask = VSI_VALID_SOURCE | VSI_VALID_FRAME_RATE;
    uint32_t flags = 0;
    RECT source{0, 0, 720, 576};
    double fps = 25.0;
    int64_t endMs = 2000;
    // The reader's private state, as it is saved in description files. Empty means that the reader
    // has none and GetStatus fails.
    std::string blob;
    // Reported as the reader's module id. A test changes it to make two readers look as if they
    // came from different modules.
    GUID module{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
    // The result of OpenAudio. The attempt is logged even when this is a failure.
    HRESULT audioOpen = S_OK;
    int64_t audioLength = 96000;
    bool colorFormats = false;
};

class FakeReader final : public IWOXVideoImportPlugIn,
                         public IWOXVideoStream,
                         public IWOXStatus,
                         public IWOXBasicAudioReader,
                         public IWOXColorFormatSupport {
public:
    // Copies the configuration but shares the log, so the log can be read after the reader has
    // deleted itself.
    FakeReader(const FakeConfig& config, std::shared_ptr<FakeLog> log)
        : m_config(config), m_log(std::move(log)) {
        ++m_log->alive;
    }
    ~FakeReader() { --m_log->alive; }
    // Public, so that a test can change the state of a reader that is already open.
    FakeConfig m_config;

    // Each of the five bases brings its own IUnknown part, so a query for IUnknown must answer
    // with one fixed part. The colour format interface exists only when the configuration says so,
    // which lets a test offer a reader that cannot take colour formats.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IWOXVideoImportPlugIn)
            *object = static_cast<IWOXVideoImportPlugIn*>(this);
        else if (riid == IID_IWOXVideoStream)
            *object = static_cast<IWOXVideoStream*>(this);
        else if (riid == IID_IWOXStatus)
            *object = static_cast<IWOXStatus*>(this);
        else if (riid == IID_IWOXBasicAudioReader)
            *object = static_cast<IWOXBasicAudioReader*>(this);
        else if (riid == IID_IWOXColorFormatSupport && m_config.colorFormats)
            *object = static_cast<IWOXColorFormatSupport*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++m_refs); }
    // The count is copied first because the object may be gone after the delete, and reading
    // m_refs then would touch freed memory.
    STDMETHODIMP_(ULONG) Release() override {
        const LONG n = --m_refs;
        if (n == 0)
            delete this;
        return ULONG(n);
    }
    STDMETHODIMP GetModuleInfo(ImportModuleInfo* info) override {
        info->imi_ModuleId = m_config.module;
        return S_OK;
    }
    STDMETHODIMP CheckFile(const char*, uint32_t*, uint32_t*) override { return S_OK; }
    STDMETHODIMP InitVideoStream(const char*, GUID, uint32_t flags) override {
        m_log->initFlags.push_back(flags);
        return S_OK;
    }
    STDMETHODIMP CloseVideoStream() override { return S_OK; }
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override {
        // Recorded with |= so that a later call outside the switch does not wipe out what was seen
        // during it.
        m_log->switchMarkSeen |= IsReaderSwitchRunning();
        info->vsi_ValidMask = m_config.validMask;
        info->vsi_FormatCode = m_config.formatCode;
        info->vsi_Flags = m_config.flags;
        info->vsi_Source = m_config.source;
        info->vsi_FrameRate = m_config.fps;
        return S_OK;
    }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP EndFrameRead() override { return S_OK; }
    STDMETHODIMP GetVideoFrame(uint32_t, int64_t*, int64_t*, BITMAPINFOHEADER**, uint32_t,
                               uint32_t) override {
        return E_FAIL;
    }
    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override { return E_NOTIMPL; }
    // Just the end time comes from the configuration; other kinds of time are answered with 0, so
    // the stream starts at zero.
    STDMETHODIMP GetStreamTime(uint32_t kind, uint32_t, int64_t* time) override {
        *time = kind == WOX_STREAM_TIME_END ? m_config.endMs : 0;
        return S_OK;
    }
    // Serves the usual two calls: with a null buffer it reports the size, then it copies no more
    // than the caller's room. The size returned is that of the whole state even if less was
    // copied. Only code 0 carries a state.
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t code) override {
        if (code != 0 || m_config.blob.empty())
            return E_FAIL;
        if (buffer)
            std::memcpy(buffer, m_config.blob.data(),
                        size_t(std::min<int64_t>(*size, int64_t(m_config.blob.size()))));
        *size = int64_t(m_config.blob.size());
        return S_OK;
    }
    // The bytes are stored by their length, so a state with zeros inside would be kept whole.
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t) override {
        m_log->statusSet.emplace_back(static_cast<const char*>(buffer), size_t(size));
        return S_OK;
    }
    STDMETHODIMP SetHostInfo(const WOXHostInfo*) override { return S_OK; }
    STDMETHODIMP CheckAudioFile(const char*) override { return S_OK; }
    STDMETHODIMP OpenAudio(const char*, const WOXAudioReaderState*, int32_t flags, IUnknown*) override {
        m_log->audio.push_back("open " + std::to_string(flags));
        return m_config.audioOpen;
    }
    STDMETHODIMP CloseAudio() override {
        m_log->audio.push_back("close");
        return S_OK;
    }
    // Fills in the length and nothing else. A length of 0 makes the file look as if it held no
    // sound.
    STDMETHODIMP GetAudioInfo(WOXAudioReaderInfo* info, int32_t) override {
        info->ari_Length = m_config.audioLength;
        return S_OK;
    }
    STDMETHODIMP BeginAudioRead(int32_t, int32_t) override {
        m_log->audio.push_back("begin");
        return S_OK;
    }
    STDMETHODIMP EndAudioRead() override {
        m_log->audio.push_back("end");
        return S_OK;
    }
    STDMETHODIMP GetAudioBuffer(int64_t, void*, int32_t, int32_t) override { return E_FAIL; }
    STDMETHODIMP GetAudioFileDetails(void*) override { return E_NOTIMPL; }
    STDMETHODIMP SetColorFormat(GUID subtype, uint32_t, uint32_t mode) override {
        m_log->colorFormats.emplace_back(subtype, mode);
        return S_OK;
    }

private:
    std::shared_ptr<FakeLog> m_log;
    // The creator owns the first reference and has to release it, as with a real COM object.
    LONG m_refs = 1;
};

// The module source of the tests below: new fakes (or wrappers around them) of one configuration.
FakeConfig g_fakeConfig;
// Each reader keeps a share of the log that is current when it is built. A test may therefore put
// a new log here for each reader and still look at them separately.
std::shared_ptr<FakeLog> g_fakeLog;
// Switches FakeModuleReader between bare fakes and fakes inside a reader wrapper. With bare ones a
// test may cast the project's reader to FakeReader; with wrapped ones it may not.
bool g_fakeWrapped = false;
// Module ids in the order they were requested, which shows which module the code under test chose.
std::vector<GUID> g_fakeModulesAsked;

// A plain function, since the wrapper takes a function pointer. It reads the globals at the moment
// of the call, so an instance a wrapper creates later gets the configuration in force by then.
IWOXVideoImportPlugIn* NewFakeInstance() {
    return new FakeReader(g_fakeConfig, g_fakeLog);
}

// Notes the module, then makes the reader. The plug-in's first reference is traded for the stream
// interface, and the caller receives the one that is left.
IWOXVideoStream* FakeModuleReader(const GUID& module, uint32_t) {
    g_fakeModulesAsked.push_back(module);
    IWOXVideoImportPlugIn* plugIn = g_fakeWrapped ? CreateReaderWrapper(&NewFakeInstance) : NewFakeInstance();
    IWOXVideoStream* stream = nullptr;
    if (plugIn) {
        plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream));
        plugIn->Release();
    }
    return stream;
}

// The program's record with its lists, an open arrangement made current, and the fake module
// source; a wave project per file, each in the list.
class SampleReadersWorld : public ::testing::Test {
protected:
    // The code under test finds its projects through the global program record, so each test gets
    // an empty record of its own and the former one is remembered. The configuration, the log and
    // the list of modules are reset as well, since they outlive a single test.
    void SetUp() override {
        m_saved = SampleBase;
        m_globals = std::make_unique<SbGlobals>();
        CountedListInit(&m_globals->sb_ProjektList);
        CountedListInit(&m_globals->sb_PLProjektList);
        SampleBase = m_globals.get();
        m_arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
        m_arrangement.pi_Periods = 48000;
        CountedListInit(&m_arrangement.pi_SampleInfoList);
        ListAddTail(&m_globals->sb_PLProjektList.list, &m_arrangement.pi_Node,
                    &m_globals->sb_PLProjektList.count, 0);
        SetCurrentArrangement(&m_arrangement);
        g_fakeConfig = FakeConfig{};
        g_fakeLog = std::make_shared<FakeLog>();
        g_fakeWrapped = false;
        g_fakeModulesAsked.clear();
        SetModuleReaderSource(&FakeModuleReader);
    }
    // Readers, descriptions and records are freed while the lists and the module source are still
    // in place; the globals are put back after that. A project whose test already released its
    // reader goes through the same calls, which do nothing for what is already gone.
    void TearDown() override {
        for (auto& p : m_projects) {
            ReleaseSampleReader(p.get());
            ReleaseSampleAudioReader(p.get());
            FreeReaderDescription(&p->pi_ReaderDescription);
            FreeProjectDescriptionRecords(p.get());
        }
        SetModuleReaderSource(nullptr);
        SetCurrentArrangement(nullptr);
        SampleBase = m_saved;
    }
    // A listed video wave project of the file (folder and name from the path).
    ProjektInfo* AddProject(const std::string& path) {
        m_projects.push_back(std::make_unique<ProjektInfo>());
        ProjektInfo* p = m_projects.back().get();
        p->pi_Type = PI_TYPE_WAVE;
        p->pi_Periods = 48000;
        p->pi_SampleFlags = SI_VIDEO;
        // make_unique merely zeroes the record. These lists need their own initialization before
        // code can walk them or append to them.
        for (TCountedList* list : {&p->pi_SampleInfoList, &p->pi_MasterList, &p->pi_RangeList,
                                   &p->pi_CursorList, &p->pi_UndoPIList, &p->pi_MidiProjects,
                                   &p->pi_DspMarkerList, &p->pi_ExtraList, &p->pi_PlaceholderList})
            CountedListInit(list);
        // The folder is stored with a trailing slash and the name without its path, next to the
        // full path. Code that compares either form therefore finds the project.
        const std::filesystem::path fs(path);
        std::snprintf(p->pi_DirName, sizeof p->pi_DirName, "%s/", fs.parent_path().c_str());
        std::snprintf(p->pi_FileName, sizeof p->pi_FileName, "%s", fs.filename().c_str());
        std::snprintf(p->pi_SourceFileName, sizeof p->pi_SourceFileName, "%s", path.c_str());
        ListAddTail(&m_globals->sb_ProjektList.list, &p->pi_Node, &m_globals->sb_ProjektList.count, 0);
        return p;
    }
    // Creates a file of five bytes that is not media. That is enough for the fake readers, which
    // do not look at the file, while the code around them needs it to exist.
    static void Touch(const std::string& path) { std::ofstream(path) << "media"; }

    testsupport::ScopedTempDir m_dir;
    SbGlobals* m_saved = nullptr;
    std::unique_ptr<SbGlobals> m_globals;
    ProjektInfo m_arrangement{};
    // Owns the projects, while the program's list merely links their nodes. They are held by
    // pointer so that a growing vector does not move a record that is already linked.
    std::vector<std::unique_ptr<ProjektInfo>> m_projects;
};

// The crop size may be taken from the source rectangle only when the mask declares it valid, and
// must otherwise become 0 x 0. The capture flag sets the byte whatever the mask says, and the
// additional no-audio flag of the last row leaves no mark in it.
TEST_F(SampleReadersWorld, CropSizeAndCaptureByteFollowTheStreamInfo) {
    const struct {
        uint32_t validMask;
        uint32_t flags;
        int32_t crop[2];
        uint8_t byte;
    } cases[] = {
        {VSI_VALID_SOURCE, 0, {720, 576}, 0},
        {VSI_VALID_FRAME_RATE, 0, {0, 0}, 0}, // no source rectangle stated
        {VSI_VALID_SOURCE, VSI_FLAG_CAPTURE, {720, 576}, PI_BYTE_CAPTURE_STREAM},
        {0, VSI_FLAG_CAPTURE | VSI_FLAG_NO_AUDIO, {0, 0}, PI_BYTE_CAPTURE_STREAM},
    };
    const std::string path = m_dir.file("clip.mts");
    for (const auto& c : cases) {
        ProjektInfo* p = AddProject(path);
        // Filled with 99 so that the zeros expected in two rows must have been written by the
        // opening.
        p->pi_CropSize[0] = p->pi_CropSize[1] = 99;
        g_fakeConfig.validMask = c.validMask;
        g_fakeConfig.flags = c.flags;
        // The configuration is set before this line because the reader takes its copy as it is
        // built.
        p->pi_VideoReader = FakeModuleReader(GUID_NULL, 2);
        ASSERT_TRUE(OpenSampleReaderStream(&m_arrangement, p, path.c_str(), 1, MEDIASUBTYPE_RGB24));
        EXPECT_EQ(p->pi_CropSize[0], c.crop[0]) << c.validMask;
        EXPECT_EQ(p->pi_CropSize[1], c.crop[1]) << c.validMask;
        EXPECT_EQ(p->pi_ByteFlags, c.byte) << c.flags;
    }
}

TEST_F(SampleReadersWorld, OwnMediaAreTheProgramFoldersAndThoseOfEffectPlugInFolders) {
    // Two folder trees that differ in one file: the first Plugins folder holds a video effect, the
    // second does not. The media file asked about lies one level deeper in the first, so the
    // search must go up through the parent folders.
    std::filesystem::create_directories(m_dir.file("with/Plugins/sub"));
    std::filesystem::create_directories(m_dir.file("without/Plugins"));
    Touch(m_dir.file("with/Plugins/Glow.vfx"));
    const std::string program = static_cast<const char*>(GetProgramFolder());
    ASSERT_FALSE(program.empty());
    std::string shouted = program + "Clips/a.avi";
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold for letters outside ASCII.
    for (char& c : shouted)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        std::string path;
        bool own;
    } cases[] = {
        {program + "Clips/a.avi", true},
        {shouted, true}, // folders compared as the file system of the program's home does
        {program, false},
        {m_dir.file("with/Plugins/sub/a.avi"), true},
        {m_dir.file("without/Plugins/a.avi"), false},
        {m_dir.file("other/a.avi"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsProgramOwnMedia(c.path.c_str()), c.own) << c.path;
    EXPECT_FALSE(IsProgramOwnMedia(nullptr));
    EXPECT_FALSE(IsProgramOwnMedia(""));
}

TEST_F(SampleReadersWorld, OwnMediaLengthsLieOnTheStreamsFrameGrid) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    // Ten NTSC frames: their end in whole milliseconds (334) lies just past the tenth frame, and the
    // length is ffprobe's ten frames, not eleven.
    std::filesystem::create_directories(m_dir.file("Plugins"));
    // The same bytes under two paths, so that a different length can come only from the place
    // where the file lies.
    const std::string plain = m_dir.file("clip.avi"), own = m_dir.file("Plugins/clip.avi");
    ASSERT_TRUE(
        MakeAvi(plain, "testsrc=size=32x24:rate=30000/1001", "-frames:v 10 -c:v rawvideo -pix_fmt bgr24"));
    std::filesystem::copy_file(plain, own);
    const auto probe = Probe(plain);
    const int64_t frames = std::stoll(probe.at("nb_read_frames"));
    const double fps = Rational(probe.at("r_frame_rate"));
    ASSERT_EQ(frames, 10);
    // Ten frames at 30000/1001 per second are 10 x 48000 x 1001 / 30000 = 16016 samples. The small
    // subtraction keeps a rounding error in the division from lifting the result to 16017.
    const int32_t onGrid = int32_t(std::ceil(double(frames) * 48000.0 / fps - 1e-6));

    SetModuleReaderSource(&AviModuleReader);
    // The program's own media play at the standard's rate.
    VideoSourceServices ntsc;
    // The test names standard 1 explicitly, so the expected frame rate does not depend on the
    // settings of the machine.
    ntsc.videoStandard = [] { return int32_t(1); };
    SetVideoSourceServices(&ntsc);
    double rate = 0;
    const int64_t ms = GetMediaFileLength(plain.c_str(), WOX_MODULE_ID_INTERNAL_AVI, &rate);

    ASSERT_GT(ms, 0);
    // The end rounded to 334 ms gives 334 x 48 = 16032 samples, 16 more than the frame grid.
    // Counting whole frames up from those 334 ms would give eleven frames, the error this test
    // guards against.
    const int32_t byMs = int32_t(double(ms) * 48.0);
    ASSERT_NE(byMs, onGrid); // the case shows the difference
    // The first round runs while the Plugins folder holds no effect file, the second after one was
    // added. The upper-case extension shows that the case of the letters does not matter. A new
    // project is used each time, since a length already stored would not shrink from 16032 to
    // 16016.
    for (int vfx = 0; vfx < 2; ++vfx) {
        if (vfx)
            Touch(m_dir.file("Plugins/Glow.VFX"));
        ProjektInfo* p = AddProject(own);
        ASSERT_EQ(OpenSampleVideoReader(&m_arrangement, p, own.c_str(), WOX_MODULE_ID_INTERNAL_AVI, 1, false),
                  1);
        // A "Plugins" folder counts only while it holds video-effect files.
        EXPECT_EQ(p->pi_Size, vfx ? onGrid : byMs) << vfx;
        EXPECT_EQ(GetMediaFileLengthInSamples(own.c_str(), &m_arrangement, WOX_MODULE_ID_INTERNAL_AVI),
                  vfx ? onGrid : std::llround(double(ms) * 48.0));
    }
    // The file outside the Plugins folder keeps the millisecond length even though an effect file
    // exists by now in the folder beside it.
    ProjektInfo* p = AddProject(plain);
    ASSERT_EQ(OpenSampleVideoReader(&m_arrangement, p, plain.c_str(), WOX_MODULE_ID_INTERNAL_AVI, 1, false),
              1);
    EXPECT_EQ(p->pi_Size, byMs);
    // The services object is local to the test, so the global pointer to it is cleared before it
    // goes out of scope.
    SetVideoSourceServices(nullptr);
}

TEST_F(SampleReadersWorld, DescriptionSavedWhenItChangedUnlessTheImportTypeForbidsIt) {
    const std::string path = m_dir.file("clip.mts");
    Touch(path);
    char avd[MAX_PATH] = {};
    ASSERT_TRUE(*MakeAvdFileName(avd, path.c_str(), TRUE));
    const struct {
        GUID module;
        bool saved;
    } cases[] = {{CLSID_WOXMpeg2Reader, true}, {WOX_IMPORT_TYPE_NO_DESCRIPTION, false}};
    g_fakeConfig.blob = "frame table 1";
    for (const auto& c : cases) {
        // Removed for each row, so that the file's presence afterwards speaks for this opening
        // alone.
        std::filesystem::remove(avd);
        ProjektInfo* p = AddProject(path);
        ASSERT_EQ(OpenSampleVideoReader(&m_arrangement, p, path.c_str(), c.module, 1, false), 1);
        ASSERT_EQ(std::filesystem::exists(avd), c.saved);
        if (!c.saved)
            continue;
        // What the file keeps is the reader's state, handed to the next reader of the file.
        auto record = std::make_unique<VideoDescription>();
        ASSERT_EQ(LoadVideoDescriptionFile(nullptr, path.c_str(), record.get()), 1);
        // "frame table 1" has 13 characters and is stored without a terminating zero, hence the
        // comparison by length.
        ASSERT_EQ(VideoDescriptionDataSize(record.get()), 13u);
        EXPECT_EQ(std::memcmp(record->vd_Data, "frame table 1", 13), 0);
        ClearVideoDescription(record.get());
        // Opened again with the same state: nothing changed, nothing written.
        std::filesystem::remove(avd);
        ASSERT_EQ(OpenSampleVideoReader(&m_arrangement, p, path.c_str(), c.module, 1, false), 1);
        EXPECT_FALSE(std::filesystem::exists(avd));
        // A file probed for its length hands the recorded state over.
        static_cast<FakeReader*>(p->pi_VideoReader)->m_config.blob = g_fakeConfig.blob = "frame table 2";
        // The state was changed inside the open reader, which is a bare FakeReader because
        // wrapping is off here. This call carries the new state from the reader into what is
        // recorded for the file.
        ASSERT_TRUE(UpdateSampleMediaInfo(p));
        // Emptied so that the first entry below is what the length query itself handed to its
        // reader, and not something left from the openings before.
        g_fakeLog->statusSet.clear();
        EXPECT_EQ(GetMediaFileLength(path.c_str(), c.module, nullptr), 2000);
        ASSERT_FALSE(g_fakeLog->statusSet.empty());
        EXPECT_EQ(g_fakeLog->statusSet.front(), "frame table 2");
    }
}

// Each run of the program opens the movie with a project that has not read the description file
// yet: a file that would be written as it stands keeps its inode and date; a changed state is
// written.
TEST_F(SampleReadersWorld, AnOpeningThatChangesNothingLeavesTheDescriptionFileAlone) {
    const std::string path = m_dir.file("clip.mpg");
    Touch(path);
    char avd[MAX_PATH] = {};
    ASSERT_TRUE(*MakeAvdFileName(avd, path.c_str(), TRUE));
    struct stat was = {}, now = {};
    // Adds a new project for each opening, so the comparison has to be made with the state in the
    // file and cannot lean on one remembered by the project.
    const auto openWithNewProject = [&](const char* blob) {
        g_fakeConfig.blob = blob;
        ProjektInfo* p = AddProject(path);
        return OpenSampleVideoReader(&m_arrangement, p, path.c_str(), CLSID_WOXMpeg2Reader, 1, false);
    };
    ASSERT_EQ(openWithNewProject("frame table 1"), 1);
    ASSERT_EQ(stat(avd, &was), 0);
    // The file is dated back by 100 seconds. A rewrite within the same second would otherwise
    // leave the seconds unchanged and go unnoticed.
    const struct timespec old = {was.st_mtim.tv_sec - 100, 0};
    const struct timespec times[2] = {old, old};
    ASSERT_EQ(utimensat(AT_FDCWD, avd, times, 0), 0); // a date a rewrite could not keep
    ASSERT_EQ(openWithNewProject("frame table 1"), 1);
    ASSERT_EQ(stat(avd, &now), 0);
    // The inode shows whether the file was replaced by another one of the same name, the date
    // whether it was written in place. Both must be as before.
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_EQ(now.st_mtim.tv_sec, old.tv_sec);
    // The folder may hold just the media file and its description, so a temporary file left by the
    // saving would be found.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        EXPECT_TRUE(entry.path() == path || entry.path() == avd) << entry.path(); // no new file left

    ASSERT_EQ(openWithNewProject("frame table 2"), 1);
    ASSERT_EQ(stat(avd, &now), 0);
    // The counterpart with a changed state: now the date must move, which also proves that the
    // checks above can detect a write.
    EXPECT_NE(now.st_mtim.tv_sec, old.tv_sec);
    auto record = std::make_unique<VideoDescription>();
    ASSERT_EQ(LoadVideoDescriptionFile(nullptr, path.c_str(), record.get()), 1);
    ASSERT_EQ(VideoDescriptionDataSize(record.get()), 13u);
    EXPECT_EQ(std::memcmp(record->vd_Data, "frame table 2", 13), 0);
    ClearVideoDescription(record.get());
}

// An import controller that names one module for every file.
class OneModuleController final : public IFileImportController {
public:
    GUID module = GUID_NULL;
    // The four DWORDs make up the 16 bytes of a GUID, so the module id is copied over them as it
    // stands.
    int32_t QueryType(const char*, DWORD info[4], DWORD) override {
        std::memcpy(info, &module, sizeof module);
        return 1;
    }
    DWORD QueryProperty(DWORD, DWORD, DWORD, DWORD) override { return 0; }
    int32_t QueryModeChannels(const char*) override { return 0; }
    BOOL HasFilterForExtension(const char*) override { return TRUE; }
};

TEST_F(SampleReadersWorld, LengthByNameReadsThroughTheModuleOfTheFilesType) {
    const std::string path = m_dir.file("clip.mts");
    Touch(path);
    EXPECT_EQ(GetMediaFileLengthByName(path.c_str(), &m_arrangement), -1); // no controller: no module
    OneModuleController controller;
    controller.module = CLSID_WOXMpeg2Reader;
    SetFileImportController(&controller);
    // The file's type is remembered between queries. It is forgotten here so that the answer comes
    // from this controller, and again at the end so that later tests do not get this one's.
    ForgetRememberedIFIType();
    m_arrangement.pi_Periods = 44100;
    // The two seconds of the fake stream at the arrangement's rate: 2 x 44100 = 88200.
    EXPECT_EQ(GetMediaFileLengthByName(path.c_str(), &m_arrangement), 88200); // 2000 ms
    EXPECT_EQ(g_fakeModulesAsked, std::vector<GUID>{CLSID_WOXMpeg2Reader});
    // The controller is a local object, so the global pointer to it must be gone before the test
    // returns.
    SetFileImportController(nullptr);
    ForgetRememberedIFIType();
}

TEST_F(SampleReadersWorld, ASavedDescriptionKeepsWhatElseTheFileHeld) {
    const std::string path = m_dir.file("clip.mts");
    Touch(path);
    // The file's description already links a separately recorded sound.
    ProjektInfo* before = AddProject(path);
    std::snprintf(before->pi_RecordedAudioFilePath, sizeof before->pi_RecordedAudioFilePath,
                  "/takes/voice.wav");
    before->pi_Flags |= PI_FLAG_RECORDED_AUDIO;
    // The record has to exist before it can be saved; the second argument asks for it to be
    // created.
    ASSERT_NE(ProjectVideoDescription(before, true), nullptr);
    ASSERT_EQ(SaveVideoDescriptionFile(before, nullptr, nullptr), 0);
    // A project that never read the file saves its reader's state into it.
    g_fakeConfig.blob = "state";
    // This project has not loaded the description, so its reader's state must be merged with what
    // is already in the file. Writing just what the project knows would lose the link to the
    // recorded sound.
    ProjektInfo* p = AddProject(path);
    ASSERT_EQ(OpenSampleVideoReader(&m_arrangement, p, path.c_str(), CLSID_WOXMpeg2Reader, 1, false), 1);
    // A third project reads the file from scratch, so the values below come from disk and from
    // neither of the other two.
    ProjektInfo* after = AddProject(path);
    ASSERT_EQ(LoadVideoDescriptionFile(after, nullptr, nullptr), 1);
    EXPECT_STREQ(after->pi_RecordedAudioFilePath, "/takes/voice.wav");
    const VideoDescription* record = ProjectVideoDescription(after, false);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(VideoDescriptionDataSize(record), 5u);
    EXPECT_EQ(std::memcmp(record->vd_Data, "state", 5), 0);
}

TEST_F(SampleReadersWorld, CreateSampleForFileGivesAnOpenProjectOrNothing) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    const std::string path = m_dir.file("two.avi");
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=32x24:rate=5:duration=2", "-c:v rawvideo -pix_fmt bgr24"));
    const double seconds = std::stod(Probe(path).at("duration"));
    SetModuleReaderSource(&AviModuleReader);
    m_arrangement.pi_Periods = 44100;
    // Taken before the call, since the count is the evidence both for the new entry and for its
    // removal after a failure.
    const int32_t listed = m_globals->sb_ProjektList.count;
    ProjektInfo* p = CreateSampleForFile(path.c_str(), &m_arrangement, WOX_MODULE_ID_INTERNAL_AVI, 1, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m_globals->sb_ProjektList.count, listed + 1);
    EXPECT_STREQ(p->pi_OpenedPath, path.c_str());
    // The flag marks a project whose reader is still being opened, and it must be off again once
    // the project is handed out.
    EXPECT_EQ(p->pi_Flags & PI_FLAG_OPENING_READER, 0u);
    EXPECT_EQ(p->pi_Periods, 44100);
    // Two seconds at the arrangement's 44100 samples per second give 88200; the project takes over
    // the rate along with the length.
    EXPECT_EQ(p->pi_Size, int32_t(std::lround(seconds * 44100)));
    EXPECT_EQ(p->pi_CropSize[0], 32);
    EXPECT_NE(p->pi_VideoReader, nullptr);
    EXPECT_EQ(FindProjektForPath(path.c_str()), p);
    // The program's start-up hooks free a project's reader, description and drawing handle with
    // the project; none is registered here.
    ReleaseSampleReader(p);
    FreeReaderDescription(&p->pi_ReaderDescription);
    DeleteProjekt(p);
    EXPECT_EQ(m_globals->sb_ProjektList.count, listed);

    EXPECT_EQ(CreateSampleForFile(m_dir.file("gone.avi").c_str(), &m_arrangement, WOX_MODULE_ID_INTERNAL_AVI,
                                  1, false),
              nullptr);
    EXPECT_EQ(m_globals->sb_ProjektList.count, listed); // closed again
    EXPECT_EQ(CreateSampleForFile(nullptr, &m_arrangement, WOX_MODULE_ID_INTERNAL_AVI, 1, false), nullptr);
}

TEST_F(SampleReadersWorld, ReopensTheMatchingReadersWithTheirFlags) {
    std::filesystem::create_directories(m_dir.file("Plugins"));
    Touch(m_dir.file("Plugins/fx.vfx"));
    const uint32_t all = 0xFFFFFFFFu;
    // A row gives the reader's format, the request and the mask, then two separate results:
    // whether a project matched, and with what flags its stream was opened again. They differ for
    // c.mts, which matches but stays as it is because it lies in a folder of effect plug-ins, and
    // for d.avi, which is already open with the flags asked for.
    const struct {
        const char* name;
        uint32_t formatCode;
        uint32_t request;
        uint32_t mask;
        // Field codes planted in the description record. In the rows f and g they decide the field
        // bits of the reopening: the 0x80 of f and the 0x100 of g that the request brings do not
        // count, while its low bit 1 is kept. In f the codes themselves bring 0x100 back in.
        int32_t fieldCodes[2];
        bool matched;
        uint32_t reopenedWith; // 0: not reopened
    } cases[] = {
        {"a.mts", VSI_FORMAT_JPEG_FRAMES, 2, all, {1, 1}, true, 2},
        {"b.mts", VSI_FORMAT_JPEG_FRAMES, 2, VSI_FORMAT_HARDWARE, {1, 1}, false, 0},
        {"Plugins/c.mts", VSI_FORMAT_JPEG_FRAMES, 2, all, {1, 1}, true, 0},
        // A movie stream open with exactly these flags stays (a plain reader tells the flags 0).
        {"d.avi", VSI_FORMAT_AVI, 0, all, {1, 1}, true, 0},
        {"e.avi", VSI_FORMAT_AVI, 2, all, {1, 1}, true, 2},
        {"f.mts",
         VSI_FORMAT_JPEG_FRAMES,
         REOPEN_FLAGS_FROM_DESCRIPTION | 0x80 | 1,
         all,
         {8 | 4, 2},
         true,
         0x10 | 0x100 | 0x200 | 1},
        {"g.mts",
         VSI_FORMAT_JPEG_FRAMES,
         REOPEN_FLAGS_FROM_DESCRIPTION | 0x100 | 1,
         all,
         {2, 4},
         true,
         0x80 | 0x400 | 1},
    };
    for (const auto& c : cases) {
        ProjektInfo* p = AddProject(m_dir.file(c.name));
        g_fakeConfig.formatCode = c.formatCode;
        p->pi_VideoReader = FakeModuleReader(GUID_NULL, 2);
        // The description is filled from the reader first and patched afterwards, as filling it
        // later would lose the two codes. They go in by memcpy because the record is addressed by
        // byte offsets.
        FillReaderDescription(&p->pi_ReaderDescription, p->pi_VideoReader);
        std::memcpy(p->pi_ReaderDescription->rd_Record + RDR_FIELD_ORDER_1, &c.fieldCodes[0], 4);
        std::memcpy(p->pi_ReaderDescription->rd_Record + RDR_FIELD_ORDER_2, &c.fieldCodes[1], 4);
        // Emptied after the preparation, so that the list holds nothing but what the reopening
        // causes.
        g_fakeLog->initFlags.clear();
        EXPECT_EQ(ReopenReadersOfArrangement(&m_arrangement, c.request, c.mask, MEDIASUBTYPE_RGB24, true),
                  c.matched)
            << c.name;
        if (c.reopenedWith)
            EXPECT_EQ(g_fakeLog->initFlags, std::vector<uint32_t>{c.reopenedWith}) << c.name;
        else
            EXPECT_TRUE(g_fakeLog->initFlags.empty()) << c.name;
        // The request covers all projects, so this row's reader must be gone before the next row
        // counts its openings.
        ReleaseSampleReader(p);
    }
    // Without the all-projects flag only the arrangement's own projects count: it uses none.
    ProjektInfo* p = AddProject(m_dir.file("h.mts"));
    p->pi_VideoReader = FakeModuleReader(GUID_NULL, 2);
    EXPECT_FALSE(ReopenReadersOfArrangement(&m_arrangement, 2, all, MEDIASUBTYPE_RGB24, false));
    EXPECT_FALSE(ReopenAllVideoReaders(2, all, MEDIASUBTYPE_RGB24));
}

// An export's announcement reaches the readers of the arrangement's own projects whose stream
// format meets the mask and that take colour formats; the reader is told to use the subtype from now on.
TEST_F(SampleReadersWorld, AColourFormatIsAnnouncedToTheMatchingReadersOfTheArrangement) {
    // A project belongs to an arrangement when an object on one of its tracks uses it. The test
    // therefore builds a track with an object for each project that is to count.
    SampleInfo track{};
    CountedListInit(&track.si_PlayListEntryList);
    CountedListInit(&track.si_ParkedList);
    ListAddTail(&m_arrangement.pi_SampleInfoList.list, &track.si_Node, &m_arrangement.pi_SampleInfoList.count, 0);
    const struct {
        const char* name;
        uint32_t formatCode;
        bool colorFormats, used;
        size_t told; // of the mask 8 announcement
    } cases[] = {
        {"yuv.mts", 8 | 1, true, true, 1},
        {"rgb.mts", 4, true, true, 0},         // another format
        {"plain.mts", 8, false, true, 0},      // no colour-format support
        {"elsewhere.mts", 8, true, false, 0},  // not in this arrangement
    };
    // Created at full size, because the track links the objects' nodes and a vector that grew
    // would move them.
    std::vector<PlayListEntry> objects(std::size(cases));
    std::vector<std::shared_ptr<FakeLog>> logs;
    std::vector<ProjektInfo*> projects;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        g_fakeConfig.formatCode = c.formatCode;
        g_fakeConfig.colorFormats = c.colorFormats;
        // A log of its own for each reader, since the test must tell which of them was addressed.
        g_fakeLog = std::make_shared<FakeLog>();
        logs.push_back(g_fakeLog);
        ProjektInfo* p = AddProject(m_dir.file(c.name));
        p->pi_VideoReader = FakeModuleReader(GUID_NULL, 2);
        projects.push_back(p);
        if (c.used) {
            objects[i].ple_PI = p;
            ListAddTail(&track.si_PlayListEntryList.list, &objects[i].ple_Node, &track.si_PlayListEntryList.count, 0);
        }
    }
    // Only yuv.mts passes all three conditions: its format 9 contains the 8 of the mask, it takes
    // colour formats, and an object of the arrangement uses it. The result is the number of
    // readers told.
    EXPECT_EQ(AnnounceReaderColorFormat(&m_arrangement, 8, MEDIASUBTYPE_YUY2), 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_EQ(logs[i]->colorFormats.size(), cases[i].told) << cases[i].name;
        if (cases[i].told) {
            EXPECT_TRUE(IsEqualGUID(logs[i]->colorFormats[0].first, MEDIASUBTYPE_YUY2));
            EXPECT_EQ(logs[i]->colorFormats[0].second, 1u);
        }
    }
    // 74765 contains the bits 1, 4 and 8, so the formats 9 and 4 both meet it. plain.mts still
    // lacks the interface and elsewhere.mts is still not used, which leaves two.
    EXPECT_EQ(AnnounceReaderColorFormat(&m_arrangement, 74765, MEDIASUBTYPE_RGB24), 2);
    EXPECT_EQ(AnnounceReaderColorFormat(nullptr, 74765, MEDIASUBTYPE_RGB24), 0);
    for (ProjektInfo* p : projects)
        ReleaseSampleReader(p);
    // The track and the objects are local, while the arrangement belongs to the fixture and lives
    // on. Its list is emptied so that it does not keep pointers to them.
    CountedListInit(&m_arrangement.pi_SampleInfoList);
    g_fakeConfig.colorFormats = false;
}

TEST_F(SampleReadersWorld, KeptAudioIsStoppedAndOpenedAgainAroundAReopen) {
    // The sound is stopped and closed before the video is opened again, then opened and started.
    // The rebuild flag of the request travels on to the audio side, where it appears as 4096.
    // Without the kept flag the audio reader is left alone, although the project has one.
    const struct {
        bool kept;
        uint32_t request;
        std::vector<std::string> audio;
    } cases[] = {
        {true, 1, {"end", "close", "open 0", "begin"}},
        {true, READER_REBUILD_FRAME_TABLE | 1, {"end", "close", "open 4096", "begin"}},
        {false, 1, {}},
    };
    const std::string path = m_dir.file("clip.mts");
    for (const auto& c : cases) {
        ProjektInfo* p = AddProject(path);
        p->pi_VideoReader = FakeModuleReader(GUID_NULL, 2);
        ASSERT_EQ(OpenAudioReaderForSample(new FakeReader(g_fakeConfig, g_fakeLog), path.c_str(), p, nullptr,
                                           0, nullptr, nullptr, false),
                  S_OK);
        p->pi_AudioReader->Release(); // the project's reference is the only one
        if (c.kept)
            p->pi_Flags |= PI_FLAG_AUDIO_READER_KEPT;
        // The first opening has logged its own "open 0" and "begin", which do not belong to the
        // reopening.
        g_fakeLog->audio.clear();
        EXPECT_EQ(ReopenSampleVideoReader(&m_arrangement, p, path.c_str(), c.request, MEDIASUBTYPE_RGB24), 1);
        EXPECT_EQ(g_fakeLog->audio, c.audio) << c.request;
        ReleaseSampleReader(p);
        ReleaseSampleAudioReader(p);
        CountedListInit(&m_globals->sb_ProjektList); // the next case's project is the file's open one
    }
    // Both readers of each row have been released, so a reference left over by the reopening would
    // show as a living reader.
    EXPECT_EQ(g_fakeLog->alive, 0);
}

TEST_F(SampleReadersWorld, AudioReaderTakesTheStateOfAnotherModuleAndRefusesAnEmptyFile) {
    const std::string path = m_dir.file("clip.mts");
    ProjektInfo* p = AddProject(path);
    g_fakeConfig.blob = "video state";
    p->pi_VideoReader = FakeModuleReader(GUID_NULL, 2);
    // The description now holds "video state" together with the video reader's module, against
    // which the audio readers below are compared.
    FillReaderDescription(&p->pi_ReaderDescription, p->pi_VideoReader);
    const GUID other{0x99, 0, 0, {9}};
    // The state is passed on only when the audio reader comes from another module than the video
    // reader. In the last row it is handed over as well, because the length is known only after
    // the opening; a length of 0 then ends the reading and closes the file.
    const struct {
        GUID module;
        int64_t length;
        HRESULT result;
        size_t statesHanded;
        std::vector<std::string> audio;
    } cases[] = {
        {g_fakeConfig.module, 96000, S_OK, 0, {"open 0", "begin"}}, // the same module knows it
        {other, 96000, S_OK, 1, {"open 0", "begin"}},
        {other, 0, E_FAIL, 1, {"open 0", "begin", "end", "close"}}, // no sound in it: closed again
    };
    for (const auto& c : cases) {
        FakeConfig config = g_fakeConfig;
        config.module = c.module;
        config.audioLength = c.length;
        auto* audio = new FakeReader(config, g_fakeLog);
        g_fakeLog->audio.clear();
        g_fakeLog->statusSet.clear();
        EXPECT_EQ(OpenAudioReader(audio, path.c_str(), p, nullptr, 0, nullptr, nullptr, false), c.result);
        EXPECT_EQ(g_fakeLog->statusSet.size(), c.statesHanded);
        if (c.statesHanded)
            EXPECT_EQ(g_fakeLog->statusSet.front(), "video state");
        EXPECT_EQ(g_fakeLog->audio, c.audio);
        // OpenAudioReader leaves the reader with its caller, so the test gives up its own
        // reference. OpenAudioReaderForSample below differs in that the project takes one too.
        audio->Release();
    }
    EXPECT_EQ(OpenAudioReader(nullptr, path.c_str(), p, nullptr, 0, nullptr, nullptr, false), E_POINTER);
    auto* audio = new FakeReader(g_fakeConfig, g_fakeLog);
    EXPECT_EQ(OpenAudioReader(audio, nullptr, p, nullptr, 0, nullptr, nullptr, false), E_POINTER);
    // Kept by the project until it goes; a failed open keeps nothing.
    EXPECT_EQ(OpenAudioReaderForSample(audio, path.c_str(), p, nullptr, 0, nullptr, nullptr, false), S_OK);
    EXPECT_EQ(p->pi_AudioReader, audio);
    // The project's reference keeps the reader alive from here on.
    audio->Release();
    FakeConfig silent = g_fakeConfig;
    silent.audioOpen = E_FAIL;
    auto* refused = new FakeReader(silent, g_fakeLog);
    EXPECT_EQ(OpenAudioReaderForSample(refused, path.c_str(), p, nullptr, 0, nullptr, nullptr, false),
              E_FAIL);
    // A failed opening does not displace the reader the project already has.
    EXPECT_EQ(p->pi_AudioReader, audio);
    refused->Release();
    ReleaseSampleReader(p);
    ReleaseSampleAudioReader(p);
    EXPECT_EQ(p->pi_AudioReader, nullptr);
    // Covers all the readers of the test, including the refused ones, whose only reference was the
    // test's.
    EXPECT_EQ(g_fakeLog->alive, 0);
}

TEST_F(SampleReadersWorld, AudioReaderWithoutProjectSavesAndTakesTheDescriptionFile) {
    const std::string path = m_dir.file("clip.mts");
    Touch(path);
    char avd[MAX_PATH] = {};
    ASSERT_TRUE(*MakeAvdFileName(avd, path.c_str(), TRUE));
    g_fakeConfig.blob = "audio scan";
    // A description is written for a module that allows one, and neither for the type that forbids
    // it nor for an empty module id. The saving row has to come last: the reader opened after the
    // loop relies on the file it leaves.
    const struct {
        GUID module;
        bool saved;
    } cases[] = {{WOX_IMPORT_TYPE_NO_DESCRIPTION, false}, {GUID_NULL, false}, {CLSID_WOXMpeg2Reader, true}};
    for (const auto& c : cases) {
        std::filesystem::remove(avd);
        auto* audio = new FakeReader(g_fakeConfig, g_fakeLog);
        g_fakeLog->statusSet.clear();
        // With update the reader's own video side describes the file.
        EXPECT_EQ(OpenAudioReader(audio, path.c_str(), nullptr, nullptr, 0, nullptr, &c.module, true), S_OK);
        EXPECT_EQ(std::filesystem::exists(avd), c.saved);
        EXPECT_TRUE(g_fakeLog->statusSet.empty()); // nothing recorded before
        audio->Release();
    }
    // The next audio reader of the file takes the state the description file recorded.
    auto* audio = new FakeReader(g_fakeConfig, g_fakeLog);
    // No project and no module are given, so the state can only have come from the file. The fake
    // hands out its own state but learns of a recorded one through SetStatus alone.
    EXPECT_EQ(OpenAudioReader(audio, path.c_str(), nullptr, nullptr, 0, nullptr, nullptr, false), S_OK);
    EXPECT_EQ(g_fakeLog->statusSet, std::vector<std::string>{"audio scan"});
    audio->Release();
    EXPECT_EQ(g_fakeLog->alive, 0);
}

TEST_F(SampleReadersWorld, WaveReaderLengthInSamplesAgreesWithFfprobe) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    const std::string path = m_dir.file("tone.wav");
    ASSERT_EQ(testsupport::RunCommand(
                  "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate="
                  "44100:duration=1.5 -ac 2 " +
                  path),
              0);
    // ffprobe reports the duration in ticks of the stream's time base. For this WAV file a tick is
    // one sample, so the number can be compared with the reader's length directly.
    std::string out;
    testsupport::RunCommand(
        "ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts -of csv=p=0 " + path, &out);
    const int64_t samples = std::stoll(out);
    ProjektInfo* p = AddProject(path);
    IWOXBasicAudioReader* reader = CreateACMReader();
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(OpenAudioReaderForSample(reader, path.c_str(), p, nullptr, 0, nullptr, nullptr, false), S_OK);
    WOXAudioReaderInfo info{};
    info.ari_Size = WOX_AUDIO_READER_INFO_SIZE;
    ASSERT_EQ(p->pi_AudioReader->GetAudioInfo(&info, 2), S_OK);
    EXPECT_EQ(info.ari_Length, samples);
    // 1.5 s x 44100 = 66150. The file has two channels, so the length counts sample times and not
    // single values, which would be twice as many.
    EXPECT_EQ(samples, 66150);
    // Gives up the test's reference; the one kept by the project is released in TearDown.
    reader->Release();
}

TEST_F(SampleReadersWorld, RecreatedFrameTableReopensTwiceAndRestartsTheAudio) {
    const std::string path = m_dir.file("clip.mts");
    ProjektInfo* p = AddProject(path);
    g_fakeConfig.blob = "old table";
    p->pi_VideoReader = FakeModuleReader(GUID_NULL, 2);
    PlayListEntry object{};
    object.ple_PI = p;
    EXPECT_FALSE(RecreateFrameTable(nullptr));
    auto* audio = new FakeReader(g_fakeConfig, g_fakeLog);
    ASSERT_EQ(OpenAudioReaderForSample(audio, path.c_str(), p, nullptr, 0, nullptr, nullptr, false), S_OK);
    audio->Release();
    FillReaderDescription(&p->pi_ReaderDescription, p->pi_VideoReader);
    ASSERT_GT(GetReaderDescriptionBlobSize(p->pi_ReaderDescription), 0);
    g_fakeLog->initFlags.clear();
    g_fakeLog->audio.clear();
    // The resolution flags are a global setting that the reopening reads. They are set to 2 to
    // tell them from the 1 they are put back to after the call.
    SetReaderResolutionFlags(2);
    EXPECT_TRUE(RecreateFrameTable(&object));
    SetReaderResolutionFlags(1);
    // The first opening asks for a new frame table, the second opens the stream normally, so that
    // the rebuild request does not stick to the reader.
    EXPECT_EQ(g_fakeLog->initFlags, (std::vector<uint32_t>{2 | READER_REBUILD_FRAME_TABLE, 2}));
    // The audio is restarted once, not once for each opening, and without the rebuild flag. It
    // happens here although the test has not set PI_FLAG_AUDIO_READER_KEPT.
    EXPECT_EQ(g_fakeLog->audio, (std::vector<std::string>{"end", "close", "open 0", "begin"}));
    // The reader itself would still hand out "old table", so the size of 0 shows that the
    // description was emptied and not filled from it again.
    EXPECT_EQ(GetReaderDescriptionBlobSize(p->pi_ReaderDescription), 0); // the old state forgotten
    ReleaseSampleReader(p);
    // The object still points to the project, but a project without a reader has nothing to
    // reopen.
    EXPECT_FALSE(RecreateFrameTable(&object)); // no reader left
}

TEST_F(SampleReadersWorld, AReaderLentAnInstanceDuringTheSwitchSaysSo) {
    CreateFileImportController();
    const std::string path = m_dir.file("clip.m2t");
    // Both rounds do the same with the mark on and then off, so the trace must depend on the mark
    // and not on the lending itself.
    for (const bool running : {true, false}) {
        // A pooled wrapper holds no instance until its first call, which has the pool lend one.
        SetReaderSwitchRunning(running);
        modeltest::TraceLogCapture log;
        IWOXVideoImportPlugIn* plugIn =
            CreatePooledReaderWrapper(&NewFakeInstance, GetImportController(), 2, CLSID_WOXMpeg2Reader);
        ASSERT_NE(plugIn, nullptr);
        IWOXVideoStream* stream = nullptr;
        ASSERT_EQ(plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream)), S_OK);
        // The stream reference keeps the wrapper alive after the plug-in's is released.
        plugIn->Release();
        EXPECT_EQ(stream->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 1), S_OK);
        EXPECT_EQ(g_fakeLog->initFlags.back(), 1u);
        EXPECT_EQ(
            log.Has(
                "CWOXVideoReaderWrapper::CheckReaderInstance () Called on a stolen reader while switching"),
            running);
        // The mark is global. It is taken back before the stream is closed, so neither the closing
        // nor a later test runs under it.
        SetReaderSwitchRunning(false);
        stream->CloseVideoStream();
        stream->Release();
    }
    DestroyFileImportController();
    EXPECT_EQ(g_fakeLog->alive, 0);
}

TEST_F(SampleReadersWorld, SwitchToProcessorReopensHardwareStreamsAndTheirAudio) {
    CreateFileImportController();
    g_fakeWrapped = true;
    // A hardware stream must be replaced, another one left alone. If the sound cannot be opened
    // again the switch answers 0, but the video reader that was already replaced remains in the
    // project.
    const struct {
        uint32_t formatCode;
        HRESULT audioOpen;
        int32_t result;
        bool reopened;
    } cases[] = {
        {VSI_FORMAT_HARDWARE, S_OK, 1, true},
        {VSI_FORMAT_HARDWARE, E_FAIL, 0, true}, // the sound fails, the picture stays
        {VSI_FORMAT_JPEG_FRAMES, S_OK, 1, false},
    };
    for (const auto& c : cases) {
        const std::string path = m_dir.file("clip.m2t");
        ProjektInfo* p = AddProject(path);
        g_fakeConfig.formatCode = c.formatCode;
        // The first opening has to succeed in each row. The row's own result is set just before
        // the switch, so it affects only the instances built from then on.
        g_fakeConfig.audioOpen = S_OK;
        ASSERT_EQ(
            OpenSampleVideoReader(&m_arrangement, p, path.c_str(), WOX_MODULE_ID_INTERNAL_AVI, 1, false), 1);
        IWOXBasicAudioReader* audio = nullptr;
        // The audio comes from the video reader's own object through the wrapper, which ties the
        // sound to the stream that is about to be replaced.
        ASSERT_EQ(
            p->pi_VideoReader->QueryInterface(IID_IWOXBasicAudioReader, reinterpret_cast<void**>(&audio)),
            S_OK);
        ASSERT_EQ(OpenAudioReaderForSample(audio, path.c_str(), p, nullptr, 0, nullptr, nullptr, false),
                  S_OK);
        audio->Release();
        g_fakeModulesAsked.clear();
        g_fakeLog->switchMarkSeen = false;
        g_fakeConfig.audioOpen = c.audioOpen;
        modeltest::TraceLogCapture log;
        EXPECT_EQ(SwitchVideoReadersGpuCpu(false, false), c.result);
        EXPECT_TRUE(g_fakeLog->switchMarkSeen);
        // The mark was seen during the switch and must be off again afterwards, also when the
        // switch answered 0.
        EXPECT_FALSE(IsReaderSwitchRunning());
        EXPECT_TRUE(log.Has("---> GPU/CPU Switch From GPU TO CPU after"));
        ASSERT_NE(p->pi_VideoReader, nullptr);
        if (c.reopened) {
            // One request, and for the MPEG-2 module, although the stream was first opened under
            // the id of the AVI module. The switch thus chooses the module anew.
            ASSERT_EQ(g_fakeModulesAsked.size(), 1u);
            EXPECT_EQ(g_fakeModulesAsked[0], CLSID_WOXMpeg2Reader);
            EXPECT_EQ(p->pi_AudioReader != nullptr, c.audioOpen == S_OK);
        } else {
            EXPECT_TRUE(g_fakeModulesAsked.empty());
        }
        ReleaseSampleAudioReader(p);
        ReleaseSampleReader(p);
        FreeReaderDescription(&p->pi_ReaderDescription);
        // The next row uses the same path, so the finished project is taken out of the list and
        // the file has one open project again.
        CountedListInit(&m_globals->sb_ProjektList);
    }
    DestroyFileImportController();
    EXPECT_EQ(g_fakeLog->alive, 0);
}

TEST_F(SampleReadersWorld, SwitchToHardwareLeavesEverythingWhenTheOptionsForbidIt) {
    CreateFileImportController();
    g_fakeWrapped = true;
    // The options are global settings, so the value found here is put back at the end. Within the
    // loop just the one bit is changed.
    const uint32_t options = SaveSampleBase.ssb_VideoOptions;
    for (const bool forbidden : {false, true}) {
        const std::string path = m_dir.file("clip.m2t");
        ProjektInfo* p = AddProject(path);
        g_fakeConfig.formatCode = 8192; // a compressed movie stream
        ASSERT_EQ(
            OpenSampleVideoReader(&m_arrangement, p, path.c_str(), WOX_MODULE_ID_INTERNAL_AVI, 1, false), 1);
        // Marks the reader as one that should be read by hardware, so that the switch has a
        // candidate and the option alone decides.
        WantHardwareReader(p->pi_VideoReader);
        SaveSampleBase.ssb_VideoOptions = forbidden ? (options | VIDEO_OPTION_NO_HARDWARE_READING)
                                                    : (options & ~VIDEO_OPTION_NO_HARDWARE_READING);
        g_fakeModulesAsked.clear();
        modeltest::TraceLogCapture log;
        // The answer is 1 in both rounds. Whether something was reopened shows only in the trace
        // written after the switch and in the module requested.
        EXPECT_EQ(SwitchVideoReadersGpuCpu(true, false), 1);
        EXPECT_EQ(log.Has("---> GPU/CPU Switch From CPU TO GPU after"), !forbidden);
        EXPECT_EQ(g_fakeModulesAsked,
                  forbidden ? std::vector<GUID>{} : std::vector<GUID>{CLSID_WOXMpeg2Reader});
        ReleaseSampleReader(p);
        FreeReaderDescription(&p->pi_ReaderDescription);
        CountedListInit(&m_globals->sb_ProjektList);
    }
    SaveSampleBase.ssb_VideoOptions = options;
    DestroyFileImportController();
    EXPECT_EQ(g_fakeLog->alive, 0);
}

} // namespace
