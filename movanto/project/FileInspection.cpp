/*
 * Reads single records out of a RIFF file of type KVOR without building a project from it. The
 * readers enter the form with EnterForm, walk its chunks with chunkwalk::ForEach and copy the
 * wanted chunk over a record of zeros or defaults, so a short chunk leaves the rest at those
 * values. A callback that returns false ends the walk, after success as well as after a failed
 * read, so the readers keep their own flags to tell the two apart. Functions given a path alone
 * open and close the file themselves; those given a handle leave it open, at a changed position.
 */
#include "project/FileInspection.h"

#include "RuViCore/CoreFile.h"
#include "core/TextHelpers.h"
#include "project/ChunkWalk.h"
#include "project/FileRecordLayouts.h"
#include "project/PhysicalProjects.h"
#include "project/ProjectChunks.h"
#include "project/ProjectHeaderChunks.h"
#include "project/ProjectReadRecords.h"
#include "project/WaveProjectFiles.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr FOURCC CKID_trns = mmioFOURCC('t', 'r', 'n', 's');
constexpr FOURCC kHeaderIds[] = {CKID_SOBJ, CKID_SRAP, CKID_SHDP, CKID_SVIP, CKID_S3FX, CKID_MAFX,
                                 CKID_SAFX, CKID_SCFX, CKID_SIFX, CKID_STFX, CKID_trns};

// Starts at byte 0 whatever the handle's position, so several readers may use the same open file
// in turn. A null handle gives false.
bool EnterForm(HMMIO file, MMCKINFO* form) {
    if (!file || mmioSeek(file, 0, SEEK_SET) != 0)
        return false;
    std::memset(form, 0, sizeof(*form));
    form->fccType = CKID_KVOR;
    return mmioDescend(file, form, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR;
}

bool ReadRecord(HMMIO file, const MMCKINFO& ck, CFileRecord& r, const char* path) {
    return chunkwalk::ReadAt(file, ck, 0, r.Data(), std::min<uint32_t>(ck.cksize, uint32_t(r.Size())), path,
                             0);
}

} // namespace

int ReadProjectFileHeader(const char* path, CFileRecord* out) {
    if (!path || !out || out->Size() < FILE_HEADER_RECORD_SIZE)
        return 0;
    std::memset(out->Data(), 0, out->Size());
    // The defaults go in before the file is opened: a caller that gets 0 after this point holds a
    // default header, not its former contents.
    out->PutDefaults(svip::kFields);
    HMMIO file = CoreFileOpen(path, MMIO_READ, 1);
    if (!file)
        return 0;
    MMCKINFO form;
    bool found = false;
    if (EnterForm(file, &form))
        chunkwalk::ForEach(file, &form, [&](MMCKINFO& ck) {
            // An empty header chunk is passed over, so a later one can still decide.
            if (ck.cksize == 0 ||
                std::find(std::begin(kHeaderIds), std::end(kHeaderIds), ck.ckid) == std::end(kHeaderIds))
                return true;
            found = chunkwalk::ReadAt(file, ck, 0, out->Data(),
                                      std::min<uint32_t>(ck.cksize, FILE_VIP_INFO_SIZE), path, 0);
            return false; // the first header decides
        });
    CoreFileClose(file);
    return found ? 1 : 0;
}

// Gives 44100, not -1, for a header chunk too short to reach the rate.
int32_t ReadProjectFileSampleRate(const char* path) {
    CFileRecord header(FILE_HEADER_RECORD_SIZE);
    return ReadProjectFileHeader(path, &header) ? header.Get(svip::Periods) : -1;
}

int ReadHdpSourceInfo(const char* path, HMMIO file, char* text, uint32_t* flags) {
    MMCKINFO form;
    if (!EnterForm(file, &form))
        return 0;
    int result = 0;
    chunkwalk::ForEach(file, &form, [&](MMCKINFO& ck) {
        if (ck.ckid == CKID_PROI) {
            CFileRecord proi(FILE_PROJECT_INFO_SIZE);
            // 4/4 is also what PutDefaults(proi::kFields) would set, as BarMeasures has the one
            // non-zero default of that table.
            proi.Put(proi::BarMeasures, 0, 4);
            proi.Put(proi::BarMeasures, 1, 4);
            if (!ReadRecord(file, ck, proi, path))
                return false;
            if (flags)
                *flags = proi.Get(proi::Flags);
        } else if (ck.ckid == CKID_SHDP) {
            CFileRecord header(FILE_WAVE_HEADER_SIZE);
            projectread::FillWaveHeaderDefaults(header);
            if (!ReadRecord(file, ck, header, path))
                return false;
            char source[MAX_PATH] = {};
            header.Get(wh::OriginalFileName, source, sizeof source);
            if (source[0]) {
                if (text)
                    std::memcpy(text, source, sizeof source);
                // Once set, the result stays 1 even if a later chunk ends the walk. flags may have
                // been filled although the call returns 0.
                result = 1;
            }
        }
        return true;
    });
    return result;
}

