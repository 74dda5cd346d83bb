// DirectSound over the audio library's devices: the primary buffer holds the device's format,
// each playing secondary buffer is a device stream that plays the buffer's memory once or
// looping. The play cursor is what the stream consumed; the write cursor a device period ahead.
// The module is found as "dsound" through LoadLibrary and GetProcAddress.
#include "backend.h"

#include <dsound.h>

#include "win32/sysinfo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace win32::audio {
namespace {

// The same device name (and the same place among devices of that name) gives the same GUID in
// every run.
GUID DeviceGuid(const std::vector<std::string>& names, size_t index) {
    // The start value and the multiplier below decide every device's GUID. Changing either one
    // would make a GUID that a program has stored stop matching its device.
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](unsigned char c) {
        hash ^= c;
        hash *= 1099511628211ull;
    };
    for (unsigned char c : names[index])
        mix(c);
    // Counts the earlier devices with the same name and mixes the count in, so that equal names
    // still give different GUIDs. For the names A, B, A the device at index 0 mixes in 0 and the
    // one at index 2 mixes in 1.
    size_t same = 0;
    for (size_t i = 0; i < index; ++i)
        same += names[i] == names[index];
    mix(static_cast<unsigned char>(same));
    GUID g{};
    g.Data1 = 0x4D564453u; // "MVDS"
    g.Data2 = static_cast<WORD>(hash >> 48);
    // Bits 32 to 43 of the hash fill the low twelve bits, and the top digit is set to 4, the place
    // where a GUID states its version.
    g.Data3 = static_cast<WORD>(0x4000 | ((hash >> 32) & 0x0FFF));
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<BYTE>(hash >> (8 * i));
    // Data4 has just received all eight bytes of the hash, lowest first. The top two bits of its
    // first byte are now set to binary 10, the usual GUID variant, and the other six are kept.
    g.Data4[0] = static_cast<BYTE>(0x80 | (g.Data4[0] & 0x3F));
    return g;
}

bool IsNullGuid(const GUID* g) {
    // Either form asks for the default device, so DirectSoundCreate does no search for it.
    return !g || *g == GUID{};
}

float Decibels(LONG hundredths) {
    // Turns hundredths of a decibel into a factor for the samples: 0 gives 1.0 and -600 gives 10
    // to the power -0.3, about 0.5. The lowest volume is made exactly zero, because the formula
    // alone would leave a very small gain.
    return hundredths <= DSBVOLUME_MIN ? 0.0f : std::pow(10.0f, static_cast<float>(hundredths) / 2000.0f);
}

class SoundBuffer;

// Holds what its buffers share: the output device, the cooperative level and the primary format.
// Each SoundBuffer keeps a reference to it, so it outlives them even when the program releases it
// first.
class DirectSound final : public IDirectSound {
public:
    explicit DirectSound(UINT device) : device_(device) {}
    UINT device() const { return device_; }
    const Format& primaryFormat() const { return primary_; }
    void setPrimaryFormat(const Format& f) { primary_ = f; }
    DWORD level() const { return level_; }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDirectSound) {
            *object = static_cast<IDirectSound*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        // The result of the decrement is kept in a local, because refs_ must not be read again
        // once the object is deleted.
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    STDMETHODIMP CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer,
                                   LPUNKNOWN outer) override;
    STDMETHODIMP GetCaps(LPDSCAPS caps) override {
        if (!caps || caps->dwSize != sizeof(DSCAPS))
            return DSERR_INVALIDPARAM;
        // The answer is built in a zeroed local, so the fields not set here reach the caller as
        // zero.
        DSCAPS c{};
        c.dwSize = sizeof c;
        c.dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                    DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                    DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
        c.dwMinSecondarySampleRate = 1000;
        c.dwMaxSecondarySampleRate = 192000;
        c.dwPrimaryBuffers = 1;
        *caps = c;
        return DS_OK;
    }
    STDMETHODIMP DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER, LPDIRECTSOUNDBUFFER* duplicate) override {
        if (duplicate)
            *duplicate = nullptr;
        return DSERR_UNSUPPORTED;
    }
    STDMETHODIMP SetCooperativeLevel(HWND window, DWORD level) override {
        // The window is only checked for null and is not kept. The level must lie in the range
        // from DSSCL_NORMAL to DSSCL_WRITEPRIMARY, so the 0 that stands for "not set yet" cannot
        // be stored here.
        if (!window || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY)
            return DSERR_INVALIDPARAM;
        level_ = level;
        return DS_OK;
    }
    STDMETHODIMP Compact() override { return level_ >= DSSCL_PRIORITY ? DS_OK : DSERR_PRIOLEVELNEEDED; }
    STDMETHODIMP GetSpeakerConfig(LPDWORD config) override {
        if (!config)
            return DSERR_INVALIDPARAM;
        *config = DSSPEAKER_STEREO;
        return DS_OK;
    }
    STDMETHODIMP SetSpeakerConfig(DWORD config) override {
        // The low byte holds the speaker layout and the bits above it the geometry, which is
        // ignored. Stereo with any angle is therefore accepted.
        return (config & 0xFF) == DSSPEAKER_STEREO ? DS_OK : DSERR_UNSUPPORTED;
    }
    // Objects come from DirectSoundCreate already bound to a device, so there is nothing left to
    // initialize.
    STDMETHODIMP Initialize(const GUID*) override { return DSERR_ALREADYINITIALIZED; }

