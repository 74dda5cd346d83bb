/*
 * Reads and writes Standard MIDI Files behind one SmfFile handle. For reading, the whole file is
 * loaded and cut into one TrackReader per track; SmfReadEvents and SmfReadMeta then walk the same
 * bytes with separate positions, so they can be mixed freely. For writing, events go straight into
 * a temporary file, one track chunk at a time, so a track's events must be handed over together.
 * Chunk lengths and the file header are patched once they are known. Write errors are latched and
 * show in the result of SmfClose, which also moves the file to its final name.
 */
#include "audio/MidiFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMetaTypes = 127;
constexpr int32_t kMetaBufferSize = 1024;
// Larger files are not MIDI files this program would play.
constexpr long kMaxFileSize = 256L << 20;

// Holds two kinds of position: `pos` with the sysex, running status and delta fields for
// SmfReadEvents, and the three meta arrays for SmfReadMeta. The arrays have one entry per meta
// type: where the next search starts, the running status there, and the tick reached.
struct TrackReader {
    uint32_t start = 0; // data start
    uint32_t end = 0;   // data end (inside the file)
    uint32_t pos = 0;
    bool ended = false;
    uint32_t sysexLeft = 0;
    bool inSysex = false;
    uint8_t runningStatus = 0;
    uint32_t pendingDelta = 0;
    uint32_t metaPos[kMetaTypes] = {};
    uint8_t metaStatus[kMetaTypes] = {};
    int32_t metaTick[kMetaTypes] = {};
};

uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t Be16(const uint8_t* p) {
    return uint16_t((p[0] << 8) | p[1]);
}

// Caps at INT32_MAX only; the callers add non-negative ticks, so there is no check for the lower
// end.
int32_t SaturatedAdd(int64_t a, int64_t b) {
    const int64_t s = a + b;
    return s > INT32_MAX ? INT32_MAX : int32_t(s);
}

} // namespace

// Serves both modes; `mode` decides which fields count. `out` is a plain FILE pointer that no
// destructor closes, so SmfClose and the error path of SmfOpen must do it.
struct SmfFile {
    char mode = 'r';
    int32_t format = 0;
    int32_t trackCount = 0;
    int32_t division = 0;
    double smpteTicksPerSecond = 0; // SMPTE timing; 0 for ticks per quarter
    uint8_t meta[kMetaBufferSize] = {};
    // reading
    std::vector<uint8_t> data;
    std::vector<TrackReader> tracks;
    // writing
    std::FILE* out = nullptr;
    std::string target, temp;
    // Once false it stays false: Put writes nothing more and SmfClose discards the temporary file.
    bool ok = true;
    int32_t currentTrack = -1;
    long trackHeaderPos = 0;
    uint32_t trackBytes = 0;
    uint8_t lastStatus = 0;
    // True between a written 0xF0 and its length; the bytes gather in `sysex` until then.
    bool collecting = false;
    std::vector<uint8_t> sysex;

