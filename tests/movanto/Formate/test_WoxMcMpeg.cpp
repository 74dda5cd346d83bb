// The MPEG exporter module made through its factory: its description by sub-type, the status
// block's checks, the bitrate ranges and the parameters it offers, and which sources and picture
// requests its smart rendering takes.
#include "Formate/ExportModules.h"
#include "SizedVideoReader.h"
#include "TestSupport.h"
#include "woxmcmpeg/McMpegStatus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Deleter for unique_ptr that gives back one reference through Release instead of calling delete.
// unique_ptr skips the deleter for a null pointer, so an empty Ref needs no check here.
template <typename T> struct Released {
    void operator()(T* p) const { p->Release(); }
};
// Holds exactly one reference. The tests declare the queried interfaces after the exporter, so
// they are released before it, in reverse order of declaration.
template <typename T> using Ref = std::unique_ptr<T, Released<T>>;

// Asks the exporter for another of its interfaces and hands the reference to the caller. It uses
// EXPECT because gtest's ASSERT macros only work in functions returning void, so a failed query is
// recorded and the test runs on.
template <typename T> Ref<T> Query(IWOXVideoExport* e, REFIID iid) {
    T* p = nullptr;
    EXPECT_EQ(e->QueryInterface(iid, reinterpret_cast<void**>(&p)), S_OK);
    return Ref<T>(p);
}

// Builds a 24-bit DIB in one block: the header, then the pixels, all bytes 0x80. For 720 x 576
// that is 40 + 720 * 3 * 576 = 1244200 bytes. Rows are written without padding, which fits the DIB
// rule of 4-byte rows only when width * 3 is a multiple of 4, as 720 * 3 = 2160 is.
std::vector<uint8_t> Frame(int32_t width, int32_t rows) {
    std::vector<uint8_t> f(sizeof(BITMAPINFOHEADER) + size_t(width) * 3 * size_t(rows), 0x80);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = rows;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biSizeImage = DWORD(width * 3 * rows);
    std::memcpy(f.data(), &h, sizeof h);
    return f;
}

// A request for a single picture. It stores the path pointer as given, so the string behind it
// must outlive the request; a null path is used for requests that name no source.
CompressedFrameRequest Request(int64_t frame, const char* path, uint32_t kind = 1) {
    CompressedFrameRequest r{};
    r.cfr_Size = sizeof r;
    r.cfr_Kind = kind;
    r.cfr_Format = 5;
    // The range includes both ends, so equal numbers mean one picture; first 0 and last 1 would
    // ask for two.
    r.cfr_FirstFrame = r.cfr_LastFrame = frame;
    r.cfr_SourcePath = path;
    return r;
}

} // namespace

