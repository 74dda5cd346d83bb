/*
 * Works out, as a set of bits, why a found file might better be kept, and turns those bits into
 * text. Compute does the examining and calls itself for parents and required files, carrying a set
 * of the entries still being examined so that it ends. ComputeRemarkFlags starts it with an empty
 * set, and the text functions build on that result: RemarkTextForFlags words one reason,
 * BuildRemarks puts a header and path before it, and CollectAllRemarks chains these for the whole
 * list. Nothing is cached, so each question examines the related entries anew.
 */
#include "dialogs/CleaningRemarks.h"

#include "audio/samples/SbGlobals.h"
#include "core/TextHelpers.h"

#include <unordered_set>

namespace {

constexpr UINT kIdsRemarksElsewhere = 5319;
constexpr UINT kIdsNoRemark = 5320;
constexpr UINT kIdsUsedByKept = 5321;
constexpr UINT kIdsInUse = 5350;
constexpr UINT kIdsDiscImage = 5353;
constexpr UINT kIdsForeign = 5360;
constexpr UINT kIdsDownloaded = 5491;
constexpr UINT kIdsPartOfMedia = 5492;
constexpr UINT kIdsRequiresOthers = 5493;

bool IsKept(const IDelFile* entry) {
    return (entry->GetFlags() & HDC_FLAG_KEPT) != 0;
}

// The entries being examined, so that a cycle through parents or required files ends.
using Examining = std::unordered_set<const IDelFile*>;

// Declared ahead because NoRemarks and Compute call each other.
int Compute(IDelFile* entry, Examining& examining);

bool NoRemarks(IDelFile* entry, Examining& examining) {
    return Compute(entry, examining) == 0;
}

int Compute(IDelFile* entry, Examining& examining) {
    if (!entry)
        return 0;
    CHDCFileName* name = entry->GetName();
    // The insertion fails when the entry is already being examined further up the call chain. If A
    // requires B and B requires A, the inner visit to A yields 0 and B is judged by its other
    // properties.
    if (!name || !examining.insert(entry).second)
        return 0;
    const int f = entry->GetFlags();
    int remarks = 0;
    if (f & HDC_FLAG_IN_USE)
        remarks |= HDC_REMARK_IN_USE;
    for (IDelFile* user : entry->GetUsers())
        if (user && IsKept(user)) {
            remarks |= HDC_REMARK_USED_BY_KEPT;
            break;
        }
    if (name->IsDiscImageFile(TRUE))
        remarks |= HDC_REMARK_DISC_IMAGE;
    // A media file counts here only if it is also marked as arrangement or obsolete; other kinds
    // need no such mark. Lying in a program folder or being listed rules the remark out in either
    // case.
    if (name->IsOtherFile() &&
        (!(f & HDC_FLAG_MEDIA) || (f & HDC_FLAG_ARRANGEMENT) || (f & HDC_FLAG_OBSOLETE)) &&
        !name->IsInProgramFolder(TRUE) && !(f & HDC_FLAG_LISTED))
        remarks |= HDC_REMARK_FOREIGN;
    if (name->IsInDownloadFolder(TRUE) && !name->IsWaveProjectFile())
        remarks |= HDC_REMARK_DOWNLOADED;
    if (name->IsWaveProjectFile() || name->HasExtension(".WAV")) {
        IDelFile* parent = entry->GetParent();
        CHDCFileName* parentName = parent ? parent->GetName() : nullptr;
        // A kept parent settles the matter without examining it. Otherwise just three of the
        // parent's remarks carry over: a parent that is merely in use (0x01) gives its wave file
        // no remark.
        if (parentName && parentName->IsOtherFile() &&
            (IsKept(parent) || (Compute(parent, examining) &
                                (HDC_REMARK_DISC_IMAGE | HDC_REMARK_FOREIGN | HDC_REMARK_DOWNLOADED))))
            remarks |= HDC_REMARK_PART_OF_MEDIA;
    }
    // Required files that are kept already are passed over, and the first remaining one with a
    // remark is enough.
    if (name->IsDiscProjectFile())
        for (IDelFile* required : entry->GetRequired())
            if (required && !IsKept(required) && !NoRemarks(required, examining)) {
                remarks |= HDC_REMARK_REQUIRES_OTHERS;
                break;
            }
    // The set holds only the current chain of calls. Without this removal, a file reached a second
    // time by another route would wrongly count as having no remarks.
    examining.erase(entry);
    return remarks;
}

void AppendFileLine(CString& text, const char* path) {
    text.AppendFormat(" \t%s\r\n", (const char*)GetFileNameString(path));
}

} // namespace

