// The MP3 and Ogg Vorbis readers, the MPEG header probe and the ID3v1 lookup.
#include "Formate/import/audr_mp3.h"

#include "Formate/import/OggVorbisDecoder.h"
#include "Formate/import/audi_OGG.h"
#include "RuViCore/CoreMemory.h"
#include "core/ComponentLibrary.h"
#include "core/GlobalLocks.h"
#include "core/ID3v2.h"
#include "core/Logger.h"
#include "imaging/MpegAudio.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "model/records/ProjektInfo.h"

#include <mp3util.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The probe looks for a frame header only in this many bytes behind the ID3v2 tag. A first header
// lying further in makes ProbeMP3File answer false.
constexpr int32_t kProbeBytes = 102400;
// Most bytes ScanRead takes in one go, and so the step at which the progress display moves.
constexpr int32_t kScanBlock = 32768;
// Frames decoded ahead of the wanted one. A Layer III frame may use bits stored in earlier frames
// and overlaps with the one before it, so a frame decoded cold would come out wrong.
constexpr int32_t kRunInFrames = 6;
constexpr UINT kCheckingMp3FileTitle = 1961; // "Vérification fichier MP3..."
// Added to the whole frames of a request in GetAudioBuffer. It has to cover the 6 run-in frames
// and the partly used frames at both ends of the request, 8 at worst, which leaves 2 to spare.
constexpr int32_t kExtraFrames = 10;
// The synthesis ring of the decoder comes back to the same place every 4 frames of MPEG-1 and every
// 8 of MPEG-2 and 2.5 (36 or 18 sub-band slots a frame, 16 places).
constexpr int64_t kRingPhaseFrames = 16;

// The process-wide MP3 lock: the decoder component is not reentrant.
class Mp3Lock {
public:
    // Without the global section the process-wide fallback mutex is taken instead. Both may be
    // entered again by the thread that holds them.
    Mp3Lock() : m_Section(GetGlobalCriticalSection(GL_MP3_READER)) {
        if (m_Section)
            EnterCriticalSectionCounted(m_Section, __FILE__, __LINE__);
        else
            Fallback().lock();
    }
    // Decides by the pointer stored at construction, so what is released is what was entered.
    ~Mp3Lock() {
        if (m_Section)
            LeaveCriticalSectionCounted(m_Section);
        else
            Fallback().unlock();
    }
    Mp3Lock(const Mp3Lock&) = delete;
    Mp3Lock& operator=(const Mp3Lock&) = delete;

private:
    static std::recursive_mutex& Fallback() {
        static std::recursive_mutex s_Mutex;
        return s_Mutex;
    }
    // Null means that this object holds the fallback mutex.
    CRITICAL_SECTION* m_Section;
};

// The scan's stream, valid while the MP3 lock is held.
FILE* g_ScanFile = nullptr;
// Null when the caller of OpenAudio gave no user interface. ScanRead then reads without reporting.
IWOXUserInterfaceCallback* g_ScanProgress = nullptr;
// Size of the scanned file in bytes, the divisor of the progress value.
int64_t g_ScanSize = 0;
// Atomic because FrameTableScans reads it without taking the MP3 lock.
std::atomic<int32_t> g_FrameTableScans{0};

// The read callback given to the component's CreateFrameTable. Its signature carries no context,
// so the stream, the progress target and the size come from the globals set by OpenAudio. Returns
// the bytes delivered, 0 when no scan is running.
int32_t ScanRead(void* buffer, int32_t bytes) {
    if (!g_ScanFile || !buffer || bytes <= 0)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < bytes) {
        const int32_t n = std::min(kScanBlock, bytes - done);
        const size_t got = fread(out + done, 1, size_t(n), g_ScanFile);
        done += int32_t(got);
        // Progress is in thousandths of the file: position 1,000,000 in a file of 4,000,000 bytes
        // gives 250. The 64-bit product keeps large files from overflowing.
        if (g_ScanProgress)
            g_ScanProgress->SetProgress(int32_t(
                g_ScanSize > 0 ? std::min<int64_t>(1000, ftello(g_ScanFile) * 1000 / g_ScanSize) : 0));
        // A short block means the end of the file or a read error. What was read so far is still
        // returned.
        if (got < size_t(n))
            break;
    }
    return done;
}