private:
    // Private, so that the object can only end through Release.
    ~DirectSound() = default;
    // Starts at 1, the reference that DirectSoundCreate hands to the caller.
    std::atomic<ULONG> refs_{1};
    UINT device_;
    // 0 until SetCooperativeLevel succeeds; CreateSoundBuffer refuses to work before that.
    DWORD level_ = 0;
    // The format reported for the primary buffer until SetFormat replaces it: stereo, 22050 Hz, 8
    // bits, 2 bytes a frame.
    Format primary_{WAVE_FORMAT_PCM, 2, 22050, 8, 2};
};

// Serves two sides. The program's threads call the interface, and the stream's thread calls
// Render, which copies from memory_. The two meet in the atomics state_, volume_, pan_ and
// unlocks_, so Render takes no lock. A primary buffer has no memory and no stream, and its format
// is the one kept by the owner.
class SoundBuffer final : public IDirectSoundBuffer, private OutputSource {
public:
    SoundBuffer(DirectSound* owner, DWORD flags, const Format& f, std::vector<uint8_t> memory)
        : owner_(owner), flags_(flags), format_(f), memory_(std::move(memory)) {
        // Released again in Release, after the stream is gone.
        owner_->AddRef();
    }
    bool primary() const { return flags_ & DSBCAPS_PRIMARYBUFFER; }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDirectSoundBuffer) {
            *object = static_cast<IDirectSoundBuffer*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --refs_;
        if (left == 0) {
            // The stream holds this object as its source, so it has to go before the memory it
            // reads and before the owner's reference.
            stream_.reset(); // no render after this
            owner_->Release();
            delete this;
        }
        return left;
    }
    STDMETHODIMP GetCaps(LPDSBCAPS caps) override {
        if (!caps || caps->dwSize != sizeof(DSBCAPS))
            return DSERR_INVALIDPARAM;
        caps->dwFlags = flags_ | DSBCAPS_LOCSOFTWARE;
        caps->dwBufferBytes = static_cast<DWORD>(memory_.size());
        caps->dwUnlockTransferRate = 0;
        caps->dwPlayCpuOverhead = 0;
        return DS_OK;
    }
    STDMETHODIMP GetCurrentPosition(LPDWORD play, LPDWORD write) override {
        if (primary())
            return DSERR_INVALIDCALL;
        // One load gives a position and a playing flag that belong together. Two separate loads
        // could pair an old position with a new flag.
        const State st = Load();
        const DWORD size = static_cast<DWORD>(memory_.size());
        if (play)
            *play = st.position;
        if (write) {
            // A device period (about 10 ms) ahead of what was consumed while playing.
            DWORD lead = st.playing ? std::min<DWORD>(size, (format_.rate / 100) * format_.block) : 0;
            *write = (st.position + lead) % size;
        }
        return DS_OK;
    }
    STDMETHODIMP GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) override {
        // The primary format is read from the owner at each call, so a SetFormat made through one
        // primary buffer is seen by all of that owner's.
        const Format& f = primary() ? owner_->primaryFormat() : format_;
        WAVEFORMATEX w{};
        w.wFormatTag = f.tag;
        w.nChannels = f.channels;
        w.nSamplesPerSec = f.rate;
        w.nAvgBytesPerSec = f.rate * f.block;
        w.nBlockAlign = f.block;
        w.wBitsPerSample = f.bits;
        // Set before the other checks, so a caller can pass a null format to learn the size and
        // then call again with enough room.
        if (sizeWritten)
            *sizeWritten = sizeof w;
        if (!format)
            return sizeWritten ? DS_OK : DSERR_INVALIDPARAM;
        if (sizeAllocated < sizeof w)
            return DSERR_INVALIDPARAM;
        memcpy(format, &w, sizeof w);
        return DS_OK;
    }
    STDMETHODIMP GetVolume(LPLONG volume) override {
        if (!volume)
            return DSERR_INVALIDPARAM;
        if (!(flags_ & DSBCAPS_CTRLVOLUME))
            return DSERR_CONTROLUNAVAIL;
        *volume = volume_.load(std::memory_order_relaxed);
        return DS_OK;
    }
    STDMETHODIMP GetPan(LPLONG pan) override {
        if (!pan)
            return DSERR_INVALIDPARAM;
        if (!(flags_ & DSBCAPS_CTRLPAN))
            return DSERR_CONTROLUNAVAIL;
        *pan = pan_.load(std::memory_order_relaxed);
        return DS_OK;
    }
    STDMETHODIMP GetFrequency(LPDWORD frequency) override {
        if (!frequency)
            return DSERR_INVALIDPARAM;
        if (!(flags_ & DSBCAPS_CTRLFREQUENCY))
            return DSERR_CONTROLUNAVAIL;
        *frequency = format_.rate;
        return DS_OK;
    }
    STDMETHODIMP GetStatus(LPDWORD status) override {
        if (!status)
            return DSERR_INVALIDPARAM;
        const State st = Load();
        *status = (st.playing ? DSBSTATUS_PLAYING : 0) | (st.playing && st.looping ? DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }
    STDMETHODIMP Lock(DWORD offset, DWORD bytes, LPVOID* first, LPDWORD firstBytes, LPVOID* second,
                      LPDWORD secondBytes, DWORD flags) override {
        if (primary())
            return DSERR_PRIOLEVELNEEDED; // only DSSCL_WRITEPRIMARY writes the primary buffer
        if (!first || !firstBytes)
            return DSERR_INVALIDPARAM;
        const DWORD size = static_cast<DWORD>(memory_.size());
        // The write cursor replaces the caller's offset, and the entire-buffer flag below replaces
        // the byte count. Both come before the range check, so that it tests the values really
        // used.
        if (flags & DSBLOCK_FROMWRITECURSOR) {
            DWORD play = 0;
            GetCurrentPosition(&play, &offset);
        }
        if (flags & DSBLOCK_ENTIREBUFFER)
            bytes = size;
        if (bytes == 0 || bytes > size || offset >= size)
            return DSERR_INVALIDPARAM;
        // A range that passes the buffer's end is split in two. With 1000 bytes, offset 900 and
        // 300 bytes asked for, the first part is the 100 bytes from 900 and the second the 200
        // bytes from the buffer's start.
        const DWORD n1 = std::min(bytes, size - offset);
        *first = memory_.data() + offset;
        *firstBytes = n1;
        if (second)
            *second = bytes > n1 ? memory_.data() : nullptr;
        // Without a pointer for the second part the caller cannot reach it, so its length is
        // reported as 0.
        if (secondBytes)
            *secondBytes = second && bytes > n1 ? bytes - n1 : 0;
        return DS_OK;
    }
    STDMETHODIMP Unlock(LPVOID first, DWORD firstBytes, LPVOID second, DWORD secondBytes) override {
        // A null pointer is in order only with a length of 0, which is what Lock gives for a
        // second part that is not needed. Other ranges must lie within the buffer's memory.
        auto inside = [this](LPVOID p, DWORD n) {
            if (!p)
                return n == 0;
            const uint8_t* b = static_cast<const uint8_t*>(p);
            return b >= memory_.data() && b + n <= memory_.data() + memory_.size();
        };
        if (!inside(first, firstBytes) || !inside(second, secondBytes))
            return DSERR_INVALIDPARAM;
        // What was written before the unlock is there for every render that starts after it.
        unlocks_.fetch_add(1, std::memory_order_release);
        return DS_OK;
    }
    STDMETHODIMP Play(DWORD, DWORD, DWORD flags) override {
        if (primary()) {
            Change(
                [](State& st) { st.playing = st.looping = true; }); // the device mixes; nothing more to start
            return DS_OK;
        }
        // The stream is opened at the first Play and then kept. Stop only clears the playing flag,
        // and from then on Render fills with silence, so a later Play needs no new device stream.
        if (!stream_) {
            const MMRESULT r = OpenOutput(owner_->device(), format_, this, &stream_);
            if (r == MMSYSERR_ALLOCATED)
                return DSERR_ALLOCATED;
            if (r == WAVERR_BADFORMAT)
                return DSERR_BADFORMAT;
            if (r != MMSYSERR_NOERROR)
                return DSERR_NODRIVER;
            // The stream runs before the state says playing, so renders that come in between give
            // silence and leave the position alone.
            stream_->Start();
        }
        // The position is not touched: a Play after Stop goes on where the sound stopped, and a
        // Play during playback only changes the looping.
        Change([flags](State& st) {
            st.playing = true;
            st.looping = (flags & DSBPLAY_LOOPING) != 0;
        });
        return DS_OK;
    }
    STDMETHODIMP Stop() override {
        Change([](State& st) { st.playing = false; });
        return DS_OK;
    }
    STDMETHODIMP SetCurrentPosition(DWORD position) override {
        if (primary())
            return DSERR_INVALIDCALL;
        if (position >= memory_.size())
            return DSERR_INVALIDPARAM;
        // Rounded down to a whole frame, since a start in the middle of one would mix up bytes and
        // channels. With 4 bytes a frame, position 1003 becomes 1000.
        const DWORD at = position - position % format_.block;
        Change([at](State& st) { st.position = at; });
        return DS_OK;
    }
    STDMETHODIMP SetFormat(LPCWAVEFORMATEX format) override {
        if (!primary())
            return DSERR_INVALIDCALL;
        // The format is shared by all primary buffers of the owner, so a program needs at least
        // the priority level to change it. Secondary buffers keep the format they were created
        // with.
        if (owner_->level() < DSSCL_PRIORITY)
            return DSERR_PRIOLEVELNEEDED;
        Format f;
        if (!AcceptFormat(format, &f))
            return DSERR_BADFORMAT;
        owner_->setPrimaryFormat(f);
        return DS_OK;
    }
    STDMETHODIMP SetVolume(LONG volume) override {
        if (!(flags_ & DSBCAPS_CTRLVOLUME))
            return DSERR_CONTROLUNAVAIL;
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
            return DSERR_INVALIDPARAM;
        // Relaxed order is enough, because the value stands alone. The next render that loads it
        // applies it.
        volume_.store(volume, std::memory_order_relaxed);
        return DS_OK;
    }
    STDMETHODIMP SetPan(LONG pan) override {
        if (!(flags_ & DSBCAPS_CTRLPAN))
            return DSERR_CONTROLUNAVAIL;
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
            return DSERR_INVALIDPARAM;
        pan_.store(pan, std::memory_order_relaxed);
        return DS_OK;
    }
    STDMETHODIMP SetFrequency(DWORD frequency) override {
        if (!(flags_ & DSBCAPS_CTRLFREQUENCY))
            return DSERR_CONTROLUNAVAIL;
        // Playing at another rate than the buffer's would need resampling, which is not offered.
        return frequency == DSBFREQUENCY_ORIGINAL || frequency == format_.rate ? DS_OK : DSERR_UNSUPPORTED;
    }
    STDMETHODIMP Restore() override { return DS_OK; } // buffers are never lost here

private:
    ~SoundBuffer() = default;

    // The play state as one word: the position, the playing and looping bits and a count of the
    // changes the caller made, so that the device's thread moves the position on without a lock
    // and a change made meanwhile (a stop, a new position) wins over the render's.
    struct State {
        DWORD position = 0;
        bool playing = false;
        bool looping = false;
        uint32_t changes = 0;
    };
    // Bits 0 to 31 hold the position, bit 32 playing, bit 33 looping and bits 34 to 63 the count
    // of changes, which wraps after 30 bits. Position 4096, playing, looping and one change give
    // 0x700001000.
    static uint64_t Pack(const State& st) {
        return uint64_t(st.position) | uint64_t(st.playing) << 32 | uint64_t(st.looping) << 33 |
               uint64_t(st.changes & 0x3FFFFFFFu) << 34;
    }
    static State Unpack(uint64_t word) {
        return State{static_cast<DWORD>(word), ((word >> 32) & 1) != 0, ((word >> 33) & 1) != 0,
                     static_cast<uint32_t>(word >> 34)};
    }
    State Load() const { return Unpack(state_.load(std::memory_order_acquire)); }
    // Applies a change to the newest state. When another thread was faster, the failed exchange
    // loads the current word and the change is made again on that, so the function passed in can
    // run more than once and must do nothing but edit the state.
    template <class F> void Change(F&& change) {
        uint64_t word = state_.load(std::memory_order_acquire);
        for (;;) {
            State st = Unpack(word);
            change(st);
            // Makes the word differ even when the change sets what was already there. Without it,
            // a render under way could still store its position over a SetCurrentPosition to the
            // very place it started from.
            ++st.changes;
            if (state_.compare_exchange_weak(word, Pack(st), std::memory_order_acq_rel))
                return;
        }
    }

    // Runs on the stream's side and works on a private copy of the state, which it puts back once
    // at the end. It fills all of the output and returns how many bytes came from the buffer; the
    // rest is silence.
    size_t Render(uint8_t* out, size_t bytes) override {
        unlocks_.load(std::memory_order_acquire); // the caller's unlocked writes
        uint64_t word = state_.load(std::memory_order_acquire);
        State st = Unpack(word);
        size_t written = 0;
        const size_t size = memory_.size();
        // Each pass copies up to the end of the buffer or of the output. With size 1000, position
        // 900 and 300 bytes wanted, a looping buffer copies 100, wraps to 0, copies 200 and ends
        // at 200. Without looping it copies 100, stops at position 0, and 200 bytes of silence
        // follow. The size is never 0 here, as only secondary buffers open a stream.
        while (st.playing && written < bytes) {
            const size_t n = std::min(bytes - written, size - st.position);
            memcpy(out + written, memory_.data() + st.position, n);
            written += n;
            st.position = static_cast<DWORD>((st.position + n) % size);
            if (st.position == 0 && !st.looping)
                st.playing = false;
        }
        // Fails only when the caller changed the state meanwhile: its change stands.
        state_.compare_exchange_strong(word, Pack(st), std::memory_order_acq_rel);
        FillSilence(format_, out + written, bytes - written);
        // Only the bytes copied from the buffer are scaled, and that happens in the output, so the
        // program's own samples keep their values and a later volume change starts from the full
        // signal.
        Scale(out, written);
        return written;
    }

    // Volume and pan in hundredths of a decibel.
    void Scale(uint8_t* data, size_t bytes) const {
        const LONG volume = volume_.load(std::memory_order_relaxed);
        const LONG pan = pan_.load(std::memory_order_relaxed);
        if (volume == 0 && pan == 0)
            return;
        const float v = Decibels(volume);
        // Pan needs two channels and is applied only to samples wider than 8 bits. The other
        // formats get the volume alone.
        if (format_.channels != 2 || format_.bits == 8) {
            ApplyGain(format_, data, bytes, v);
            return;
        }
        // Pan only turns down the side it moves away from. A pan of 600 gives the left channel
        // Decibels(-600), about 0.5, and the right channel 1.0, each multiplied by the volume.
        const float gains[2] = {v * Decibels(std::min<LONG>(0, -pan)), v * Decibels(std::min<LONG>(0, pan))};
        const size_t width = format_.bits / 8;
        // k switches between 0 for left and 1 for right with every sample, so the data must begin
        // with a left sample. The positions kept on whole frames see to that.
        for (size_t i = 0, k = 0; i + width <= bytes; i += width, k ^= 1) {
            if (format_.tag == WAVE_FORMAT_IEEE_FLOAT) {
                float s;
                // Samples go through memcpy because the byte pointer need not be aligned for a
                // float or an int16_t.
                memcpy(&s, data + i, 4);
                s *= gains[k];
                memcpy(data + i, &s, 4);
            } else {
                int16_t s;
                memcpy(&s, data + i, 2);
                // Volume and pan never go above 0, so no gain exceeds 1.0 and the rounded product
                // still fits in 16 bits.
                s = static_cast<int16_t>(std::lround(s * gains[k]));
                memcpy(data + i, &s, 2);
            }
        }
    }

    std::atomic<ULONG> refs_{1};
    DirectSound* owner_;
    DWORD flags_;
    Format format_;
    std::vector<uint8_t> memory_;
    std::atomic<uint64_t> state_{0};
    std::atomic<uint32_t> unlocks_{0};
    std::atomic<LONG> volume_{0};
    std::atomic<LONG> pan_{0};
    // Null until the first Play of a secondary buffer.
    std::unique_ptr<Stream> stream_;
};