int ComputeRemarkFlags(IDelFile* entry) {
    Examining examining;
    return Compute(entry, examining);
}

BOOL HasNoRemarks(IDelFile* entry) {
    return ComputeRemarkFlags(entry) == 0 ? TRUE : FALSE;
}

CString RemarkTextForFlags(IDelFile* entry, int flags) {
    CString text;
    if (!entry || flags == 0)
        return text;
    // Isolates the lowest set bit: for flags 0x0C (disc image and foreign), 0x0C & -0x0C gives
    // 0x04, so the disc-image text is chosen.
    const int lowest = flags & -flags;
    switch (lowest) {
    case HDC_REMARK_IN_USE:
        text.Format(LoadResString(kIdsInUse), SampleBase ? SampleBase->sb_ProgramTextShort : "");
        break;
    case HDC_REMARK_USED_BY_KEPT:
        text = LoadResString(kIdsUsedByKept);
        for (IDelFile* user : entry->GetUsers())
            if (user && IsKept(user))
                AppendFileLine(text, user->GetPath());
        break;
    case HDC_REMARK_DISC_IMAGE:
        text = LoadResString(kIdsDiscImage);
        break;
    case HDC_REMARK_FOREIGN:
        text = LoadResString(kIdsForeign);
        break;
    case HDC_REMARK_DOWNLOADED:
        text = LoadResString(kIdsDownloaded);
        break;
    case HDC_REMARK_PART_OF_MEDIA:
        text = LoadResString(kIdsPartOfMedia);
        break;
    case HDC_REMARK_REQUIRES_OTHERS:
        text = LoadResString(kIdsRequiresOthers);
        // Lists the files by the same test that sets this flag in Compute, so kept files and those
        // without remarks do not appear.
        for (IDelFile* required : entry->GetRequired())
            if (required && !IsKept(required) && !HasNoRemarks(required))
                AppendFileLine(text, required->GetPath());
        break;
    default:
        break;
    }
    return text;
}

BOOL BuildRemarks(CString& out, const char* header, IDelFile* entry, BOOL withFileLine,
                  const CHDCResultEntries* results) {
    // The header may be out itself (the collection grows its own text): copy it first.
    const CString base = header ? CString(header) : CString();
    // Set before any test, so that out holds the header or the "no remark" text whenever FALSE is
    // returned.
    out = header ? base : CString(LoadResString(kIdsNoRemark));
    if (entry) {
        const int flags = ComputeRemarkFlags(entry);
        if (flags == 0)
            return FALSE;
        CString fileLine;
        if (withFileLine)
            fileLine.Format("%s\r\n", entry->GetPath());
        out = base + fileLine + RemarkTextForFlags(entry, flags);
        return TRUE;
    }
    if (results)
        for (IDelFile* result : *results)
            if (result && !HasNoRemarks(result)) {
                out = LoadResString(kIdsRemarksElsewhere);
                return TRUE;
            }
    return FALSE;
}

BOOL CollectAllRemarks(CString& text, const CHDCResultEntries* results) {
    text.Empty();
    if (!results)
        return FALSE;
    for (IDelFile* result : *results)
        if (result && !HasNoRemarks(result)) {
            // The text is both header and output, so each call appends the path and remark of one
            // result to what was collected before.
            BuildRemarks(text, text, result, TRUE, results);
            text += "\r\n";
        }
    return TRUE;
}
