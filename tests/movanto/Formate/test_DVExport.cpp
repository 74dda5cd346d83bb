// The DV writer: its description, status block, settings and parameter answers, the list of the
// files it wrote, and field rendering through the graph checked by decoding the file with ffmpeg.
#include "Formate/DVExport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Drives the DV writer from outside and checks both its answers and the file it writes. Make hands
// out a writer whose flags went in through the status block, and Frame builds the pictures given
// to it. A rendering keeps a fixed order: the reference if there is one, InitWriter, the video and
// audio writes, Finish, and then the file list or the file is read back. Refusals are told apart
// by their result codes. The writer is reference counted, so the deleter calls Release.
struct Released {
    void operator()(C1394Export* e) const { e->Release(); }
};
using Writer = std::unique_ptr<C1394Export, Released>;

// The 1 passed to PrepareSettings settles the export without a dialog; the dialog test passes 0
// there and needs a script to answer. The checks are EXPECT because ASSERT returns without a value
// and would not compile in a function returning a Writer.
Writer Make(uint32_t flags, uint32_t exporterFlags = 0) {
    Writer w(static_cast<C1394Export*>(CreateC1394Export()));
    EXPECT_EQ(w->PrepareSettings(nullptr, EXPORT_PREPARE_NORMAL, 1, exporterFlags, nullptr), S_OK);
    const DvExportStatus s{8, 12, flags};
    EXPECT_EQ(w->SetStatus(&s, sizeof s, 0), S_OK);
    return w;
}

// Builds a 24-bit picture as one block, with the pixels right behind the header. A row is 720 x 3
// = 2160 bytes, already a multiple of four, so it needs no padding. The positive height makes it
// bottom-up, and equal bytes in the three colours make it grey.
std::vector<uint8_t> Frame(int32_t rows, uint8_t value) {
    std::vector<uint8_t> f(sizeof(BITMAPINFOHEADER) + size_t(720) * 3 * size_t(rows), value);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 720;
    h.biHeight = rows;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biSizeImage = DWORD(720 * 3 * rows);
    std::memcpy(f.data(), &h, sizeof h);
    return f;
}

} // namespace

TEST(DVExport, DescribesItsOutputByTheFlags) {
    Writer w = Make(DVX_SMART_COPY | DVX_WIDE);
    ExporterStreamInfo info{};
    ASSERT_EQ(w->GetExportInfo(&info, nullptr), S_OK);
    // A mask of 0 asks for the first seven groups: no description, extension or aspect.
    EXPECT_EQ(info.vsi_ValidMask, 0x5Fu);
    EXPECT_EQ(info.vsi_FormatCode, VSI_TYPE_DV);
    EXPECT_EQ(info.vsi_Source.bottom, 576);
    EXPECT_EQ(info.vsi_FrameRate, 25.0);
    EXPECT_EQ(info.vsi_FieldOrder, 2u);
    EXPECT_EQ(info.vsi_nSamplesPerSec, 48000u);
    EXPECT_EQ(info.vsi_nBlockAlign, 4);
    info = {};
    info.vsi_ValidMask = VSI_MASK_DESCRIPTION | VSI_MASK_EXTENSION | VSI_MASK_ASPECT;
    w->GetExportInfo(&info, nullptr);
    EXPECT_STREQ(info.vsi_Description,
                 "DV Export:\r\nVideo: 720x576, PAL, 25.00 Frames/s, 16:9\r\nAudio: 48000 Hz");
    EXPECT_STREQ(info.vsi_Extension, "avi");
    EXPECT_DOUBLE_EQ(info.vsi_AspectRatio, 16.0 / 9);

    Writer ntsc = Make(DVX_NTSC | DVX_VIDEO_ONLY, DVX_MODE_FIELDS | 0x1);
    info = {};
    info.vsi_ValidMask = VSI_MASK_ALL;
    ntsc->GetExportInfo(&info, nullptr);
    EXPECT_STREQ(info.vsi_Description, "DV Export:\r\nVideo: 720x480, NTSC, 29.97 Frames/s");
    EXPECT_EQ(info.vsi_ValidMask & VSI_MASK_AUDIO, 0u);
    EXPECT_EQ(info.vsi_nSamplesPerSec, 0u);
    // In field mode the rate counts fields, twice the 29.97 frames of the description. The
    // expected value goes through float because double(59.94f) differs from 59.94 and the
    // comparison is exact.
    EXPECT_EQ(info.vsi_FrameRate, double(59.94f));
    // Without a buffer the call reports the size it needs; the 7 is there to be overwritten by 20.
    SettingsBlob blob{nullptr, 7};
    EXPECT_EQ(ntsc->GetExportInfo(nullptr, &blob), S_OK);
    EXPECT_EQ(blob.sb_Size, 20u);
}

