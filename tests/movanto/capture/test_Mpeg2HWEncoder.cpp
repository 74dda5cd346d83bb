// The hardware MPEG-2 encoder's controller beside a stand-in card that answers the encoder
// property set: the format read back (sizes by standard, bit rate, audio rate), the writes of each
// preset (mode, resolution, bit rate, audio index), none for the custom preset, and the answers
// of its fixed slots; then takes of the test encoder card recorded through the record tee, the
// stream writer and the export module, read by ffprobe and compared packet by packet with what
// the card delivered.
#include "TestSupport.h"
#include "capture/CMPEG2HWEncoderController.h"
#include "capture/CapturePresets.h"

#include <devenum.h>
#include <dshow/streams.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace {

// A filter with the encoder property set only: reads answer the stored bytes, writes store them.
class StandInCard final : public CBaseFilter, public IKsPropertySet {
public:
    // The base class starts its reference count at zero, so each test takes one reference by hand
    // right after creating the card. Its own release at the end then brings the count back to zero
    // and deletes the object.
    StandInCard() : CBaseFilter("StandInCard", nullptr, &m_lock, GUID_NULL) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        // CBaseFilter does not know IKsPropertySet, so without this branch a query for it would
        // answer E_NOINTERFACE and the stored properties could not be reached through COM.
        if (riid == IID_IKsPropertySet)
            return GetInterface(static_cast<IKsPropertySet*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }
    STDMETHODIMP Set(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size) override {
        if (set != KSPROPSETID_EncoderSettings)
            return E_PROP_SET_UNSUPPORTED;
        const auto* b = static_cast<const BYTE*>(data);
        // The whole value is replaced and takes the length of this write, so a test can check the
        // size of what was written as well as its bytes.
        values[id].assign(b, b + size);
        writes.push_back(id);
        return S_OK;
    }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size, DWORD* returned) override {
        // An id without a stored value is refused, so erasing an entry from the map is enough to
        // imitate a card that does not answer that property.
        if (set != KSPROPSETID_EncoderSettings || !values.count(id))
            return E_PROP_ID_UNSUPPORTED;
        const std::vector<BYTE>& v = values[id];
        // The copy stops at the smaller of the caller's buffer and the stored value, while the
        // returned count is the full stored length. A caller with a short buffer can therefore be
        // told more bytes than it received.
        std::memcpy(data, v.data(), std::min<size_t>(size, v.size()));
        if (returned)
            *returned = static_cast<DWORD>(v.size());
        return S_OK;
    }
    STDMETHODIMP QuerySupported(REFGUID, DWORD, DWORD* support) override {
        if (support)
            *support = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
        return S_OK;
    }
    // Reads the first four bytes of a property, so it is meant for values stored with at least
    // that many. An id that was not stored makes at() throw, which fails the test instead of
    // passing as zero.
    uint32_t U32(DWORD id) const {
        uint32_t v = 0;
        std::memcpy(&v, values.at(id).data(), 4);
        return v;
    }
    // Tests seed this map directly and Set fills it too, but only Set adds to the list of writes.
    // That list therefore holds just what the controller sent, in order, with repeats.
    std::map<DWORD, std::vector<BYTE>> values;
    std::vector<DWORD> writes;

private:
    CCritSec m_lock;
};

// Opens the controller's inherited members to the tests, so that a card, a video standard and
// presets can be put in place without a device or a graph.
class CardController : public CMPEG2HWEncoderController {
public:
    CardController() : CMPEG2HWEncoderController(nullptr, nullptr, nullptr) {}
    // This body runs before the base class destructor, which therefore finds no card. That also
    // covers a test that returns early from a failed ASSERT, before its own Attach(nullptr).
    ~CardController() override { m_captureFilter = nullptr; }
    void Attach(IBaseFilter* card) { m_captureFilter = card; }
    void SetStandard(long standard) { m_videoStandard = standard; }
    // Appends one preset and leaves its other fields at their defaults. The tests select index 0
    // after a single call, so they depend on the list being empty beforehand.
    void AddCardPreset(uint32_t key, int32_t width, int32_t sampleRate) {
        CCapturePresetData p;
        p.kind = 1024;
        p.key = key;
        p.width = width;
        p.sampleRate = sampleRate;
        m_presets.push_back(p);
    }
};

// Stores the value behind the controller's back, as if the card already held it. Nothing is added
// to the list of writes.
void SetU32(StandInCard& card, DWORD id, uint32_t v) {
    card.values[id].assign(reinterpret_cast<BYTE*>(&v), reinterpret_cast<BYTE*>(&v) + 4);
}