// Leaves the stream at its start, or returns -1 when it can't seek to the end.
int64_t SizeOf(FILE* f) {
    if (fseeko(f, 0, SEEK_END) != 0)
        return -1;
    const int64_t size = ftello(f);
    fseeko(f, 0, SEEK_SET);
    return size;
}

// The decoder's own delay: the first samples of its output that no input sample made.
constexpr int32_t kDecoderDelay = 529;

// The gap a "Xing"/"Info" frame at the start of the file (after an ID3v2 tag) states: the frame
// count, and from the encoder's extension behind it the samples of delay and padding it put around
// the sound (both 0 when the extension's version text is empty). False without such a frame or
// without its frame count, when nothing is known of the gap.
bool ReadEncoderGap(FILE* f, int32_t* delay, int32_t* padding, int64_t* frames, int32_t* frameSamples) {
    uint8_t b[4096];
    // The caller has already read frames from this stream, so the position must be set back first.
    if (fseeko(f, 0, SEEK_SET) != 0)
        return false;
    size_t n = fread(b, 1, sizeof b, f);
    TId3v2Header tag;
    // With a tag in front, the buffer is filled again from the first byte behind it. Otherwise the
    // bytes already read serve as they are.
    if (ReadId3v2Header(b, n, &tag)) {
        if (fseeko(f, tag.total, SEEK_SET) != 0)
            return false;
        n = fread(b, 1, sizeof b, f);
    }
    const int64_t at = FindMpegFrame(b, n, 0);
    TMpegHeaderInfo info;
    TMpegEncoderHeader header;
    if (at < 0 || !GetMpegHeaderInfo(b + at, &info) || info.layer != 3 ||
        !ReadMpegEncoderHeader(b + at, n - size_t(at), &header) ||
        header.kind == TMpegEncoderHeader::Kind::Vbri || header.frames <= 0)
        return false;
    *frames = header.frames;
    *delay = header.hasGap ? header.delay : 0;
    *padding = header.hasGap ? header.padding : 0;
    *frameSamples = info.samplesPerFrame;
    return true;
}

// Makes the buffer at least wanted bytes long and clears it; sizes are in bytes whatever T is. A
// failed realloc leaves the old block and its capacity in place, so CloseAudio can still free it.
// The whole capacity is cleared, not just the wanted part, so nothing of an earlier, longer read
// stays behind.
template <typename T> bool GrowZeroed(T*& buffer, size_t& capacity, size_t wanted) {
    if (wanted > capacity) {
        auto* grown = static_cast<T*>(std::realloc(buffer, wanted));
        if (!grown)
            return false;
        buffer = grown;
        capacity = wanted;
    }
    std::memset(buffer, 0, capacity);
    return true;
}

// Sets just these four fields. Length, bit rate, format and description are left to the caller.
void FillInfoHeader(WOXAudioReaderInfo* info, uint32_t mask, uint32_t kind) {
    info->ari_ValidMask = mask;
    info->ari_Kind = kind;
    info->ari_Flags = 0;
    info->ari_Reserved = 0;
}

} // namespace

// Gives for example "44100 Hz, Stereo, 128 kBit/s". Any channel count other than 1 reads "Stereo",
// and text longer than size is cut but still terminated.
void FormatCompressedAudioDescription(char* out, size_t size, DWORD rate, WORD channels, int32_t kbps) {
    std::snprintf(out, size, "%d Hz, %s, %d kBit/s", int(rate), channels == 1 ? "Mono" : "Stereo", int(kbps));
}

// ---- the probe and the ID3v1 lookup -----------------------------------------------------------