TEST(DVExport, StatusSettingsAndTheContentLock) {
    Writer w = Make(DVX_VIDEO_ONLY | DVX_WHOLE_SEGMENTS);
    EXPECT_EQ(w->Flags(), DVX_VIDEO_ONLY) << "whole segments go with smart copy only";
    DvExportStatus s{8, 12, DVX_SMART_COPY | DVX_VIDEO_ONLY};
    EXPECT_EQ(w->SetStatus(&s, 11, 0), E_INVALIDARG);
    DvExportStatus wrong{8, 13, 0};
    // The length argument is right here but the size inside the block is not, which gives another
    // result than a short block.
    EXPECT_EQ(w->SetStatus(&wrong, sizeof wrong, 0), E_FAIL);
    ASSERT_EQ(w->SetStatus(&s, sizeof s, 0x34), S_OK);
    // The lock came with the argument 0x34 and displaced the VIDEO_ONLY that the block asked for:
    // locked content keeps its sound.
    EXPECT_EQ(w->Flags(), DVX_SMART_COPY | DVX_LOCKED_CONTENT);

    struct Case {
        uint32_t mode;
        int32_t content;
        double aspect;
        HRESULT expected;
    } cases[] = {
        {ESV_SET | ESV_CONTENT, 1, 0, S_FALSE},    {ESV_CHECK | ESV_CONTENT, 1, 0, S_FALSE},
        {ESV_CHECK | ESV_CONTENT, 0, 0, S_OK},     {ESV_CHECK | ESV_ASPECT, 0, 16.0 / 9, S_OK},
        {ESV_CHECK | ESV_ASPECT, 0, 1.5, S_FALSE}, {ESV_SET | ESV_ASPECT, 0, 16.0 / 9, S_OK},
        {ESV_SET | ESV_ASPECT, 0, 2.0, S_FALSE},   {ESV_READ | ESV_INTERLACE, 0, 0, S_OK},
        {ESV_SET | ESV_RESOLUTION, 0, 0, E_FAIL},  {0x40 | ESV_ASPECT, 0, 0, E_FAIL},
    };
    // The rows run in order on one writer. While the lock is on, content 1 gets S_FALSE both when
    // set and when checked, and content 0 passes. Requests that are not offered give E_FAIL
    // instead.
    for (const Case& c : cases) {
        ExportSettingValues v{};
        v.esv_Content = c.content;
        v.esv_AspectRatio = c.aspect;
        EXPECT_EQ(w->DoWithSettings(&v, c.mode), c.expected) << std::hex << c.mode;
    }
    // The flags held no DVX_WIDE before the table, so it comes from the row that sets 16:9, and
    // the refused 2.0 after it did not take it away.
    EXPECT_EQ(w->Flags() & DVX_WIDE, DVX_WIDE);
    ExportSettingValues v{};
    w->DoWithSettings(&v, ESV_CHECK | ESV_CAPABILITIES);
    EXPECT_EQ(v.esv_Capabilities, 0x3600000u);
    w->DoWithSettings(&v, ESV_READ | ESV_RESOLUTION);
    EXPECT_EQ(v.esv_Height, 576);
    EXPECT_EQ(w->DoWithSettings(nullptr, ESV_READ | ESV_ASPECT), E_POINTER);

    // Parameter 27 is the same lock.
    uint32_t type = 0, size = 0;
    ASSERT_EQ(w->GetParameter(DVX_PARAMETER_LOCK, &type, nullptr, &size, 0), S_OK);
    EXPECT_EQ(type, 13u);
    EXPECT_EQ(size, 4u);
    // Starts at 9 so that a call that writes nothing cannot pass for an answer of 1.
    uint8_t value[4] = {9};
    ASSERT_EQ(w->GetParameter(DVX_PARAMETER_LOCK, &type, value, &size, 0), S_OK);
    EXPECT_EQ(value[0], 1);
    const uint8_t off[4] = {0}, odd[4] = {2};
    // The value 2 is refused under the right type, and a valid 0 under the wrong type 12.
    EXPECT_EQ(w->SetParameter(DVX_PARAMETER_LOCK, 13, odd, 4, 0), E_FAIL);
    EXPECT_EQ(w->SetParameter(DVX_PARAMETER_LOCK, 12, off, 4, 0), E_FAIL);
    EXPECT_EQ(w->SetParameter(DVX_PARAMETER_LOCK, 13, nullptr, 4, 0), E_INVALIDARG);
    EXPECT_EQ(w->GetParameter(28, &type, value, &size, 0), E_FAIL);
    ASSERT_EQ(w->SetParameter(DVX_PARAMETER_LOCK, 13, off, 4, 0), S_OK);
    v.esv_Content = 1;
    // This request got S_FALSE under the lock; now it goes through and sets VIDEO_ONLY.
    EXPECT_EQ(w->DoWithSettings(&v, ESV_SET | ESV_CONTENT), S_OK);
    EXPECT_EQ(w->Flags() & DVX_VIDEO_ONLY, DVX_VIDEO_ONLY);
}

