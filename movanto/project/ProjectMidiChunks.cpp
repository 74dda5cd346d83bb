// The MIDI projects embedded in an arrangement: "mpli" holding one "mprj" per project, each
// with "mphd" and one "mevt" per event.
#include "project/ProjectTrackChunks.h"

#include "model/ProjektConstruction.h"
#include "model/records/MidiEvent.h"
#include "model/records/ProjektInfo.h"
#include "project/FileRecordLayouts.h"
#include "project/ProjectChunks.h"
#include "project/ProjectWriter.h"
#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"

#include <cstdint>
#include <cstring>

// A MIDI event as the project keeps it (MidiEvent): its first 16 bytes (time fields, track,
// message) are the chunk's four words, then the time in seconds and in quarter notes.
namespace engineevent {
inline constexpr Field<uint32_t> Words{"ev_Words", offsetof(MidiEvent, seconds), 0, 4};
inline constexpr Field<double> Time{"ev_Time", offsetof(MidiEvent, timeSeconds)};
inline constexpr Field<double> Quarters{"ev_Quarters", offsetof(MidiEvent, quarters)};
inline constexpr FieldInfo kFields[] = {Words.Info(), Time.Info(), Quarters.Info()};
// The copies below go through these field descriptions, so an overlap or a field past the end of
// the event must stop the build.
static_assert(recordlayout::FitsAndDoesNotOverlap(kFields, MIDI_ENGINE_EVENT_SIZE));
// The event arrays are stepped, allocated and freed by this constant, so it has to equal the real
// structure size.
static_assert(sizeof(MidiEvent) == MIDI_ENGINE_EVENT_SIZE);
} // namespace engineevent

// A MIDI project that no object uses is not stored.
static bool IsMidiProjectStored(const ProjektInfo* p) {
    return !(p->pi_ListFlags & PI_LIST_WITHOUT_USERS);
}

// Counts whole events: the division drops an incomplete one at the end, so an array of two and a
// half events counts as 2. A null array or a size of zero or less gives 0.
static int32_t MidiEventCount(const ProjektInfo* p) {
    return p->pi_MidiArray && p->pi_MidiArraySize > 0 ? p->pi_MidiArraySize / MIDI_ENGINE_EVENT_SIZE : 0;
}

// Writes the header before the events because ReadMidiChunks sizes its array from the header's
// count and passes over events that come earlier. A project without events still gets its header,
// with count 0.
int WriteMidiChunks(ProjektInfo* p, const char* fileName, HMMIO file) {
    CFileRecord h(FILE_MIDI_HEADER_SIZE);
    const int32_t count = MidiEventCount(p);
    h.Put(mh::Number, p->pi_MidiNumber);
    h.Put(mh::Name, p->pi_FileName);
    h.Put(mh::BarMeasures, 0, p->pi_BarMeasures[0]);
    h.Put(mh::BarMeasures, 1, p->pi_BarMeasures[1]);
    h.Put(mh::Bpm, p->pi_BPM);
    h.Put(mh::TicksPerBeat, p->pi_TicksPerBeat);
    h.Put(mh::EventCount, count);
    h.Put(mh::Size, p->pi_Size);
    if (!WriteWholeChunk(file, CKID_mphd, h.Data(), FILE_MIDI_HEADER_SIZE, fileName))
        return 0;
    const uint8_t* events = static_cast<const uint8_t*>(p->pi_MidiArray);
    CFileRecord engine(MIDI_ENGINE_EVENT_SIZE);
    CFileRecord e(FILE_MIDI_EVENT_SIZE);
    for (int32_t i = 0; i < count; ++i) {
        engine.Load(events + static_cast<size_t>(i) * MIDI_ENGINE_EVENT_SIZE, MIDI_ENGINE_EVENT_SIZE);
        // Copied field by field, since the stored record and the event in memory have layouts of
        // their own.
        for (uint32_t w = 0; w < me::Words.count; ++w)
            e.Put(me::Words, w, engine.Get(engineevent::Words, w));
        e.Put(me::Time, engine.Get(engineevent::Time));
        // The stored length is the event's value in quarter notes, not in seconds.
        e.Put(me::Length, engine.Get(engineevent::Quarters));
        MMCKINFO ck;
        std::memset(&ck, 0, sizeof(ck));
        ck.ckid = CKID_mevt;
        ck.cksize = FILE_MIDI_EVENT_SIZE;
        if (mmioCreateChunk(file, &ck, 0) != MMSYSERR_NOERROR)
            continue; // an event whose chunk cannot be opened is left out
        if (!WriteChunkData(file, e.Data(), FILE_MIDI_EVENT_SIZE, fileName) || !CloseChunk(file, &ck))
            return 0;
    }
    return 1;
}