TEST(Mpeg2HWEncoder, TheCardsFormatIsReadBackByStandard) {
    StandInCard* card = new StandInCard;
    card->NonDelegatingAddRef();
    CardController c;
    c.Attach(card);
    // Frame times are in units of 100 ns: 400000 is 40 ms or 25 frames a second, and 333667 is
    // about 29.97. The row with index 7 shows that a resolution index outside 0 to 2 reads as the
    // full 720 x 576 size.
    struct Case {
        long standard;
        uint32_t index;
        int32_t width, height;
        int64_t frame;
    } cases[] = {
        {16, 0, 720, 576, 400000}, {16, 1, 480, 576, 400000}, {16, 2, 352, 288, 400000}, {16, 7, 720, 576, 400000},
        {1, 0, 720, 480, 333667},  {1, 1, 480, 480, 333667},  {1, 2, 352, 240, 333667},
    };
    for (const Case& k : cases) {
        c.SetStandard(k.standard);
        SetU32(*card, kEncoderResolution, k.index);
        CaptureFormatRecord f{};
        // Only the resolution is stored on the card at this point, so S_OK also shows that
        // properties missing from the flags do not make the query fail. The preset pointer may be
        // null.
        ASSERT_EQ(S_OK, c.QueryEncoderFormat(&f, kQueryResolution, nullptr));
        EXPECT_EQ(k.width, f.vih.bmiHeader.biWidth) << k.standard << " " << k.index;
        EXPECT_EQ(k.height, f.vih.bmiHeader.biHeight) << k.standard << " " << k.index;
        EXPECT_EQ(k.frame, f.vih.AvgTimePerFrame);
    }
    // The bit rate's 16-bit field times 2700, and the audio index into the preset.
    card->values[kEncoderBitRate] = {0, 0, 0, 0, 0x2A, 0x08, 0, 0, 0, 0}; // 2090 x 2700
    SetU32(*card, kEncoderAudioRate, 2);
    c.SetStandard(16);
    CCapturePresetData preset;
    CaptureFormatRecord f{};
    ASSERT_EQ(S_OK, c.QueryEncoderFormat(&f, kQueryResolution | kQueryBitRate | kQueryAudioRate, &preset));
    // Bytes 4 and 5 are 0x2A and 0x08, low byte first, which gives 0x082A = 2090 and so 5643000
    // bits a second. The four bytes after them are zero, so the result cannot have come from
    // there.
    EXPECT_EQ(2090u * 2700u, f.vih.dwBitRate);
    EXPECT_EQ(32000, preset.sampleRate);
    // No frame rate is stored on the card. It follows from the standard set above: 10000000 /
    // 400000 = 25.
    EXPECT_DOUBLE_EQ(25.0, preset.frameRate);
    // A card that does not answer gives an all-zero entry.
    card->values.erase(kEncoderBitRate);
    // The 5 is a marker in a field this query does not ask for. Seeing it turn to 0 shows that a
    // failure clears the whole record and not just the bit rate, which still held 5643000 from the
    // query before.
    f.vih.bmiHeader.biWidth = 5;
    EXPECT_EQ(E_FAIL, c.QueryEncoderFormat(&f, kQueryBitRate, nullptr));
    EXPECT_EQ(0, f.vih.bmiHeader.biWidth);
    EXPECT_EQ(0u, f.vih.dwBitRate);
    // The controller has to let go first, because the release on the next line drops the test's
    // reference and can delete the card.
    c.Attach(nullptr);
    card->NonDelegatingRelease();
}

