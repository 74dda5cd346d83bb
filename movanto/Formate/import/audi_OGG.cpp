// Ogg Vorbis import to wave files, comment parsing and lookups.
#include "Formate/import/audi_OGG.h"

#include "Formate/import/OggVorbisDecoder.h"

#include "RuViCore/CoreFile.h"
#include "core/Logger.h"
#include "imaging/WaveWriter.h"

#include <msacm.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

// Upper bound in bytes for one read from the decoder, and the size of the single heap buffer that
// DecodeOggToWave reuses for each piece.
constexpr int32_t kDecodePiece = 65536;
// The publisher text of tempo-carrying imports.
constexpr char kPublisher[] = "Movanto";

// Compared with a piece count that starts at 1, so the initial 0 never matches. Atomic because it
// is set from outside the decode that reads it.
std::atomic<int32_t> g_FailWritePiece{0};

// An Ogg file open through the decoder, its open failure logged on request.
class OggFile {
public:
    // A null path skips the open and leaves r at 0, so nothing is logged. Callers must therefore
    // ask IsOpen rather than rely on a log line.
    OggFile(const char* path, bool logErrors) {
        const int r = path ? m_Decoder.Open(path) : 0;
        if (r != 0 && r != COggVorbisDecoder::kNotOpened && logErrors)
            GlobalLogPrintfOwnLevel("ov_open() failed:\t%s\n", VorbisErrorName(r));
    }
    bool IsOpen() const { return m_Decoder.IsOpen(); }
    COggVorbisDecoder& Get() { return m_Decoder; }

private:
    COggVorbisDecoder m_Decoder;
};

