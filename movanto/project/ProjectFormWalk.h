// Reading one "KVOR" form (or one arrangement list of a movie file) into a new project: the
// header chunk creates the project, the other chunks fill it.
#pragma once

#include "model/NewProjects.h" // ARRANGEMENT_TRACK_LIMIT, the track count of a new movie
#include "project/Forward.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Open flags handed from the caller to every reader (bits not listed pass through untouched).
#define PRF_NO_UNDO_STEP 0x0001u    // NewProjekt option 2; with 0x10 no first undo step
#define PRF_DIRECT_CREATE 0x0010u   // create the arrangement directly, no document window
#define PRF_OPTION_8 0x0020u        // NewProjekt option 8
#define PRF_OPTION_20 0x0080u       // NewProjekt option 0x20
#define PRF_NO_KIND_CHECK 0x0100u   // the header-kind check is skipped
#define PRF_NO_TRACK_CHECK 0x0200u  // the track-count check is skipped
#define PRF_INTO_SUBPROJECT 0x0400u // track chunks go into the sub-project of the channel
#define PRF_MOVIE_NO_DISC 0x10000u  // movie files: no movie header and disc chunks
#define PRF_NO_NAME_QUESTION 0x20000u
// Set by LoadProjektFileByType alone: an arrangement of fewer than ARRANGEMENT_TRACK_LIMIT tracks
// gets its first undo step after its tracks are filled up, so the reader records none for it.
#define PRF_FIRST_STEP_AFTER_FILL 0x40000000u

// Chunks of a project form that no reader here knows: kept with the project as one blob of whole
// chunks (id, size, payload, pad) in file order, under this key of the kept chunks, so that a
// save can write them back unchanged.
#define KEPT_UNKNOWN_CHUNKS mmioFOURCC('?', 'u', 'n', 'k')

// Resource texts of the reader.
#define IDS_FILE_NOT_SUPPORTED 117
#define IDS_TOO_MANY_TRACKS 1629

// pi_StateFlags bits of loading.
#define PI_STATE_LOADED_FROM_MOVIE 0x200000u
#define PI_STATE_BEING_LOADED 0x4000000u

// Finds the "KVOR" form in the open file and reads its project: the project, or null. A read that
// fails part-way leaves nothing behind: the half-read project is closed again.
ProjektInfo* LoadRiffProjectFromFile(const char* path, HMMIO file, int windowFlag, ProjektInfo* parent,
                                     int32_t channel, int32_t position, int report, uint32_t openFlags);

// Reads the chunks inside parent (a RIFF or LIST chunk the file is positioned in). Null on
// failure, with the half-read project closed; a second header chunk is refused.
ProjektInfo* LoadRiffProjectfromFileBase(const char* path, HMMIO file, const MMCKINFO* parent, int windowFlag,
                                         ProjektInfo* parentArrangement, int32_t channel, int32_t position,
                                         int report, uint32_t openFlags, int32_t* loadCounter);

// Copies a stored arrangement header (the "SVIP" record) into the project.
void ApplyArrangementHeader(ProjektInfo* project, const CFileRecord& header, int updateMarkers);

// The document road of an arrangement header: the application creates a document whose
// arrangement is made from the description. Without a factory (no application, open flag 0x10)
// the reader creates the arrangement itself with NewProjekt.
typedef ProjektInfo* (*TArrangementWindowFactory)(ProjektDescription* description);
void SetArrangementWindowFactory(TArrangementWindowFactory factory);

// ---- A project form held in memory -------------------------------------------------------------
// The side readers that only look into a form (the disk cleaner's media lists, movie lists and
// disc output folders) walk its bytes without loading a project. A chunk that claims more than
// its holder has is cut to what there is, so a file cut short is read as far as it goes.

// One chunk of a form in memory: its id, list type and data, bounded by its holder.
struct TFormChunk {
    uint32_t id = 0;
    uint32_t type = 0;             // lists only
    const uint8_t* data = nullptr; // after the type for a list
    size_t size = 0;
    bool cut = false; // the chunk claims more than its holder has
};

inline uint32_t FormLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Hands each chunk of [data, data + size) to visit, which answers false to stop; a chunk that runs
// past its holder is handed cut to what there is, and is the last. False when a visit or a cut
// chunk ended the walk, or a list is too short for its type.
template <class Visit> bool ForEachFormChunk(const uint8_t* data, size_t size, Visit&& visit) {
    size_t at = 0;
    while (at + 8 <= size) {
        TFormChunk c;
        c.id = FormLe32(data + at);
        const uint32_t declared = FormLe32(data + at + 4);
        const size_t room = size - at - 8;
        c.cut = declared > room;
        size_t length = c.cut ? room : declared;
        c.data = data + at + 8;
        if (c.id == FOURCC_RIFF || c.id == FOURCC_LIST) {
            if (length < 4)
                return false;
            c.type = FormLe32(c.data);
            c.data += 4;
            length -= 4;
        }
        c.size = length;
        if (!visit(c) || c.cut)
            return !c.cut;
        at += 8 + size_t(declared) + (declared & 1u);
    }
    return true;
}

// The first chunk id in [data, data + size); false when there is none.
bool FindFormChunk(const uint8_t* data, size_t size, uint32_t id, TFormChunk* out);

// The contents of the "KVOR" form that starts bytes (after its type), cut to the bytes; false when
// the bytes do not start with one.
bool ProjectFormContents(const uint8_t* bytes, size_t size, const uint8_t** data, size_t* contentSize);

// Whether the "KVOR" form that starts the open file has a top-level chunk id among its first 64.
// Only the chunk heads are read (media files may be gigabytes long); a form cut short is read as
// far as it goes. The file position is left anywhere.
bool ProjectFormHasChunk(HMMIO file, const char* path, FOURCC id);