TEST(DVExport, RefusalsOfFramesAndCopiedFrames) {
    Writer w = Make(DVX_SMART_COPY);
    uint32_t written = 0;
    std::vector<uint8_t> f = Frame(576, 0);
    EXPECT_EQ(w->WriteVideoFrame(5, 0, reinterpret_cast<BITMAPINFOHEADER*>(f.data()), &written, 0), E_FAIL);
    EXPECT_EQ(w->InitWriter("x.avi", nullptr, 1, nullptr, 0), E_FAIL);
    std::vector<uint8_t> small = Frame(480, 0);
    EXPECT_EQ(w->InitWriter("x.avi", reinterpret_cast<BITMAPINFOHEADER*>(small.data()), 1, nullptr, 0),
              E_INVALIDARG);
    // A header that promises fewer pixel bytes than the frame's rows hold.
    reinterpret_cast<BITMAPINFOHEADER*>(f.data())->biSizeImage = 720 * 3;
    // The vector still holds all 576 rows, so the refusal rests on the header alone: 2160 bytes
    // promised where 1244160 are needed.
    EXPECT_EQ(w->InitWriter("x.avi", reinterpret_cast<BITMAPINFOHEADER*>(f.data()), 1, nullptr, 0),
              E_INVALIDARG);
    EXPECT_EQ(w->CheckSource(nullptr, 0), E_POINTER);
    // An object that is no import module's reader: its query result.
    EXPECT_EQ(w->CheckSource(static_cast<IWOXVideoExport*>(w.get()), 0), E_NOINTERFACE);
    // Kind 3 is refused although the reference is not null; 0x42 is a kind the writer takes, so
    // there the null reference decides.
    EXPECT_EQ(w->SetDvReference(3, 1, 0), E_INVALIDARG);
    EXPECT_EQ(w->SetDvReference(0x42, 0, 0), E_POINTER);
    // Without a copier's reference the graph has no mixer for copied frames.
    CompressedFrameRequest request{};
    EXPECT_EQ(w->WriteCompressedFrames(&request, &written), E_FAIL);
    ExporterStreamInfo info{};
    info.vsi_ValidMask = VSI_MASK_FLAGS;
    w->GetExportInfo(&info, nullptr);
    EXPECT_EQ(info.vsi_Flags & (VSI_CAP_DV_SMART_COPY | DVX_WHOLE_SEGMENTS), VSI_CAP_DV_SMART_COPY)
        << "copying is offered, references are not";
}