TEST(Mpeg2HWEncoder, EachPresetProgramsTheCardAndTheCustomOneNothing) {
    // The last two rows hold the fallbacks. An audio rate of 22050 gets index 1, the same as
    // 48000, and a width of 640 gets mode 0 with the resolution and bit rate of the 720 preset.
    struct Case {
        int32_t width, sampleRate;
        uint32_t mode, resolution, bitRate, audio;
    } cases[] = {
        {720, 48000, 10, 0, 6000000, 1}, {480, 44100, 12, 1, 2500000, 0}, {352, 32000, 11, 2, 1140000, 2},
        {352, 22050, 11, 2, 1140000, 1}, {640, 48000, 0, 0, 6000000, 1},
    };
    for (const Case& k : cases) {
        // Each case gets a new card, so a value left by the previous preset cannot satisfy a check
        // when the controller failed to write it.
        StandInCard* card = new StandInCard;
        card->NonDelegatingAddRef();
        CardController c;
        c.Attach(card);
        // The key stays the same while the width and audio rate change, so the differing modes,
        // resolutions and bit rates have to come from those two fields and not from the key.
        c.AddCardPreset(46, k.width, k.sampleRate);
        c.SelectPresetIndex(0);
        EXPECT_EQ(S_OK, c.SetCaptureFormat(nullptr)) << k.width;
        EXPECT_EQ(k.mode, card->U32(kEncoderMode)) << k.width;
        EXPECT_EQ(k.resolution, card->U32(kEncoderResolution)) << k.width;
        EXPECT_EQ(k.audio, card->U32(kEncoderAudioRate)) << k.sampleRate;
        const std::vector<BYTE>& rate = card->values[kEncoderBitRate];
        // The value is packed as four zero bytes, a 16-bit count at offset 4 and a 32-bit count at
        // offset 6, ten bytes in all. The last field is not aligned, hence the memcpy calls below.
        // The size is asserted first because they read up to the tenth byte.
        ASSERT_EQ(10u, rate.size());
        uint16_t units16 = 0;
        // The variable called zero starts at 1, so the check below passes only if the copied bytes
        // really are zero.
        uint32_t units32 = 0, zero = 1;
        std::memcpy(&zero, rate.data(), 4);
        std::memcpy(&units16, rate.data() + 4, 2);
        std::memcpy(&units32, rate.data() + 6, 4);
        EXPECT_EQ(0u, zero);
        // The division drops the remainder: 6000000 / 2700 gives 2222, 2500000 gives 925 and
        // 1140000 gives 422. The card is thus programmed with slightly less than the nominal rate,
        // for example 2222 x 2700 = 5999400.
        EXPECT_EQ(k.bitRate / 2700, units16);
        EXPECT_EQ(k.bitRate / 2700, units32);
        // This property is checked through its first byte, while the next one is read as a 32-bit
        // value.
        EXPECT_EQ(10, card->values[kEncoderProperty5].at(0));
        EXPECT_EQ(15u, card->U32(kEncoderProperty6));
        c.Attach(nullptr);
        card->NonDelegatingRelease();
    }
    StandInCard* card = new StandInCard;
    card->NonDelegatingAddRef();
    CardController c;
    c.Attach(card);
    // Width and audio rate equal those of the first case above, which did write to the card. Only
    // the key differs, so the key alone must suppress the writes.
    c.AddCardPreset(CMPEG2HWEncoderController::kCustomPresetKey, 720, 48000);
    c.SelectPresetIndex(0);
    EXPECT_EQ(S_OK, c.SetCaptureFormat(nullptr));
    EXPECT_TRUE(card->writes.empty()) << "the custom preset keeps the card's own settings";
    EXPECT_EQ(1, c.IsHardwareEncoder());
    EXPECT_EQ(1, c.IsFormatSupportedByList(CaptureFormatRequest{}));
    EXPECT_EQ(1, c.ShowPresetSettingsDialog(nullptr));
    EXPECT_EQ(E_FAIL, c.SetupPreview(0)) << "no graph: no preview answers success";
    // An index of -1 clears the selection. Setting the format then fails, whereas the custom
    // preset just above succeeds without writing anything.
    c.SelectPresetIndex(-1);
    EXPECT_EQ(E_FAIL, c.SetCaptureFormat(nullptr)) << "no preset selected";
    c.Attach(nullptr);
    card->NonDelegatingRelease();
}

} // namespace

#include <dshow/CaptureDevices.h>
#include <dshow/graph.h>

namespace {

// The WinPVR's picture passes the card's colour converter, which only the card's driver brings:
// on the test camera the opening fails with the converter's error and leaves no graph.
TEST(HauppaugeWinPVR, WithoutTheCardsColourConverterTheDeviceDoesNotOpen) {
    // Set before the graph classes are registered and the devices enumerated, and removed at the
    // end so that later tests in the same process do not inherit it.
    setenv("MOVANTO_TEST_CAPTURE", "1", 1);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    CHauppaugeWinPVR c("pvr", nullptr, nullptr);
    int count = 0;
    c.EnumerateDevices(&count, 2 | 8);
    WOXVideoDevice d{};
    // This record and the open record below carry their own size, which the caller fills in before
    // passing them on.
    d.size = WOX_VIDEO_DEVICE_SIZE;
    ASSERT_EQ(S_OK, c.GetDevice(0, &d));
    WOXDeviceOpenRecord open{};
    open.size = 40;
    open.flags = WOX_OPEN_MONIKER | 0x10u;
    open.moniker = d.moniker;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, c.OpenVideoDevice(&open));
    EXPECT_EQ(nullptr, c.Graph());
    EXPECT_EQ(nullptr, c.CaptureFilter());
    unsetenv("MOVANTO_TEST_CAPTURE");
}

} // namespace

#include "capture/CaptureEngine.h"
#include "capture/RecordItem.h"
#include "core/AppServices.h"
#include "dscapture/StreamWriter.h"

#include <dshow/DirectShowUtilities.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

