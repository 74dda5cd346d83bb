/*
 * Drives DirectSound as a program would that loads the module at run time and looks up its two
 * entry points by name. Each test picks an output with Choose, calls Load, creates the device
 * object and releases what it made before the fixture frees the module. Time moves through
 * AdvanceClock, so cursor positions follow from the milliseconds a test steps. The playing test
 * compares the captured file with the bytes it fed, while the others check device identifiers and
 * error codes.
 */
#include "AudioFixture.h"

#include <dsound.h>

#include <cstring>

namespace {

// Holds the module and its two entry points, which are null until Load has run.
class DirectSoundTest : public AudioFixture {
protected:
    // Returns void because the fatal assertions need that. They leave only this function, not the
    // test that called it.
    void Load() {
        module_ = LoadLibraryExA("dsound", nullptr, 0);
        ASSERT_NE(module_, nullptr);
        create_ = reinterpret_cast<LPDIRECTSOUNDCREATE>(GetProcAddress(module_, "DirectSoundCreate"));
        enumerate_ =
            reinterpret_cast<LPDIRECTSOUNDENUMERATEA>(GetProcAddress(module_, "DirectSoundEnumerateA"));
        ASSERT_NE(create_, nullptr);
        ASSERT_NE(enumerate_, nullptr);
        // Capture is not offered, so looking up its creator must fail.
        EXPECT_EQ(GetProcAddress(module_, "DirectSoundCaptureCreate"), nullptr);
    }
    // The module is freed before the base class cleans up, and only if the test loaded it.
    void TearDown() override {
        if (module_)
            EXPECT_TRUE(FreeLibrary(module_));
        AudioFixture::TearDown();
    }
    // Needs a cooperative level set on the device first, else creation is refused. The caller owns
    // the buffer and releases it; a failed creation is reported here and should be met by a null
    // check in the caller.
    IDirectSoundBuffer* Secondary(IDirectSound* ds, const WAVEFORMATEX& f, DWORD bytes) {
        DSBUFFERDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = 0x41E8;
        d.dwBufferBytes = bytes;
        d.lpwfxFormat = const_cast<WAVEFORMATEX*>(&f);
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        return b;
    }
    HMODULE module_ = nullptr;
    LPDIRECTSOUNDCREATE create_ = nullptr;
    LPDIRECTSOUNDENUMERATEA enumerate_ = nullptr;
};

// Three lists kept in step, one entry in each per device. A device without a GUID gets a zero one
// and false in hasGuid.
struct Listed {
    std::vector<bool> hasGuid;
    std::vector<GUID> guids;
    std::vector<std::string> names;
};

// Copies the GUID and the name, so that nothing points into the enumerator's memory afterwards.
// Returning TRUE asks for the next device.
BOOL CALLBACK Collect(LPGUID guid, LPCSTR description, LPCSTR, LPVOID context) {
    auto* l = static_cast<Listed*>(context);
    l->hasGuid.push_back(guid != nullptr);
    l->guids.push_back(guid ? *guid : GUID{});
    l->names.emplace_back(description);
    return TRUE;
}

TEST_F(DirectSoundTest, EnumeratesThePrimaryDriverThenStableDevices) {
    Choose("null");
    Load();
    Listed a, b;
    ASSERT_EQ(enumerate_(&Collect, &a), DS_OK);
    // Enumerated twice, since a program may store a GUID and use it later: the same device must
    // show the same one.
    ASSERT_EQ(enumerate_(&Collect, &b), DS_OK);
    ASSERT_EQ(a.names.size(), 2u);
    EXPECT_FALSE(a.hasGuid[0]);
    EXPECT_EQ(a.names[1], "Movanto null output");
    EXPECT_TRUE(a.guids[1] == b.guids[1]);
    EXPECT_FALSE(a.guids[1] == GUID{});

    IDirectSound* ds = nullptr;
    EXPECT_EQ(create_(&a.guids[1], &ds, nullptr), DS_OK);
    ds->Release();
    GUID unknown = a.guids[1];
    // One flipped bit makes a GUID that no listed device has.
    unknown.Data1 ^= 1;
    EXPECT_EQ(create_(&unknown, &ds, nullptr), DSERR_NODRIVER);
    // The pointer still held the released object, so null here shows that a failed create clears
    // it.
    EXPECT_EQ(ds, nullptr);
    EXPECT_EQ(create_(nullptr, &ds, reinterpret_cast<LPUNKNOWN>(ds + 1)), DSERR_NOAGGREGATION);
}

// The feeder's way: a looping secondary buffer refilled up to the play cursor through two-region
// locks across the wrap; the capture device records exactly the stream fed.
TEST_F(DirectSoundTest, LoopingBufferPlaysWhatWasFedAcrossTheWrap) {
    const std::string captured = dir_.file("ds.wav"), raw = dir_.file("ds.raw");
    // Half a second is 4000 frames or 16000 bytes, ten times the buffer. Noise does not repeat, so
    // a block lost, doubled or out of place shows up in the comparison, and -R makes it the same
    // on each run.
    Sox("-R -n -r 8000 -c 2 -b 16 -e signed -t raw " + raw + " synth 0.5 whitenoise gain -6");
    const std::vector<char> stream = ReadBytes(raw);
    Choose("capture:" + captured);
    Load();
    IDirectSound* ds = nullptr;
    ASSERT_EQ(create_(nullptr, &ds, nullptr), DS_OK);
    HWND window = reinterpret_cast<HWND>(1);
    // Setting the primary buffer's format below needs more than the normal level.
    ASSERT_EQ(ds->SetCooperativeLevel(window, DSSCL_EXCLUSIVE), DS_OK);
    DSBUFFERDESC pd{};
    pd.dwSize = sizeof pd;
    pd.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&pd, &primary, nullptr), DS_OK);
    const WAVEFORMATEX f = Pcm(2, 8000, 16);
    ASSERT_EQ(primary->SetFormat(&f), DS_OK);
    const DWORD size = 1600; // 50 ms
    IDirectSoundBuffer* b = Secondary(ds, f, size);
    ASSERT_NE(b, nullptr);

    size_t fed = 0;
    auto feed = [&](DWORD at, DWORD bytes) {
        void *p1, *p2;
        DWORD n1, n2;
        ASSERT_EQ(b->Lock(at, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
        ASSERT_EQ(n1 + n2, bytes);
        for (auto [p, n] : {std::pair<void*, DWORD>(p1, n1), std::pair<void*, DWORD>(p2, n2)}) {
            // Past the end of the stream the rest of the region becomes silence, so no old audio
            // from the previous lap is played again.
            const size_t take = std::min<size_t>(n, stream.size() - fed);
            if (n == 0)
                continue; // the second region is empty when the lock does not wrap
            memcpy(p, stream.data() + fed, take);
            memset(static_cast<char*>(p) + take, 0, n - take);
            fed += take;
        }
        ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    };
    // The whole buffer is filled before it starts, so the first refill is due only for what has
    // been played.
    feed(0, size);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    DWORD status = 0;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    DWORD lastWrite = 0;
    bool wrapped = false;
    while (fed < stream.size()) {
        // 15 ms are 120 frames or 480 bytes, well under the 1600 of the buffer, so the play cursor
        // cannot lap the refill.
        win32::audio::AdvanceClock(15);
        DWORD play = 0, write = 0;
        ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
        // The write cursor runs 80 frames, 10 ms at this rate, ahead of the play cursor.
        EXPECT_EQ(write, (play + 80 * 4) % size);
        // The bytes played since the last refill. With lastWrite at 1440 and play at 320 this is
        // (320 + 1600 - 1440) % 1600 = 480, which the lock splits into 160 bytes at the end and
        // 320 at the start.
        const DWORD free = (play + size - lastWrite) % size;
        // Equal cursors are read as nothing played; a lock of 0 bytes would be refused.
        if (free == 0)
            continue;
        wrapped |= lastWrite + free > size;
        feed(lastWrite, free);
        lastWrite = (lastWrite + free) % size;
    }
    EXPECT_TRUE(wrapped);
    // Two buffer lengths, so that the last bytes fed are played before the stop. The loop repeats
    // meanwhile, which is why the file may be longer than the stream.
    win32::audio::AdvanceClock(100);
    ASSERT_EQ(b->Stop(), DS_OK);
    b->Release();
    primary->Release();
    ds->Release();

    const std::vector<char> wav = ReadBytes(captured);
    ASSERT_GE(wav.size(), 44 + stream.size());
    // The samples start after the 44 bytes of the WAV header.
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), wav.begin() + 44));
}