    // Reading helpers: every position checked against the track's end.
    bool Byte(TrackReader& t, uint8_t& b) const {
        if (t.pos >= t.end)
            return false;
        b = data[t.pos++];
        return true;
    }
    // Seven bits a byte, highest group first, the top bit meaning that more follows: 0x81 0x48
    // gives 1 * 128 + 72 = 200. On failure the bytes read so far stay consumed.
    bool Vlq(TrackReader& t, uint32_t& value) const {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!Byte(t, b))
                return false;
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false; // longer than the format allows
    }
    // Compares with what is left instead of adding first, so a huge length cannot wrap around; it
    // stops at the track's end.
    void Skip(TrackReader& t, uint32_t n) const { t.pos = n > t.end - t.pos ? t.end : t.pos + n; }

    // Writing helpers.
    void Put(const void* p, size_t n) {
        if (ok && std::fwrite(p, 1, n, out) != n)
            ok = false;
        // Counts every byte, including those of chunk headers; SelectTrack and WriteHeader correct
        // for that.
        trackBytes += uint32_t(n);
    }
    void PutByte(uint8_t b) { Put(&b, 1); }
    void PutBe32(uint32_t v) {
        const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        Put(b, 4);
    }
    void PutBe16(uint32_t v) {
        const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
        Put(b, 2);
    }
    // Collects the groups lowest first and writes them backwards: 200 gives 0x48, then 0x81, and
    // goes out as 81 48. Values beyond four groups are capped.
    void PutVlq(uint32_t v) {
        if (v > 0x0FFFFFFF)
            v = 0x0FFFFFFF;
        uint8_t b[4];
        int n = 0;
        b[n++] = uint8_t(v & 0x7F);
        while (v >>= 7)
            b[n++] = uint8_t(0x80 | (v & 0x7F));
        while (n)
            PutByte(b[--n]);
    }
    // Called on opening to reserve the 14 bytes and again on closing, when format, track count and
    // division are final. It leaves the file position behind the header, so no track data may
    // follow the second call.
    void WriteHeader() {
        if (ok && std::fseek(out, 0, SEEK_SET) != 0)
            ok = false;
        // Header bytes do not belong to a track's length.
        const uint32_t saved = trackBytes;
        Put("MThd", 4);
        PutBe32(6);
        PutBe16(uint32_t(format));
        PutBe16(uint32_t(trackCount));
        PutBe16(uint32_t(division));
        trackBytes = saved;
    }
    void FinishSysex() {
        if (!collecting)
            return;
        collecting = false;
        // The length stands before the data and includes the closing 0xF7: three collected bytes
        // give length 4, the three bytes, then F7. The delta and 0xF0 were already written when
        // the message began.
        PutVlq(uint32_t(sysex.size()) + 1);
        if (!sysex.empty())
            Put(sysex.data(), sysex.size());
        PutByte(0xF7);
        sysex.clear();
    }
    // The order matters: an open sysex message is closed first, then the end-of-track event is
    // written so that it counts in the length, and then the length is patched into the chunk
    // header. The file position returns to the end for the next track.
    void FinishTrack() {
        FinishSysex();
        const uint8_t eot[4] = {0, 0xFF, 0x2F, 0};
        Put(eot, 4);
        const long end = std::ftell(out);
        if (end < 0 || std::fseek(out, trackHeaderPos + 4, SEEK_SET) != 0)
            ok = false;
        const uint32_t bytes = trackBytes;
        PutBe32(bytes);
        if (ok && std::fseek(out, end, SEEK_SET) != 0)
            ok = false;
    }
    // Compares with the current track only. A number that comes back later starts another chunk:
    // 0, 1, 0 makes three tracks. A second chunk also turns the file into format 1.
    void SelectTrack(int32_t track) {
        if (track == currentTrack)
            return;
        if (currentTrack >= 0) {
            FinishTrack();
            format = 1;
        }
        trackHeaderPos = std::ftell(out);
        if (trackHeaderPos < 0)
            ok = false;
        Put("MTrk", 4);
        // Placeholder for the length, filled in by FinishTrack.
        PutBe32(0);
        currentTrack = track;
        ++trackCount;
        // Running status does not reach across tracks, and the eight header bytes just written are
        // not part of the length.
        lastStatus = 0;
        trackBytes = 0;
    }
};

// Number of data bytes after a status byte; reader and writer both rely on it to find message
// borders. Data bytes, and system messages without data, give 0.
int32_t SmfDataLength(uint8_t status) {
    if (status < 0x80)
        return 0;
    if (status < 0xF0)
        return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
    if (status == 0xF1 || status == 0xF3)
        return 1;
    return status == 0xF2 ? 2 : 0;
}