// A sink on the record tee's free output: the bytes the card delivered in the take's run.
DEFINE_GUID(CLSID_TeeCopySink, 0x7E1D2C53, 0x4A0B, 0x4C9E, 0x8F, 0x31, 0x52, 0x6B, 0x90, 0x1D, 0xE4, 0x07);
// Samples arrive on a streaming thread while the test thread polls the size, so the byte vector is
// touched only under the pin's own mutex.
class TeeCopyPin final : public CRenderedInputPin {
public:
    TeeCopyPin(CBaseFilter* f, CCritSec* lock, HRESULT* hr)
        : CRenderedInputPin("TeeCopyPin", f, lock, hr, u"In") {}
    // Any subtype of a byte stream is accepted. Other major types are refused, so the pin cannot
    // be connected to decoded or elementary video or audio.
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return mt->majortype == MEDIATYPE_Stream ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    STDMETHODIMP Receive(IMediaSample* sample) override {
        const HRESULT hr = CRenderedInputPin::Receive(sample);
        // The base class answers S_FALSE while the pin is flushing. That is a success code, so the
        // test is against S_OK and not FAILED, and such a sample is not stored.
        if (hr != S_OK)
            return hr;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        std::lock_guard<std::mutex> hold(lock);
        // The actual data length counts here, because a sample's buffer may be larger than the
        // data it carries.
        bytes.insert(bytes.end(), data, data + sample->GetActualDataLength());
        return S_OK;
    }
    // Takes the mutex itself, and std::mutex is not recursive. Code that already holds the lock
    // must read the vector directly, as the comparison of the takes does.
    size_t Size() {
        std::lock_guard<std::mutex> hold(lock);
        return bytes.size();
    }
    std::mutex lock;
    std::vector<BYTE> bytes;
};
class TeeCopySink final : public CBaseFilter {
public:
    TeeCopySink()
        : CBaseFilter("TeeCopySink", nullptr, &m_lockOwn, CLSID_TeeCopySink), pin(this, &m_lockOwn, &m_hr) {}
    int GetPinCount() override { return 1; }
    // The pin is a plain member of the filter. In the base classes a pin passes its reference
    // counting to its filter, so the pin must live exactly as long as the sink.
    CBasePin* GetPin(int i) override { return i == 0 ? &pin : nullptr; }
    // Members are constructed in the order of declaration. The lock and the result have to stay
    // above the pin, whose constructor receives the addresses of both.
    CCritSec m_lockOwn;
    HRESULT m_hr = S_OK;
    TeeCopyPin pin;
};

// The exit code is dropped, so a failed run shows up as empty text and callers have to check that
// they found something. The csv option p=0 removes the section name, so a line begins with its
// first value. The file name is put in single quotes and must not contain one.
std::string Probe(const std::string& args, const std::string& file) {
    std::string out;
    testsupport::RunCommand("ffprobe -v error " + args + " -of csv=p=0 '" + file + "'", &out);
    return out;
}

// The data hashes of the first packets of a stream.
std::vector<std::string> PacketHashes(const std::string& file, const char* stream, size_t count) {
    // The list may be shorter than asked for when the stream has fewer packets, and it is empty
    // when ffprobe fails. Two empty lists compare equal, so a caller must also check the length.
    std::istringstream lines(Probe(std::string("-select_streams ") + stream +
                                       " -show_packets -show_data_hash md5 -show_entries packet=data_hash",
                                   file));
    std::vector<std::string> hashes;
    std::string line;
    while (hashes.size() < count && std::getline(lines, line))
        if (!line.empty())
            hashes.push_back(line);
    return hashes;
}

// Gives each test the encoder card as the configured video device, through a settings file of its
// own, and puts the former settings path back afterwards.
class EncoderCardTakes : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("MOVANTO_TEST_CAPTURE", "1", 1);
        setenv("MOVANTO_TEST_ENCODER", "1", 1);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        // The former path is kept in a CString member and is read before the new one is set, so
        // that TearDown can restore it.
        m_old = CAppServices::GetSettingsFile();
        m_file = m_dir.file("settings.ini");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the application is pointed at it.
        std::ofstream(m_file)
            << "[VCR]\nVideoDriver=Movanto Test MPEG-2 Encoder\nAudioDriver=Aucun enregistrement\n";
        CAppServices::SetSettingsFile(m_file.c_str());
    }
    void TearDown() override {
        CAppServices::SetSettingsFile(m_old);
        unsetenv("MOVANTO_TEST_ENCODER");
        unsetenv("MOVANTO_TEST_CAPTURE");
    }
    testsupport::ScopedTempDir m_dir;
    std::string m_file;
    CString m_old;
};