// Copies at most room - 1 bytes of text and terminates.
void CopyText(char* out, size_t room, const std::string& text) {
    // room must be at least 1, because room - 1 is unsigned. A 32-byte field takes at most 31
    // bytes of text; longer text is cut without notice.
    const size_t n = std::min(room - 1, text.size());
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Reads the number at the start of the text and ignores what follows it: "12abc" gives 12. Text
// without a leading number gives 0, and just the low 32 bits of a larger value are kept.
uint32_t ScanUnsigned(const std::string& value) {
    unsigned long v = 0;
    return std::sscanf(value.c_str(), "%lu", &v) == 1 ? uint32_t(v) : 0;
}

// The music-information fields in the order their keys are compared.
struct RuviField {
    const char* key;
    // Offset in the in-memory RuviChunkInfo, not in the stored ruvichunk layout.
    size_t offset;
    int kind; // 4: 32-bit number, 2: 16-bit number, otherwise a text of that many bytes
};
// Each kind has to match the size of its member, since ParseRuviField writes that many bytes at
// the offset. The values 2 and 4 are taken by numbers, so a text field of those sizes could not be
// described here.
const RuviField kRuviFields[] = {
    {"_WOXRUVI_Version", offsetof(RuviChunkInfo, rci_Version), 4},
    {"_WOXRUVI_BG", offsetof(RuviChunkInfo, rci_BG), 4},
    {"_WOXRUVI_FG", offsetof(RuviChunkInfo, rci_FG), 4},
    {"_WOXRUVI_TextColor", offsetof(RuviChunkInfo, rci_TextColor), 4},
    {"_WOXRUVI_BPMInt", offsetof(RuviChunkInfo, rci_BPMInt), 4},
    {"_WOXRUVI_BPMFrc", offsetof(RuviChunkInfo, rci_BPMFrc), 4},
    {"_WOXRUVI_TZ", offsetof(RuviChunkInfo, rci_TZ), 4},
    {"_WOXRUVI_TN", offsetof(RuviChunkInfo, rci_TN), 4},
    {"_WOXRUVI_IconNumber", offsetof(RuviChunkInfo, rci_IconNumber), 2},
    {"_WOXRUVI_Harmony", offsetof(RuviChunkInfo, rci_Harmony), 30},
    {"_WOXRUVI_InstGroup", offsetof(RuviChunkInfo, rci_InstGroup), 30},
    {"_WOXRUVI_InstSubGroup", offsetof(RuviChunkInfo, rci_InstSubGroup), 30},
    {"_WOXRUVI_TSAlgoInfo", offsetof(RuviChunkInfo, rci_TSAlgoInfo), 4},
    {"_WOXRUVI_BPMIntPatchQel", offsetof(RuviChunkInfo, rci_BPMIntPatchQel), 4},
    {"_WOXRUVI_BPMFrcPatchQel", offsetof(RuviChunkInfo, rci_BPMFrcPatchQel), 4},
    {"_WOXRUVI_HarmonyPatchQel", offsetof(RuviChunkInfo, rci_HarmonyPatchQel), 32},
    {"_WOXRUVI_BPMIntPatchAuto", offsetof(RuviChunkInfo, rci_BPMIntPatchAuto), 4},
    {"_WOXRUVI_BPMFrcPatchAuto", offsetof(RuviChunkInfo, rci_BPMFrcPatchAuto), 4},
};

// Returns true as soon as the key is known, even if the value holds no number and 0 is stored.
// Keys are compared with exact case, and a repeated key overwrites the earlier value.
bool ParseRuviField(const std::string& key, const std::string& value, RuviChunkInfo* ruvi) {
    for (const RuviField& f : kRuviFields) {
        if (key != f.key)
            continue;
        auto* at = reinterpret_cast<uint8_t*>(ruvi) + f.offset;
        if (f.kind == 4) {
            const uint32_t v = ScanUnsigned(value);
            std::memcpy(at, &v, 4);
        } else if (f.kind == 2) {
            // Keeps the low 16 bits: "65537" is stored as 1.
            const uint16_t v = uint16_t(ScanUnsigned(value));
            std::memcpy(at, &v, 2);
        } else {
            CopyText(reinterpret_cast<char*>(at), size_t(f.kind), value);
        }
        return true;
    }
    return false;
}

// Runs for every comment pair and leaves the tags alone when the key is none of its own. Keys must
// match in case, so "Title" is not taken as "TITLE". If a key repeats, the later value replaces
// the earlier one.
void ParseTag(const std::string& key, const std::string& value, WaveTagInfo* t) {
    if (key == "TITLE")
        CopyText(t->wti_Title, sizeof(t->wti_Title), value);
    else if (key == "ARTIST")
        CopyText(t->wti_Artist, sizeof(t->wti_Artist), value);
    else if (key == "ALBUM")
        CopyText(t->wti_Album, sizeof(t->wti_Album), value);
    else if (key == "DATE")
        CopyText(t->wti_Year, 5, value);
    else if (key == "DESCRIPTION")
        CopyText(t->wti_Comment, sizeof(t->wti_Comment), value);
    else if (key == "GENRE") {
        // Only a numeric genre from 0 to 126 is taken. With "Rock" strtol consumes nothing, end
        // stays at the start of the text and the field keeps its earlier value; without that check
        // the 0 from strtol would pass for a real genre.
        char* end = nullptr;
        const long genre = std::strtol(value.c_str(), &end, 10);
        if (end != value.c_str() && genre >= 0 && genre <= 126)
            t->wti_Genre = int16_t(genre);
    } else if (key == "StartOffset")
        t->wti_StartOffset = int32_t(std::atol(value.c_str()));
    else if (key == "FilelenSamples")
        t->wti_FileLengthSamples = int32_t(std::atol(value.c_str()));
    else if (key == "FilelenMillies")
        t->wti_FileLengthMillis = int32_t(std::atol(value.c_str()));
    else if (key == "InMarker")
        t->wti_InMarker = int32_t(std::atol(value.c_str()));
    else if (key == "OutMarker")
        t->wti_OutMarker = int32_t(std::atol(value.c_str()));
    else if (key == "Tempo")
        t->wti_Tempo = float(std::atof(value.c_str()));
}

// "Marker" and a decimal number.
bool IsMarkerKey(const std::string& key) {
    // The length test demands at least one character after the prefix, so a bare "Marker" is
    // refused. "Marker12" passes and "MarkerList" fails on its first letter. The number itself is
    // not used: markers keep the order of the comments.
    if (key.size() <= 6 || key.compare(0, 6, "Marker") != 0)
        return false;
    return std::all_of(key.begin() + 6, key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Turns one marker value into at most one entry of the list; a value that does not parse adds
// nothing. The version decides the syntax, so it has to be known before the first marker is
// parsed.
void ParseMarker(const std::string& value, int32_t version, std::vector<OggMarker>* markers) {
    if (version == 2) {
        unsigned long position = 0;
        int used = 0;
        // %n is not counted in the result of sscanf, so 1 means the position was read and used
        // holds the characters consumed.
        if (std::sscanf(value.c_str(), "%lu%n", &position, &used) != 1)
            return;
        OggMarker m{true, uint32_t(position), 0, 0};
        // Skips the one separator after the number. For "44100" used is 5, and 6 is past the end,
        // so the rest is empty instead of substr throwing. Such a marker is still stored, with
        // status 0.
        const std::string rest = size_t(used) + 1 <= value.size() ? value.substr(size_t(used) + 1) : "";
        char word[256] = {0};
        unsigned long group = 0;
        // The group is optional, hence >= 1. For "44100 PT $0003" the word is "PT" and the group
        // 3: P and T give 8 | 1 = 9, and 3 << 12 adds 0x3000, so status becomes 0x3009.
        if (std::sscanf(rest.c_str(), "%255s $%04lX", word, &group) >= 1) {
            for (const char* c = word; *c; ++c)
                switch (*c) {
                case 'P':
                    m.status |= 8;
                    break;
                case 'H':
                    m.status |= 16;
                    break;
                case 'T':
                    m.status |= 1;
                    break;
                case 'Q':
                    m.status |= 2;
                    break;
                case 'B':
                    m.status |= 4;
                    break;
                default:
                    break;
                }
            // The shift keeps the group clear of the low 12 bits, where the letter flags live.
            m.status |= uint32_t(group & 0xFFFFF) << 12;
        }
        markers->push_back(m);
        return;
    }
    // The other versions name the type by a word found anywhere in the value, in any case; "BAR"
    // wins if both words occur. "88200 BAR" becomes a bar marker at frame 88200.
    int32_t type = 0;
    if (strcasestr(value.c_str(), "BAR"))
        type = OGG_MARKER_BAR;
    else if (strcasestr(value.c_str(), "QUAR"))
        type = OGG_MARKER_QUARTER;
    unsigned long position = 0;
    char word[256];
    // Needs a known type, then a number followed by a word. Position 0 is dropped here, while the
    // version 2 branch keeps it.
    if (type && std::sscanf(value.c_str(), "%lu %255s", &position, word) == 2 && position > 0)
        markers->push_back(OggMarker{false, uint32_t(position), type, 0});
}

// An empty or null text writes no chunk and still counts as success, so WriteTags can chain the
// calls with && and stop only at a real write error.
bool WriteTextChunk(HMMIO file, FOURCC id, const char* text) {
    if (!text || !*text)
        return true;
    MMCKINFO chunk{};
    chunk.ckid = id;
    // The terminating zero is part of the chunk: "Abc" is written as 4 bytes.
    const LONG size = LONG(std::strlen(text) + 1);
    return mmioCreateChunk(file, &chunk, 0) == MMSYSERR_NOERROR && mmioWrite(file, text, size) == size &&
           mmioAscend(file, &chunk, 0) == MMSYSERR_NOERROR;
}

// Appends a LIST chunk of type INFO and then the "ruvi" chunk. The data chunk must already be
// closed and the RIFF chunk still open, so that both land beside the data. Album, year and genre
// are not written.
bool WriteTags(HMMIO file, const WaveTagInfo& tags) {
    MMCKINFO list{};
    list.fccType = mmioFOURCC('I', 'N', 'F', 'O');
    if (mmioCreateChunk(file, &list, MMIO_CREATELIST) != MMSYSERR_NOERROR)
        return false;
    const bool texts =
        WriteTextChunk(file, mmioFOURCC('I', 'N', 'A', 'M'), tags.wti_Title) &&
        WriteTextChunk(file, mmioFOURCC('I', 'C', 'M', 'T'), tags.wti_Comment) &&
        WriteTextChunk(file, mmioFOURCC('I', 'C', 'O', 'P'), tags.wti_Tempo != 0 ? kPublisher : "") &&
        WriteTextChunk(file, mmioFOURCC('I', 'A', 'R', 'T'), tags.wti_Artist);
    // The list has to be closed before "ruvi" is created, otherwise that chunk would be nested
    // inside it.
    if (!texts || mmioAscend(file, &list, 0) != MMSYSERR_NOERROR)
        return false;
    // A fresh record: apart from the version, only the tempo from the tags goes in. A tempo of 0
    // leaves both tempo fields 0.
    RuviChunkInfo ruvi{};
    ruvi.rci_Version = 1;
    if (tags.wti_Tempo != 0)
        SetRuviChunkTempo(&ruvi, tags.wti_Tempo);
    uint8_t stored[ruvichunk::kSize] = {};
    WriteRuviChunk(ruvi, stored);
    MMCKINFO chunk{};
    chunk.ckid = mmioFOURCC('r', 'u', 'v', 'i');
    return mmioCreateChunk(file, &chunk, 0) == MMSYSERR_NOERROR &&
           mmioWrite(file, reinterpret_cast<const char*>(stored), LONG(sizeof(stored))) == LONG(sizeof(stored)) &&
           mmioAscend(file, &chunk, 0) == MMSYSERR_NOERROR;
}

// With no comments the result is not touched, so hasComments stays false and DecodeOggToWave
// writes neither INFO texts nor "ruvi".
void ParseFileComments(const COggVorbisDecoder& ogg, OggCommentResult* result) {
    if (ogg.CommentCount() > 0)
        ParseOggComments(ogg.Comments(), ogg.CommentLengths(), ogg.CommentCount(), result);
}

} // namespace

// raw must have room for ruvichunk::kSize bytes. Texts are copied at their full width, including
// whatever follows their terminator. A field added here needs its counterpart in ReadRuviChunk.
void WriteRuviChunk(const RuviChunkInfo& r, uint8_t* raw) {
    using namespace ruvichunk;
    Version.Write(raw, r.rci_Version);
    BG.Write(raw, r.rci_BG);
    FG.Write(raw, r.rci_FG);
    TextColor.Write(raw, r.rci_TextColor);
    BPMInt.Write(raw, r.rci_BPMInt);
    BPMFrc.Write(raw, r.rci_BPMFrc);
    TZ.Write(raw, r.rci_TZ);
    TN.Write(raw, r.rci_TN);
    IconNumber.Write(raw, r.rci_IconNumber);
    std::memcpy(raw + Harmony.offset, r.rci_Harmony, Harmony.width);
    std::memcpy(raw + InstGroup.offset, r.rci_InstGroup, InstGroup.width);
    std::memcpy(raw + InstSubGroup.offset, r.rci_InstSubGroup, InstSubGroup.width);
    TSAlgoInfo.Write(raw, r.rci_TSAlgoInfo);
    BPMIntPatchQel.Write(raw, r.rci_BPMIntPatchQel);
    BPMFrcPatchQel.Write(raw, r.rci_BPMFrcPatchQel);
    std::memcpy(raw + HarmonyPatchQel.offset, r.rci_HarmonyPatchQel, HarmonyPatchQel.width);
    BPMIntPatchAuto.Write(raw, r.rci_BPMIntPatchAuto);
    BPMFrcPatchAuto.Write(raw, r.rci_BPMFrcPatchAuto);
}

// raw must hold ruvichunk::kSize bytes. The texts are copied as stored and no terminator is added,
// so one is present only if the stored bytes contain it.
void ReadRuviChunk(const uint8_t* raw, RuviChunkInfo* r) {
    using namespace ruvichunk;
    r->rci_Version = Version.Read(raw);
    r->rci_BG = BG.Read(raw);
    r->rci_FG = FG.Read(raw);
    r->rci_TextColor = TextColor.Read(raw);
    r->rci_BPMInt = BPMInt.Read(raw);
    r->rci_BPMFrc = BPMFrc.Read(raw);
    r->rci_TZ = TZ.Read(raw);
    r->rci_TN = TN.Read(raw);
    r->rci_IconNumber = IconNumber.Read(raw);
    std::memcpy(r->rci_Harmony, raw + Harmony.offset, Harmony.width);
    std::memcpy(r->rci_InstGroup, raw + InstGroup.offset, InstGroup.width);
    std::memcpy(r->rci_InstSubGroup, raw + InstSubGroup.offset, InstSubGroup.width);
    r->rci_TSAlgoInfo = TSAlgoInfo.Read(raw);
    r->rci_BPMIntPatchQel = BPMIntPatchQel.Read(raw);
    r->rci_BPMFrcPatchQel = BPMFrcPatchQel.Read(raw);
    std::memcpy(r->rci_HarmonyPatchQel, raw + HarmonyPatchQel.offset, HarmonyPatchQel.width);
    r->rci_BPMIntPatchAuto = BPMIntPatchAuto.Read(raw);
    r->rci_BPMFrcPatchAuto = BPMFrcPatchAuto.Read(raw);
}

// Written as !(tempo > 0) so that NaN is refused too. A refused tempo leaves the record unchanged,
// and the upper limit keeps the integer part well inside 32 bits.
void SetRuviChunkTempo(RuviChunkInfo* info, double tempo) {
    if (!info || !(tempo > 0) || tempo > 100000)
        return;
    const double integer = std::floor(tempo);
    info->rci_BPMInt = uint32_t(integer);
    // A tempo of 120.5 is stored as 120 and 50000000.
    info->rci_BPMFrc = uint32_t(std::lround((tempo - integer) * 100000000.0));
}

// Splits the comments into pairs first and then walks the pairs twice, because the marker version
// may stand behind the markers it applies to. The result is reset before anything else, so nothing
// from an earlier call survives.
void ParseOggComments(const char* const* comments, const int* lengths, int count, OggCommentResult* result) {
    if (!result)
        return;
    *result = OggCommentResult{};
    if (!comments || count <= 0)
        return;
    // Set by the count alone, even if every comment turns out to be broken.
    result->hasComments = true;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < count; ++i) {
        if (!comments[i])
            continue;
        // A missing or negative length falls back to the terminator; strnlen then also ends the
        // text at an embedded zero.
        const size_t length = lengths && lengths[i] >= 0 ? size_t(lengths[i]) : std::strlen(comments[i]);
        const std::string text(comments[i], strnlen(comments[i], length));
        const size_t eq = text.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        // Splits at the first '=', so "TITLE=a=b" has the value "a=b". Key and value are each cut
        // to 255 characters, which also bounds what the sscanf calls in ParseMarker see.
        pairs.emplace_back(text.substr(0, std::min<size_t>(eq, 255)), text.substr(eq + 1, 255));
    }
    for (const auto& [key, value] : pairs) {
        ParseTag(key, value, &result->tags);
        if (strcasecmp(key.c_str(), "_MarkerListVersion") == 0) {
            const long v = std::atol(value.c_str());
            // Zero, negative or non-numeric versions are ignored and the default of 1 stays.
            if (v > 0 && v < 0x7FFFFFFF)
                result->markerListVersion = int32_t(v);
        }
    }
    for (const auto& [key, value] : pairs) {
        if (strcasecmp(key.c_str(), "_MarkerListVersion") == 0 ||
            strcasecmp(key.c_str(), "_MarkerCount") == 0)
            continue;
        // The first pass has fixed the version by now, so every marker is read with the same
        // syntax.
        if (IsMarkerKey(key))
            ParseMarker(value, result->markerListVersion, &result->markers);
        else if (ParseRuviField(key, value, &result->ruvi))
            result->ruviUsed = true;
    }
}

// Returns string literals, which the caller must not free. Any code not listed, positive ones
// included, gets the final text.
const char* VorbisErrorName(int code) {
    switch (code) {
    case 0:
        return "success";
    case -1:
        return "OV_FALSE";
    case -2:
        return "OV_EOF";
    case -3:
        return "interruption in the data";
    case -128:
        return "read error";
    case -129:
        return "internal logic fault";
    case -130:
        return "OV_EIMPL";
    case -131:
        return "OV_EINVAL";
    case -132:
        return "bitstream is not vorbis data";
    case -133:
        return "invalid vorbis bitstream header";
    case -134:
        return "vorbis version mismatch";
    case -135:
        return "OV_ENOTAUDIO";
    case -136:
        return "OV_EBADPACKET";
    case -137:
        return "invalid stream section supplied or link corrupt";
    case -138:
        return "OV_ENOSEEK";
    default:
        return "unknown error code from vorbis library";
    }
}

int IsOggFileName(int, const char* fileName) {
    if (!fileName)
        return 0;
    // The length test comes first so that the pointer to the last four characters never lies
    // before the start of the name.
    const size_t n = std::strlen(fileName);
    return n >= 4 && strcasecmp(fileName + n - 4, ".OGG") == 0 ? OGG_IMPORT_TYPE : 0;
}

// Stays in force for later decodes until it is set again.
void SetOggDecodeWriteFailureForTests(int32_t piece) {
    g_FailWritePiece = piece;
}

// Checks the source, creates the wave file, copies the PCM in pieces, then closes the data chunk,
// adds the tags and closes the RIFF chunk. The source is checked before the output is opened, so
// an unreadable Ogg file leaves an existing file at wavePath as it was.
HRESULT DecodeOggToWave(const char* wavePath, const char* oggPath, uint32_t) {
    if (!wavePath || !*wavePath)
        return E_FAIL;
    OggFile ogg(oggPath, true);
    if (!ogg.IsOpen())
        return E_FAIL;
    COggVorbisDecoder& decoder = ogg.Get();
    TOggVorbisFormat stream;
    if (!decoder.Format(0, &stream) || stream.channels < 1 || stream.channels > 8 || stream.sampleRate <= 0)
        return E_FAIL;
    const int64_t length = stream.frames;

    HMMIO file = CoreFileOpen(wavePath, MMIO_CREATE | MMIO_WRITE, 0);
    // The 18-byte record (its extra size 0) the decoded files have always had.
    TWaveSpec spec{TWaveSpec::kPcm, uint16_t(stream.channels), uint32_t(stream.sampleRate), 16};
    spec.recordSize = wavefmtex::kSize;
    MMCKINFO riff{}, data{};
    const bool created = file && MmioBeginWave(file, spec, &riff, &data) == MMSYSERR_NOERROR;
    // Any failure from here on removes the unfinished file.
    auto fail = [&]() {
        // file is null if the open failed or after the final close, so the handle is not closed
        // twice. The close comes before the removal.
        if (file)
            CoreFileClose(file);
        std::remove(wavePath);
        return E_FAIL;
    };
    if (!created) {
        GlobalLogPrintfOwnLevel("ERROR: cannot create wavefile\n");
        return fail();
    }
    // Refuses a stream with no known length. The length is not used again: the loop runs until the
    // decoder delivers nothing more.
    if (length <= 0)
        return fail();

    std::unique_ptr<char[]> piece(new (std::nothrow) char[kDecodePiece]);
    if (!piece)
        return fail();
    int32_t pieces = 0;
    for (;;) {
        // The first stream of a chain only; a damaged stream ends the data.
        const int64_t got = decoder.Read(piece.get(), kDecodePiece, true);
        // End of stream (0) and an error (negative) are treated alike: what was decoded so far is
        // kept and the file is finished normally.
        if (got < 1)
            break;
        ++pieces;
        const bool failHook = g_FailWritePiece.load() == pieces;
        // A short write counts as failure as well, since the result must equal the number of bytes
        // decoded.
        if (failHook || mmioWrite(file, piece.get(), LONG(got)) != got)
            return fail();
    }
    // Must precede WriteTags; with the data chunk still open, the tag chunks would become part of
    // the sound data.
    if (mmioAscend(file, &data, 0) != MMSYSERR_NOERROR)
        return fail();
    OggCommentResult comments;
    ParseFileComments(decoder, &comments);
    if (comments.hasComments && !WriteTags(file, comments.tags))
        return fail();
    // The outcome is only noted here, because the file has to be closed either way. Once file is
    // null, fail() just removes it.
    const bool closed = mmioAscend(file, &riff, 0) == MMSYSERR_NOERROR;
    const MMRESULT r = CoreFileClose(file);
    file = nullptr;
    if (!closed || r != MMSYSERR_NOERROR)
        return fail();
    return S_OK;
}

// Returns true for any file that opens, even one without comments; hasComments tells the two
// apart. On failure the result holds the defaults.
bool ReadOggComments(const char* oggPath, OggCommentResult* result) {
    if (!result)
        return false;
    *result = OggCommentResult{};
    OggFile ogg(oggPath, false);
    if (!ogg.IsOpen())
        return false;
    ParseFileComments(ogg.Get(), result);
    return true;
}

// Searches the raw comments directly, so the 255-character cut of ParseOggComments does not apply.
// The key must match in case. The caller releases the result with delete[].
char* GetOggComment(const char* oggPath, const char* key, int32_t size) {
    if (!key || !*key || size <= 0)
        return nullptr;
    OggFile ogg(oggPath, false);
    if (!ogg.IsOpen())
        return nullptr;
    const COggVorbisDecoder& decoder = ogg.Get();
    const char* const* comments = decoder.Comments();
    const int* lengths = decoder.CommentLengths();
    const char* found = nullptr;
    size_t foundLength = 0;
    const size_t keyLength = std::strlen(key);
    for (int i = 0; i < decoder.CommentCount(); ++i) {
        const char* c = comments[i];
        const size_t n = c ? strnlen(c, size_t(std::max(lengths[i], 0))) : 0;
        // n > keyLength guarantees that the character tested for '=' lies inside the comment. For
        // "TITLE=Song" and key "TITLE", n is 10, the value starts at 6 and is 4 long. The loop
        // goes on after a match, which is what makes the last one win.
        if (n > keyLength && c[keyLength] == '=' && std::memcmp(c, key, keyLength) == 0) {
            found = c + keyLength + 1;
            foundLength = n - keyLength - 1;
        }
    }
    // Null means the key is absent; a key with an empty value gives an empty string.
    if (!found)
        return nullptr;
    char* out = new (std::nothrow) char[size_t(size)];
    if (out) {
        // One byte is reserved for the terminator: with size 32 at most 31 bytes of the value are
        // returned.
        const size_t n = std::min(foundLength, size_t(size) - 1);
        std::memcpy(out, found, n);
        out[n] = '\0';
    }
    return out;
}

// The size of 32 equals that of the text fields in WaveTagInfo. The caller frees the string with
// delete[], as for GetOggComment.
char* GetOggAlbum(const char* oggPath) {
    return GetOggComment(oggPath, "ALBUM", 32);
}

char* GetOggTitle(const char* oggPath) {
    return GetOggComment(oggPath, "TITLE", 32);
}

char* GetOggArtist(const char* oggPath) {
    return GetOggComment(oggPath, "ARTIST", 32);
}

// rate may be null and is written only on success, so the caller should preset it.
uint32_t GetOggLengthAndRate(const char* oggPath, int32_t* rate) {
    OggFile ogg(oggPath, false);
    if (!ogg.IsOpen())
        return 0;
    TOggVorbisFormat stream;
    if (!ogg.Get().Format(0, &stream))
        return 0;
    if (rate)
        *rate = stream.sampleRate;
    // 0 also stands for a stream whose length is zero or negative; the rate has then been set all
    // the same.
    return stream.frames > 0 ? uint32_t(stream.frames) : 0;
}

// Clears both outputs, so a caller that ignores the result does not go on with stale numbers.
bool StartOggPreview(const char*, int32_t* length, int32_t* rate) {
    if (length)
        *length = 0;
    if (rate)
        *rate = 0;
    GlobalLogPrintfOwnLevel("Ogg preview: no preview playback available\n");
    return false;
}

void StopOggPreview(void*) {}