bool ProbeMP3File(const char* path, int64_t* length, WAVEFORMATEX* format, int32_t* bitRate) {
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f)
        return false;
    const int64_t fileSize = SizeOf(f);
    int64_t tagSize = 0;
    {
        ID3V2Tags tags(path);
        if (tags.HasTag() && tags.GetTotalSize() > 0)
            tagSize = tags.GetTotalSize();
    }
    std::vector<uint8_t> buffer(kProbeBytes, 0);
    size_t got = 0;
    // When the tag claims the whole file or more, got stays 0 and there is nothing to search.
    if (fileSize > tagSize && fseeko(f, tagSize, SEEK_SET) == 0)
        got = fread(buffer.data(), 1, buffer.size(), f);
    fclose(f);
    // The offset counts from the end of the tag, not from the start of the file. The length
    // calculation below relies on that.
    const int64_t first = FindMpegFrame(buffer.data(), got, 0);
    TMpegHeaderInfo header;
    if (first < 0 || !GetMpegHeaderInfo(&buffer[size_t(first)], &header))
        return false;
    if (bitRate)
        *bitRate = header.bitrateKbps;
    if (format) {
        *format = WAVEFORMATEX{};
        format->wFormatTag = WAVE_FORMAT_PCM;
        format->nChannels = WORD(header.channels);
        format->nSamplesPerSec = DWORD(header.sampleRate);
        format->wBitsPerSample = 16;
        format->nBlockAlign = WORD(2 * header.channels);
        format->nAvgBytesPerSec = format->nSamplesPerSec * format->nBlockAlign;
    }
    // An estimate from the first frame's bit rate, so it is exact only if the rate stays constant.
    // Example: 160,000 audio bytes at 128 kbit/s and 44100 Hz give 160000 * 8 * 44100 / 128000 =
    // 441,000 sample frames, which is 10 seconds.
    if (length) {
        // Audio bytes behind the tag and the header's offset, multiplied before dividing.
        const int64_t audio = std::max<int64_t>(fileSize - tagSize - first, 0);
        *length = audio * 8 * header.sampleRate / (int64_t(header.bitrateKbps) * 1000);
    }
    return true;
}

uint32_t GetMP3LengthAndRate(const char* path, int32_t* rate) {
    int64_t length = 0;
    WAVEFORMATEX format{};
    if (!ProbeMP3File(path, &length, &format, nullptr))
        return 0;
    if (rate)
        *rate = int32_t(format.nSamplesPerSec);
    return uint32_t(length);
}

bool ReadID3v1Texts(const char* path, TID3v1Texts* texts) {
    if (!path || !texts) {
        GlobalLogPrintfOwnLevel("LookUp ID3 : bad parameter\n");
        return false;
    }
    FILE* f = fopen(path, "rb");
    if (!f) {
        GlobalLogPrintfOwnLevel("LookUp ID3 : cannot open file\n");
        return false;
    }
    uint8_t tag[128];
    // A file shorter than 128 bytes already fails at the seek, and the read is then skipped.
    const bool read = fseeko(f, -128, SEEK_END) == 0 && fread(tag, 1, 128, f) == 128;
    fclose(f);
    // A file without a tag is an ordinary case: it returns false without a log line and leaves
    // *texts untouched.
    if (!read || std::memcmp(tag, "TAG", 3) != 0)
        return false;
    *texts = TID3v1Texts{};
    // The tag's fields have a fixed width and need not end in a zero, so the terminator is added
    // here. For the title, room is 31 and width 30: 30 bytes are copied and the zero goes to index
    // 30.
    auto copy = [&](char* out, size_t room, int offset, int width) {
        std::memcpy(out, tag + offset, std::min<size_t>(room - 1, size_t(width)));
        out[std::min<size_t>(room - 1, size_t(width))] = '\0';
    };
    copy(texts->title, sizeof(texts->title), 3, 30);
    copy(texts->artist, sizeof(texts->artist), 33, 30);
    copy(texts->album, sizeof(texts->album), 63, 30);
    copy(texts->year, sizeof(texts->year), 93, 4);
    copy(texts->comment, sizeof(texts->comment), 97, 30);
    return true;
}

namespace {

char* CopyInfoText(const char* text);

// The copy is made before the old text is freed, so a failed allocation keeps the previous text.
// Afterwards the slot owns the new copy.
void ReplaceInfoText(char** slot, const char* text) {
    char* copy = CopyInfoText(text);
    if (!copy)
        return;
    // CoreFree is told the block's size, which is worked out from the text's present length. It
    // matches the allocation in CopyInfoText as long as the text was not shortened or lengthened
    // in place.
    if (*slot)
        CoreFree(*slot, int32_t(std::strlen(*slot) + 1), PI_INFO_TEXT_MEMTYPE);
    *slot = copy;
}

// The caller owns the result, which is null when the allocation fails. An empty text still gets a
// block of one byte.
char* CopyInfoText(const char* text) {
    const int32_t size = int32_t(std::strlen(text) + 1);
    auto* copy = static_cast<char*>(CoreAlloc(size, PI_INFO_TEXT_MEMTYPE));
    if (copy)
        std::memcpy(copy, text, size_t(size));
    return copy;
}

// Shortens the text in place, spaces and tabs only. A text made up of nothing but blanks becomes
// empty.
void TrimTrailingBlanks(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t'))
        text[--n] = '\0';
}

} // namespace

