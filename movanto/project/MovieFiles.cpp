// The movie file writer.
#include "project/MovieFiles.h"

#include "audio/samples/SbGlobals.h"
#include "core/Logger.h"
#include "model/ModelMessages.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/FileRecordLayouts.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectChunks.h"
#include "project/ProjectWriter.h"
#include "project/SaveLinks.h"
#include "project/Thumbnails.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUnit[] = "MovieFiles.cpp";

// The mmio steps answer 1/0 and report themselves; the movie steps answer error codes.
int Code(int ok) {
    return ok ? 0 : MMIOERR_CANNOTWRITE;
}

// The returned code covers only the list chunk itself. An arrangement that could not be stored
// sets arrangementFailed and still answers 0, so the remaining arrangements are written; the flag
// is not cleared here, so one failure sticks over several calls.
int WriteArrangementList(ProjektInfo* a, FOURCC type, const char* fileName, HMMIO file, uint32_t flags,
                         bool* arrangementFailed) {
    MMCKINFO list = {};
    if (!OpenListChunk(file, &list, type))
        return MMIOERR_CANNOTWRITE;
    const int saved = SaveVIPInFile(a, fileName, file, flags, nullptr);
    // The list is closed either way, so that the file stays walkable.
    if (!CloseChunk(file, &list))
        return MMIOERR_CANNOTWRITE;
    if (saved) {
        a->pi_ChangeCount = 0;
        SetVIPHasDiscProject(a);
    } else {
        TraceLog("%s(%d) WriteMovieArrangements ERROR: arrangement %s not stored\n", kUnit, __LINE__,
                 a->pi_FileName);
        *arrangementFailed = true;
    }
    return 0;
}

// The one arrangement a movie file names after itself, or null.
ProjektInfo* SoleVisibleArrangement() {
    ProjektInfo* sole = nullptr;
    for (ProjektInfo* a = SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList) : nullptr;
         a; a = CountedListNext(a)) {
        if ((a->pi_Flags2 & PI2_MENU_ARRANGEMENT) || !IsVisibleArrangement(a))
            continue;
        // A second visible arrangement ends the search with null, so a movie with several of them
        // renames none. Menu arrangements do not count.
        if (sole)
            return nullptr;
        sole = a;
    }
    return sole;
}

} // namespace

// Takes the movie's name without folder and extension and adds the arrangement extension:
// C:\films\Holiday.MFI yields Holiday plus EXT_OVQ. Nothing is renamed when the record's
// keep-names flag is set or VIPHasDiscProject holds for the arrangement.
void NameSoleArrangementAfterMovie(const DiscProjectInfo* disc, const char* movieFileName) {
    if (!disc || !movieFileName || (disc->pi_Flags2 & DPI2_KEEP_ARRANGEMENT_NAMES))
        return;
    ProjektInfo* a = SoleVisibleArrangement();
    if (!a || VIPHasDiscProject(a))
        return;
    std::string name = movieFileName;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.find_last_of('.');
    // A dot in first place does not start an extension, so .film stays whole instead of becoming
    // empty.
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    if (name.empty())
        return;
    // Name and extension together stay within 255 characters; an extension of four characters
    // would leave 251 for the name.
    const size_t limit = 255 - std::strlen(EXT_OVQ);
    if (name.size() > limit)
        name.resize(limit);
    SetProjektFileName(a, (name + EXT_OVQ).c_str());
}

int WriteMovieHeader(const DiscProjectInfo* disc, const char* fileName, HMMIO file) {
    if (!disc || !file)
        return MIOERR_MISSING_ARGUMENT;
    CFileRecord r(FILE_MOVIE_HEADER_SIZE);
    r.Put(ovkh::Flags2, disc->pi_Flags2);
    return Code(WriteWholeChunk(file, CKID_OVKH, r.Data(), FILE_MOVIE_HEADER_SIZE, fileName));
}

