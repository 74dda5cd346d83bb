// The disk-space check before hard-disk projects are created.
#include "model/ProjektDiskSpace.h"

#include "RuViCore/CoreFile.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/ListEntries.h"
#include "model/records/ProjektInfo.h"

#include <cstdio>

// Estimates the bytes a described project needs and compares them with the free space of its
// folder. The estimate returns 0 for a null description or a negative count or length, and
// CheckDiskSpaceForProjekt relies on that figure once it has found the folder and its drive root.
// The user decides only when space is short; a missing folder is reported and refused without a
// question.
int64_t EstimateProjektDiskBytes(const ProjektInfo* project, const ProjektDescription* d, int32_t count) {
    if (!d || count < 0 || d->pd_Sample.sd_Length < 0)
        return 0;
    const uint32_t kind = d->pd_Sample.sd_Flags;
    const int bits = d->pd_Sample.sd_Bits;
    // A bit depth outside 0..32 counts as 0 bytes per sample, which leaves only the fixed header
    // parts in the result.
    const int64_t bytesPerSample = bits >= 0 && bits <= 32 ? FileBytesPerSampleFromBits(bits) : 0;
    int64_t a = bytesPerSample * count * static_cast<int64_t>(d->pd_Sample.sd_Length);
    if (kind & SI_STEREO)
        a *= 2;
    // Returns before the header parts below. With 2 bytes per sample, 2 stereo tracks and length
    // 48000, a is 384000 and the result 3000 + 48000 = 51000.
    if (kind & SI_NOFILE)
        return a / 128 + a / 8;
    int64_t bytes = a;
    if (kind & SI_HARDDISK)
        bytes += a / 128;
    if (project)
        bytes += 36;
    if ((kind & SI_HARDDISK) && (kind & SI_WAVE))
        bytes += 40 * static_cast<int64_t>(count);
    return bytes;
}

bool CheckDiskSpaceForProjekt(const ProjektInfo* project, const ProjektDescription* d, int32_t count,
                              int32_t flag) {
    (void)flag;
    if (!d)
        return false;
    const char* folder = d->pd_Folder ? d->pd_Folder : "";
    // Every path has a mounted root here: the folder itself must be there to be written.
    char root[MAX_PATH] = "";
    // The order matters: root is filled last and is used by the log line and the question below.
    if (!folder[0] || !IsDirectory(folder) || !GetDriveRootOfPath(folder, root)) {
        char text[MAX_PATH + 128];
        std::snprintf(text, sizeof text, "%s: %s !", folder, LoadResString(IDS_PATH_NOT_FOUND));
        RequesterMessage(text);
        return false;
    }
    const int64_t needed = EstimateProjektDiskBytes(project, d, count);
    const int64_t available = GetDiskFreeBytesOfFolder(folder);
    TraceLog("Diskfree %s: %I64d MBytes\n", root, static_cast<long long>(available / (1024 * 1024)));
    // A negative free size also fails this test, so the user is asked and the text shows 0 free
    // bytes.
    if (available >= needed + 1000)
        return true;
    char freeText[32];
    char neededText[32];
    FormatGroupedNumber64(available < 0 ? 0 : available, freeText);
    FormatGroupedNumber64(needed, neededText);
    char text[1024];
    std::snprintf(text, sizeof text, LoadResString(IDS_DISK_SPACE_QUESTION), root, freeText, neededText);
    return AskQuestion(text, IDS_BUTTON_GO_ON, 1583, MB_ICONEXCLAMATION) == 1;
}
