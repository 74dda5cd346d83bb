// What the disc path asks of the MPEG exporter module: the presets of the disc kinds, the
// parameters the host reads, the settings groups of the aspect ratio and the video norm, files cut
// at the disc's size between packs, and the stream handed to a data sink instead of files.
#include "Formate/ExportModules.h"
#include "disc/DiscTypes.h"
#include "TestSupport.h"
#include "exportkit/DataSink.h"
#include "woxmcmpeg/McMpegStatus.h"

#include "win32/userinject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

template <typename T> struct Released {
    void operator()(T* p) const { p->Release(); }
};
template <typename T> using Ref = std::unique_ptr<T, Released<T>>;

template <typename T> Ref<T> Query(IUnknown* e, REFIID iid) {
    T* p = nullptr;
    EXPECT_EQ(e->QueryInterface(iid, reinterpret_cast<void**>(&p)), S_OK);
    return Ref<T>(p);
}

McMpegStatus StatusOf(IWOXStatus* status) {
    McMpegStatus s{};
    int64_t size = sizeof s;
    EXPECT_EQ(status->GetStatus(&s, &size, 0), S_OK);
    return s;
}

uint32_t Word(IWOXParameter* p, uint32_t id, uint32_t* type = nullptr) {
    uint32_t t = 0, size = 4, value = 0xFFFFFFFFu;
    EXPECT_EQ(p->GetParameter(id, &t, &value, &size, 0), S_OK) << id;
    if (type)
        *type = t;
    return value;
}