// The size is taken from the text's length, so the comment must come back with the length it was
// handed out with.
void FreeID3Comment(char* comment) {
    if (comment)
        CoreFree(comment, int32_t(std::strlen(comment) + 1), PI_INFO_TEXT_MEMTYPE);
}

bool LookUpID3Trimmed(const char* path, ProjektInfo* project, int32_t* year, char** comment) {
    TID3v1Texts texts;
    if (!ReadID3v1Texts(path, &texts))
        return false;
    // The pointers lead into the local arrays, so the trimming changes texts itself before
    // anything is copied from it.
    for (char* text : {texts.title, texts.artist, texts.album, texts.year, texts.comment})
        TrimTrailingBlanks(text);
    if (project) {
        ReplaceInfoText(&project->pi_InfoName, texts.title);
        ReplaceInfoText(&project->pi_InfoArtist, texts.artist);
        ReplaceInfoText(&project->pi_InfoAlbum, texts.album);
    }
    if (year) {
        int32_t value = 0;
        // Stops at the first character that is not a digit: "1998" gives 1998, "19a8" gives 19.
        // The field holds 4 characters, so the value can't overflow.
        for (const char* c = texts.year; *c >= '0' && *c <= '9'; ++c)
            value = value * 10 + (*c - '0');
        *year = value;
    }
    // May become null although the function returns true, namely when the copy can't be allocated.
    // A pointer already stored there is overwritten, not freed.
    if (comment)
        *comment = CopyInfoText(texts.comment);
    return true;
}

// Copies the texts with their trailing blanks, unlike LookUpID3Trimmed. A null project returns
// before the file is touched, so nothing is logged then.
void LookUpID3(const char* path, ProjektInfo* project) {
    TID3v1Texts texts;
    if (!project || !ReadID3v1Texts(path, &texts))
        return;
    ReplaceInfoText(&project->pi_InfoName, texts.title);
    ReplaceInfoText(&project->pi_InfoArtist, texts.artist);
    ReplaceInfoText(&project->pi_InfoAlbum, texts.album);
}

// ---- CMP3Reader -------------------------------------------------------------------------------

IWOXBasicAudioReader* CreateMP3Reader() {
    // Null when memory runs out, instead of an exception.
    return new (std::nothrow) CMP3Reader();
}

int32_t CMP3Reader::FrameTableScans() {
    return g_FrameTableScans.load();
}

CMP3Reader::CMP3Reader() = default;

CMP3Reader::~CMP3Reader() {
    CloseAudio();
}

// Returns 0 for a recognised file and 1 otherwise. The results are kept for GetAudioInfo, which
// can then describe the file without opening it.
STDMETHODIMP CMP3Reader::CheckAudioFile(const char* path) {
    int64_t length = 0;
    int32_t rate = 0;
    WAVEFORMATEX format{};
    if (!ProbeMP3File(path, &length, &format, &rate))
        return 1;
    // While a file is open these fields, m_Output above all, belong to its reads, so a probe of
    // another file must not replace them.
    if (!m_Opened) {
        m_ProbeLength = length;
        m_BitRate = rate;
        m_Output = format;
        m_Probed = true;
    }
    return 0;
}