TEST(DVExport, FieldRenderingPairsTheHalvesAndListsTheFile) {
    if (!testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("fields.avi");
    Writer w = Make(DVX_SMART_COPY, DVX_MODE_FIELDS | 0x1);
    std::vector<uint8_t> dark = Frame(576, 0x20), light = Frame(576, 0xE0);
    WAVEFORMATEX wf{};
    wf.wFormatTag = WAVE_FORMAT_PCM;
    wf.nChannels = 2;
    wf.nSamplesPerSec = 48000;
    wf.wBitsPerSample = 16;
    wf.nBlockAlign = 4;
    wf.nAvgBytesPerSec = 192000;
    ASSERT_EQ(w->InitWriter(path.c_str(), reinterpret_cast<BITMAPINFOHEADER*>(dark.data()), 4, &wf, 0), S_OK);
    // A PAL frame lasts 48000 / 25 = 1920 sample frames, so each field goes with 960 of them, in
    // two channels.
    std::vector<int16_t> half(960 * 2, 1000);
    uint32_t written = 0;
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_EQ(w->WriteVideoFrame(5, 0, reinterpret_cast<BITMAPINFOHEADER*>(dark.data()), &written, 0),
                  S_OK);
        EXPECT_EQ(w->FramesDelivered(), uint64_t(frame)) << "a first half delivers nothing";
        EXPECT_EQ(w->WriteAudioBuffer(4, 0, half.data(), 960, &written, 0), S_OK);
        EXPECT_EQ(written, 960u * 4);
        EXPECT_EQ(w->WriteVideoFrame(5, 0, reinterpret_cast<BITMAPINFOHEADER*>(light.data()), &written, 0),
                  S_OK);
        EXPECT_EQ(w->FramesDelivered(), uint64_t(frame + 1));
        EXPECT_GT(written, 0u);
        EXPECT_EQ(w->WriteAudioBuffer(4, 0, half.data(), 960, &written, 0), S_OK);
    }
    ASSERT_EQ(w->Finish(), S_OK);

    uint32_t count = 0;
    ASSERT_EQ(w->GetCount(0, &count), S_OK);
    ASSERT_EQ(count, 1u);
    SourceVideoStream entry{};
    EXPECT_EQ(w->GetEntry(0, 1, &entry), E_INVALIDARG);
    EXPECT_EQ(w->GetEntry(1, 0, &entry), E_FAIL);
    ASSERT_EQ(w->GetEntry(0, 0, &entry), S_OK);
    EXPECT_STREQ(entry.svs_Path, path.c_str());
    // The end is in milliseconds: eight field calls make four frames of 40 ms.
    EXPECT_DOUBLE_EQ(entry.svs_End, 160.0);
    EXPECT_EQ(entry.svs_Kind, 2u);
    EXPECT_EQ(entry.svs_Flags, 10u);

    // The first call gives the bottom field (shown first in DV: the odd rows counted from the top,
    // the even rows of the bottom-up picture), the second the top field; all the sound of both
    // halves is in the file.
    const std::string gray = dir.file("frame.gray");
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -v error -y -i '" + path +
                                      "' -frames:v 1 -f rawvideo -pix_fmt gray '" + gray + "'"),
              0);
    std::ifstream in(gray, std::ios::binary);
    const std::vector<uint8_t> luma((std::istreambuf_iterator<char>(in)), {});
    // One byte a pixel. The loop below indexes by this size, so a short picture has to stop the
    // test here.
    ASSERT_EQ(luma.size(), 720u * 576u);
    double even = 0, odd = 0;
    for (int r = 0; r < 576; ++r)
        for (int x = 0; x < 720; ++x)
            (r % 2 ? odd : even) += luma[size_t(r) * 720 + size_t(x)];
    even /= 720.0 * 288;
    odd /= 720.0 * 288;
    // The greys are 32 and 224, or about 43 and 208 when scaled to video range; the limits leave
    // room for either and for compression loss. Swapped fields would fail both checks, and so
    // would blended ones near 128.
    EXPECT_LT(odd, 60.0);
    EXPECT_GT(even, 180.0);
    std::string samples;
    // For PCM the packet durations add up to sample frames, 4 x 2 x 960 = 7680; losing one half of
    // each frame would give 3840. If ffprobe yields nothing, atoi reads 0 and the check fails.
    testsupport::RunCommand("ffprobe -v error -select_streams a -show_entries packet=duration -of csv=p=0 '" +
                                path + "' | awk '{ s += $1 } END { print s }'",
                            &samples);
    EXPECT_EQ(std::atoi(samples.c_str()), 4 * 2 * 960);
}