// 2 s of noise pictures with silence through the module, as the export engine hands them.
HRESULT WriteShortStream(IWOXVideoExport* e, const std::string& path, int frames = 50) {
    ExporterStreamInfo info{};
    info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    info.vsi_ValidMask = VSI_MASK_ALL;
    EXPECT_EQ(e->GetExportInfo(&info, nullptr), S_OK);
    const int32_t w = info.vsi_Source.right, h = info.vsi_Source.bottom;
    const int32_t stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> frame(sizeof(BITMAPINFOHEADER) + size_t(stride) * size_t(h), 0x80);
    auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(frame.data());
    *bih = BITMAPINFOHEADER{};
    bih->biSize = sizeof *bih;
    bih->biWidth = w;
    bih->biHeight = h;
    bih->biPlanes = 1;
    bih->biBitCount = 24;
    bih->biSizeImage = DWORD(stride * h);
    WAVEFORMATEX wf{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
    HRESULT hr = e->InitWriter(path.c_str(), bih, uint64_t(frames), &wf, 0);
    if (FAILED(hr))
        return hr;
    std::vector<int16_t> silence(1920 * 2, 0);
    uint32_t seed = 12345;
    for (int i = 0; i < frames && SUCCEEDED(hr); ++i) {
        // Noise in a band of rows: bits enough for the cut, not beyond the encoder's buffer.
        const size_t band = sizeof(BITMAPINFOHEADER) + size_t(stride) * size_t(h / 8);
        for (size_t b = sizeof(BITMAPINFOHEADER); b < band; ++b) {
            seed = seed * 1664525u + 1013904223u;
            frame[b] = uint8_t(seed >> 24);
        }
        hr = e->WriteVideoFrame(EXPORT_VIDEO_FORMAT, uint64_t(i), bih, nullptr, 0);
        if (SUCCEEDED(hr))
            hr = e->WriteAudioBuffer(EXPORT_AUDIO_FORMAT, uint64_t(i) * 1920, silence.data(), 1920, nullptr, 0);
    }
    const HRESULT finished = e->Finish();
    return FAILED(hr) ? hr : finished;
}

TEST(DiscEncoderModule, ThePresetsOfTheDiscKindsAndTheHostsParameters) {
    Ref<IWOXVideoExport> e(CreateWoxMcmpegExporter());
    ASSERT_NE(e, nullptr) << "woxmcmpeg.dll is built into the component folder";
    auto status = Query<IWOXStatus>(e.get(), IID_IWOXStatus);
    auto parameters = Query<IWOXParameter>(e.get(), IID_IWOXParameter);
    struct Case {
        uint32_t code;
        HRESULT result;
        uint32_t subType, audioCodec; // parameter 17's values
        uint32_t constantRate;        // parameter 23
    } cases[] = {{27, S_OK, MCMPEG_SUBTYPE_DVD, MCMPEG_CODEC_AC3, 0},
                 {28 | 0x400, S_OK, MCMPEG_SUBTYPE_VCD, MCMPEG_CODEC_MPEG_AUDIO, 1},
                 {29, S_OK, MCMPEG_SUBTYPE_SVCD, MCMPEG_CODEC_MPEG_AUDIO, 0},
                 {31, S_OK, MCMPEG_SUBTYPE_MINIDVD, MCMPEG_CODEC_AC3, 0},
                 {73, S_OK, MCMPEG_SUBTYPE_BLURAY, MCMPEG_CODEC_AC3, 0},
                 // the MPEG-2 HD kind (disc type 8's "Disque WMV HD" takes the Windows Media
                 // module with this code, never this one)
                 {53, S_OK, MCMPEG_SUBTYPE_HD, MCMPEG_CODEC_AC3, 0},
                 {0x4000000, E_INVALIDARG, 0, 0, 0}};
    for (const Case& c : cases) {
        // A preset that is not this module's leaves the settings as they were.
        const McMpegStatus before = StatusOf(status.get());
        ASSERT_EQ(status->SetStatus(nullptr, 0, c.code), c.result) << c.code;
        if (FAILED(c.result)) {
            const McMpegStatus after = StatusOf(status.get());
            EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << c.code;
            continue;
        }
        EXPECT_EQ(StatusOf(status.get()).mms_SubType, c.subType) << c.code;
        uint32_t type = 0;
        EXPECT_EQ(Word(parameters.get(), MCMPEG_PARAM_AUDIO_CODEC, &type), c.audioCodec) << c.code;
        EXPECT_EQ(type, 8u);
        EXPECT_EQ(Word(parameters.get(), MCMPEG_PARAM_BITRATE_KIND, &type), c.constantRate) << c.code;
        EXPECT_EQ(type, 5u);
        EXPECT_EQ(Word(parameters.get(), MCMPEG_PARAM_SMART, &type), 0u);
        EXPECT_EQ(type, 4u);
    }
    // Smart rendering is switched on and off; the split point is 8 bytes.
    const uint32_t off = 0, on = 1;
    uint32_t smartType = 0;
    EXPECT_EQ(parameters->SetParameter(MCMPEG_PARAM_SMART, 4, &on, 4, 0), S_OK);
    EXPECT_EQ(Word(parameters.get(), MCMPEG_PARAM_SMART, &smartType), 1u);
    EXPECT_EQ(parameters->SetParameter(MCMPEG_PARAM_SMART, 4, &off, 4, 0), S_OK);
    EXPECT_EQ(Word(parameters.get(), MCMPEG_PARAM_SMART, &smartType), 0u);
    const int64_t split = 4000000000;
    EXPECT_EQ(parameters->SetParameter(MCMPEG_PARAM_SPLIT_POINT, 12, &split, 4, 0), E_INVALIDARG);
    ASSERT_EQ(parameters->SetParameter(MCMPEG_PARAM_SPLIT_POINT, 12, &split, 8, 0), S_OK);
    uint32_t type = 0, size = 8;
    int64_t read = 0;
    ASSERT_EQ(parameters->GetParameter(MCMPEG_PARAM_SPLIT_POINT, &type, &read, &size, 0), S_OK);
    EXPECT_EQ(read, split);
    EXPECT_EQ(type, 12u);
    // MPEG audio set by its parameter value or by the status block's (on the Mini-DVD preset).
    ASSERT_EQ(status->SetStatus(nullptr, 0, 31), S_OK);
    for (uint32_t mpeg : {MCMPEG_CODEC_MPEG_AUDIO, MCMPEG_AUDIO_MP2}) {
        ASSERT_EQ(parameters->SetParameter(MCMPEG_PARAM_AUDIO_CODEC, 8, &mpeg, 4, 0), S_OK);
        EXPECT_EQ(StatusOf(status.get()).mms_AudioCodec, MCMPEG_AUDIO_MP2);
    }
    // A Blu-ray clip carries AC-3 only: MPEG audio is refused, the settings stay.
    ASSERT_EQ(status->SetStatus(nullptr, 0, 73), S_OK);
    const uint32_t mpegAudio = MCMPEG_CODEC_MPEG_AUDIO;
    EXPECT_EQ(parameters->SetParameter(MCMPEG_PARAM_AUDIO_CODEC, 8, &mpegAudio, 4, 0), E_INVALIDARG);
    uint32_t codecType = 0;
    EXPECT_EQ(Word(parameters.get(), MCMPEG_PARAM_AUDIO_CODEC, &codecType), MCMPEG_CODEC_AC3);
}

TEST(DiscEncoderModule, AspectFollowsTheMovieUntilSwitchedOffAndTheNormIsTold) {
    Ref<IWOXVideoExport> e(CreateWoxMcmpegExporter());
    ASSERT_NE(e, nullptr);
    auto status = Query<IWOXStatus>(e.get(), IID_IWOXStatus);
    auto settings = Query<IWOXExportSettings>(e.get(), IID_IWOXExportSettings);
    auto read = [&] {
        ExportSettingValues v{};
        v.esv_Size = sizeof v;
        EXPECT_EQ(settings->DoWithSettings(&v, ESV_CHECK | ESV_CAPABILITIES), S_OK);
        return v.esv_AutoAspect & ESV_AUTO_ASPECT_ON;
    };
    // A plain block keeps its own aspect; the DVD preset follows the movie's.
    EXPECT_EQ(read(), 0u);
    ASSERT_EQ(status->SetStatus(nullptr, 0, 27), S_OK);
    EXPECT_EQ(read(), ESV_AUTO_ASPECT_ON);
    ExportSettingValues off{};
    off.esv_Size = sizeof off;
    off.esv_AutoAspectAllowed = ESV_AUTO_ASPECT_ON; // the mask; the value 0
    ASSERT_EQ(settings->DoWithSettings(&off, ESV_SET | ESV_CAPABILITIES), S_OK);
    EXPECT_EQ(read(), 0u);
    // Written without the mask nothing changes.
    ExportSettingValues unmasked{};
    unmasked.esv_Size = sizeof unmasked;
    unmasked.esv_AutoAspect = ESV_AUTO_ASPECT_ON;
    ASSERT_EQ(settings->DoWithSettings(&unmasked, ESV_SET | ESV_CAPABILITIES), S_OK);
    EXPECT_EQ(read(), 0u);
    // The switch travels in the settings block, so a restored block restores it.
    McMpegStatus block = StatusOf(status.get());
    ASSERT_EQ(status->SetStatus(nullptr, 0, 27), S_OK);
    ASSERT_EQ(status->SetStatus(&block, sizeof block, 27), S_OK);
    EXPECT_EQ(read(), 0u);

    for (uint32_t ntsc : {0u, 1u}) {
        block.mms_Ntsc = ntsc;
        ASSERT_EQ(status->SetStatus(&block, sizeof block, 0), S_OK);
        ExportSettingValues norm{};
        norm.esv_Size = sizeof norm;
        ASSERT_EQ(settings->DoWithSettings(&norm, ESV_READ | ESV_VIDEO_NORM), S_OK);
        EXPECT_EQ(norm.esv_Reserved[0], ntsc ? 2u : 1u);
    }
}

// A menu's frame, rate and aspect ratio written at once: taken only with the disc's own frame and
// rate and one of the two aspect ratios; the menu preset then keeps what was set.
TEST(DiscEncoderModule, AMenusFrameIsTheDiscsOwnAndItsPresetKeepsIt) {
    Ref<IWOXVideoExport> e(CreateWoxMcmpegExporter());
    ASSERT_NE(e, nullptr);
    auto status = Query<IWOXStatus>(e.get(), IID_IWOXStatus);
    auto settings = Query<IWOXExportSettings>(e.get(), IID_IWOXExportSettings);
    const struct {
        int32_t width, height;
        double rate, aspect;
        HRESULT result;
    } cases[] = {
        {720, 576, 25.0, 16.0 / 9.0, S_OK},    {720, 576, 25.0, 4.0 / 3.0, S_OK},
        {352, 576, 25.0, 16.0 / 9.0, S_FALSE}, {720, 480, 25.0, 16.0 / 9.0, S_FALSE},
        {720, 576, 29.97, 4.0 / 3.0, S_FALSE}, {720, 576, 25.0, 1.5, S_FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.rate << " " << c.aspect);
        ASSERT_EQ(status->SetStatus(nullptr, 0, 27), S_OK);
        const McMpegStatus before = StatusOf(status.get());
        ExportSettingValues v{};
        v.esv_Size = sizeof v;
        v.esv_Width = c.width;
        v.esv_Height = c.height;
        v.esv_FrameRate = c.rate;
        v.esv_AspectRatio = c.aspect;
        EXPECT_EQ(settings->DoWithSettings(&v, 0x710), c.result);
        McMpegStatus after = StatusOf(status.get());
        if (c.result == S_OK) {
            EXPECT_EQ((after.mms_Wide & MCMPEG_WIDE) != 0, c.aspect > 1.5);
            after.mms_Wide = before.mms_Wide;
        }
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
        const McMpegStatus set = StatusOf(status.get());
        EXPECT_EQ(status->SetStatus(nullptr, 0, 68), S_OK);
        const McMpegStatus kept = StatusOf(status.get());
        EXPECT_EQ(std::memcmp(&set, &kept, sizeof set), 0);
    }
}

TEST(DiscEncoderModule, FilesAreCutBetweenPacksAtTheDiscSize) {
    testsupport::ScopedTempDir dir;
    Ref<IWOXVideoExport> e(CreateWoxMcmpegExporter());
    ASSERT_NE(e, nullptr);
    auto status = Query<IWOXStatus>(e.get(), IID_IWOXStatus);
    auto splitter = Query<IWOXExportFileSplitter>(e.get(), IID_IWOXExportFileSplitter);
    ASSERT_EQ(status->SetStatus(nullptr, 0, 27), S_OK);
    // A size that is no multiple of a pack is cut at the pack below it.
    ASSERT_EQ(splitter->SetSplitSize(300 * 1024 + 100, 0), S_OK);
    const std::string path = dir.file("title.mpg");
    ASSERT_EQ(WriteShortStream(e.get(), path), S_OK);
    uint32_t count = 0;
    ASSERT_EQ(splitter->GetFileCount(&count), S_OK);
    ASSERT_GE(count, 2u) << "2 s at 6 Mbit/s are more than 300 KiB";
    std::vector<uint8_t> joined;
    for (uint32_t i = 0; i < count; ++i) {
        char name[MAX_PATH] = {};
        uint32_t length = sizeof name;
        uint64_t bytes = 0;
        ASSERT_EQ(splitter->GetFileInfo(int32_t(i), &bytes, name, &length), S_OK);
        EXPECT_EQ(std::string(name), i == 0 ? path : dir.file("title_00" + std::to_string(i) + ".mpg"));
        EXPECT_EQ(std::filesystem::file_size(name), bytes);
        if (i + 1 < count)
            EXPECT_EQ(bytes, 300u * 1024u) << i;
        // Every file starts with a pack header.
        FILE* f = std::fopen(name, "rb");
        ASSERT_NE(f, nullptr);
        uint8_t start[4] = {};
        ASSERT_EQ(std::fread(start, 1, 4, f), 4u);
        std::fclose(f);
        EXPECT_EQ((std::vector<uint8_t>(start, start + 4)), (std::vector<uint8_t>{0, 0, 1, 0xBA})) << name;
    }
    uint32_t length = 0;
    EXPECT_EQ(splitter->GetFileInfo(int32_t(count), nullptr, nullptr, &length), E_INVALIDARG);

    // A next file that cannot be made fails the export, though the files are written on the
    // module's own thread.
    std::filesystem::create_directory(dir.file("blocked_001.mpg"));
    EXPECT_EQ(WriteShortStream(e.get(), dir.file("blocked.mpg")), E_FAIL);
}

struct Collected final : IWOXDataSink {
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP PushData(const void* data, uint32_t size, uint32_t) override {
        if (refuseAfter >= 0 && pushes++ >= refuseAfter)
            return E_FAIL;
        const auto* b = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), b, b + size);
        return S_OK;
    }
    ULONG refs = 1;
    int refuseAfter = -1, pushes = 0;
    std::vector<uint8_t> bytes;
};