STDMETHODIMP CMP3Reader::OpenAudio(const char* path, const WOXAudioReaderState* state, int32_t,
                                   IUnknown* userInterface) {
    // An open reader is not switched to another file; CloseAudio has to come first.
    if (m_Opened || !path)
        return E_FAIL;
    // CloseAudio copes with a half-finished open, so every later failure can leave through here.
    auto fail = [&]() {
        CloseAudio();
        return E_FAIL;
    };
    m_Module = LoadComponentLibrary("mp3util.DLL");
    if (!m_Module)
        return E_FAIL;
    m_CreateFrameTable = reinterpret_cast<void*>(GetProcAddress(m_Module, "CreateFrameTable"));
    m_GetAudioFormat = reinterpret_cast<void*>(GetProcAddress(m_Module, "GetAudioFormat"));
    m_GetFrameSize = reinterpret_cast<void*>(GetProcAddress(m_Module, "GetFrameSize"));
    m_DecompressData = reinterpret_cast<void*>(GetProcAddress(m_Module, "DecompressData"));
    if (!m_CreateFrameTable || !m_GetAudioFormat || !m_GetFrameSize || !m_DecompressData)
        return fail();
    m_File = fopen(path, "rb");
    if (!m_File)
        return fail();
    m_FileSize = SizeOf(m_File);
    if (m_FileSize <= 0)
        return fail();
    m_Path = path;

    bool fromState = false;
    if (state && state->ars_Type == ARS_TYPE_MP3_FRAME_TABLE && state->ars_Data && state->ars_Size >= 4) {
        // A handed-back table is taken when its offsets rise and lie inside this file.
        const int32_t count = state->ars_Size / 4;
        const auto* offsets = static_cast<const uint32_t*>(state->ars_Data);
        bool sound = true;
        // For example 100, 517, 400 is refused at the third offset. A refused table is no error:
        // the file is scanned instead.
        for (int32_t i = 0; i < count && sound; ++i)
            sound = offsets[i] < m_FileSize && (i == 0 || offsets[i] > offsets[i - 1]);
        if (sound) {
            // Allocated with GlobalAlloc because CloseAudio releases the table with GlobalFree,
            // whether it came from here or from the scan.
            m_Table = reinterpret_cast<uint32_t*>(GlobalAlloc(GMEM_FIXED, size_t(count) * 4));
            if (!m_Table)
                return fail();
            std::memcpy(m_Table, offsets, size_t(count) * 4);
            m_FrameCount = count;
            fromState = true;
        }
    }
    if (!fromState) {
        // The pointer is cast without a query, so the caller must pass an
        // IWOXUserInterfaceCallback or null.
        auto* progress = static_cast<IWOXUserInterfaceCallback*>(userInterface);
        if (progress)
            progress->OpenProgress(LoadResString(kCheckingMp3FileTitle), nullptr, 0);
        {
            // The scan globals are set, used and cleared under this lock. The progress display is
            // opened and closed outside it.
            Mp3Lock lock;
            rewind(m_File);
            g_ScanFile = m_File;
            g_ScanProgress = progress;
            g_ScanSize = m_FileSize;
            ++g_FrameTableScans;
            m_FrameCount = reinterpret_cast<PFN_CreateFrameTable>(m_CreateFrameTable)(ScanRead, &m_Table, 0);
            // Cleared before the lock is released, since the stream belongs to this reader and may
            // be closed later.
            g_ScanFile = nullptr;
            g_ScanProgress = nullptr;
        }
        if (progress)
            progress->CloseProgress();
    }
    // Applies to a handed-back table as well as to a scanned one.
    if (m_FrameCount < 3 || !m_Table)
        return fail();
    const int64_t first = m_Table[0];
    // The component is shown the first eight frames, from offset 0 up to offset 8 of the table, or
    // everything to the end of the file when there are fewer.
    const int64_t last = m_FrameCount > 8 ? m_Table[8] : m_FileSize;
    const size_t headBytes = size_t(std::max<int64_t>(last - first, 0));
    std::vector<uint8_t> head(headBytes);
    if (headBytes < 4 || fseeko(m_File, first, SEEK_SET) != 0 ||
        fread(head.data(), 1, headBytes, m_File) != headBytes)
        return fail();
    {
        Mp3Lock lock;
        if (!reinterpret_cast<PFN_GetAudioFormat>(m_GetAudioFormat)(head.data(), int32_t(headBytes),
                                                                    &m_Output))
            return fail();
        // Size in bytes of one decoded frame. Stereo MPEG-1 Layer III, for instance, has 1152
        // samples of 4 bytes, which makes 4608.
        m_FrameSize = reinterpret_cast<PFN_GetFrameSize>(m_GetFrameSize)(head.data(), int32_t(headBytes));
    }
    // Both values are divisors later on, in the length and in GetAudioBuffer.
    if (m_FrameSize <= 0 || m_Output.nBlockAlign == 0)
        return fail();
    int64_t length = 0;
    int32_t rate = 0;
    if (ProbeMP3File(path, &length, nullptr, &rate)) {
        m_BitRate = rate;
        m_ProbeLength = length;
    }
    // The samples the encoder put before and after the sound are none of the file's: they and the
    // decoder's delay are left out, the end cut where the stated frames and padding put it (or
    // where the frames end, in a file cut short).
    int32_t delay = 0, padding = 0, frameSamples = 0;
    int64_t frames = 0;
    m_StartSkip = 0;
    m_GaplessLength = -1;
    // Example: 100 frames of 1152 samples, delay 576, padding 1000. begin is 576 + 529 = 1105 and
    // end is 115200 - 1000 + 529 = 114729, if that much is decoded. The length is 113624, the same
    // as 115200 - 576 - 1000.
    if (ReadEncoderGap(m_File, &delay, &padding, &frames, &frameSamples)) {
        const int64_t decoded = int64_t(m_FrameSize) * m_FrameCount / m_Output.nBlockAlign;
        const int64_t begin = delay + kDecoderDelay;
        const int64_t end = std::min<int64_t>(frames * frameSamples - padding + kDecoderDelay, decoded);
        // If nothing would be left between the two, the defaults stay and the decoded frames are
        // delivered uncut.
        if (end > begin) {
            m_StartSkip = begin;
            m_GaplessLength = end - begin;
        }
    }
    // Set last, because the other methods take it as proof that table, format and frame size are
    // valid.
    m_Opened = true;
    return S_OK;
}