HRESULT DirectSound::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) {
    if (!buffer)
        return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    // Both sizes of the description are accepted. The fields read below are in the shorter one
    // too.
    if (!desc || (desc->dwSize != sizeof(DSBUFFERDESC) && desc->dwSize != sizeof(DSBUFFERDESC1)))
        return DSERR_INVALIDPARAM;
    if (level_ == 0)
        return DSERR_UNINITIALIZED; // no cooperative level yet
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        // The primary buffer's size and format are not the caller's to choose here, so naming
        // either is an error. The format is set later through SetFormat.
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat)
            return DSERR_INVALIDPARAM;
        *buffer = new SoundBuffer(this, desc->dwFlags, primary_, {});
        return DS_OK;
    }
    Format f;
    if (!desc->lpwfxFormat || !AcceptFormat(desc->lpwfxFormat, &f))
        return desc->lpwfxFormat ? DSERR_BADFORMAT : DSERR_INVALIDPARAM;
    // The last test asks for at least one whole frame, so that the rounding below cannot leave an
    // empty buffer, on which Render could make no progress.
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX ||
        desc->dwBufferBytes < f.block)
        return DSERR_INVALIDPARAM;
    std::vector<uint8_t> memory;
    try {
        // The size is cut to whole frames: 1003 bytes at 4 bytes a frame become 1000. The fill is
        // silence, which is 0x80 for unsigned 8-bit samples and 0 for the others.
        memory.assign(desc->dwBufferBytes - desc->dwBufferBytes % f.block, f.bits == 8 ? 0x80 : 0);
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    *buffer = new SoundBuffer(this, desc->dwFlags, f, std::move(memory));
    return DS_OK;
}