TEST(DiscEncoderModule, TheStreamGoesIntoTheSinkAndARefusalStopsIt) {
    testsupport::ScopedTempDir dir;
    Ref<IWOXVideoExport> e(CreateWoxMcmpegExporter());
    ASSERT_NE(e, nullptr);
    auto status = Query<IWOXStatus>(e.get(), IID_IWOXStatus);
    auto target = Query<IExporterDataSinkTarget>(e.get(), IID_IExporterDataSinkTarget);
    ASSERT_EQ(status->SetStatus(nullptr, 0, 27), S_OK);
    Collected sink;
    ASSERT_EQ(target->SetDataSink(&sink, 0), S_OK);
    EXPECT_EQ(sink.refs, 2u);
    // No file is needed: the stream is the sink's.
    ASSERT_EQ(WriteShortStream(e.get(), ""), S_OK);
    ASSERT_GT(sink.bytes.size(), 100000u);
    EXPECT_EQ(sink.bytes.size() % 2048, 0u);
    // The same stream as written to a file (files are encoded on the module's own thread).
    ASSERT_EQ(target->SetDataSink(nullptr, 0), S_OK);
    EXPECT_EQ(sink.refs, 1u);
    const std::string path = dir.file("file.mpg");
    ASSERT_EQ(WriteShortStream(e.get(), path), S_OK);
    ASSERT_EQ(std::filesystem::file_size(path), sink.bytes.size());
    std::vector<uint8_t> file(sink.bytes.size());
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fread(file.data(), 1, file.size(), f), file.size());
    std::fclose(f);
    EXPECT_TRUE(file == sink.bytes) << "the file's stream differs from the sink's";

    Collected refusing;
    refusing.refuseAfter = 2;
    ASSERT_EQ(target->SetDataSink(&refusing, 0), S_OK);
    EXPECT_EQ(WriteShortStream(e.get(), ""), E_FAIL);
    ASSERT_EQ(target->SetDataSink(nullptr, 0), S_OK);
}