// May be called repeatedly or after a failed open. The probe fields, the bit rate and m_Output are
// kept, so GetAudioInfo still answers for a reader that has probed a file.
STDMETHODIMP CMP3Reader::CloseAudio() {
    if (m_Table) {
        GlobalFree(reinterpret_cast<HGLOBAL>(m_Table));
        m_Table = nullptr;
    }
    if (m_File) {
        fclose(m_File);
        m_File = nullptr;
    }
    if (m_Module) {
        FreeLibrary(m_Module);
        m_Module = nullptr;
    }
    std::free(m_Decode);
    std::free(m_Read);
    m_Decode = m_Read = nullptr;
    m_DecodeCapacity = m_ReadCapacity = 0;
    m_CreateFrameTable = m_GetAudioFormat = m_GetFrameSize = m_DecompressData = nullptr;
    m_FrameCount = 0;
    m_FrameSize = 0;
    m_FileSize = 0;
    m_StartSkip = 0;
    m_GaplessLength = -1;
    m_Path.clear();
    m_Opened = false;
    return 0;
}

STDMETHODIMP CMP3Reader::GetAudioInfo(WOXAudioReaderInfo* info, int32_t) {
    if (!info)
        return E_FAIL;
    if (m_Opened) {
        FillInfoHeader(info, ARI_VALID_MP3_OPEN, ARI_KIND_MP3);
        info->ari_Length = m_GaplessLength >= 0 ? m_GaplessLength
                                                : int64_t(m_FrameSize) * m_FrameCount / m_Output.nBlockAlign;
        // The state points at the reader's own table and is valid only until CloseAudio. Given
        // back to OpenAudio for the same file, it saves the scan.
        info->ari_State.ars_Type = ARS_TYPE_MP3_FRAME_TABLE;
        info->ari_State.ars_Size = m_FrameCount * 4;
        info->ari_State.ars_Data = m_Table;
    } else if (m_Probed) {
        FillInfoHeader(info, ARI_VALID_MP3_PROBED, ARI_KIND_MP3);
        info->ari_Length = m_ProbeLength;
    } else {
        return E_FAIL;
    }
    info->ari_BitRate = uint32_t(m_BitRate);
    // The first 16 bytes of a WAVEFORMATEX end with wBitsPerSample. cbSize follows them and is set
    // separately.
    std::memcpy(&info->ari_Format, &m_Output, 16);
    info->ari_Format.cbSize = 0;
    FormatCompressedAudioDescription(info->ari_Description, sizeof(info->ari_Description),
                                     m_Output.nSamplesPerSec, m_Output.nChannels, m_BitRate);
    return S_OK;
}

// Nothing to prepare: GetAudioBuffer seeks and decodes anew on each call.
STDMETHODIMP CMP3Reader::BeginAudioRead(int32_t, int32_t) {
    return 0;
}

STDMETHODIMP CMP3Reader::EndAudioRead() {
    return 0;
}