// "MPEG : DVD" and "MPEG : SVCD": the take holds the card's MPEG-2 video on 0xE0 and its MPEG
// audio on 0xC0 at the preset's size and bit rate, and its packets are those the card delivered.
TEST_F(EncoderCardTakes, ATakeIsTheCardsStreamUnchanged) {
    CCaptureEngine* engine = new CCaptureEngine;
    ASSERT_EQ(S_OK, engine->OpenDevice(FALSE));
    // The engine hands out a controller that the test does not release. The cast gives null if the
    // settings led to another kind of controller, and the tests that follow need the encoder's own
    // methods.
    auto* card = dynamic_cast<CMPEG2HWEncoderController*>(engine->Controller());
    ASSERT_NE(nullptr, card) << "the encoder card gets the encoder's controller";
    struct Case {
        uint32_t key;
        int width, sampleRate;
        double bitRate;
    } cases[] = {{46, 720, 48000, 6000000}, {48, 480, 44100, 2500000}};
    // Both presets run on the same open device, so the second take also depends on the first one
    // having been taken down completely.
    for (const Case& c : cases) {
        int index = -1;
        ASSERT_EQ(S_OK, card->FindPresetByKey(c.key, &index)) << c.key;
        ASSERT_EQ(S_OK, card->SelectPreset(index)) << c.key;
        RecordItem* item = CreateRecordItem();
        RecordItemBaseInfo* base = nullptr;
        item->GetBaseInfoPtr(&base);
        const std::string take = m_dir.file("take" + std::to_string(c.key) + ".avi");
        // The name goes straight into the item's own record, and it has to be there before the
        // graph is built. It ends in .avi so that the check on the output name can tell the
        // replaced extension from a kept one.
        std::snprintf(base->basePath, sizeof base->basePath, "%s", take.c_str());
        ASSERT_EQ(S_OK, card->BuildRecordGraph(item)) << c.key;
        // The take's file takes the export module's extension.
        const std::string file = m_dir.file("take" + std::to_string(c.key) + ".mpg");
        EXPECT_EQ(file, std::string(static_cast<const char*>(card->GetOutputFileName())));
        ASSERT_NE(nullptr, card->RecordTee());
        ASSERT_NE(nullptr, card->StreamWriter());
        auto* sink = new TeeCopySink;
        // The test's own reference keeps the sink and its bytes alive after the graph has dropped
        // the filter. It is given back at the end of the loop, after the last comparison.
        sink->NonDelegatingAddRef();
        // The sink joins after the graph is built and before it runs. Connected later it would
        // miss the first bytes, and the comparison from offset 0 would fail.
        ASSERT_EQ(S_OK, card->Graph()->AddFilter(sink, u"copy"));
        ASSERT_EQ(S_OK, dshow::ConnectFilters(card->Graph(), card->RecordTee(), sink));
        ASSERT_EQ(S_OK, card->RunGraph());
        // Three seconds of the card's stream, whatever the machine's load.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Waits for an amount of data and not for a time: 6000000 x 3 / 8 = 2250000 bytes for the
        // first preset and 937500 for the second. The deadline only keeps a stalled card from
        // hanging the test.
        while (sink->pin.Size() < size_t(c.bitRate * 3 / 8) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        StreamWriterStatus written{};
        int64_t size = sizeof written;
        IWOXStatus* status = nullptr;
        card->StreamWriter()->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status));
        // The graph is stopped before the status is read, so the byte count is final, and before
        // the assertion below, which could leave the test while samples still flow.
        card->StopGraph();
        ASSERT_NE(nullptr, status);
        ASSERT_EQ(S_OK, status->GetStatus(&written, &size, 0));
        status->Release();
        EXPECT_EQ(S_OK, card->FinishRecording());
        card->TearDownRecordGraph();
        card->Graph()->RemoveFilter(sink);
        const std::string copy = m_dir.file("copy.mpg");
        {
            // The inner block ends this hold on the mutex, which is taken again further down. It
            // also closes the copy before ffprobe opens it.
            std::lock_guard<std::mutex> hold(sink->pin.lock);
            std::ofstream(copy, std::ios::binary)
                .write(reinterpret_cast<const char*>(sink->pin.bytes.data()),
                       std::streamsize(sink->pin.bytes.size()));
        }
        item->Release();
        // The streams of the card's format.
        const std::string streams =
            Probe("-show_entries stream=id,codec_name,width,height,sample_rate", file);
        // ffprobe prints the fields in its own order, with the id last, whatever order the request
        // names them in. It reports the program stream's id 0xE0 with 0x100 added, as 0x1e0, and
        // the audio's 0xC0 as 0x1c0.
        EXPECT_NE(std::string::npos, streams.find("mpeg2video," + std::to_string(c.width) + ",576,0x1e0"))
            << streams;
        EXPECT_NE(std::string::npos, streams.find("mp2," + std::to_string(c.sampleRate) + ",0x1c0"))
            << streams;
        // The video's bit rate: its packets' bytes over its span.
        std::istringstream packets(Probe("-select_streams v -show_entries packet=pts_time,size", file));
        std::string line;
        // The start values lie outside any real time, so the first packet replaces both. With no
        // packets at all, last stays below first and the assertion after the loop fails before any
        // division.
        double bytes = 0, first = 1e9, last = -1;
        while (std::getline(packets, line)) {
            const size_t comma = line.find(',');
            if (comma == std::string::npos)
                continue;
            const double t = std::atof(line.substr(0, comma).c_str());
            bytes += std::atof(line.substr(comma + 1).c_str());
            // Packets are stored in decoding order, and their presentation times can go back and
            // forth. The span therefore needs the minimum and maximum, not the first and last
            // line.
            first = std::min(first, t);
            last = std::max(last, t);
        }
        ASSERT_GT(last, first + 1.0) << c.key;
        // The 0.04 adds the duration of the last picture at 25 frames a second, since the times
        // mark only where pictures begin. For 6000000 the tolerance allows 5400000 to 6600000.
        EXPECT_NEAR(c.bitRate, bytes * 8 / (last - first + 0.04), c.bitRate * 0.1) << c.key;
        // Every byte the writer took is in the file, and the packets are the card's.
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses around the first iterator are needed. Without them the line would
        // declare a function instead of a vector.
        const std::vector<char> taken((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(written.swr_Bytes, taken.size()) << c.key;
        {
            // The tee's two copies end within one sample of each other; what both hold is equal.
            std::lock_guard<std::mutex> hold(sink->pin.lock);
            const std::vector<BYTE>& delivered = sink->pin.bytes;
            const size_t common = std::min(delivered.size(), taken.size());
            // Stopping can fall between the deliveries to the tee's two outputs, so the lengths
            // may differ by up to 65536 bytes. Only the common beginning is compared below.
            EXPECT_LE(std::max(delivered.size(), taken.size()) - common, size_t(65536)) << c.key;
            EXPECT_EQ(0, std::memcmp(delivered.data(), taken.data(), common)) << c.key;
        }
        for (const char* stream : {"v", "a"}) {
            // The hashes cover only the first 60 packets, which keeps the differing ends of the
            // two files out of the comparison.
            const auto mine = PacketHashes(file, stream, 60);
            const auto theirs = PacketHashes(copy, stream, 60);
            // A minimum of 20 packets keeps two empty or nearly empty lists from passing as equal.
            ASSERT_GE(mine.size(), 20u) << stream;
            EXPECT_EQ(theirs, mine) << stream;
        }
        sink->NonDelegatingRelease();
    }
    engine->CloseCaptureDevice();
    engine->Release();
}

} // namespace