// Smart rendering is off until parameter 22 turns it on; then a reader of the stream's size and
// rate is accepted, any other answers "not compatible" (0x40002), and the export's flags offer
// the taking over.
TEST(WoxMcMpeg, SmartRenderingAcceptsSourcesOfTheStreamsFormat) {
    Ref<IWOXVideoExport> e(CreateWoxMcmpegExporter());
    ASSERT_NE(e, nullptr);
    auto parameters = Query<IWOXParameter>(e.get(), IID_IWOXParameter);
    auto compressed = Query<IWOXCompressedVideoExport>(e.get(), IID_IWOXCompressedVideoExport);
    // Same size and rate as the first row of the table below, which is accepted. The refusal here
    // can therefore only come from smart rendering being off.
    exporttest::SizedVideoReader pal(720, 576, 25.0);
    // 0x40002 has the severity bit clear, so SUCCEEDED() is true for it. A caller has to compare
    // with S_OK to learn whether the source was accepted.
    EXPECT_EQ(compressed->CheckSource(&pal, 0), HRESULT(0x40002)) << "smart rendering is off";
    const uint32_t on = 1;
    ASSERT_EQ(parameters->SetParameter(MCMPEG_PARAM_SMART, 4, &on, 4, 0), S_OK);
    uint32_t type = 0, size = 4, value = 0;
    ASSERT_EQ(parameters->GetParameter(MCMPEG_PARAM_SMART, &type, &value, &size, 0), S_OK);
    EXPECT_EQ(value, 1u);
    ExporterStreamInfo info{};
    info.vsi_ValidMask = VSI_MASK_FLAGS;
    ASSERT_EQ(e->GetExportInfo(&info, nullptr), S_OK);
    EXPECT_TRUE(info.vsi_Flags & VSI_CAP_DV_SMART_COPY);
    // Each row after the first departs from the accepted format in one property only: width, then
    // height, then rate (30000 / 1001 is about 29.97). A wrong answer thus points at one
    // comparison.
    const struct {
        LONG width, height;
        double rate;
        HRESULT result;
    } cases[] = {{720, 576, 25.0, S_OK},
                 {704, 576, 25.0, HRESULT(0x40002)},
                 {720, 480, 25.0, HRESULT(0x40002)},
                 {720, 576, 30000.0 / 1001, HRESULT(0x40002)}};
    for (const auto& c : cases) {
        exporttest::SizedVideoReader reader(c.width, c.height, c.rate);
        EXPECT_EQ(compressed->CheckSource(&reader, 0x800), c.result)
            << c.width << "x" << c.height << " " << c.rate;
    }
    // A missing reader is an error, kept apart from the "not compatible" answer that a real but
    // unsuitable reader gets.
    EXPECT_EQ(compressed->CheckSource(nullptr, 0), E_POINTER);
    // A video CD is MPEG-1: nothing is taken over.
    auto status = Query<IWOXStatus>(e.get(), IID_IWOXStatus);
    // The block is filled by position: its own size, sub-type, NTSC switch, 16:9 switch, sound
    // codec and bitrate, where 0 leaves the bitrate unset.
    const McMpegStatus vcd{sizeof(McMpegStatus), MCMPEG_SUBTYPE_VCD, 0, 0, MCMPEG_AUDIO_MP2, 0};
    ASSERT_EQ(status->SetStatus(&vcd, sizeof vcd, 0), S_OK);
    // 352 x 288 at 25 pictures is the PAL video CD's own format, so neither size nor rate explains
    // the refusal. Smart rendering is still on from above, which leaves the sub-type.
    exporttest::SizedVideoReader small(352, 288, 25.0);
    EXPECT_EQ(compressed->CheckSource(&small, 0), HRESULT(0x40002));
}