// Visible arrangements go out during the walk and menu arrangements after it, so the VIPL lists
// precede the MENL lists whatever the order in the project list.
int WriteMovieArrangements(const char* fileName, HMMIO file, uint32_t flags) {
    if (!file || !fileName)
        return MIOERR_MISSING_ARGUMENT;
    MMCKINFO list = {};
    if (!OpenListChunk(file, &list, CKID_OVKL))
        return MMIOERR_CANNOTWRITE;
    bool failed = false;
    std::vector<ProjektInfo*> menus;
    for (ProjektInfo* a = SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList) : nullptr;
         a; a = CountedListNext(a)) {
        if (a->pi_Flags2 & PI2_MENU_ARRANGEMENT) {
            // A menu arrangement that is neither pending nor accepted by VIPHasDiscProject is left
            // out of the file.
            if ((a->pi_Flags2 & PI2_MENU_PENDING) || VIPHasDiscProject(a))
                menus.push_back(a);
            continue;
        }
        if (!IsVisibleArrangement(a))
            continue;
        if (int r = WriteArrangementList(a, CKID_VIPL, fileName, file, flags, &failed))
            return r;
    }
    for (ProjektInfo* a : menus) {
        // The pending mark is never stored.
        const uint32_t pending = a->pi_Flags2 & PI2_MENU_PENDING;
        a->pi_Flags2 &= ~PI2_MENU_PENDING;
        const int r = WriteArrangementList(a, CKID_MENL, fileName, file, flags, &failed);
        // The mark is put back before the code is tested, so an error return does not lose it; a
        // mark that was clear gives pending 0 and stays clear.
        a->pi_Flags2 |= pending;
        if (r)
            return r;
    }
    if (!CloseChunk(file, &list))
        return MMIOERR_CANNOTWRITE;
    // An arrangement that was not stored makes the whole step fail, but only after the others were
    // written and the list closed.
    return failed ? MMIOERR_CANNOTWRITE : 0;
}

int WriteDiscProjectList(const DiscProjectInfo* disc, const char* fileName, HMMIO file, int32_t visible) {
    if (!disc || !file)
        return MIOERR_MISSING_ARGUMENT;
    MMCKINFO list = {};
    if (!OpenListChunk(file, &list, CKID_SDIP))
        return MMIOERR_CANNOTWRITE;
    if (!WriteDiscListTexts(disc, fileName, file))
        return MMIOERR_CANNOTWRITE;
    // With no visible arrangement the disc chunk is left out while the texts are still written.
    // The separate code lets WriteMovieFile report this failure.
    if (visible > 0 && !WriteDiscChunk(const_cast<DiscProjectInfo*>(disc), fileName, file, 0))
        return MIOERR_DISC_WRITE;
    return Code(CloseChunk(file, &list));
}

int WriteMovieDtio(const DiscProjectInfo* disc, const char* fileName, HMMIO file) {
    if (!disc || !file)
        return MIOERR_MISSING_ARGUMENT;
    CFileRecord r(FILE_DATE_INFO_SIZE);
    // The 64-bit value is stored as two words, the low one first: 0x100000002 gives 2 in word 0
    // and 1 in word 1.
    const uint64_t value = static_cast<uint64_t>(disc->pi_DateBlock.pdb_Value);
    r.Put(pdi::DateTime, 0, static_cast<uint32_t>(value));
    r.Put(pdi::DateTime, 1, static_cast<uint32_t>(value >> 32));
    r.Put(pdi::DateText, disc->pi_DateBlock.pdb_Description);
    r.Put(pdi::Flags, disc->pi_DateBlock.pdb_Flags);
    if (!WriteWholeChunk(file, CKID_DTIO, r.Data(), FILE_DATE_INFO_SIZE, fileName))
        return MMIOERR_CANNOTWRITE;
    // The disc picture: its description and thumbnail (no renderer makes a new one).
    if (disc->dpi_Picture.present &&
        !WritePictureDescriptionChunk(fileName, file, nullptr, &disc->dpi_Picture.pd, nullptr))
        return MMIOERR_CANNOTWRITE;
    return 0;
}

// Answers 1 for success and 0 for failure, the reverse of the step functions it calls.
int WriteMovieFile(DiscProjectInfo* disc, const char* fileName, HMMIO file, uint32_t flags,
                   void* discWriter) {
    (void)discWriter;
    if (!disc || !fileName || !file) {
        ReportMioError(MIOERR_MISSING_ARGUMENT);
        return 0;
    }
    const int32_t visible = CountVisibleArrangements();
    MMCKINFO form;
    if (!OpenRiffForm(file, &form, CKID_KVOR))
        return 0;
    NameSoleArrangementAfterMovie(disc, fileName);
    // Each step runs only while r is 0, so the first failure skips the rest, including the closing
    // of the form. The file is then incomplete, and a caller must test the answer before
    // committing it, as SaveVIPWithDiscProject does.
    int r = WriteMovieHeader(disc, fileName, file);
    if (!r)
        r = WriteMovieArrangements(fileName, file, flags);
    if (!r)
        r = WriteDiscProjectList(disc, fileName, file, visible);
    if (!r)
        r = WriteMovieDtio(disc, fileName, file);
    if (!r && !CloseChunk(file, &form))
        r = MMIOERR_CANNOTWRITE;
    // The chunk routines reported their own failures; the codes of the movie steps are told here.
    if (r == MIOERR_MISSING_ARGUMENT || r == MIOERR_DISC_WRITE)
        ReportMioError(static_cast<UINT>(r));
    return r ? 0 : 1;
}
