// Reading movie files: arrangements, menu arrangements and the disc project of one "KVOR" form.
#include "project/MovieReader.h"
#include "project/PhysicalProjects.h"

#include "project/MovieDiscLink.h"
#include "project/Thumbnails.h"
#include "project/ProjectChunks.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectFormWalkInternal.h"
#include "project/FileRecordLayouts.h"
#include "project/ProjectHeaderChunks.h"
#include "project/ProjectReader.h"

#include "RuViCore/CoreFile.h"
#include "audio/samples/StatusProgress.h"
#include "model/ModelMessages.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <cstring>
#include <strings.h>

using namespace projectread;

namespace {

// Rewinds and enters the "KVOR" form; the mmio code.
MMRESULT EnterForm(HMMIO file, MMCKINFO* form) {
    if (win32::MmioSeek64(file, 0, SEEK_SET) != 0)
        return MMIOERR_CANNOTSEEK;
    *form = MMCKINFO{};
    // With MMIO_FINDRIFF, mmioDescend searches for a RIFF chunk whose form type equals fccType, so
    // the type has to be set before the call.
    form->fccType = CKID_KVOR;
    return mmioDescend(file, form, nullptr, MMIO_FINDRIFF);
}

// fccType is filled for LIST and RIFF chunks only, hence the id test comes first. Both selection
// bits may be set together; arrangements and menus then count in one common sequence.
bool IsSelectedList(const MMCKINFO& ck, uint32_t selection) {
    if (ck.ckid != FOURCC_LIST)
        return false;
    return (ck.fccType == CKID_VIPL && (selection & MOVIE_SELECT_ARRANGEMENTS)) ||
           (ck.fccType == CKID_MENL && (selection & MOVIE_SELECT_MENUS));
}

// A disc text of any length (bounded by its chunk, which mmio bounded by the file).
bool ReadDiscText(HMMIO file, const MMCKINFO& ck, const char* path, std::string& text) {
    std::vector<char> buffer(ck.cksize);
    const int32_t n = static_cast<int32_t>(ck.cksize);
    if (n && CoreFileRead(file, buffer.data(), n, path, 1) != n)
        return false;
    text.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    return true;
}

// Texts are collected during the walk and handed over together after it, so their order in the
// list does not matter and a failed walk passes none of them on. The "DPIN" record is different:
// it is taken as soon as it is met. When a text chunk occurs twice, the later one wins.
bool ReadDiscProjectList(HMMIO file, const MMCKINFO& list, const char* path) {
    std::string texts[3];
    bool seen[3] = {};
    const bool ok = ForEachSubChunk(file, list, path, 1, [&](const MMCKINFO& ck) {
        const int slot = ck.ckid == CKID_DPLS ? 0 : ck.ckid == CKID_DPES ? 1 : ck.ckid == CKID_DPSH ? 2 : -1;
        if (slot >= 0) {
            seen[slot] = true;
            return ReadDiscText(file, ck, path, texts[slot]);
        }
        if (ck.ckid == CKID_DPIN && !TakeDiscChunk(file, ck, path)) {
            ReportMioError(0);
            return false;
        }
        return true;
    });
    // A chunk that was absent is passed as null, one that was present but empty as an empty
    // string, so the receiver can tell the two apart.
    if (ok)
        TakeDiscListTexts(path, seen[0] ? texts[0].c_str() : nullptr,
                          seen[1] ? texts[1].c_str() : nullptr, seen[2] ? texts[2].c_str() : nullptr);
    return ok;
}

// Each list is loaded in place from the open file, by passing its chunk to the project loader.
// False can only come from the walk itself, since the callback returns true even when an
// arrangement fails to load.
bool ReadArrangementLists(const char* path, HMMIO file, const MMCKINFO& list, int windowFlag,
                          uint32_t openFlags) {
    return ForEachSubChunk(file, list, path, 1, [&](const MMCKINFO& ck) {
        if (!IsSelectedList(ck, MOVIE_SELECT_ARRANGEMENTS))
            return true;        // menu arrangements are not opened with the movie
        ResetPhysicalIndices(); // each arrangement numbers its own media list
        ProjektInfo* a =
            LoadRiffProjectfromFileBase(path, file, &ck, windowFlag, nullptr, 0, 0, 1, openFlags, nullptr);
        if (!a)
            return true; // a failed arrangement does not end the movie file
        a->pi_StateFlags |= PI_STATE_LOADED_FROM_MOVIE;
        MarkLoadedMovieOnDisc(path, a);
        CheckArrangementNameClash(a);
        return true;
    });
}

} // namespace

