// The cleaner's remarks: why a found file might better be kept. Each result entry gets a set of
// remark flags from its own flags, its kind and folders, and the entries related to it; the
// flags decide whether it starts ticked, how its row is drawn and which explanation is shown.
// When several are set, only the text of the lowest set bit is shown.
#pragma once

#include "dialogs/CleanerEntries.h"

#include <afx.h>

#include <vector>

#define HDC_REMARK_IN_USE 0x01          // the file is in use (entry flag 0x40)
#define HDC_REMARK_USED_BY_KEPT 0x02    // a kept file uses it
#define HDC_REMARK_DISC_IMAGE 0x04      // it lies in a disc-image folder
#define HDC_REMARK_FOREIGN 0x08         // not ours and outside every program folder of the maker
#define HDC_REMARK_DOWNLOADED 0x10      // it lies in a download folder
#define HDC_REMARK_PART_OF_MEDIA 0x20   // a wave project or ".WAV" of a media file worth keeping
#define HDC_REMARK_REQUIRES_OTHERS 0x40 // a disc project that requires files with remarks

// 0 for a null entry or one without file-name object. Related entries (the parent, required
// files) are examined too; an entry met again while it is being examined adds nothing, so a
// cycle of parents or required files ends.
int ComputeRemarkFlags(IDelFile* entry);
// TRUE for a null entry, one without file-name object, or no remarks.
BOOL HasNoRemarks(IDelFile* entry);
// The explanation for the lowest set bit of flags (with its lines of related files); empty
// for 0.
CString RemarkTextForFlags(IDelFile* entry, int flags);

// The result list as the remarks walk it: its items' entries depth-first (null for an item
// without entry).
using CHDCResultEntries = std::vector<IDelFile*>;

// The remark of one entry, or, without entry, whether any result has remarks.
// out := header (or "Aucune remarque." without header). With an entry that has remarks:
// out := header + (its path line when withFileLine) + the remark text, TRUE. Without entry:
// at the first result with remarks out := the hint to see all remarks, TRUE. results may be
// null (no list).
BOOL BuildRemarks(CString& out, const char* header, IDelFile* entry, BOOL withFileLine,
                  const CHDCResultEntries* results);
// Every result's path and remark, each followed by an empty line; empty without remarks.
// FALSE without result list.
BOOL CollectAllRemarks(CString& text, const CHDCResultEntries* results);