// The disc host opens the MPEG module's dialog of its type over its own module; Cancel leaves the
// module's settings as they were, a type without a dialog opens none.
TEST(DiscEncoderModule, TheDiscTypesEncoderDialogOpensOverTheDiscModule) {
    ResetDiscTypes();
    SetDiscModuleFactory(nullptr);
    ASSERT_EQ(ApplyDiscType(0, 0, 0), S_OK);
    IWOXVideoExport* module = GetDiscEncoderModule();
    ASSERT_NE(module, nullptr);
    auto status = Query<IWOXStatus>(module, IID_IWOXStatus);
    const McMpegStatus before = StatusOf(status.get());
    EXPECT_EQ(before.mms_SubType, MCMPEG_SUBTYPE_DVD);
    std::vector<std::string> captions;
    int answer = IDCANCEL;
    const win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) != 0)
            return q.defaultAnswer;
        captions.push_back(q.caption);
        if (HWND dlg = FindWindowA(nullptr, q.caption.c_str()); dlg && answer == IDCANCEL) {
            // A typed bitrate that Cancel throws away.
            ::SetDlgItemTextA(dlg, 1232, "4000");
            ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1232, EN_KILLFOCUS), 0);
        }
        return answer;
    });
    EXPECT_EQ(ShowDiscEncoderDialog(), 1);
    ASSERT_EQ(captions.size(), 1u);
    const McMpegStatus after = StatusOf(status.get());
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    answer = IDOK;
    EXPECT_EQ(ShowDiscEncoderDialog(), 0);
    EXPECT_EQ(CBShowEncoderSettings(), 0);
    EXPECT_EQ(captions.size(), 3u);
    // The picture discs have no encoder dialog.
    ASSERT_EQ(ApplyDiscType(4, 0, 0), S_OK);
    EXPECT_EQ(ShowDiscEncoderDialog(), -1);
    EXPECT_EQ(captions.size(), 3u);
    win32::SetAnswerHook(previous);
    ResetDiscTypes();
}

} // namespace