// The result points to one buffer per thread that the next call overwrites, so a caller that needs
// two names at once has to copy the first. Null gives an empty string. From offset 1292 the 255
// copied bytes end at 1547, inside the 1804-byte header, and the last buffer byte ends a name that
// fills the field.
const char* VipHeaderFileName(const VipInformation* info) {
    static thread_local char name[256];
    name[0] = 0;
    if (info) {
        std::memcpy(name, info->vi_Header + SVIP_FILE_NAME, 255);
        name[255] = 0;
    }
    return name;
}

// Walks the top-level chunks once: arrangements become open projects, while header flags, date,
// picture and disc list go into the disc project record. Returns 1 when the form was walked and
// left, 0 after the first chunk that fails. Nothing is rolled back, so after 0 the arrangements
// opened and the record fields filled so far remain.
int ReadMovieFile(const char* path, HMMIO file, int windowFlag, uint32_t openFlags) {
    if (!path || !file)
        return 0;
    MMCKINFO form;
    if (const MMRESULT r = EnterForm(file, &form)) {
        ReportMioError(r);
        return 0;
    }
    // "Ignorer tout" of an earlier load does not carry over into this one.
    SetLoadStateWord(GetLoadStateWord() & ~LOAD_STATE_SKIP_ALL);
    // The movie file's own data is kept in the program's disc project record, bound or not.
    DiscProjectInfo* disc = DiscProjectRecord();
    // The flag leaves out the "OVKH" flags and the "SDIP" list only; date, picture and
    // arrangements are still read.
    const bool skipDisc = (openFlags & PRF_MOVIE_NO_DISC) != 0;
    BITMAPINFOHEADER thumbnailHeader = {};
    bool haveThumbnailHeader = false;
    const bool ok = ForEachSubChunk(file, form, path, 1, [&](const MMCKINFO& ck) {
        if (ck.ckid == CKID_OVKH) {
            if (skipDisc)
                return true;
            CFileRecord r(FILE_MOVIE_HEADER_SIZE);
            if (!ReadChunkRecord(file, ck, r, path, 1)) {
                ReportMioError(0);
                return false;
            }
            disc->pi_Flags2 = r.Get(ovkh::Flags2);
            return true;
        }
        if (ck.ckid == CKID_DTIO) {
            CFileRecord r(FILE_DATE_INFO_SIZE);
            r.PutDefaults(pdi::kFields); // an unset date
            if (!ReadChunkRecord(file, ck, r, path, 1))
                return false;
            // The 64-bit date is stored as two 32-bit halves, low half first. Both are widened
            // before the shift, as shifting a 32-bit value by 32 is undefined. Halves 5 and 1 give
            // 1 * 4294967296 + 5 = 4294967301.
            disc->pi_DateBlock.pdb_Value = static_cast<int64_t>(static_cast<uint64_t>(r.Get(pdi::DateTime, 0)) |
                                                            static_cast<uint64_t>(r.Get(pdi::DateTime, 1)) << 32);
            r.Get(pdi::DateText, disc->pi_DateBlock.pdb_Description, sizeof(disc->pi_DateBlock.pdb_Description));
            disc->pi_DateBlock.pdb_Flags = r.Get(pdi::Flags);
            return true;
        }
        if (ck.ckid == CKID_tmpd) {
            ClearPictureDescription(&disc->dpi_Picture.pd);
            if (ReadPictureDescription(path, file, ck, &disc->dpi_Picture.pd))
                disc->dpi_Picture.present = true;
            return true;
        }
        if (ck.ckid == CKID_tmbi) {
            haveThumbnailHeader = ReadThumbnailHeader(path, file, ck, &thumbnailHeader);
            return true;
        }
        // The thumbnail data needs the header from "tmbi", so it counts only when that chunk came
        // earlier and was read; otherwise the chunk falls through the tests below and is skipped.
        if (ck.ckid == CKID_tmbd && haveThumbnailHeader) {
            ReadThumbnailData(path, file, ck, &thumbnailHeader, &disc->dpi_Picture.pd);
            return true;
        }
        if (ck.ckid != FOURCC_LIST)
            return true;
        if (ck.fccType == CKID_OVKL) {
            const bool read = ReadArrangementLists(path, file, ck, windowFlag, openFlags);
            EndStatusProgress();
            return read;
        }
        if (ck.fccType == CKID_SDIP && !skipDisc)
            return ReadDiscProjectList(file, ck, path);
        return true;
    });
    if (!ok)
        return 0;
    if (const MMRESULT a = mmioAscend(file, &form, 0)) {
        ReportMioError(a);
        return 0;
    }
    return 1;
}