// Returns 1 when there is nothing to store, and 0 as soon as a chunk fails. The first pass only
// counts, so that no empty list chunk is written.
int WriteMidiProjectList(ProjektInfo* a, const char* fileName, HMMIO file, int32_t) {
    int32_t stored = 0;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(a->pi_MidiProjects); p; p = CountedListNext(p))
        stored += IsMidiProjectStored(p) ? 1 : 0;
    if (!stored)
        return 1;
    MMCKINFO mpli;
    if (!OpenChunk(file, &mpli, CKID_mpli, 0))
        return 0;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(a->pi_MidiProjects); p; p = CountedListNext(p)) {
        if (!IsMidiProjectStored(p))
            continue;
        MMCKINFO mprj;
        if (!OpenChunk(file, &mprj, CKID_mprj, 0) || !WriteMidiChunks(p, fileName, file) ||
            !CloseChunk(file, &mprj))
            return 0;
    }
    return CloseChunk(file, &mpli);
}

// Reads one project from the already descended parent chunk and appends it to the arrangement. The
// project is created only after every chunk has been read, so a damaged file leaves nothing
// half-built in the list. Until then the event array belongs to this function.
int ReadMidiChunks(ProjektInfo* a, HMMIO file, const MMCKINFO* parent, const char* fileName) {
    if (!a || !file || !parent)
        return 0;
    CFileRecord h(FILE_MIDI_HEADER_SIZE);
    bool haveHeader = false;
    uint8_t* events = nullptr;
    // Both are numbers of events, not bytes.
    int32_t capacity = 0, used = 0;
    // Captures by reference, so it frees the array as it stands at the moment of failure, with the
    // size and memory type it was allocated with.
    auto fail = [&]() {
        if (events)
            CoreFree(events, capacity * MIDI_ENGINE_EVENT_SIZE, MEMTYPE_MIDIARRAY);
        return 0;
    };
    MMCKINFO ck;
    for (;;) {
        std::memset(&ck, 0, sizeof(ck));
        // Takes the next chunk of any id; running out of chunks inside the parent is the normal
        // end of the loop.
        MMRESULT r = mmioDescend(file, &ck, parent, 0);
        if (r == MMIOERR_CHUNKNOTFOUND)
            break;
        if (r != MMSYSERR_NOERROR)
            return fail();
        if (ck.ckid == CKID_mphd && !haveHeader) {
            const uint32_t want = ck.cksize < FILE_MIDI_HEADER_SIZE ? ck.cksize : FILE_MIDI_HEADER_SIZE;
            uint8_t buffer[FILE_MIDI_HEADER_SIZE];
            if (want && CoreFileRead(file, buffer, static_cast<int32_t>(want), fileName, 1) !=
                            static_cast<int32_t>(want))
                return fail();
            h.Load(buffer, want);
            haveHeader = true;
            // Every event needs a chunk header of its own inside this list: a larger count is false.
            const int32_t count = h.Get(mh::EventCount);
            // A chunk header takes 8 bytes, so a parent of 800 bytes can hold at most 100 events.
            // The sign is tested before the unsigned cast, and the 64-bit product keeps the byte
            // sizes computed below within 32 bits.
            if (count < 0 || static_cast<uint32_t>(count) > parent->cksize / 8 ||
                static_cast<int64_t>(count) * MIDI_ENGINE_EVENT_SIZE > INT32_MAX)
                return fail();
            capacity = count;
            if (capacity) {
                events =
                    static_cast<uint8_t*>(CoreAlloc(capacity * MIDI_ENGINE_EVENT_SIZE, MEMTYPE_MIDIARRAY));
                if (!events)
                    return 0;
                // Entries for which no event chunk follows stay zero: with a count of 10 and 8
                // chunks, the last two are zeroed events.
                std::memset(events, 0, static_cast<size_t>(capacity) * MIDI_ENGINE_EVENT_SIZE);
            }
        } else if (ck.ckid == CKID_mevt && used < capacity) {
            CFileRecord e(FILE_MIDI_EVENT_SIZE);
            // A shorter chunk overwrites only the start of the record; the fields it does not
            // reach keep these defaults.
            e.PutDefaults(me::kFields);
            const uint32_t want = ck.cksize < FILE_MIDI_EVENT_SIZE ? ck.cksize : FILE_MIDI_EVENT_SIZE;
            uint8_t buffer[FILE_MIDI_EVENT_SIZE];
            if (want && CoreFileRead(file, buffer, static_cast<int32_t>(want), fileName, 1) !=
                            static_cast<int32_t>(want))
                return fail();
            e.Load(buffer, want);
            CFileRecord engine(MIDI_ENGINE_EVENT_SIZE);
            for (uint32_t w = 0; w < me::Words.count; ++w)
                engine.Put(engineevent::Words, w, e.Get(me::Words, w));
            double time = e.Get(me::Time);
            // The negated comparison also catches NaN. Words of 12 and 345 give 12 + 345 / 1000.0
            // = 12.345 seconds.
            if (!(time >= 0.0)) // from the legacy fields: seconds and milliseconds
                time = static_cast<uint16_t>(e.Get(me::Words, 0)) +
                       static_cast<uint16_t>(e.Get(me::Words, 1)) / 1000.0;
            const double length = e.Get(me::Length);
            engine.Put(engineevent::Time, time);
            // A negative or NaN length becomes 0.
            engine.Put(engineevent::Quarters, length >= 0.0 ? length : 0.0);
            std::memcpy(events + static_cast<size_t>(used) * MIDI_ENGINE_EVENT_SIZE, engine.Data(),
                        MIDI_ENGINE_EVENT_SIZE);
            ++used;
        }
        // Moves to the end of the chunk however much of it was read, which also skips unknown
        // chunks and surplus bytes.
        if (mmioAscend(file, &ck, 0) != MMSYSERR_NOERROR)
            return fail();
    }
    if (!haveHeader)
        return fail();
    char name[260];
    h.Get(mh::Name, name, sizeof(name));
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_Sample.sd_Flags = SI_MIDI;
    d.pd_Sample.sd_Length = h.Get(mh::Size);
    d.pd_TrackCount = 1;
    d.pd_FileName = name;
    d.pd_Folder = "";
    d.pd_CreationFlags = PD_CREATE_UNLISTED;
    d.pd_SampleRate = GetDefaultSampleRate();
    d.pd_Tempo = h.Get(mh::Bpm);
    ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER | NP_NO_SUBSAMPLES);
    if (!p)
        return fail();
    p->pi_SampleFlags |= PI_SAMPLE_MIDI;
    p->pi_Size = h.Get(mh::Size);
    // ReadObjectEntry looks for an object's MIDI project by this number first.
    p->pi_MidiNumber = h.Get(mh::Number);
    p->pi_BarMeasures[0] = h.Get(mh::BarMeasures, 0);
    p->pi_BarMeasures[1] = h.Get(mh::BarMeasures, 1);
    p->pi_BPM = h.Get(mh::Bpm);
    p->pi_TicksPerBeat = h.Get(mh::TicksPerBeat);
    // From here the project owns the array, so fail() must not be called any more.
    p->pi_MidiArray = events;
    p->pi_MidiArraySize = capacity * MIDI_ENGINE_EVENT_SIZE;
    // Appending keeps the file's order, which matters because ReadObjectEntry falls back to the
    // project's place in this list, counted from 1, when no stored number matches.
    ListAddTail(&a->pi_MidiProjects.list, &p->pi_Node, &a->pi_MidiProjects.count, 0);
    return 1;
}