int ReadObjectFileInfo(const char* path, HMMIO file, char* firstMedia, CFileRecord* object) {
    MMCKINFO form;
    if (!object || object->Size() < FILE_OBJECT_SIZE || !EnterForm(file, &form))
        return 0;
    bool haveObject = false, haveMedia = false;
    // Success must return true here, unlike in ReadProjectFileHeader: a false from an inner walk
    // passes through the outer one into walked and turns the result to 0. So a short "file" record
    // fails the call even after object was filled.
    const int walked = chunkwalk::ForEach(file, &form, [&](MMCKINFO& list) {
        if (list.ckid != FOURCC_LIST)
            return true;
        if (list.fccType == CKID_objs && !haveObject)
            return chunkwalk::ForEach(file, &list, [&](MMCKINFO& ck) {
                       if (ck.ckid != CKID_objc || haveObject)
                           return true;
                       CFileRecord r(FILE_OBJECT_SIZE);
                       r.PutDefaults(fo::kFields);
                       if (!ReadRecord(file, ck, r, path))
                           return false;
                       std::memcpy(object->Data(), r.Data(), FILE_OBJECT_SIZE);
                       haveObject = true;
                       return true;
                   }) != 0;
        if (list.fccType == CKID_phys && !haveMedia)
            return chunkwalk::ForEach(file, &list, [&](MMCKINFO& ck) {
                       if (ck.ckid != CKID_file || haveMedia)
                           return true;
                       CFileRecord r(FILE_PHYSICAL_PROJECT_SIZE);
                       if (!ReadRecord(file, ck, r, path))
                           return false;
                       // Must run before Folder and Name are read, because older records may hold
                       // the short fields alone.
                       FixFileEntryNames(r);
                       char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
                       r.Get(fpp::Folder, folder, sizeof folder);
                       r.Get(fpp::Name, name, sizeof name);
                       if (firstMedia) {
                           char joined[MAX_PATH * 2] = {};
                           CombinePath(joined, folder, name);
                           std::snprintf(firstMedia, MAX_PATH, "%s", joined);
                       }
                       haveMedia = true;
                       return true;
                   }) != 0;
        return true;
    });
    return walked && haveObject ? 1 : 0;
}

namespace {
// The first object of the file: false when the file cannot be opened or has none.
bool FirstObject(const char* path, char* firstMedia, int64_t* start, int64_t* end) {
    HMMIO file = path ? CoreFileOpen(path, MMIO_READ, 1) : nullptr;
    if (!file)
        return false;
    CFileRecord object(FILE_OBJECT_SIZE);
    // Reading into locals keeps the caller's outputs unchanged until the object is known to be
    // there.
    char media[MAX_PATH] = {};
    const int read = ReadObjectFileInfo(path, file, media, &object);
    CoreFileClose(file);
    if (!read)
        return false;
    *start = object.Get(fo::StartZeit);
    *end = object.Get(fo::EndZeit);
    if (firstMedia)
        std::memcpy(firstMedia, media, sizeof media);
    return true;
}
} // namespace

int ReadObjectFileLength(const char* path, int64_t* length) {
    int64_t start = 0, end = 0;
    if (!FirstObject(path, nullptr, &start, &end))
        return 0;
    // An object from 44100 to 132300 is 88200 long. An end before the start gives a negative
    // length, passed on as it is.
    if (length)
        *length = end - start;
    return 1;
}

int ReadObjectFileRange(const char* path, char* firstMedia, int64_t* start, int64_t* end) {
    int64_t s = 0, e = 0;
    if (!FirstObject(path, firstMedia, &s, &e))
        return 0;
    if (start)
        *start = s;
    if (end)
        *end = e;
    return 1;
}