void ReadMovieArrangementList(const char* path, std::vector<VipInformation*>* list, uint32_t selection) {
    if (!path || !list || !CoreFileExists(path))
        return;
    HMMIO file = CoreFileOpen(path, MMIO_READ | MMIO_ALLOCBUF, 1);
    if (!file)
        return;
    MMCKINFO form;
    if (EnterForm(file, &form) == MMSYSERR_NOERROR) {
        int32_t number =
            0; // one counting rule with LoadMovieArrangementByIndex: selected lists in file order
        ForEachSubChunk(file, form, path, 1, [&](const MMCKINFO& top) {
            if (top.ckid != FOURCC_LIST || top.fccType != CKID_OVKL)
                return true;
            return ForEachSubChunk(file, top, path, 1, [&](const MMCKINFO& arr) {
                if (!IsSelectedList(arr, selection))
                    return true;
                // The number is used up per selected list, before its header is looked for. A list
                // without "SVIP" therefore adds no record but leaves a gap in the ids, which keeps
                // vi_Id usable as the index for LoadMovieArrangementByIndex under the same
                // selection.
                const int32_t id = number++;
                bool taken = false;
                return ForEachSubChunk(file, arr, path, 1, [&](const MMCKINFO& ck) {
                    if (ck.ckid != CKID_SVIP || taken)
                        return true;
                    taken = true; // one header per arrangement list
                    CFileRecord r(FILE_VIP_INFO_SIZE);
                    FillFileVIPInfoDefaults(r);
                    if (!ReadChunkRecord(file, ck, r, path, 1))
                        return false;
                    auto* info = new VipInformation();
                    std::memcpy(info->vi_Header, r.Data(), FILE_VIP_INFO_SIZE);
                    info->vi_Id = id;
                    info->vi_Reserved = 0;
                    list->push_back(info);
                    return true;
                });
            });
        });
    }
    CoreFileClose(file);
}

ProjektInfo* LoadMovieArrangementByIndex(const char* path, int32_t index, uint32_t openFlags,
                                         uint32_t selection) {
    if (!path || index < 0 || !CoreFileExists(path))
        return nullptr;
    HMMIO file = CoreFileOpen(path, MMIO_READ | MMIO_ALLOCBUF, 1);
    if (!file)
        return nullptr;
    ProjektInfo* result = nullptr;
    MMCKINFO form;
    if (const MMRESULT r = EnterForm(file, &form)) {
        ReportMioError(r);
    } else {
        int32_t number = 0;
        ForEachSubChunk(file, form, path, 1, [&](const MMCKINFO& top) {
            if (top.ckid != FOURCC_LIST || top.fccType != CKID_OVKL)
                return true;
            return ForEachSubChunk(file, top, path, 1, [&](const MMCKINFO& arr) {
                // The order of the two tests matters: || skips the increment for lists that are
                // not selected, so they use up no number. With index 1 the first selected list
                // compares 0 and is passed over, the second compares 1 and is loaded.
                if (!IsSelectedList(arr, selection) || number++ != index)
                    return true;
                result =
                    LoadRiffProjectfromFileBase(path, file, &arr, 1, nullptr, 0, 0, 1, openFlags, nullptr);
                return false; // the walk stops at the list asked for
            });
        });
        // The form must still be left without error after a load, otherwise the arrangement is
        // given up: one that already has a view goes through CloseProjekt, one without is deleted
        // directly.
        if (result && mmioAscend(file, &form, 0) != MMSYSERR_NOERROR) {
            ReportMioError(0);
            if (result->pi_View)
                CloseProjekt(result);
            else
                DeleteProjekt(result);
            result = nullptr;
        }
    }
    CoreFileClose(file);
    return result;
}