// Picture requests: one picture at a time of kind 1, the source with the first; a source that is
// not MPEG-2 of the stream's format (here corrupt bytes, then a file of another size) is declined
// before anything is kept; a run that reaches past the source's end fails the export.
TEST(WoxMcMpeg, PictureRequestsAndTheirRefusals) {
    // Declared before the exporter and so destroyed after it: when ffmpeg is absent the test ends
    // without Finish, with out.mpg still open in this directory.
    testsupport::ScopedTempDir dir;
    Ref<IWOXVideoExport> e(CreateWoxMcmpegExporter());
    ASSERT_NE(e, nullptr);
    auto parameters = Query<IWOXParameter>(e.get(), IID_IWOXParameter);
    auto compressed = Query<IWOXCompressedVideoExport>(e.get(), IID_IWOXCompressedVideoExport);
    const uint32_t on = 1;
    ASSERT_EQ(parameters->SetParameter(MCMPEG_PARAM_SMART, 4, &on, 4, 0), S_OK);
    CompressedFrameRequest r = Request(0, "x.mpg");
    // Starts at a value other than 0 so that the check below proves the failing call itself
    // cleared the count.
    uint32_t written = 7;
    EXPECT_EQ(compressed->WriteCompressedFrames(&r, &written), E_FAIL) << "no writer open";
    EXPECT_EQ(written, 0u);

    std::vector<uint8_t> frame = Frame(720, 576);
    const std::string out = dir.file("out.mpg");
    // The picture header fixes the stream at 720 x 576; the null wave format means no sound is
    // announced. The later refusals of other picture sizes are measured against this call.
    ASSERT_EQ(e->InitWriter(out.c_str(), reinterpret_cast<BITMAPINFOHEADER*>(frame.data()), 0, nullptr, 0),
              S_OK);
    const std::string corrupt = dir.file("corrupt.mpg");
    {
        // The enclosing block closes the stream, so all 65536 bytes are in the file before the
        // exporter is asked to read it.
        std::ofstream f(corrupt, std::ios::binary);
        std::vector<char> bytes(64 * 1024);
        // Noise computed from the index rather than drawn at random, so every run tests the same
        // bytes.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 2654435761u) >> 13);
        // Four codes with the MPEG prefix 00 00 01 at the front let a scan for start codes find
        // something before it meets the noise. The char() casts are needed: where char is signed,
        // 0xBA and its like do not fit and the braces would reject them as narrowing.
        const char pack[] = {0, 0, 1, char(0xBA), 0, 0, 1, char(0xB3), 0, 0, 1, char(0xB8), 0, 0, 1, 0};
        std::memcpy(bytes.data(), pack, sizeof pack);
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    CompressedFrameRequest twoFrames = Request(0, corrupt.c_str());
    twoFrames.cfr_LastFrame = 1;
    CompressedFrameRequest dv = Request(0, corrupt.c_str(), 0x42);
    // A null path means "go on with the source already taken". None has been taken yet, so it is
    // an invalid argument here, while the loop over pictures 20 to 29 below relies on it.
    CompressedFrameRequest noSource = Request(0, nullptr);
    CompressedFrameRequest corruptSource = Request(0, corrupt.c_str());
    const std::string none = dir.file("none.mpg"); // the request keeps only the pointer
    CompressedFrameRequest missing = Request(0, none.c_str());
    // The answers form two groups: E_INVALIDARG for a request that is malformed in itself, S_FALSE
    // for a well-formed one whose source cannot be used. S_FALSE is a success code, so FAILED()
    // does not catch it. The row without a source must run before any source has been accepted.
    const struct {
        const char* name;
        CompressedFrameRequest* request;
        HRESULT result;
    } cases[] = {{"two pictures", &twoFrames, E_INVALIDARG},
                 {"supplied DV data", &dv, E_INVALIDARG},
                 {"no source yet", &noSource, E_INVALIDARG},
                 {"corrupt source", &corruptSource, S_FALSE},
                 {"missing source", &missing, S_FALSE}};
    for (const auto& c : cases)
        EXPECT_EQ(compressed->WriteCompressedFrames(c.request, nullptr), c.result) << c.name;
    EXPECT_EQ(compressed->WriteCompressedFrames(nullptr, nullptr), E_INVALIDARG);

    // Real MPEG-2 sources need ffmpeg. Without it the checks below are skipped and the test still
    // passes on those above.
    if (testsupport::HaveTool("ffmpeg")) {
        const std::string small = dir.file("small.mpg"), src = dir.file("src.mpg");
        ASSERT_EQ(testsupport::RunCommand(
                      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=d=1:r=25:s=352x288 "
                      "-c:v mpeg2video -an '" +
                      small + "'"),
                  0);
        CompressedFrameRequest other = Request(0, small.c_str());
        EXPECT_EQ(compressed->WriteCompressedFrames(&other, nullptr), S_FALSE) << "another picture size";
        ASSERT_EQ(testsupport::RunCommand(
                      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=d=1:r=25:s=720x576 "
                      "-c:v mpeg2video -aspect 4:3 -g 10 -bf 2 -flags +cgop -sc_threshold 1000000000 -an '" +
                      src + "'"),
                  0);
        // Pictures 20 to 29 of a 25-picture source: accepted one by one, failing when written.
        for (int64_t i = 20; i < 30; ++i) {
            // Only picture 20 names the source; 21 to 29 continue it with a null path. Pictures 20
            // to 24 exist and 25 to 29 do not, yet each request is answered with S_OK, so a caller
            // learns of the overrun only from Finish.
            CompressedFrameRequest p = Request(i, i == 20 ? src.c_str() : nullptr);
            EXPECT_EQ(compressed->WriteCompressedFrames(&p, nullptr), S_OK) << i;
        }
        EXPECT_TRUE(FAILED(e->Finish())) << "a run past the source's end is a failure";
    }
}

// Runs one exporter through all its settings, with no reset between the steps. What the end of the
// test reads (16:9, AC-3) is what earlier steps left behind, so moving or removing a step can
// change later results.
TEST(WoxMcMpeg, SubTypesBitratesAndParameters) {
    Ref<IWOXVideoExport> e(CreateWoxMcmpegExporter());
    ASSERT_NE(e, nullptr) << "woxmcmpeg.dll is built into the component folder";
    // The three interfaces are views of one exporter: settings written through one are read back
    // through the others and through GetExportInfo.
    auto status = Query<IWOXStatus>(e.get(), IID_IWOXStatus);
    auto rates = Query<IWOXBitrateInfoAndControl>(e.get(), IID_IWOXBitrateInfoAndControl);
    auto parameters = Query<IWOXParameter>(e.get(), IID_IWOXParameter);

    // A 4:3 state block: HD pictures are 16:9 all the same.
    struct Case {
        // The first two columns go into the status block, the rest is what the exporter must then
        // report. The NTSC switch changes the picture height of the smaller formats, a VCD having
        // 240 lines with it, but leaves HD at 1920 x 1080.
        uint32_t subType, ntsc;
        LONG width, height;
        uint32_t diskType;
        double aspect;
    } cases[] = {{MCMPEG_SUBTYPE_DVD, 0, 720, 576, 1, 4.0 / 3},
                 {MCMPEG_SUBTYPE_VCD, 1, 352, 240, 3, 4.0 / 3},
                 {MCMPEG_SUBTYPE_SVCD, 0, 480, 576, 4, 4.0 / 3},
                 {MCMPEG_SUBTYPE_MINIDVD, 1, 352, 480, 2, 4.0 / 3},
                 {MCMPEG_SUBTYPE_HD, 0, 1920, 1080, 6, 16.0 / 9},
                 {MCMPEG_SUBTYPE_HD, 1, 1920, 1080, 6, 16.0 / 9}};
    for (const Case& c : cases) {
        const McMpegStatus s{sizeof(McMpegStatus), c.subType, c.ntsc, 0, MCMPEG_AUDIO_MP2, 0};
        ASSERT_EQ(status->SetStatus(&s, sizeof s, 0), S_OK) << c.subType;
        ExporterStreamInfo info{};
        ASSERT_EQ(e->GetExportInfo(&info, nullptr), S_OK);
        EXPECT_EQ(info.vsi_FormatCode, 0x2000000u);
        EXPECT_EQ(info.vsi_Source.right, c.width) << c.subType;
        EXPECT_EQ(info.vsi_Source.bottom, c.height) << c.subType;
        EXPECT_DOUBLE_EQ(info.vsi_AspectRatio, c.aspect) << c.subType;
        uint32_t type = 0, size = 4, disk = 0;
        ASSERT_EQ(parameters->GetParameter(MCMPEG_PARAM_DISK_TYPE, &type, &disk, &size, 0), S_OK);
        EXPECT_EQ(disk, c.diskType) << c.subType;
        // An unset bitrate becomes the sub-type's default, inside its range.
        uint32_t current = 0, low = 0, high = 0;
        // Null may be passed for a value that is not wanted, as for the second one here.
        ASSERT_EQ(rates->GetBitrate(&current, nullptr, &low, &high, 2), S_OK);
        EXPECT_GE(current, low);
        EXPECT_LE(current, high);
    }
    // The HD preset (its sub-type's code), with AC-3 sound.
    ASSERT_EQ(status->SetStatus(nullptr, 0, 53), S_OK);
    McMpegStatus hd{};
    // Goes in as the room available in the block, in bytes, and is passed by address.
    int64_t hdSize = sizeof hd;
    ASSERT_EQ(status->GetStatus(&hd, &hdSize, 0), S_OK);
    EXPECT_EQ(hd.mms_SubType, MCMPEG_SUBTYPE_HD);
    EXPECT_EQ(hd.mms_AudioCodec, MCMPEG_AUDIO_AC3);
    const McMpegStatus dvd{sizeof(McMpegStatus), MCMPEG_SUBTYPE_DVD, 0, 1, MCMPEG_AUDIO_MP2, 8000000};
    ASSERT_EQ(status->SetStatus(&dvd, sizeof dvd, 0), S_OK);
    uint32_t total = 0;
    // Selector 3 reports more than the block's own rate: 8000000 + 192000 = 8192000. The bitrate
    // in the block is therefore not the total.
    ASSERT_EQ(rates->GetBitrate(&total, nullptr, nullptr, nullptr, 3), S_OK);
    EXPECT_EQ(total, 8000000u + 192000u);
    // 20 Mbit/s is beyond what the DVD sub-type set above allows; 5 Mbit/s is within it.
    EXPECT_EQ(rates->SetBitrate(20000000, 2), E_INVALIDARG);
    EXPECT_EQ(rates->SetBitrate(5000000, 2), S_OK);
    EXPECT_EQ(rates->GetBitrate(nullptr, nullptr, nullptr, nullptr, 9), E_INVALIDARG);

    // Each bad block starts as a copy of the accepted one with a single member changed, so the
    // refusal belongs to that member. Bad contents answer E_FAIL, whereas a wrong block size, one
    // byte short below, answers E_INVALIDARG.
    McMpegStatus bad = dvd;
    bad.mms_SubType = 7;
    EXPECT_EQ(status->SetStatus(&bad, sizeof bad, 0), E_FAIL);
    bad = dvd;
    bad.mms_AudioCodec = 2;
    EXPECT_EQ(status->SetStatus(&bad, sizeof bad, 0), E_FAIL);
    EXPECT_EQ(status->SetStatus(&dvd, sizeof dvd - 1, 0), E_INVALIDARG);

    const uint32_t ac3 = MCMPEG_AUDIO_AC3, other = 3, on = 1;
    // The second argument is the parameter's type code, the same one GetParameter reports: 8 for
    // the sound codec, 4 for the encoding effort, 5 for GOP copying.
    EXPECT_EQ(parameters->SetParameter(MCMPEG_PARAM_AUDIO_CODEC, 8, &ac3, 4, 0), S_OK);
    uint32_t type = 0, size = 4, codec = 0;
    ASSERT_EQ(parameters->GetParameter(MCMPEG_PARAM_AUDIO_CODEC, &type, &codec, &size, 0), S_OK);
    EXPECT_EQ(codec, MCMPEG_AUDIO_AC3);
    EXPECT_EQ(type, 8u);
    EXPECT_EQ(parameters->SetParameter(MCMPEG_PARAM_AUDIO_CODEC, 8, &other, 4, 0), E_INVALIDARG);
    EXPECT_EQ(parameters->SetParameter(PAI_ENC_MPEG_DP4_GOP_COPY_SET, 5, &on, 4, 0), S_OK);
    ExporterStreamInfo info{};
    // Asks for two members only. The aspect is 16:9 because the DVD block set its fourth value to
    // 1 and the blocks refused since have not replaced it; AC-3 comes from the parameter, as that
    // block said MP2.
    info.vsi_ValidMask = VSI_MASK_DESCRIPTION | VSI_MASK_ASPECT;
    e->GetExportInfo(&info, nullptr);
    EXPECT_DOUBLE_EQ(info.vsi_AspectRatio, 16.0 / 9);
    EXPECT_NE(std::string(info.vsi_Description).find("AC-3"), std::string::npos) << info.vsi_Description;
    // No path or a frame of another size: nothing is opened.
    EXPECT_EQ(e->InitWriter("", nullptr, 0, nullptr, 0), E_FAIL);
}

// Which disc carries which sound: a VCD and an SVCD MPEG Layer II only, a Blu-ray clip AC-3 only,
// the others both. A refused codec, by the status block or by parameter 17, leaves the settings
// as they were.
TEST(WoxMcMpeg, EachDiscTakesOnlyTheSoundItCanCarry) {
    Ref<IWOXVideoExport> e(CreateWoxMcmpegExporter());
    ASSERT_NE(e, nullptr);
    auto status = Query<IWOXStatus>(e.get(), IID_IWOXStatus);
    auto parameters = Query<IWOXParameter>(e.get(), IID_IWOXParameter);
    // mp2 and ac3 tell whether the sub-type accepts that codec; every row has at least one of them
    // true, which the base block below depends on.
    struct Case {
        uint32_t subType;
        bool mp2, ac3;
    } cases[] = {{MCMPEG_SUBTYPE_DVD, true, true},     {MCMPEG_SUBTYPE_VCD, true, false},
                 {MCMPEG_SUBTYPE_SVCD, true, false},   {MCMPEG_SUBTYPE_MINIDVD, true, true},
                 {MCMPEG_SUBTYPE_BLURAY, false, true}, {MCMPEG_SUBTYPE_HD, true, true}};
    const McMpegStatus dvd{sizeof(McMpegStatus), MCMPEG_SUBTYPE_DVD, 0, 0, MCMPEG_AUDIO_MP2, 0};
    for (const Case& c : cases) {
        for (const uint32_t codec : {MCMPEG_AUDIO_MP2, MCMPEG_AUDIO_AC3}) {
            const bool carried = codec == MCMPEG_AUDIO_AC3 ? c.ac3 : c.mp2;
            SCOPED_TRACE(std::to_string(c.subType) + (codec == MCMPEG_AUDIO_AC3 ? " AC-3" : " MP2"));
            // Back to a DVD with MP2 before each combination, so that a refused block shows up as
            // the DVD still being set. A VCD with AC-3, for example, answers E_FAIL and reads back
            // as DVD.
            ASSERT_EQ(status->SetStatus(&dvd, sizeof dvd, 0), S_OK);
            const McMpegStatus s{sizeof(McMpegStatus), c.subType, 0, 0, codec, 0};
            EXPECT_EQ(status->SetStatus(&s, sizeof s, 0), carried ? S_OK : E_FAIL);
            McMpegStatus now{};
            int64_t size = sizeof now;
            ASSERT_EQ(status->GetStatus(&now, &size, 0), S_OK);
            EXPECT_EQ(now.mms_SubType, carried ? c.subType : MCMPEG_SUBTYPE_DVD);
            // The sub-type with the sound it carries, then the other codec by parameter 17.
            const McMpegStatus base{
                sizeof(McMpegStatus), c.subType, 0, 0, c.mp2 ? MCMPEG_AUDIO_MP2 : MCMPEG_AUDIO_AC3, 0};
            ASSERT_EQ(status->SetStatus(&base, sizeof base, 0), S_OK);
            // The same refusal has another code on this path: E_INVALIDARG from the parameter,
            // E_FAIL from the status block. For Blu-ray the base carries AC-3, so asking for MP2
            // is refused and AC-3 must be read back.
            EXPECT_EQ(parameters->SetParameter(MCMPEG_PARAM_AUDIO_CODEC, 8, &codec, 4, 0),
                      carried ? S_OK : E_INVALIDARG);
            // Set again because the previous GetStatus received it by address.
            size = sizeof now;
            ASSERT_EQ(status->GetStatus(&now, &size, 0), S_OK);
            EXPECT_EQ(now.mms_AudioCodec, carried ? codec : base.mms_AudioCodec);
        }
    }
}

// The copy of whole sources (parameter 33): opened only after InitWriter without pictures, with a
// source kind of 1 to 3; a segment's source must carry sound the stream can take as stored, the
// same kind throughout; a copy that copied nothing has no stream.
TEST(WoxMcMpeg, WholeSourceCopyAndItsRefusals) {
    testsupport::ScopedTempDir dir;
    Ref<IWOXVideoExport> e(CreateWoxMcmpegExporter());
    ASSERT_NE(e, nullptr);
    auto parameters = Query<IWOXParameter>(e.get(), IID_IWOXParameter);
    auto copy = Query<IWOXDp4SmartCopyVideoExport>(e.get(), IID_IWOXDp4SmartCopyVideoExport);
    const std::string out = dir.file("out.mpg");
    const uint32_t on = 1;
    ASSERT_EQ(parameters->SetParameter(MCMPEG_PARAM_SMART, 4, &on, 4, 0), S_OK);
    // Smart rendering alone is not enough to open a writer without a picture header; the same call
    // succeeds once GOP copying is on as well.
    EXPECT_EQ(e->InitWriter(out.c_str(), nullptr, 0, nullptr, 0), E_FAIL) << "GOP copying is off";
    ASSERT_EQ(parameters->SetParameter(PAI_ENC_MPEG_DP4_GOP_COPY_SET, 5, &on, 4, 0), S_OK);
    uint32_t type = 0, size = 4, value = 0;
    ASSERT_EQ(parameters->GetParameter(PAI_ENC_MPEG_DP4_GOP_COPY_SET, &type, &value, &size, 0), S_OK);
    EXPECT_EQ(type, 5u);
    EXPECT_EQ(value, 1u);
    // The calls have to come in the order InitWriter, OpenDp4SmartCopy, AddDp4SmartCopySegment,
    // CloseDp4SmartCopy, Finish. The test tries steps too early on purpose; those answer E_FAIL,
    // while bad arguments answer E_INVALIDARG.
    EXPECT_EQ(copy->OpenDp4SmartCopy(1, 0), E_FAIL) << "no writer open";

    ASSERT_EQ(e->InitWriter(out.c_str(), nullptr, 0, nullptr, 0), S_OK);
    EXPECT_EQ(copy->AddDp4SmartCopySegment("x.mpg", 0, 0, 9, 0, 0), E_FAIL) << "not opened";
    // 0 and 4 are the values just outside the range. A refused opening changes nothing, so the
    // valid one after it still succeeds.
    EXPECT_EQ(copy->OpenDp4SmartCopy(0, 0), E_INVALIDARG);
    EXPECT_EQ(copy->OpenDp4SmartCopy(4, 0), E_INVALIDARG);
    ASSERT_EQ(copy->OpenDp4SmartCopy(1, 0), S_OK);
    EXPECT_EQ(copy->AddDp4SmartCopySegment(nullptr, 0, 0, 9, 0, 0), E_INVALIDARG);
    // The second argument is the first picture and the fourth the last, both included: 5 to 4 runs
    // backwards, and the next call starts below 0.
    EXPECT_EQ(copy->AddDp4SmartCopySegment("x.mpg", 5, 0, 4, 0, 0), E_INVALIDARG);
    EXPECT_EQ(copy->AddDp4SmartCopySegment("x.mpg", -1, 0, 4, 0, 0), E_INVALIDARG);
    // Closing without any segment succeeds; it is Finish that reports the empty result.
    ASSERT_EQ(copy->CloseDp4SmartCopy(), S_OK);
    EXPECT_EQ(e->Finish(), E_FAIL) << "nothing was copied";

    if (!testsupport::HaveTool("ffmpeg"))
        return;
    // Makes a one-second DVD program stream and returns its path. The sound text stands right
    // after the video input because it can bring a second input of its own, and ffmpeg applies
    // options to the input or output that follows them.
    const auto make = [&](const char* name, const std::string& sound) {
        const std::string path = dir.file(name);
        EXPECT_EQ(testsupport::RunCommand(
                      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=d=1:r=25:s=720x576 " + sound +
                      " -c:v mpeg2video -aspect 4:3 -g 10 -bf 2 -flags +cgop "
                      "-sc_threshold 1000000000 -f dvd '" +
                      path + "'"),
                  0);
        return path;
    };
    const std::string silent = make("silent.mpg", "-an");
    // Differs from the MP2 source below only in its 44100 Hz rate, so its refusal shows that the
    // sample rate counts, not just the codec.
    const std::string cd = make("cd.mpg", "-f lavfi -i sine=d=1:r=44100 -ac 2 -c:a mp2");
    const std::string mp2 = make("mp2.mpg", "-f lavfi -i sine=d=1:r=48000 -ac 2 -c:a mp2");
    const std::string ac3 = make("ac3.mpg", "-f lavfi -i sine=d=1:r=48000 -ac 2 -c:a ac3");
    // The same exporter opens again after the failed Finish, and both parameters are still on,
    // since this call would fail without GOP copying.
    ASSERT_EQ(e->InitWriter(out.c_str(), nullptr, 0, nullptr, 0), S_OK);
    ASSERT_EQ(copy->OpenDp4SmartCopy(1, 0), S_OK);
    // The order matters: the first two sources are refused on their own account, the MP2 one is
    // accepted and settles the kind of sound, and only then does AC-3 fail for being different.
    // Pictures 0 to 24 cover the whole 25-picture source.
    const struct {
        const std::string* source;
        HRESULT result;
    } cases[] = {{&silent, E_INVALIDARG}, {&cd, E_INVALIDARG}, {&mp2, S_OK}, {&ac3, E_FAIL}};
    for (const auto& c : cases)
        EXPECT_EQ(copy->AddDp4SmartCopySegment(c.source->c_str(), 0, 0, 24, 0, 0), c.result) << *c.source;
    ASSERT_EQ(copy->CloseDp4SmartCopy(), S_OK);
    EXPECT_EQ(e->Finish(), S_OK) << "the first source's stream stands";
}

namespace {

// Twelve pictures of a moving gradient (each a few pixels right of the last) through the module
// at the encoding effort; the stream's bytes.
std::vector<char> EncodedAtEffort(const std::string& path, uint32_t effort) {
    // A new exporter for each stream, so nothing but the effort can differ between two calls.
    Ref<IWOXVideoExport> e(CreateWoxMcmpegExporter());
    auto parameters = Query<IWOXParameter>(e.get(), IID_IWOXParameter);
    EXPECT_EQ(parameters->SetParameter(MCMPEG_PARAM_QUALITY, 4, &effort, 4, 0), S_OK);
    std::vector<uint8_t> frame = Frame(720, 576);
    EXPECT_EQ(e->InitWriter(path.c_str(), reinterpret_cast<BITMAPINFOHEADER*>(frame.data()), 0, nullptr, 0),
              S_OK);
    // The pixels begin right behind the header, as Frame laid them out, and are rewritten in
    // place.
    uint8_t* pixels = frame.data() + sizeof(BITMAPINFOHEADER);
    for (int n = 0; n < 12; ++n) {
        // Each channel weighs the two directions differently, and the cast wraps at 256. For x =
        // 10, y = 5, n = 1 the bytes are 13 * 1 + 15 = 28, 13 * 2 + 10 = 36 and 13 * 3 + 5 = 44.
        // Adding 3 * n displaces the pattern by three pixels per picture.
        for (int y = 0; y < 576; ++y)
            for (int x = 0; x < 720; ++x)
                for (int c = 0; c < 3; ++c)
                    pixels[(size_t(y) * 720 + x) * 3 + c] = uint8_t((x + 3 * n) * (c + 1) + y * (3 - c));
        uint32_t written = 0;
        // Pictures are numbered from 0 without gaps. The buffer is refilled on the next turn, so
        // the loop relies on the exporter being done with it when the call returns.
        EXPECT_EQ(e->WriteVideoFrame(0, uint64_t(n), reinterpret_cast<BITMAPINFOHEADER*>(frame.data()),
                                     &written, 0),
                  S_OK);
    }
    // Finish has to come before the file is read, or the end of the stream could be absent from
    // the bytes. If the file cannot be opened the result is an empty vector, which the caller
    // checks for.
    EXPECT_EQ(e->Finish(), S_OK);
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

} // namespace

// The encoding effort (parameter 18, the MPEG dialog's "Qualité"): 1 to 5 with 3 as its default,
// a value outside refused, the defaults bring 3 back; the lowest and the highest effort make
// other streams of the same pictures, and ffprobe reads both as MPEG-2 of twelve pictures.
TEST(WoxMcMpeg, TheEncodingEffortRangesFromOneToFiveAndChangesTheStream) {
    Ref<IWOXVideoExport> e(CreateWoxMcmpegExporter());
    ASSERT_NE(e, nullptr);
    auto parameters = Query<IWOXParameter>(e.get(), IID_IWOXParameter);
    // Read before anything is set, so the first row shows the value a new exporter starts with.
    const struct {
        uint32_t id, value;
    } reads[] = {{MCMPEG_PARAM_QUALITY, 3},
                 {MCMPEG_PARAM_QUALITY_DEFAULT, 3},
                 {MCMPEG_PARAM_QUALITY_MAX, 5},
                 {MCMPEG_PARAM_QUALITY_MIN, 1}};
    for (const auto& r : reads) {
        uint32_t type = 0, size = 4, value = 0;
        ASSERT_EQ(parameters->GetParameter(r.id, &type, &value, &size, 0), S_OK) << r.id;
        EXPECT_EQ(value, r.value) << r.id;
        EXPECT_EQ(type, 4u) << r.id;
    }
    for (uint32_t refused : {0u, 6u})
        EXPECT_EQ(parameters->SetParameter(MCMPEG_PARAM_QUALITY, 4, &refused, 4, 0), E_INVALIDARG) << refused;
    // Moves the effort away from 3 first; otherwise reading 3 after the reset would prove nothing.
    const uint32_t five = 5;
    ASSERT_EQ(parameters->SetParameter(MCMPEG_PARAM_QUALITY, 4, &five, 4, 0), S_OK);
    auto status = Query<IWOXStatus>(e.get(), IID_IWOXStatus);
    ASSERT_EQ(status->SetStatus(nullptr, 0, 0x100000u), S_OK);
    uint32_t type = 0, size = 4, value = 0;
    ASSERT_EQ(parameters->GetParameter(MCMPEG_PARAM_QUALITY, &type, &value, &size, 0), S_OK);
    EXPECT_EQ(value, 3u) << "the defaults";

    testsupport::ScopedTempDir dir;
    const std::string fast = dir.file("fast.mpg"), slow = dir.file("slow.mpg");
    const std::vector<char> a = EncodedAtEffort(fast, 1), b = EncodedAtEffort(slow, 5);
    // Both must hold data before they are compared, because an empty stream would also count as
    // different from a full one.
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b) << "the effort made no other stream";
    for (const std::string& path : {fast, slow}) {
        std::string probe;
        // -count_frames makes ffprobe decode the stream and count what it gets, rather than trust
        // a number in the file.
        ASSERT_EQ(testsupport::RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                          "stream=codec_name,nb_read_frames -of csv=p=0 '" +
                                              path + "'",
                                          &probe),
                  0);
        // rfind with position 0 tests for a prefix, so whatever ffprobe prints after the count,
        // such as a newline, does not matter.
        EXPECT_EQ(probe.rfind("mpeg2video,12", 0), 0u) << path << ": " << probe;
    }
}