#include "core/TextHelpers.h"

#include <filesystem>

namespace {

// Through the engine: a stopped take keeps its file and stays in the list; a discarded one
// leaves neither its file nor its lettered files, and leaves the list.
TEST_F(EncoderCardTakes, TheEngineKeepsAStoppedTakeAndNothingOfADiscardedOne) {
    CCaptureEngine* engine = new CCaptureEngine;
    engine->SetCurrentFileName((m_dir.str() + "/take.mpg").c_str());
    ASSERT_EQ(S_OK, engine->OpenDevice(FALSE));
    // The stopped take comes first, so the discarded one is recorded while the list already holds
    // a finished take that must stay.
    for (const bool discard : {false, true}) {
        ASSERT_EQ(S_OK, engine->StartRecording(0)) << discard;
        const std::string file = static_cast<const char*>(engine->Controller()->GetOutputFileName());
        char lettered[MAX_PATH];
        std::snprintf(lettered, sizeof lettered, "%s", file.c_str());
        // The buffer is changed in place from the take's name to its lettered form. The file is
        // then created by hand during the recording, so the discard has a companion file to
        // remove.
        ASSERT_TRUE(AppendLetterSuffix(lettered, sizeof lettered, 0));
        std::ofstream(lettered) << "a lettered file of the take";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The existence check has to come first, because file_size throws for a missing file.
        // Waiting for 200000 bytes means that both the stop and the discard act on a take with
        // real content.
        while (std::chrono::steady_clock::now() < until &&
               (!std::filesystem::exists(file) || std::filesystem::file_size(file) < 200000))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Counted while the take is running, so the number already includes it. A stop leaves it
        // unchanged and a discard lowers it by one.
        const int before = engine->Count();
        if (discard) {
            EXPECT_EQ(S_OK, engine->DiscardRecording());
            EXPECT_FALSE(std::filesystem::exists(file)) << file;
            EXPECT_FALSE(std::filesystem::exists(lettered)) << lettered;
            EXPECT_EQ(before - 1, engine->Count());
        } else {
            EXPECT_EQ(S_OK, engine->StopRecordingEx(FALSE));
            EXPECT_TRUE(std::filesystem::exists(file)) << file;
            EXPECT_GE(std::filesystem::file_size(file), 200000u);
            EXPECT_EQ(before, engine->Count());
            // A normal stop is not expected to remove the planted file, so the test does it. The
            // check in the second pass then concerns only the file planted there.
            std::filesystem::remove(lettered);
        }
        EXPECT_FALSE(engine->IsRecording());
    }
    engine->CloseCaptureDevice();
    engine->Release();
}

TEST(InsertedFrames, TheWarningComesPastOneHundredthAndNamesTheRate) {
    // The rate is inserted / total x 25, so 30 of 250 gives 3.0. The limit itself does not warn: 1
    // of 100 stays quiet and 2 of 100 warns. A total of zero gives rate 0 instead of a division by
    // zero, and a negative count keeps its sign in the rate without a warning.
    struct Case {
        int64_t inserted, total;
        bool warn;
        double rate;
    } cases[] = {
        {0, 100, false, 0.0}, {1, 100, false, 0.25}, {2, 100, true, 0.5},
        {30, 250, true, 3.0}, {5, 0, false, 0.0},    {-3, 100, false, -0.75},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.warn, InsertedFramesWarrantWarning(c.inserted, c.total)) << c.inserted << "/" << c.total;
        EXPECT_DOUBLE_EQ(c.rate, InsertedFramesRate(c.inserted, c.total, 25.0))
            << c.inserted << "/" << c.total;
    }
}

} // namespace