namespace {

bool OpenForReading(SmfFile& f, const char* path) {
    std::FILE* in = std::fopen(path, "rb"); // existing files only: reading never makes one
    if (!in)
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(in, &std::fclose);
    if (std::fseek(in, 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(in);
    // 14 bytes are the smallest header chunk: 8 of id and length, 6 of content.
    if (size < 14 || size > kMaxFileSize || std::fseek(in, 0, SEEK_SET) != 0)
        return false;
    f.data.resize(size_t(size));
    if (std::fread(f.data.data(), 1, f.data.size(), in) != f.data.size())
        return false;
    const uint8_t* d = f.data.data();
    const uint32_t n = uint32_t(size);

    // The header is searched for, so bytes in front of it are tolerated.
    const uint8_t* head = static_cast<const uint8_t*>(memmem(d, n, "MThd", 4));
    if (!head)
        return false;
    uint32_t pos = uint32_t(head - d) + 4;
    if (n - pos < 4)
        return false;
    const uint32_t headerLength = Be32(d + pos);
    pos += 4;
    if (headerLength < 6 || headerLength > n - pos)
        return false;
    // Format 2 and above are treated as format 1.
    f.format = Be16(d + pos);
    if (f.format > 1)
        f.format = 1;
    uint32_t declared = Be16(d + pos + 2);
    const uint16_t division = Be16(d + pos + 4);
    // Uses the stated length, so a header longer than six bytes is passed over whole.
    pos += headerLength;
    if (division & 0x8000) {
        // SMPTE: frames per second (negative byte, 29 standing for 29.97) and ticks per frame. The
        // ticks run at a fixed rate whatever the tempo events say; the division is the ticks of a
        // quarter at 120 BPM, rounded.
        const int fps = -int(int8_t(division >> 8));
        const int perFrame = division & 0xFF;
        if (fps <= 0 || perFrame == 0)
            return false;
        const double frameRate = fps == 29 ? 30000.0 / 1001.0 : double(fps);
        // For 0xE728 the high byte is -25 and the low byte 40: 25 * 40 = 1000 ticks a second,
        // division 500.
        f.smpteTicksPerSecond = frameRate * perFrame;
        f.division = int32_t(std::llround(f.smpteTicksPerSecond / 2.0));
    } else {
        f.division = division;
    }
    // A track takes at least its 8 header bytes: the declared count cannot size more than that.
    const uint32_t room = (n - pos) / 8;
    if (declared > room)
        declared = room;

    f.tracks.reserve(declared);
    auto isChunkId = [&](uint32_t at) {
        for (uint32_t i = 0; i < 4; ++i)
            if (d[at + i] < 0x20 || d[at + i] > 0x7E)
                return false;
        return true;
    };
    while (f.tracks.size() < declared && pos < n) {
        if (n - pos >= 8 && std::memcmp(d + pos, "MTrk", 4) == 0) {
            const uint32_t dataStart = pos + 8;
            // The sum may wrap for a broken length; the check that follows then replaces it.
            uint32_t end = dataStart + Be32(d + pos + 4);
            if (Be32(d + pos + 4) > n - dataStart) {
                // The length misses: the track reaches the next track header or the file's end.
                const void* next = memmem(d + dataStart, n - dataStart, "MTrk", 4);
                end = next ? uint32_t(static_cast<const uint8_t*>(next) - d) : n;
            }
            TrackReader t;
            t.start = t.pos = dataStart;
            t.end = end;
            for (int32_t i = 0; i < kMetaTypes; ++i)
                t.metaPos[i] = dataStart;
            // An entry's index here is the track number of the reading functions. Other chunks
            // take no index.
            f.tracks.push_back(t);
            pos = end;
        } else if (n - pos >= 8 && isChunkId(pos) && Be32(d + pos + 4) <= n - pos - 8) {
            pos += 8 + Be32(d + pos + 4); // a chunk of another kind
        } else {
            // Not a header that can be read here (a track header cut by the file's end among
            // them): the search starts behind it.
            const void* next = memmem(d + pos + 1, n - pos - 1, "MTrk", 4);
            if (!next)
                break;
            pos = uint32_t(static_cast<const uint8_t*>(next) - d);
        }
    }
    // The tracks found, which may be fewer than the header declares.
    f.trackCount = int32_t(f.tracks.size());
    return true;
}

} // namespace

// Returns the track count when reading, 0 when writing and -1 on failure, with the handle then
// null. `format` is an output when reading and an input when writing, where anything but 1 means
// 0.
int32_t SmfOpen(SmfFile** handle, const char* path, int32_t* format, char mode) {
    if (!handle)
        return -1;
    *handle = nullptr;
    if (!path || (mode != 'r' && mode != 'w'))
        return -1;
    auto f = std::make_unique<SmfFile>();
    f->mode = mode;
    if (mode == 'r') {
        if (!OpenForReading(*f, path))
            return -1;
        if (format)
            *format = f->format;
        *handle = f.release();
        return (*handle)->trackCount;
    }
    f->target = path;
    // The target path is left alone until SmfClose renames this file onto it.
    f->temp = f->target + ".part";
    f->out = std::fopen(f->temp.c_str(), "wb");
    if (!f->out)
        return -1;
    f->format = format && *format == 1 ? 1 : 0;
    // Default until SmfSetDivision; the header is rewritten on closing, so the division may be set
    // at any time before.
    f->division = 480;
    f->WriteHeader();
    if (!f->ok) {
        std::fclose(f->out);
        std::remove(f->temp.c_str());
        return -1;
    }
    *handle = f.release();
    return 0;
}

// Takes the handle over and nulls it whatever the result. When writing, true means that every step
// down to the rename succeeded; otherwise the temporary file is removed.
bool SmfClose(SmfFile** handle) {
    if (!handle || !*handle)
        return false;
    std::unique_ptr<SmfFile> f(*handle);
    *handle = nullptr;
    if (f->mode == 'r')
        return true;
    if (f->currentTrack >= 0)
        f->FinishTrack();
    f->WriteHeader();
    if (std::fflush(f->out) != 0)
        f->ok = false;
    // Buffered data may fail to reach the disk as late as here, so the result counts before the
    // rename.
    if (std::fclose(f->out) != 0)
        f->ok = false;
    if (f->ok && std::rename(f->temp.c_str(), f->target.c_str()) == 0)
        return true;
    std::remove(f->temp.c_str());
    return false;
}

int32_t SmfGetDivision(const SmfFile* f) {
    return f && f->mode == 'r' ? f->division : 0;
}

double SmfGetSmpteTicksPerSecond(const SmfFile* f) {
    return f && f->mode == 'r' ? f->smpteTicksPerSecond : 0.0;
}

void SmfSetDivision(SmfFile* f, int32_t ticks) {
    if (f && f->mode == 'w' && ticks > 0 && ticks < 0x8000)
        f->division = ticks;
}

// Continues where the last call on this track stopped. Fewer events than asked for mean that the
// track has ended. The slot behind the last counted event may have been overwritten too.
int32_t SmfReadEvents(SmfFile* f, int32_t track, SmfEvent* events, int32_t count) {
    if (!f || f->mode != 'r' || !events || track < 0 || track >= f->trackCount)
        return 0;
    TrackReader& t = f->tracks[size_t(track)];
    int32_t got = 0;
    while (got < count && !t.ended) {
        SmfEvent& e = events[got];
        e = SmfEvent{};
        // A system-exclusive message comes out one byte per event, each with status 0xF0: F0 03 41
        // 10 F7 gives data1 F0, 41, 10, F7, with the delta on the first. This state survives
        // between calls, so a message may span two of them.
        if (t.inSysex) {
            uint8_t b;
            if (t.sysexLeft == 0 || !f->Byte(t, b)) {
                t.inSysex = false;
                continue;
            }
            --t.sysexLeft;
            e.status = 0xF0;
            e.data1 = b;
            if (t.sysexLeft == 0)
                t.inSysex = false;
            ++got;
            continue;
        }
        uint32_t delta;
        uint8_t b;
        if (!f->Vlq(t, delta) || !f->Byte(t, b)) {
            t.ended = true;
            break;
        }
        // Time of events that are not handed out is carried over: a meta event at delta 96 and
        // then a note at delta 24 give the note 120.
        const int32_t fullDelta = SaturatedAdd(delta, t.pendingDelta);
        if (b == 0xFF) {
            uint8_t type;
            uint32_t length;
            if (!f->Byte(t, type) || !f->Vlq(t, length) || type == 0x2F) {
                t.ended = true;
                break;
            }
            f->Skip(t, length);
            t.pendingDelta = uint32_t(fullDelta);
            continue;
        }
        t.pendingDelta = 0;
        e.delta = fullDelta;
        if (b == 0xF0 || b == 0xF7) {
            uint32_t length;
            if (!f->Vlq(t, length)) {
                t.ended = true;
                break;
            }
            // A length beyond the track's end is cut to what is there.
            t.sysexLeft = length > t.end - t.pos ? t.end - t.pos : length;
            if (b == 0xF0) {
                e.status = 0xF0;
                e.data1 = 0xF0;
                t.inSysex = t.sysexLeft > 0;
                ++got;
            } else {
                // An escape run: its bytes follow as system-exclusive bytes, the first with the delta.
                t.inSysex = t.sysexLeft > 0;
                t.pendingDelta = uint32_t(fullDelta);
                if (t.inSysex) {
                    f->Byte(t, e.data1);
                    --t.sysexLeft;
                    t.inSysex = t.sysexLeft > 0;
                    t.pendingDelta = 0;
                    e.status = 0xF0;
                    ++got;
                }
            }
            continue;
        }
        uint8_t* data[3] = {&e.data1, &e.data2, &e.data3};
        int32_t first = 0;
        if (b >= 0x80) {
            t.runningStatus = b;
        } else {
            if (!t.runningStatus) {
                // A data byte before any status: dropped, its time kept for the next event.
                t.pendingDelta = uint32_t(fullDelta);
                continue;
            }
            // Under running status the byte just read is already the first data byte, so the loop
            // below starts at the second.
            e.data1 = b;
            first = 1;
        }
        e.status = t.runningStatus;
        const int32_t need = SmfDataLength(e.status);
        bool complete = true;
        for (int32_t i = first; i < need; ++i)
            if (!f->Byte(t, *data[i])) {
                complete = false;
                break;
            }
        if (!complete) {
            // A message cut off by the track's end is dropped.
            t.ended = true;
            break;
        }
        ++got;
    }
    return got;
}

// Finds the next meta event of this type and returns its tick from the track's start, or -1 when
// there is none. Repeated calls step through all of them. The data sits in one buffer per file
// that the next successful call overwrites, so callers must copy what they keep. Types from 127 up
// give -1.
int32_t SmfReadMeta(SmfFile* f, int32_t track, int32_t type, const uint8_t** data, int32_t* length) {
    if (data)
        *data = nullptr;
    if (length)
        *length = 0;
    if (!f || f->mode != 'r' || track < 0 || track >= f->trackCount || type < 0 || type >= kMetaTypes)
        return -1;
    TrackReader& track0 = f->tracks[size_t(track)];
    // A walk of its own: the event-reading position stays where it is.
    TrackReader t = track0;
    // Starts behind the last hit of this type, with the running status that held there; searches
    // for other types do not disturb it.
    t.pos = track0.metaPos[type];
    uint8_t running = track0.metaStatus[type];
    int64_t ticks = 0;
    for (;;) {
        uint32_t delta;
        uint8_t b;
        if (!f->Vlq(t, delta) || !f->Byte(t, b))
            return -1;
        ticks += delta;
        if (b == 0xFF) {
            uint8_t mtype;
            uint32_t len;
            if (!f->Byte(t, mtype) || !f->Vlq(t, len))
                return -1;
            if (mtype == 0x2F && type != 0x2F)
                return -1;
            if (mtype == type) {
                const uint32_t avail = len > t.end - t.pos ? t.end - t.pos : len;
                // Keeps one byte for the terminating zero, so text can be used as a C string;
                // longer data is cut to 1023 bytes, and `length` gives the cut size.
                const uint32_t copied = avail > kMetaBufferSize - 1 ? kMetaBufferSize - 1 : avail;
                std::memcpy(f->meta, &f->data[t.pos], copied);
                f->meta[copied] = 0;
                if (data)
                    *data = copied ? f->meta : nullptr;
                if (length)
                    *length = int32_t(copied);
                // Nothing lies beyond the end of the track, so a second end is never found.
                track0.metaPos[type] = mtype == 0x2F ? t.end : t.pos + avail;
                track0.metaStatus[type] = running;
                // `ticks` counts from the last hit, so it is added to that hit's tick. A failed
                // search stores nothing, and a repeat fails the same way.
                track0.metaTick[type] = SaturatedAdd(track0.metaTick[type], ticks);
                return track0.metaTick[type];
            }
            f->Skip(t, len);
        } else if (b == 0xF0 || b == 0xF7) {
            uint32_t len;
            if (!f->Vlq(t, len))
                return -1;
            f->Skip(t, len);
        } else if (b >= 0x80) {
            running = b;
            f->Skip(t, uint32_t(SmfDataLength(b)));
        } else {
            if (b == 0 && !running)
                return -1;
            if (!running)
                return -1;
            // One data byte is already consumed: under 0x90 one more is skipped, under 0xC0 none.
            f->Skip(t, uint32_t(SmfDataLength(running) > 0 ? SmfDataLength(running) - 1 : 0));
        }
    }
}

// Returns `count` even if some events were passed over or a write failed; failures show in
// SmfClose.
int32_t SmfWriteEvents(SmfFile* f, int32_t track, const SmfEvent* events, int32_t count) {
    if (!f || f->mode != 'w' || !events || count <= 0 || track < 0)
        return 0;
    f->SelectTrack(track);
    for (int32_t i = 0; i < count; ++i) {
        const SmfEvent& e = events[i];
        // Negative deltas become 0, since the file format has no way to store them.
        const uint32_t delta = e.delta > 0 ? uint32_t(e.delta) : 0;
        if (e.status == 0xF0) {
            // Takes the byte-per-event form that SmfReadEvents gives. Only the opening 0xF0 has
            // its delta written, and bytes without an opening are dropped.
            if (e.data1 == 0xF0) {
                f->FinishSysex(); // an unclosed message before it is closed first
                f->PutVlq(delta);
                f->PutByte(0xF0);
                f->collecting = true;
                f->lastStatus = 0;
            } else if (e.data1 == 0xF7) {
                f->FinishSysex();
            } else if (f->collecting) {
                f->sysex.push_back(e.data1);
            }
            continue;
        }
        // The 0xF0 is already in the file but its length and data are not, so they must go out
        // before any other event.
        f->FinishSysex();
        // Status 0 stands for a tempo change, with the microseconds per quarter in the three data
        // bytes: 120 BPM is 500000, or 07 A1 20.
        if (e.status == 0) {
            f->PutVlq(delta);
            const uint8_t tempo[6] = {0xFF, 0x51, 0x03, e.data1, e.data2, e.data3};
            f->Put(tempo, 6);
            f->lastStatus = 0;
            continue;
        }
        if (e.status < 0x80 || e.status == 0xFF || e.status == 0xF7)
            continue; // not a message of its own
        f->PutVlq(delta);
        // Running status: a repeated channel status is left out, so a second 90 40 64 goes out as
        // 40 64. System messages are written in full and end the run.
        if (e.status >= 0xF0 || e.status != f->lastStatus)
            f->PutByte(e.status);
        f->lastStatus = e.status >= 0xF0 ? 0 : e.status;
        // Masked to seven bits, as a larger value would read back as a status byte.
        const uint8_t bytes[3] = {uint8_t(e.data1 & 0x7F), uint8_t(e.data2 & 0x7F), uint8_t(e.data3 & 0x7F)};
        f->Put(bytes, size_t(SmfDataLength(e.status)));
    }
    return count;
}

// The length follows from the type: text types and 0x7F take `data` as a zero-terminated string,
// the fixed ones read that many bytes from it, and the rest are written empty. Null data gives
// length 0.
void SmfWriteMeta(SmfFile* f, int32_t track, int32_t type, const void* data, int32_t delta) {
    if (!f || f->mode != 'w' || track < 0 || type < 0 || type > 0xFF)
        return;
    f->SelectTrack(track);
    f->FinishSysex();
    uint32_t length = 0;
    if (type & 0x80)
        length = 0;
    else if (type == 0x00 || type == 0x59)
        length = 2;
    else if ((type >= 0x01 && type <= 0x07) || type == 0x7F)
        length = data ? uint32_t(std::strlen(static_cast<const char*>(data))) : 0;
    else if (type == 0x20)
        length = 1;
    else if (type == 0x51)
        length = 3;
    else if (type == 0x54)
        length = 5;
    else if (type == 0x58)
        length = 4;
    if (!data)
        length = 0;
    f->PutVlq(delta > 0 ? uint32_t(delta) : 0);
    f->PutByte(0xFF);
    f->PutByte(uint8_t(type));
    f->PutVlq(length);
    if (length)
        f->Put(data, length);
    f->lastStatus = 0; // a meta event between messages: the next one carries its status again
}