// start counts sample frames of the trimmed sound, bytes is a size in bytes. Where the decoder
// yields less than asked for, the rest of the buffer is silence and the result is still S_OK.
STDMETHODIMP CMP3Reader::GetAudioBuffer(int64_t start, void* buffer, int32_t bytes, int32_t) {
    if (!m_Opened || !buffer || bytes <= 0 || m_FrameSize <= 0 || start < 0)
        return E_FAIL;
    const int64_t align = m_Output.nBlockAlign;
    // Past the file's last sample (before the encoder's padding) the buffer stays silent.
    if (m_GaplessLength >= 0) {
        // Example: length 1000, start 900, 4 bytes a sample frame, 1000 bytes wanted. left is 400,
        // so the last 600 bytes are cleared and 400 are decoded. A start exactly at the end
        // succeeds with silence, one beyond it fails.
        const int64_t left = std::max<int64_t>(m_GaplessLength - start, 0) * align;
        if (left < bytes) {
            std::memset(static_cast<uint8_t*>(buffer) + left, 0, size_t(bytes - left));
            if (left == 0)
                return start <= m_GaplessLength ? S_OK : E_FAIL;
            bytes = int32_t(left);
        }
    }
    // From here on start counts decoded samples, including the skipped ones at the front.
    start += m_StartSkip;
    // The decoder's output rounds by where its synthesis ring stands, which moves on with every
    // frame decoded: decoding starts at a multiple of kRingPhaseFrames, so that a sample comes out
    // the same whichever read reaches it.
    const int64_t runIn = std::max<int64_t>(start * align / m_FrameSize - kRunInFrames, 0);
    // Example with 4608-byte frames and 4 bytes a sample frame: start 46080 lies in frame 40, the
    // run-in begins at 34, and decoding starts at 32.
    const int64_t e = runIn / kRingPhaseFrames * kRingPhaseFrames;
    if (e >= m_FrameCount)
        return E_FAIL;
    // The frames between e and the run-in are added on top. For 9216 bytes in the example that is
    // 2 + 10 + 2 = 14 frames, unless the file ends sooner.
    const int64_t g = std::min<int64_t>(bytes / m_FrameSize + kExtraFrames + (runIn - e), m_FrameCount - e);
    const int64_t from = m_Table[e];
    // The last frame has no following offset in the table, so the end of the file bounds it.
    const int64_t to = e + g >= m_FrameCount ? m_FileSize : m_Table[e + g];
    const size_t readBytes = size_t(std::max<int64_t>(to - from, 0));
    if (!GrowZeroed(m_Read, m_ReadCapacity, std::max<size_t>(readBytes, 1)))
        return E_FAIL;
    if (fseeko(m_File, from, SEEK_SET) != 0)
        return E_FAIL;
    const size_t got = fread(m_Read, 1, readBytes, m_File);
    // Twice the room that g frames fill.
    const size_t decodeBytes = size_t(g) * size_t(m_FrameSize) * 2;
    if (!GrowZeroed(m_Decode, m_DecodeCapacity, decodeBytes))
        return E_FAIL;
    int32_t n = 0;
    {
        Mp3Lock lock;
        n = reinterpret_cast<PFN_DecompressData>(m_DecompressData)(
            m_Decode, int32_t(std::min<size_t>(decodeBytes, INT32_MAX)), m_Read, int32_t(got), int32_t(g));
    }
    std::memset(buffer, 0, size_t(bytes));
    // Bytes decoded only as a lead-in. In the example 46080 * 4 - 32 * 4608 = 36864, which is
    // eight frames.
    const int64_t skip = start * align - e * m_FrameSize;
    // n counts decoded frames. If they don't even reach past the lead-in, this is zero or negative
    // and nothing is copied.
    const int64_t available = int64_t(n) * m_FrameSize - skip;
    const int64_t copy = std::min<int64_t>(available, bytes);
    if (copy > 0)
        std::memcpy(buffer, m_Decode + skip, size_t(copy));
    return S_OK;
}

STDMETHODIMP CMP3Reader::GetAudioFileDetails(void*) {
    return E_NOTIMPL;
}

// ---- COGGReader -------------------------------------------------------------------------------

IWOXBasicAudioReader* CreateOGGReader() {
    return new (std::nothrow) COGGReader();
}

COGGReader::COGGReader() = default;

COGGReader::~COGGReader() {
    CloseAudio();
    // Must follow CloseAudio, which releases the decoder only while m_Alive is set.
    m_Alive = false;
}