namespace {

// The frame number the pattern's bars show in a snapshot, and the PSNR of its picture below the
// bars (the white square left out) against the composite input's flat grey (luma 126, in the
// picture's full range), read by PIL.
bool ReadSnapshot(const std::string& jpeg, long* frame, double* psnr, int* width, int* height) {
    std::string out;
    // The script is passed inside double quotes, so it may use only single quotes and no shell
    // characters such as a dollar sign. It samples row 8 in the middle of 24 equal bars, the
    // leftmost being the highest bit: at width 720 a bar is 30 pixels and the first sample is
    // column 15. The grey reference is 110 x 255 / 219, about 128.1, and the floor on the error
    // avoids an infinite result for a perfect picture.
    const std::string script =
        "import sys, numpy\n"
        "from PIL import Image\n"
        "im = numpy.asarray(Image.open(sys.argv[1]).convert('L'), dtype=numpy.float64)\n"
        "h, w = im.shape\n"
        "bar = w / 24.0\n"
        "n = 0\n"
        "for b in range(24):\n"
        "    n = n * 2 + (1 if im[8, int(b * bar + bar / 2)] > 160 else 0)\n"
        "mask = numpy.ones_like(im, dtype=bool)\n"
        "mask[:20, :] = False\n"
        "mask[h // 2 - 40:h // 2 + 40, w // 2 - 40:w // 2 + 40] = False\n"
        "ref = (126 - 16) * 255.0 / 219.0\n"
        "mse = max(((im[mask] - ref) ** 2).mean(), 1e-9)\n"
        "print(n, 10 * numpy.log10(255.0 ** 2 / mse), w, h)\n";
    if (testsupport::RunCommand("/usr/bin/python3 -c \"" + script + "\" '" + jpeg + "'", &out) != 0)
        return false;
    std::istringstream in(out);
    // The numbers are read in the order the script prints them. If one is missing or is not a
    // number, the stream fails and the answer is false.
    return static_cast<bool>(in >> *frame >> *psnr >> *width >> *height);
}

// The card's preview: its stream through the demultiplexer and "MC Video" into the display mode,
// the snapshot branch between them; two snapshots a moment apart show the pattern's later frame.
TEST_F(EncoderCardTakes, ThePreviewShowsTheCardsPictures) {
    CCaptureEngine* engine = new CCaptureEngine;
    ASSERT_EQ(S_OK, engine->OpenDevice(FALSE));
    auto* card = dynamic_cast<CMPEG2HWEncoderController*>(engine->Controller());
    ASSERT_NE(nullptr, card);
    int dvd = -1;
    ASSERT_EQ(S_OK, card->FindPresetByKey(46, &dvd));
    ASSERT_EQ(S_OK, card->SelectPreset(dvd));
    ASSERT_EQ(S_OK, card->SetupPreview(0));
    ASSERT_TRUE(card->HasSnapshotBranch());
    // Any success code will do here, because a DirectShow graph may answer S_FALSE while its
    // filters are still changing state.
    ASSERT_TRUE(SUCCEEDED(card->RunGraph()));
    long frames[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        const std::string jpeg = m_dir.file("preview" + std::to_string(i) + ".jpg");
        HRESULT hr = E_FAIL;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // A snapshot may fail while no picture has come through yet, so it is tried again until
        // the deadline. The start value E_FAIL lets the loop enter.
        while (FAILED(hr) && std::chrono::steady_clock::now() < until)
            hr = card->TakeSnapshot(jpeg.c_str(), 2000);
        ASSERT_EQ(S_OK, hr) << i;
        EXPECT_EQ(0, testsupport::RunCommand("jpeginfo -c '" + jpeg + "'")) << jpeg;
        double psnr = 0;
        int width = 0, height = 0;
        ASSERT_TRUE(ReadSnapshot(jpeg, &frames[i], &psnr, &width, &height)) << jpeg;
        EXPECT_EQ(720, width);
        EXPECT_EQ(576, height);
        // 30 dB means a mean squared error of at most 65025 / 1000, about 65, or a typical
        // deviation of some 8 grey levels out of 255.
        EXPECT_GE(psnr, 30.0) << jpeg;
        // At 25 frames a second 300 ms is about seven pictures, enough for the second snapshot to
        // carry a higher frame number.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_GT(frames[1], frames[0]) << "the pictures go on";
    card->StopGraph();
    EXPECT_EQ(S_OK, card->TearDownPreview());
    engine->CloseCaptureDevice();
    engine->Release();
}

} // namespace

namespace {

// Builds a page id from its first 32 bits. The encoder's pages share one remainder and the video
// pages another, so the flag picks the family.
GUID Page(unsigned long first, bool encoder) {
    return encoder ? GUID{first, 0x19D3, 0x11D3, {0xBD, 0x75, 0x00, 0x50, 0x04, 0x73, 0xF9, 0x6A}}
                   : GUID{first, 0x78F3, 0x11D0, {0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56}};
}

// The card's frame keeps its encoder pages (the fourth first) or its two video pages, whatever
// else the filter offers and in whatever order.
TEST(EncoderPropertyPages, EachKindKeepsItsPagesInItsOrder) {
    const GUID other = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    // The two families are mixed, out of their expected order and joined by an unrelated id, so
    // returning the input unchanged or merely filtered would fail.
    const std::vector<GUID> offered = {
        Page(0x71F96464, false), Page(0xA2574AE2, true),  other,
        Page(0xA2574AE4, true),  Page(0x71F96466, false), Page(0xA2574AE1, true)};
    // Kind 64 gives the encoder pages as E4, E1, E2, and kind 0 gives the video pages with 66
    // before 64. Kind 7 belongs to neither and gives an empty list.
    struct Case {
        int kind;
        std::vector<GUID> kept;
    } cases[] = {
        {64, {Page(0xA2574AE4, true), Page(0xA2574AE1, true), Page(0xA2574AE2, true)}},
        {0, {Page(0x71F96466, false), Page(0x71F96464, false)}},
        {7, {}},
    };
    for (const Case& c : cases) {
        const std::vector<GUID> kept = FilterEncoderPages(offered.data(), offered.size(), c.kind);
        // The sizes are asserted first because the loop indexes both lists by the same number.
        ASSERT_EQ(c.kept.size(), kept.size()) << c.kind;
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_TRUE(IsEqualGUID(c.kept[i], kept[i])) << c.kind << " page " << i;
    }
    // A null array gives an empty list even though the count says 3, so the pointer has to be
    // checked before the count is used.
    EXPECT_TRUE(FilterEncoderPages(nullptr, 3, 64).empty());
}

TEST_F(EncoderCardTakes, TheCardsDriverDialogsNeedAnOwnerAndShowNothingItLacks) {
    CCaptureEngine* engine = new CCaptureEngine;
    ASSERT_EQ(S_OK, engine->OpenDevice(FALSE));
    auto* card = dynamic_cast<CMPEG2HWEncoderController*>(engine->Controller());
    ASSERT_NE(nullptr, card);
    EXPECT_EQ(E_FAIL, card->ShowEncoderPropertyPages(nullptr, 64));
    // This is not a real window, only a value that is not null. It serves because no dialog is
    // opened on it; a card that does offer pages would need a true owner here.
    const HWND owner = reinterpret_cast<HWND>(1);
    // The test card has no property pages: nothing is shown and the dialogs answer 0.
    EXPECT_EQ(0, card->ShowEncoderPropertyPages(owner, 64));
    EXPECT_EQ(0, card->ShowDriverDialog(owner, 0x40));
    EXPECT_EQ(0, card->ShowDriverDialog(owner, 1));
    engine->CloseCaptureDevice();
    engine->Release();
}

} // namespace