TEST(DVExport, CopiedFrameRequestsOfTheWrongShapeAreRefused) {
    testsupport::ScopedTempDir dir;
    Writer w = Make(DVX_SMART_COPY | DVX_VIDEO_ONLY);
    const uint32_t reference[4] = {1, 144000, 1, 0};
    // The reference goes in before InitWriter so that the refusals below come from the shape of
    // the request and not from a missing reference, which gives E_FAIL.
    ASSERT_EQ(w->SetDvReference(0x42, reinterpret_cast<uintptr_t>(reference), sizeof reference), S_OK);
    std::vector<uint8_t> f = Frame(576, 0x40);
    ASSERT_EQ(w->InitWriter(dir.file("copy.avi").c_str(), reinterpret_cast<BITMAPINFOHEADER*>(f.data()), 2,
                            nullptr, 0),
              S_OK);
    uint32_t written = 0;
    const struct {
        uint32_t kind, format;
        int64_t first, last;
    } bad[] = {{0x02, 5, 0, 0}, {0xC2, 5, 0, 0}, {0x43, 5, 0, 0}, {0x42, 4, 0, 0}, {0x42, 5, 0, 1}};
    // The accepted shape is kind 0x42, format 5 and a range of one frame. Each row departs from it
    // in one respect: three other kinds, format 4, and the range 0 to 1.
    for (const auto& b : bad) {
        CompressedFrameRequest r{};
        r.cfr_Size = sizeof r;
        r.cfr_Kind = b.kind;
        r.cfr_Format = b.format;
        r.cfr_FirstFrame = b.first;
        r.cfr_LastFrame = b.last;
        EXPECT_EQ(w->WriteCompressedFrames(&r, &written), E_INVALIDARG) << std::hex << b.kind;
    }
    // Kind, format and the range 0 to 0 are right, so this request passes the shape check and
    // fails later, with another result, for want of a sample.
    CompressedFrameRequest noData{};
    noData.cfr_Kind = 0x42;
    noData.cfr_Format = 5;
    EXPECT_EQ(w->WriteCompressedFrames(&noData, &written), E_FAIL) << "no frame sample";
    EXPECT_EQ(w->WriteCompressedFrames(nullptr, &written), E_POINTER);
    // A refused request must leave the running export usable, so an ordinary frame still goes in.
    EXPECT_EQ(w->WriteVideoFrame(5, 0, reinterpret_cast<BITMAPINFOHEADER*>(f.data()), &written, 0), S_OK);
    EXPECT_EQ(w->Finish(), S_OK);
    EXPECT_EQ(w->FramesDelivered(), 1u) << "nothing refused was counted";
}