// Works on a local decoder and takes it over only after the format has passed the checks. A
// failure therefore leaves the members as they were.
bool COGGReader::Open(const char* path) {
    if (!m_Alive || !path)
        return false;
    auto decoder = std::make_unique<COggVorbisDecoder>();
    const int r = decoder->Open(path);
    if (r != 0) {
        // kNotOpened fails without a log line; other error codes are logged by name.
        if (r != COggVorbisDecoder::kNotOpened)
            GlobalLogPrintfOwnLevel("ov_open() failed:\t%s\n", VorbisErrorName(r));
        return false;
    }
    // A chained file is read as its first logical stream.
    TOggVorbisFormat stream;
    if (!decoder->Format(decoder->Links() > 1 ? 0 : COggVorbisDecoder::kWholeFile, &stream) ||
        stream.channels < 1 || stream.channels > 8 || stream.sampleRate <= 0 || stream.frames < 0)
        return false;
    m_File = std::move(decoder);
    m_Position = 0;
    m_Total = stream.frames;
    m_BitRate = long(stream.bitRate);
    m_Output = WAVEFORMATEX{};
    m_Output.wFormatTag = WAVE_FORMAT_PCM;
    m_Output.nChannels = WORD(stream.channels);
    m_Output.nSamplesPerSec = DWORD(stream.sampleRate);
    m_Output.wBitsPerSample = 16;
    m_Output.nBlockAlign = WORD(2 * stream.channels);
    m_Output.nAvgBytesPerSec = m_Output.nSamplesPerSec * m_Output.nBlockAlign;
    return true;
}

// Uses the same m_File as OpenAudio, so a stream this reader had open is closed after the check.
// Returns 0 for a readable file, else 1.
STDMETHODIMP COGGReader::CheckAudioFile(const char* path) {
    const bool ok = Open(path);
    CloseAudio();
    return ok ? 0 : 1;
}

// Unlike the MP3 reader, this one may be opened again without closing: the previous stream is
// dropped first, even if the new one then fails.
STDMETHODIMP COGGReader::OpenAudio(const char* path, const WOXAudioReaderState*, int32_t, IUnknown*) {
    CloseAudio();
    return Open(path) ? S_OK : E_FAIL;
}

STDMETHODIMP COGGReader::CloseAudio() {
    if (m_Alive)
        m_File.reset();
    return 0;
}

STDMETHODIMP COGGReader::GetAudioInfo(WOXAudioReaderInfo* info, int32_t) {
    if (!info)
        return E_POINTER;
    if (!m_File)
        return E_FAIL;
    // Clears the whole structure first, which also leaves the state empty. The fields below must
    // be filled after it.
    std::memset(info, 0, sizeof(*info));
    info->ari_Size = WOX_AUDIO_READER_INFO_SIZE;
    FillInfoHeader(info, ARI_VALID_OGG, ARI_KIND_OGG);
    info->ari_Length = m_Total;
    // The decoder's rate is in bits per second, the field in kbit/s.
    info->ari_BitRate = uint32_t(m_BitRate / 1000);
    info->ari_Format = m_Output;
    // No state: the reader has no scan to hand back.
    FormatCompressedAudioDescription(info->ari_Description, sizeof(info->ari_Description),
                                     m_Output.nSamplesPerSec, m_Output.nChannels, int32_t(m_BitRate / 1000));
    return S_OK;
}

STDMETHODIMP COGGReader::BeginAudioRead(int32_t, int32_t) {
    return 0;
}

STDMETHODIMP COGGReader::EndAudioRead() {
    return 0;
}

STDMETHODIMP COGGReader::GetAudioBuffer(int64_t start, void* buffer, int32_t bytes, int32_t) {
    if (!m_Alive || !m_File || !buffer || bytes <= 0 || start < 0)
        return E_FAIL;
    auto* out = static_cast<char*>(buffer);
    // Reads that follow one another go on without a seek; only a jump costs one.
    if (start != m_Position) {
        ++m_Seeks;
        // A start at or behind the end never reaches the decoder's Seek. It is treated as a failed
        // seek: a silent buffer, S_FALSE, and m_Position unchanged.
        const int r = start < m_Total ? m_File->Seek(start) : COggVorbisDecoder::kInvalidArgument;
        if (r != 0) {
            GlobalLogPrintfOwnLevel("seek failed: %s\n", VorbisErrorName(r));
            std::memset(out, 0, size_t(bytes));
            return S_FALSE;
        }
        m_Position = start;
    }
    // The end, a damaged stream or the next stream of a chain end the samples.
    const int32_t done = int32_t(m_File->Read(out, bytes, true));
    if (done < bytes)
        std::memset(out + done, 0, size_t(bytes - done));
    // Moves on by what was really read, not by what was asked for: 4096 bytes of 16-bit stereo are
    // 1024 sample frames. The next read compares its start with this.
    m_Position += done / m_Output.nBlockAlign;
    return S_OK;
}

STDMETHODIMP COGGReader::GetAudioFileDetails(void*) {
    return E_NOTIMPL;
}