// Two passes over the file: the first finds the id of the first header whose stored name matches
// without regard to case, the second loads by that id. Both must use the same selection. In a file
// with the lists VIPL, MENL, VIPL the last one is number 2 when both kinds count, but 1 when only
// arrangements do.
ProjektInfo* LoadMovieArrangementByName(const char* path, const char* name, uint32_t openFlags) {
    if (!path || !name)
        return nullptr;
    const uint32_t both = MOVIE_SELECT_ARRANGEMENTS | MOVIE_SELECT_MENUS;
    std::vector<VipInformation*> headers;
    ReadMovieArrangementList(path, &headers, both);
    int32_t id = -1;
    for (VipInformation* h : headers) {
        if (id < 0 && strcasecmp(VipHeaderFileName(h), name) == 0)
            id = h->vi_Id;
        delete h;
    }
    return id < 0 ? nullptr : LoadMovieArrangementByIndex(path, id, openFlags, both);
}

BOOL MovieFileHasArrangement(const char* path, const char* name) {
    if (!path || !name)
        return FALSE;
    std::vector<VipInformation*> headers;
    ReadMovieArrangementList(path, &headers, MOVIE_SELECT_ARRANGEMENTS | MOVIE_SELECT_MENUS);
    BOOL found = FALSE;
    for (VipInformation* h : headers) {
        if (strcasecmp(VipHeaderFileName(h), name) == 0)
            found = TRUE;
        delete h;
    }
    return found;
}

// For PHV_CHANNELS either "SHDP" or "SVIP" answers, whichever comes first; flags and size come
// only from "SHDP". The result 0 stands for a failure and for a stored 0 alike. The file stays
// open and belongs to the caller.
int32_t ReadProjectHeaderValue(const char* path, HMMIO file, int what) {
    if (!file)
        return 0;
    MMCKINFO form;
    if (const MMRESULT r = EnterForm(file, &form)) {
        ReportMioError(r);
        return 0;
    }
    int32_t value = 0;
    bool answered = false;
    const bool ok = ForEachSubChunk(file, form, path, 1, [&](const MMCKINFO& ck) {
        if (ck.ckid == CKID_SHDP && (what == PHV_CHANNELS || what == PHV_FLAGS || what == PHV_SIZE)) {
            CFileRecord r(kWaveHeaderSize);
            FillWaveHeaderDefaults(r);
            if (!ReadChunkRecord(file, ck, r, path, 1))
                return false;
            value = what == PHV_CHANNELS ? r.Get(wh::Samples)
                    : what == PHV_FLAGS  ? static_cast<int32_t>(r.Get(wh::MediaFlags))
                                         : static_cast<int32_t>(r.Get(wh::Size)); // the low word
            answered = true;
            return false;
        }
        if (ck.ckid == CKID_SVIP && what == PHV_CHANNELS) {
            CFileRecord r(FILE_VIP_INFO_SIZE);
            FillFileVIPInfoDefaults(r);
            if (!ReadChunkRecord(file, ck, r, path, 1))
                return false;
            value = r.Get(svip::Tracks);
            answered = true;
            return false;
        }
        return true;
    });
    // The callback returns false after a hit as well as after a failed read, so answered, not the
    // walk's result, tells the two apart.
    if (!answered)
        return 0;
    (void)ok;
    if (mmioAscend(file, &form, 0) != MMSYSERR_NOERROR)
        ReportMioError(0);
    return value;
}
