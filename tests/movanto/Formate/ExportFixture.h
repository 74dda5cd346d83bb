// Arrangements of sox-made WAVE files for the export tests, an exporter that records the calls it
// gets, and a progress callback that cancels on request.
#pragma once

#include "Formate/ExportEngine.h"
#include "Formate/ExportInterfaces.h"
#include "TestSupport.h"
#include "audio/Playback.h"
#include "audio/samples/SbGlobals.h"
#include "audio/testing.h"
#include "core/ConfiguredDirectories.h"
#include "model/ObjectsFromWaveProjekt.h"
#include "model/PlayListEntry.h"
#include "model/EffectPointsServices.h"
#include "model/ArrangementLength.h"
#include "model/MediaPlacement.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectLoader.h"
#include "video/PhotoProjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <fstream>
#include <vector>

namespace exporttest {

// Records every call of the contract; reports the stream info it is given.
class MockExporter : public IWOXVideoExport, public IWOXStatus, public IWOXFrameBufferProvider {
public:
    // Starts as an audio-only exporter at 25 frames a second. The audio and field order bits stay
    // out of the valid mask until SetAudio or SetVideo fills those fields.
    MockExporter() {
        std::memset(&info, 0, sizeof info);
        info.vsi_ValidMask = VSI_MASK_FLAGS | VSI_MASK_FRAME_RATE | VSI_MASK_ASPECT | VSI_MASK_RECT;
        info.vsi_Flags = VSI_CAP_AUDIO_ONLY;
        info.vsi_FrameRate = 25.0;
        info.vsi_AspectRatio = 1.0;
    }
    // Audio in the stream info: the given format.
    void SetAudio(uint16_t channels, uint32_t rate, uint16_t bits = 16) {
        info.vsi_wFormatTag = 1;
        info.vsi_nChannels = channels;
        info.vsi_nSamplesPerSec = rate;
        // Bytes of one sample over all channels: 2 channels of 16 bits give 4, and at 44100 Hz
        // that makes 176400 bytes a second.
        info.vsi_nBlockAlign = uint16_t(channels * bits / 8);
        info.vsi_nAvgBytesPerSec = rate * info.vsi_nBlockAlign;
        info.vsi_wBitsPerSample = bits;
        info.vsi_ValidMask |= VSI_MASK_AUDIO;
    }
    // Turns the mock into a video exporter. Rate and rectangle are already marked valid by the
    // constructor, so only the field order bit is added; audio set earlier stays.
    void SetVideo(int32_t width, int32_t height, double rate, uint32_t fieldOrder = 0) {
        info.vsi_Flags &= ~VSI_CAP_AUDIO_ONLY;
        info.vsi_Source = RECT{0, 0, width, height};
        info.vsi_FrameRate = rate;
        info.vsi_FieldOrder = fieldOrder;
        info.vsi_ValidMask |= VSI_MASK_FIELD_ORDER;
    }

    // Each interface has its own base subobject, so the casts must name the right one. IUnknown is
    // answered through IWOXVideoExport each time, which keeps the object's identity the same. The
    // status and buffer interfaces exist only when the test has switched them on.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IWOXVideoExport))
            *out = static_cast<IWOXVideoExport*>(this);
        else if (hasStatus && IsEqualGUID(iid, IID_IWOXStatus))
            *out = static_cast<IWOXStatus*>(this);
        else if (lendBuffer && IsEqualGUID(iid, IID_IWOXFrameBufferProvider))
            *out = static_cast<IWOXFrameBufferProvider*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Counts but does not delete: the test owns the mock, and the count starts at 1 for that
    // owner.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }

    // The request number becomes part of the logged text, so Count needs it too, as in
    // "PrepareSettings 1".
    STDMETHODIMP PrepareSettings(void*, uint32_t request, int32_t, uint32_t, SettingsBlob*) override {
        calls.push_back("PrepareSettings " + std::to_string(request));
        return S_OK;
    }
    STDMETHODIMP SetAudioFormat(const WAVEFORMATEX* f, uint32_t) override {
        calls.push_back("SetAudioFormat " + std::to_string(f->nChannels) + " " +
                        std::to_string(f->nSamplesPerSec) + " " + std::to_string(f->wBitsPerSample));
        // The format is adopted, so later GetExportInfo calls report it and WriteAudioBuffer
        // computes with its channels and block size.
        SetAudio(f->nChannels, f->nSamplesPerSec, f->wBitsPerSample);
        return S_OK;
    }
    STDMETHODIMP GetExportInfo(ExporterStreamInfo* out, SettingsBlob*) override {
        calls.push_back("GetExportInfo");
        // The caller's mask says which fields it wants; it has to be read before the copy below
        // overwrites it.
        const uint32_t asked = out->vsi_ValidMask;
        *out = info;
        // A mask of 0 or VSI_MASK_ALL gets everything that is valid, other masks only the overlap.
        // Asking for VSI_MASK_AUDIO alone before SetAudio thus returns 0. The fields themselves
        // are copied whatever the mask says.
        out->vsi_ValidMask =
            asked == 0 || asked == VSI_MASK_ALL ? info.vsi_ValidMask : (info.vsi_ValidMask & asked);
        return S_OK;
    }
    STDMETHODIMP InitWriter(const char* path, BITMAPINFOHEADER* frame, uint64_t, const WAVEFORMATEX* audio,
                            uint32_t) override {
        calls.push_back("InitWriter");
        // A null path is kept as an empty string, so targets has one entry for each InitWriter
        // call.
        targets.push_back(path ? path : "");
        if (writeFiles && path)
            std::ofstream(path, std::ios::binary) << "partial";
        // Tested after the target file is made, so a failing start can leave a partial file behind
        // for the caller to deal with.
        if (FAILED(initResult))
            return initResult;
        // Reached only on success; after a failed start both flags keep their earlier values.
        gotFrameHeader = frame != nullptr;
        gotAudio = audio != nullptr;
        return S_OK;
    }
    STDMETHODIMP Finish() override {
        calls.push_back("Finish");
        return S_OK;
    }
    STDMETHODIMP WriteVideoFrame(uint32_t, uint64_t index, BITMAPINFOHEADER* picture, uint32_t* written,
                                 uint32_t) override {
        calls.push_back("WriteVideoFrame");
        frameIndexes.push_back(index);
        // The size comes from the header as given, so a biSizeImage of 0 yields an empty frame and
        // 0 bytes written.
        const size_t bytes = picture->biSizeImage;
        if (keepFrames) {
            // The pixels are taken to follow the header directly, with no colour table between.
            // They are copied, so the caller may reuse its buffer.
            const auto* p = reinterpret_cast<const uint8_t*>(picture) + sizeof(BITMAPINFOHEADER);
            frames.emplace_back(p, p + bytes);
        }
        *written = uint32_t(bytes);
        return S_OK;
    }
    // Here count is samples per channel: 1000 in 16-bit stereo appends 2000 values to audio and
    // reports 4000 bytes, unless bytesPerBuffer sets another figure. The channel count comes from
    // info, so without an audio format nothing is appended.
    STDMETHODIMP WriteAudioBuffer(uint32_t, uint64_t position, const short* samples, uint32_t count,
                                  uint32_t* written, uint32_t) override {
        calls.push_back("WriteAudioBuffer");
        positions.push_back(position);
        counts.push_back(count);
        audio.insert(audio.end(), samples, samples + size_t(count) * info.vsi_nChannels);
        *written = bytesPerBuffer ? bytesPerBuffer : count * info.vsi_nBlockAlign;
        return S_OK;
    }
    STDMETHODIMP WriteProprietaryData(uint32_t, uint64_t, const void*, uint32_t, uint32_t) override {
        return S_OK;
    }
    STDMETHODIMP PlayExportedFile() override { return S_OK; }
    STDMETHODIMP GetStatus(void*, int64_t* size, uint32_t) override {
        *size = 0;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetStatus(const void*, int64_t, uint32_t) override { return E_NOTIMPL; }
    // Attaching and detaching are logged under different names, although the call itself answers
    // E_NOTIMPL.
    STDMETHODIMP SetHostInfo(const WOXHostInfo* host) override {
        calls.push_back(host ? "AttachUserInterface" : "AttachUserInterface null");
        return E_NOTIMPL;
    }
    STDMETHODIMP GetFrameBuffer(void** buffer, uint32_t* size, uint32_t) override {
        // Each request clears the buffer to zeros again. The lent pointer holds until a later
        // request has to grow the vector, or until the mock is destroyed.
        lent.assign(lentSize, 0);
        *buffer = lent.data();
        *size = lentSize;
        return S_OK;
    }

    // Calls of one name.
    size_t Count(const std::string& name) const {
        size_t n = 0;
        // Whole entries are compared, so calls logged with arguments match only with those
        // arguments.
        for (const std::string& c : calls)
            n += c == name;
        return n;
    }

    ExporterStreamInfo info;
    // hasStatus and lendBuffer act inside QueryInterface, so set them before the export asks for
    // the interfaces. Without keepFrames only the frame indexes are recorded.
    bool hasStatus = false, lendBuffer = false, keepFrames = false;
    bool writeFiles = false; // InitWriter makes the target file as a writer does
    HRESULT initResult = S_OK;
    uint32_t bytesPerBuffer = 0; // the bytes each audio buffer reports written; 0: its own size
    uint32_t lentSize = 0;
    std::vector<uint8_t> lent;
    // Atomic, so references may be taken and dropped on several threads; the vectors below have no
    // such protection.
    std::atomic<ULONG> refs{1};
    std::vector<std::string> calls, targets;
    // Entry i of positions and entry i of counts describe the same audio buffer.
    std::vector<uint64_t> positions, frameIndexes;
    std::vector<uint32_t> counts;
    // The samples of all buffers in the order of the calls, channels interleaved.
    std::vector<int16_t> audio;
    std::vector<std::vector<uint8_t>> frames;
    bool gotFrameHeader = false, gotAudio = false;
};

// Answers CheckContinue with a cancel from the given call on (0: never).
class CancellingCallback : public IWOXUserInterfaceCallback {
public:
    explicit CancellingCallback(int cancelAt) : m_cancelAt(cancelAt) {}
    STDMETHODIMP QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        // Refuses even IUnknown, so the callback can be used only through the pointer handed over.
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP SetStatusText(const char*, int32_t) override { return S_OK; }
    STDMETHODIMP OpenProgress(const char*, void*, uint32_t) override {
        ++opened;
        return S_OK;
    }
    STDMETHODIMP SetProgress(int32_t) override {
        ++steps;
        return S_OK;
    }
    STDMETHODIMP CloseProgress() override {
        ++closed;
        return S_OK;
    }
    STDMETHODIMP CloseUI() override { return S_OK; }
    STDMETHODIMP CheckContinue() override {
        // With cancelAt 3 the first two checks return S_OK and the third and later ones cancel.
        // With 0 the left side is already false, so checks are not even counted.
        return m_cancelAt > 0 && ++m_checks >= m_cancelAt ? UIC_E_CANCELLED : S_OK;
    }
    STDMETHODIMP ShowUserMessage(const char*, int32_t) override { return S_OK; }
    STDMETHODIMP SetMode(uint32_t flags, void* data, int32_t) override {
        // The flags are compared as a whole, so a combination with other bits is ignored. The data
        // must point to an HRESULT.
        if (flags == UIC_SET_CONTINUE_RESULT && data)
            lastContinue = *static_cast<HRESULT*>(data);
        return S_OK;
    }
    std::atomic<ULONG> refs{1};
    int opened = 0, closed = 0, steps = 0;
    // Starts at 0, which equals S_OK, so a result that was never reported looks like success.
    HRESULT lastContinue = 0;

private:
    int m_cancelAt;
    int m_checks = 0;
};

// Gives each test a fresh sample base, the null audio backend on a virtual clock and a temporary
// folder, with helpers that build small movies from generated files. TearDown undoes this in an
// order that matters: playback first, then the projects, then the sample base that lists them.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("MOVANTO_AUDIO", "null", 1);
        win32::audio::ResetBackendForTesting();
        win32::audio::UseVirtualClock(true);
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs.
        ASSERT_EQ(InitSampleBase(), 1);
        RegisterProjectLoaderServices();
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, (dir.path().string() + "/").c_str(), 0),
                  S_OK);
    }
    void TearDown() override {
        ReleaseAllPlayUnits();
        // The first entry is fetched anew on each round, as the deletion changes the list. The
        // loop ends only because DeleteProjekt takes the project out of it.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        win32::audio::UseVirtualClock(false);
        // Only after both loops, which read their lists from SampleBase.
        FreeSampleBase();
        win32::audio::ResetBackendForTesting();
        unsetenv("MOVANTO_AUDIO");
    }
    // The effects go to the shell unquoted, so one string can hold several arguments, such as
    // "synth 1 sine 440". A failed command is recorded as a test failure, but the path is returned
    // all the same.
    std::string Sox(const std::string& name, int channels, const std::string& effects, int rate = 44100) {
        const std::string path = dir.file(name);
        EXPECT_EQ(testsupport::RunCommand("sox -n -b 16 -r " + std::to_string(rate) + " -c " +
                                          std::to_string(channels) + " '" + path + "' " + effects),
                  0);
        return path;
    }
    ProjektInfo* Arrangement(double frameRate = 25.0) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 2;
        // Only a token length; objects are inserted later with CREATE_UPDATE_LENGTH.
        d.pd_Sample.sd_Length = 1;
        d.pd_SampleRate = 44100;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = dir.path().c_str();
        ProjektInfo* a = NewProjekt(&d, NP_NO_MASTER);
        EXPECT_NE(a, nullptr);
        // EXPECT does not stop the function, so a null project must be guarded here; callers get
        // the null.
        if (a) {
            a->pi_FrameRate = frameRate;
            SetCurrentArrangement(a);
        }
        return a;
    }
    // The WAVE file as an object on the track at the position; master gains 1 so that the mix of
    // one object at unity is the file itself.
    PlayListEntry* Place(ProjektInfo* a, const std::string& wav, int32_t track, int32_t position) {
        CProjectLoader loader(wav.c_str(), nullptr, nullptr, nullptr, nullptr);
        ProjektInfo* w = nullptr;
        EXPECT_EQ(loader.Load(&w, 5, nullptr, 0, 0, -1, 120.0f), S_OK);
        if (!w)
            return nullptr;
        // The insertion gets only names as arguments; the loaded project itself travels through
        // this shared field. It is set just before the call and cleared right after, so that the
        // next insertion does not meet a stale project.
        SampleBase->sb_HandOverWaveProjekt = w;
        PlayListEntry* o = InsertObjectForProjekt(a, position, track, CREATE_DEFAULT_COLOUR, 0, 0, 0,
                                                  w->pi_FileName, wav.c_str(), CREATE_UPDATE_LENGTH);
        SampleBase->sb_HandOverWaveProjekt = nullptr;
        a->pi_MasterFX.mf_GainLeft = a->pi_MasterFX.mf_GainRight = 1.0f;
        return o;
    }
    // A 25 fps movie with one sox-made stereo file of the effects on its first track; null on failure.
    ProjektInfo* ToneMovie(const std::string& effects) {
        ProjektInfo* a = Arrangement();
        // Evaluated left to right: without an arrangement no file is made and nothing is placed.
        return a && Place(a, Sox("a.wav", 2, effects), 0, 0) ? a : nullptr;
    }
    // An ImageMagick picture of the movie's shape (4:3) as an object on the track at the position,
    // at its default length.
    PlayListEntry* PlacePicture(ProjektInfo* a, int32_t track, int32_t position) {
        // The name is fixed, so a second picture in the same test overwrites the first one's file.
        const std::string path = dir.file("picture.png");
        EXPECT_EQ(testsupport::RunCommand("convert -size 64x48 gradient:red-blue '" + path + "'"), 0);
        ProjektInfo* picture = CreateBMPProject(path.c_str(), a, 0);
        if (!picture)
            return nullptr;
        // The same hand-over as in Place, cleared again before returning.
        SampleBase->sb_HandOverWaveProjekt = picture;
        PlayListEntry* o = InsertObjectForProjekt(a, position, track, CREATE_DEFAULT_COLOUR, 0, 0, 0,
                                                  picture->pi_FileName, path.c_str(), CREATE_UPDATE_LENGTH);
        SetPlacedObjectMixMode(o, picture);
        SampleBase->sb_HandOverWaveProjekt = nullptr;
        return o;
    }
    // A picture on the track from the start to `end`, the movie's length fitted to its objects.
    PlayListEntry* CoverWithPicture(ProjektInfo* a, int32_t track, int32_t end) {
        PlayListEntry* picture = PlacePicture(a, track, 0);
        if (picture) {
            // The picture starts at 0, so its end position is also its length.
            picture->ple_EndZeit = end;
            // Must follow the new end; run earlier, it would fit the movie to the picture's
            // default length.
            UpdateArrangementLength(a, 1, 1, 0);
        }
        return picture;
    }
    // The tone movie with a picture on its second track: a movie a video file can show. With
    // toneLength the picture lasts as long as the tone, the movie keeps the tone's length.
    ProjektInfo* PictureToneMovie(const std::string& effects, bool toneLength = false) {
        ProjektInfo* a = ToneMovie(effects);
        if (!a)
            return nullptr;
        // The tone's end is read from the first object of the first track, where ToneMovie placed
        // it. Without toneLength the picture keeps its default length, which need not match the
        // tone's.
        PlayListEntry* picture =
            toneLength ? CoverWithPicture(a, 1, modelwalk::FirstObject(modelwalk::FirstTrack(a))->ple_EndZeit)
                       : PlacePicture(a, 1, 0);
        return picture ? a : nullptr;
    }
    // After a failed or cancelled export: no files count and the arrangement is out of export mode.
    static void ExpectFailedAndRestored(const CExport& run, const ProjektInfo* a) {
        // Starts at 0 while -1 is expected, which proves that GetFileCount writes the count even
        // when it fails.
        int32_t files = 0;
        EXPECT_EQ(run.GetFileCount(&files), E_FAIL);
        EXPECT_EQ(files, -1);
        EXPECT_EQ(a->pi_ExportFlags, 0u);
        EXPECT_FALSE(IsExportModeActive());
    }
    ExportJobParams Job(ProjektInfo* a, IWOXVideoExport* exporter, const std::string& target) {
        ExportJobParams job;
        // Fills in the defaults, so it must come before the assignments below.
        InitExportJobParams(&job);
        job.ejp_pProject = a;
        job.ejp_pExporter = exporter;
        job.SetTargetFile(target.c_str());
        // Assigned, not added: a test that needs further mode flags should OR them in afterwards,
        // or it loses the quiet mode.
        job.ejp_ModeFlags = EJM_QUIET;
        job.ejp_PrepareMode = 1;
        return job;
    }
    // Only builds the command line; the caller has to run it. The arguments are appended as they
    // are, so paths with spaces need their own quotes.
    static std::string Check(const std::string& args) {
        return "/usr/bin/python3 " MOVANTO_SOURCE_DIR "/tests/movanto/Formate/wav_check.py " + args;
    }

    // A fixture member, so the folder outlasts TearDown and is still there while the projects are
    // deleted.
    testsupport::ScopedTempDir dir;
};

} // namespace exporttest