TEST_F(DirectSoundTest, RefusesWhatItCannotDo) {
    Choose("capture:" + dir_.file("refused.wav"));
    Load();
    IDirectSound* ds = nullptr;
    ASSERT_EQ(create_(nullptr, &ds, nullptr), DS_OK);
    const WAVEFORMATEX f = Pcm(2, 44100, 16);
    DSBUFFERDESC d{};
    d.dwSize = sizeof d;
    d.dwBufferBytes = 4096;
    d.lpwfxFormat = const_cast<WAVEFORMATEX*>(&f);
    IDirectSoundBuffer* b = nullptr;
    // No cooperative level is set yet, and that is reported although the description itself is
    // good.
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_UNINITIALIZED);
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
    ASSERT_EQ(ds->SetCooperativeLevel(reinterpret_cast<HWND>(1), DSSCL_NORMAL), DS_OK);
    DSBUFFERDESC primary{};
    primary.dwSize = sizeof primary;
    primary.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* p = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&primary, &p, nullptr), DS_OK);
    EXPECT_EQ(p->SetFormat(&f), DSERR_PRIOLEVELNEEDED);
    p->Release();
    // A primary buffer has no size of its own to ask for.
    primary.dwBufferBytes = 100;
    EXPECT_EQ(ds->CreateSoundBuffer(&primary, &p, nullptr), DSERR_INVALIDPARAM);

    const WAVEFORMATEX bad = Pcm(2, 44100, 24);
    d.lpwfxFormat = const_cast<WAVEFORMATEX*>(&bad);
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_BADFORMAT);
    d.lpwfxFormat = const_cast<WAVEFORMATEX*>(&f);
    // Nothing, half a 4-byte frame, and one byte over the largest size.
    for (DWORD bytes : {DWORD(0), DWORD(2), DWORD(DSBSIZE_MAX + 1)}) {
        d.dwBufferBytes = bytes;
        EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM) << bytes;
    }
    d.dwSize = 20; // the 32-bit size of the older record is no record of this system
    d.dwBufferBytes = 4096;
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);

    IDirectSoundBuffer* one = Secondary(ds, f, 4096);
    IDirectSoundBuffer* two = Secondary(ds, f, 4096);
    ASSERT_TRUE(one && two);
    void *p1, *p2;
    DWORD n1, n2;
    struct LockCase {
        DWORD offset, bytes, flags;
        HRESULT result;
    };
    // In a 4096-byte buffer 4000 + 200 wraps into 96 and 104 bytes and is allowed. The
    // entire-buffer flag makes the byte count irrelevant, so 0 passes there and fails in the first
    // case.
    for (const LockCase& c : {LockCase{0, 0, 0, DSERR_INVALIDPARAM}, LockCase{0, 4097, 0, DSERR_INVALIDPARAM},
                              LockCase{4096, 4, 0, DSERR_INVALIDPARAM}, LockCase{4000, 200, 0, DS_OK},
                              LockCase{77, 0, DSBLOCK_ENTIREBUFFER, DS_OK}}) {
        EXPECT_EQ(one->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2, c.flags), c.result)
            << c.offset << " " << c.bytes;
        if (c.result == DS_OK)
            EXPECT_EQ(one->Unlock(p1, n1, p2, n2), DS_OK);
    }
    // The address of a local variable lies outside the buffer.
    EXPECT_EQ(one->Unlock(&n1, 4, nullptr, 0), DSERR_INVALIDPARAM);
    // Volume only attenuates, so 0 is the top; pan ends at -10000.
    EXPECT_EQ(one->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(one->SetPan(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(one->SetFrequency(22050), DSERR_UNSUPPORTED);
    EXPECT_EQ(one->SetCurrentPosition(4096), DSERR_INVALIDPARAM);
    // The capture device records one stream.
    EXPECT_EQ(one->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(two->Play(0, 0, DSBPLAY_LOOPING), DSERR_ALLOCATED);
    one->Release();
    two->Release();
    ds->Release();
}

} // namespace