FARPROC Lookup(const char* name) {
    if (strcmp(name, "DirectSoundCreate") == 0)
        return reinterpret_cast<FARPROC>(&DirectSoundCreate);
    if (strcmp(name, "DirectSoundEnumerateA") == 0)
        return reinterpret_cast<FARPROC>(&DirectSoundEnumerateA);
    return nullptr;
}

// The comma expression makes the registration run during static initialization, so the module can
// be found without a call from the program. The variable's value is not used.
[[maybe_unused]] const bool g_registered = (RegisterBuiltInModule("dsound", &Lookup), true);

} // namespace
} // namespace win32::audio

using namespace win32::audio;

HRESULT WINAPI DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context) {
    if (!callback)
        return DSERR_INVALIDPARAM;
    const std::vector<std::string> names = OutputDeviceNames();
    if (names.empty())
        return DS_OK;
    // The default device comes first, with a null GUID that DirectSoundCreate maps back to
    // WAVE_MAPPER. As with the devices below, a callback that returns FALSE ends the enumeration,
    // which still counts as a success.
    if (!callback(nullptr, "Primary Sound Driver", "", context))
        return DS_OK;
    for (size_t i = 0; i < names.size(); ++i) {
        // The GUID is a local of this pass, so the callback has to copy it if it wants to keep it.
        GUID g = DeviceGuid(names, i);
        if (!callback(&g, names[i].c_str(), "movanto_audio", context))
            break;
    }
    return DS_OK;
}

HRESULT WINAPI DirectSoundCreate(const GUID* device, LPDIRECTSOUND* ds, LPUNKNOWN outer) {
    if (!ds)
        return DSERR_INVALIDPARAM;
    *ds = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    const std::vector<std::string> names = OutputDeviceNames();
    if (names.empty())
        return DSERR_NODRIVER;
    UINT id = WAVE_MAPPER;
    if (!IsNullGuid(device)) {
        // The number of devices serves as "not found", since valid indices end one below it. The
        // GUIDs are computed afresh from the current names, so no table has to be kept between
        // enumeration and creation.
        id = static_cast<UINT>(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            if (DeviceGuid(names, i) == *device)
                id = static_cast<UINT>(i);
        if (id == names.size())
            return DSERR_NODRIVER;
    }
    *ds = new DirectSound(id);
    return DS_OK;
}
