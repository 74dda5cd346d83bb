// Harmony of arrangement objects and harmony variant paths.
#include "wizards/ObjectHarmony.h"

#include "RuViCore/CoreFile.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "wizards/SoundPoolInfo.h"

#include <cstdio>
#include <cstring>

using namespace modelwalk;

// Works out which harmony an object or a position in an arrangement has, and converts between the
// file names of harmony variants. An object's number comes from its source file name, its own or
// else its project's, and counts only if the object is a harmony loop. HarmonyAtPosition walks
// tracks and objects for the first such number. The path functions split a name into folder, base,
// digit and extension and put it together again with another digit.
CString GetObjectSourceFileName(const PlayListEntry* object) {
    if (!object)
        return CString();
    if (object->ple_SourceFileName[0])
        return CString(object->ple_SourceFileName);
    if (object->ple_PI && object->ple_PI->pi_SourceFileName[0])
        return CString(object->ple_PI->pi_SourceFileName);
    return CString();
}

bool IsHarmonyLoopObject(const PlayListEntry* object) {
    if (!object)
        return false;
    if (object->ple_Flags2 & PLE2_HARMONY_LOOP)
        return true;
    if (object->ple_Block48) {
        int32_t last = -1;
        // The block must be at least 48 bytes long. memcpy reads the value without asking for any
        // alignment.
        std::memcpy(&last, static_cast<const char*>(object->ple_Block48) + 44, sizeof last);
        return last >= 0;
    }
    return false;
}

int GetObjectHarmony(const PlayListEntry* object) {
    if (!IsHarmonyLoopObject(object))
        return -1;
    // Stays -1 if the parser sets nothing; a parsed 0 also counts as no harmony.
    int number = -1;
    ParseLoopFileName(GetObjectSourceFileName(object), nullptr, nullptr, &number);
    return number > 0 ? number : -1;
}

int HarmonyAtPosition(ProjektInfo* arrangement, int position) {
    if (!arrangement)
        arrangement = GetCurrentArrangement();
    if (!arrangement)
        return -1;
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t))
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o)) {
            // The end is exclusive: an object from 0 to 100 covers 99 but not 100, so of two
            // adjoining objects just the later one matches at the seam.
            if ((o->ple_Flags & PLE_SMART_PREVIEW) || o->ple_StartZeit > position ||
                position >= o->ple_EndZeit)
                continue;
            const int h = GetObjectHarmony(o);
            // An object without a harmony does not end the search; the first one with a number
            // wins, in track order.
            if (h != -1)
                return h;
        }
    return -1;
}

// Returns true in every case, so the result does not tell whether the path changed. The buffer
// behind path must hold 260 characters, since strncpy pads with zeros up to the limit.
bool AdaptPathToHarmony(CSoundPoolInfoInterface& catalogue, ProjektInfo* arrangement, int position,
                        char* path) {
    int pool = -1, instrument = -1, loop = -1, harmony = -1;
    if (!path || !catalogue.LocateFile(CString(path), &pool, &instrument, &loop, &harmony))
        return true;
    if (!catalogue.HasHarmonies(pool, instrument))
        return true;
    int h = catalogue.GetHarmonyAtPosition(arrangement, position);
    // No harmony at the position (-1) or a number above 7 selects variant 1.
    if (h < 0 || h > 7)
        h = 1;
    const CString variant = catalogue.GetLoopFilePath(pool, instrument, loop, h, nullptr);
    // With no variant path the caller's path stays as it was.
    if (!variant.IsEmpty()) {
        std::strncpy(path, variant, 259);
        path[259] = 0;
    }
    return true;
}

CSoundPoolInfoInterface* GetActiveSoundPoolInfo() {
    // No explorer configuration offers the catalogue interface.
    return nullptr;
}

void MarkObjectHarmonyCapable(PlayListEntry* object) {
    if (!object || (object->ple_Flags2 & PLE2_HARMONY_LOOP))
        return;
    const CString name = GetObjectSourceFileName(object);
    if (name.IsEmpty())
        return;
    CSoundPoolInfoInterface* catalogue = GetActiveSoundPoolInfo();
    if (!catalogue)
        return;
    int pool = -1, instrument = -1, harmony = -1;
    if (catalogue->LocateFile(name, &pool, &instrument, nullptr, &harmony) &&
        catalogue->HasHarmonies(pool, instrument))
        object->ple_Flags2 |= PLE2_HARMONY_LOOP;
}

// "D:/Pool/kick3.wav" gives "D:/Pool/", "kick", 3 and ".wav". Outputs may be null and are written
// on success alone.
bool ParseHarmonyVariantPath(const char* path, CString* folder, CString* base, int* number,
                             CString* extension) {
    const CString p = NormalizePoolPath(path);
    const int slash = p.ReverseFind('/');
    const CString dir = slash < 0 ? CString() : p.Left(slash + 1);
    const CString file = p.Mid(slash + 1);
    const int dot = file.ReverseFind('.');
    const CString name = dot < 0 ? file : file.Left(dot);
    const CString ext = dot < 0 ? CString() : file.Mid(dot);
    // Two characters are needed for the digit and the one before it, so the base is never empty.
    if (name.GetLength() < 2)
        return false;
    const char last = name[name.GetLength() - 1], before = name[name.GetLength() - 2];
    // One digit from 1 to 7 is accepted: "kick8" fails, and so does "kick12" because a digit
    // precedes the 2.
    if (last < '1' || last > '7' || (before >= '0' && before <= '9'))
        return false;
    if (number)
        *number = last - '0';
    if (folder)
        *folder = dir;
    if (base)
        *base = name.Left(name.GetLength() - 1);
    if (extension)
        *extension = ext;
    return true;
}

CString MakeHarmonyVariantPath(const char* folder, const char* base, int number, const char* extension) {
    CString out = NormalizePoolPath(folder);
    if (!out.IsEmpty() && out[out.GetLength() - 1] != '/')
        out.AppendChar('/');
    out.AppendFormat("%s%d%s", base ? base : "", number, extension ? extension : "");
    return out;
}

// Returns the number in the given path, while the highest existing one goes to out. With
// "kick2.wav" given and variants 1 to 5 on disk, it returns 2 and sets out to 5.
int FindHighestHarmonyVariant(const char* path, int* out) {
    CString folder, base, extension;
    int number = -1;
    if (!ParseHarmonyVariantPath(path, &folder, &base, &number, &extension))
        return -1;
    if (out)
        for (int n = 7; n >= 0; --n)
            if (CoreFileExists(MakeHarmonyVariantPath(folder, base, n, extension))) {
                *out = n;
                break;
            }
    return number;
}
