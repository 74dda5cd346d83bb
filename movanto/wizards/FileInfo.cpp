// The cache of media file length information and the lengths of files inside arrangements.
#include "wizards/FileInfo.h"

#include "Formate/import/audi_OGG.h"
#include "Formate/import/audr_mp3.h"
#include "RuViCore/NumericHelpers.h"
#include "core/Logger.h"
#include "core/ProgramOptionBits.h"
#include "core/TextHelpers.h"
#include "model/ListEntries.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/MediaTypeDetection.h"
#include "imaging/WaveDecoder.h"
#include "video/PhotoProjects.h"
#include "video/SampleReaders.h"
#include "wizards/HarmonyFiles.h"
#include "wizards/SmartPreviewFunctions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace modelwalk;

namespace {

// Answers how long a media file is, at which rate, in which format and at what tempo, and how long
// it becomes inside an arrangement. Records of files sit in a bounded linked list keyed by name;
// GetFileInfo finds or creates them, and the format and length queries fill them in on demand.
// Files of some types get a record that is not kept, so callers hand each record to
// FreeUncachedFileInfo when done. QueryLengthAndRate prefers a loaded project to the file itself.
// GetFileLengthInArrangement then combines length, rate and tempo. The cache and the remembered
// tempos are unguarded globals of the GUI thread.
const char kSource[] = "SmartPreviewObject";

// A doubly linked list that owns its records. The newest is at head; tail is the next to be
// dropped.
struct Cache {
    CFileInfo* head = nullptr;
    CFileInfo* tail = nullptr;
    int count = 0;
    ~Cache() { Clear(); }
    void Clear() {
        while (head) {
            CFileInfo* next = head->next;
            delete head;
            head = next;
        }
        tail = nullptr;
        count = 0;
    }
    // Takes the record out without deleting it. A missing neighbour means that head or tail itself
    // has to move.
    void Unlink(CFileInfo* r) {
        (r->prev ? r->prev->next : head) = r->next;
        (r->next ? r->next->prev : tail) = r->prev;
        r->next = r->prev = nullptr;
        --count;
    }
    void PushFront(CFileInfo* r) {
        r->next = head;
        r->prev = nullptr;
        (head ? head->prev : tail) = r;
        head = r;
        ++count;
    }
};
Cache g_cache; // GUI thread only

// Records of type 0 and -1 to -3 are not kept, so the type of such a file is determined anew at
// the next call.
bool IsCachedType(int32_t type) {
    return !(type == 0 || (type >= -3 && type <= -1));
}

// Types whose format ReadWaveIFI is asked for. 21, 23 and 25 lie between the ranges but do not
// belong.
bool IsWaveType(int32_t type) {
    return (type >= 10 && type <= 20) || type == 22 || type == 24 || (type >= 26 && type <= 30) || type == 40;
}

// Milliseconds to frames, rounded to the nearest: 5000 ms at 44100 give 220500.
int32_t MsAtRate(double ms, int32_t rate) {
    return int32_t(std::lround(ms * rate / 1000.0));
}

int32_t CurrentRate() {
    const int32_t rate = GetCurrentSampleRate();
    return rate > 0 ? rate : 48000;
}

// Compares from the last dot on and ignores case; the extension is passed with its dot.
bool HasFileExtension(const char* name, const char* extension) {
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    return dot && strcasecmp(dot, extension) == 0;
}

std::string g_lastPoolFile, g_lastBpmInf; // GUI thread only
double g_poolTempo = -1.0;                // GUI thread only
double g_lastTempo = -1.0;                // GUI thread only

} // namespace

// The record owns its IFI, so it must come from new and not be shared.
CFileInfo::~CFileInfo() {
    delete ifi;
}

// Returns a record owned by the cache, or by the caller if its type is not cached;
// FreeUncachedFileInfo tells the two apart. A cached pointer is good until the record is pushed
// out or the cache cleared, so it should not be stored.
CFileInfo* GetFileInfo(const char* fileName, bool create) {
    if (!fileName || !*fileName)
        return nullptr;
    // A hit leaves the order alone: records are dropped by age and not by last use. Names are
    // compared without regard to case.
    for (CFileInfo* r = g_cache.head; r; r = r->next)
        if (r->name.CompareNoCase(fileName) == 0)
            return r;
    if (!create)
        return nullptr;
    auto* record = new CFileInfo;
    record->name = fileName;
    // A WAVE file is known by its header, read once: the length comes from the same read.
    IFI wave{};
    // A .wav file whose header cannot be used falls through to the general type detection.
    if (HasFileExtension(fileName, ".wav") && ReadWaveIFI(fileName, &wave)) {
        record->type = 40;
        record->ifi = new IFI(wave);
    } else {
        record->type = GetIFITypeOfFile(fileName, kSource, __LINE__);
    }
    if (!IsCachedType(record->type))
        return record;
    g_cache.PushFront(record);
    // The new record is at the front, so the oldest ones go from the back until the limit holds.
    while (g_cache.count > FILEINFO_CACHE_SIZE) {
        CFileInfo* last = g_cache.tail;
        g_cache.Unlink(last);
        delete last;
    }
    return record;
}

void FreeUncachedFileInfo(CFileInfo* record) {
    if (!record)
        return;
    // Compares addresses and reads nothing from the record, then deletes it if the cache does not
    // hold it. After this call an uncached record is gone, so callers copy what they need
    // beforehand.
    for (CFileInfo* r = g_cache.head; r; r = r->next)
        if (r == record)
            return;
    delete record;
}

int GetFileInfoCacheCount() {
    return g_cache.count;
}

void ClearFileInfoCache() {
    g_cache.Clear();
}

bool ReadWaveIFI(const char* fileName, IFI* out) {
    // The chunk heads and the format only: no sample data is read.
    CWaveDecoder wave;
    if (!out || !fileName || !wave.Open(fileName))
        return false;
    const TWaveFormat& f = wave.Format();
    // Without channels, rate or bits there is no usable wave format (and nothing to divide by).
    if (f.bitsPerSample == 0 || f.bitsPerSample > 32 || f.channels == 0 || f.sampleRate == 0)
        return false;
    const int64_t held = wave.DataHeld();
    out->ifi_Type = 40;
    out->ifi_Bits = f.bitsPerSample;
    // Bytes of the container, 4 for anything above 16 bits. For 24 bits this is not the 3 bytes
    // per sample of the file; GetIFILenSamples takes care of that.
    out->ifi_Bytes = f.bitsPerSample <= 8 ? 1 : (f.bitsPerSample <= 16 ? 2 : 4);
    out->ifi_Mode = f.channels;
    // The field has 32 bits, so more than 2 GB of data is held to INT32_MAX.
    out->ifi_Size = held > INT32_MAX ? INT32_MAX : int32_t(std::max<int64_t>(held, 0));
    out->ifi_Rate = int32_t(f.sampleRate);
    out->ifi_Flags = f.channels == 1 ? 96 : 160;
    return true;
}

// With create false, just files already in the cache are answered and a miss is not logged. out
// may be null when the caller merely wants to know whether there is a format.
bool GetIFIEx(const char* fileName, IFI* out, bool create) {
    CFileInfo* record = GetFileInfo(fileName, create);
    bool ok = false;
    if (record) {
        // A record can be of a wave type without having its format, for instance when the type
        // came from the general detection. The header is then read and kept with the record.
        if (!record->ifi && IsWaveType(record->type)) {
            IFI read{};
            if (ReadWaveIFI(fileName, &read))
                record->ifi = new IFI(read);
        }
        if (record->ifi) {
            if (out)
                *out = *record->ifi;
            ok = true;
        }
        FreeUncachedFileInfo(record);
    }
    if (!ok && create)
        TraceLog("%s(%ld) GetIFI ERROR: FileInfo for %s doesn't exist or unable to GetIFI for that file\n",
                 kSource, int32_t(807), fileName ? fileName : "");
    return ok;
}

bool GetIFI(const char* fileName, IFI* out) {
    return GetIFIEx(fileName, out, true);
}

void SetIFI(const char* fileName, int32_t bits, int32_t bytes, int32_t size, int32_t mode, int32_t rate,
            int32_t type, int32_t flags) {
    // A value of -1 leaves its field as it is; in a new IFI the fields start at 0. The values last
    // as long as the record, so for an uncached type they are gone when it is freed below.
    CFileInfo* record = GetFileInfo(fileName, true);
    if (!record) {
        TraceLog("%s(%ld) SetIFI ERROR: FileInfo for %s doesn't exist or unable to SetIFI for that file\n",
                 kSource, int32_t(839), fileName ? fileName : "");
        return;
    }
    if (!record->ifi)
        record->ifi = new IFI{};
    IFI& i = *record->ifi;
    auto set = [](int32_t& field, int32_t value) {
        if (value != -1)
            field = value;
    };
    set(i.ifi_Bits, bits);
    set(i.ifi_Bytes, bytes);
    set(i.ifi_Size, size);
    set(i.ifi_Mode, mode);
    set(i.ifi_Rate, rate);
    set(i.ifi_Type, type);
    set(i.ifi_Flags, flags);
    FreeUncachedFileInfo(record);
}

// For a format read by ReadWaveIFI this is the number of channels; 0 means that no format was
// found.
int32_t GetIFIMode(const char* fileName, bool create) {
    IFI i{};
    return GetIFIEx(fileName, &i, create) ? i.ifi_Mode : 0;
}

// The length in frames. Missing values are filled in and the type may change in the caller's
// structure, so pass a copy if it must stay as it is.
int32_t GetIFILenSamples(IFI* ifi) {
    if (!ifi)
        return -1;
    // Outside types 10 to 40 the size is taken as the length without conversion.
    if (ifi->ifi_Type < 10 || ifi->ifi_Type > 40)
        return ifi->ifi_Size;
    if (ifi->ifi_Bytes <= 0 && ifi->ifi_Bits > 0)
        ifi->ifi_Bytes = BytesPerSampleFromBits(ifi->ifi_Bits);
    if (ifi->ifi_Bytes <= 0)
        ifi->ifi_Bytes = 2;
    if (ifi->ifi_Mode <= 0)
        ifi->ifi_Mode = 2;
    int32_t bytes = ifi->ifi_Bytes;
    // Packed 24-bit samples take 3 bytes whatever ifi_Bytes says: 288000 bytes in stereo are
    // 288000 / (2 * 3) = 48000 frames, where 4 bytes would give 36000.
    if (ifi->ifi_Bits == 24) {
        ifi->ifi_Type = ifi->ifi_Mode == 1 ? 28 : 27;
        bytes = 3;
    }
    return int32_t(int64_t(ifi->ifi_Size) / (int64_t(ifi->ifi_Mode) * bytes));
}

HRESULT CFileInfo::GetFileLengthInfoFromFile(CFileInfo* record, int32_t* length, int32_t* rate) {
    if (!record || !length || !rate)
        return E_POINTER;
    const char* name = record->name;
    const int32_t type = record->type;
    if (IsWaveType(type)) {
        if (!record->ifi) {
            IFI read{};
            if (!ReadWaveIFI(name, &read))
                return E_FAIL;
            record->ifi = new IFI(read);
        }
        // Works on a copy because GetIFILenSamples writes into its argument; the cached format
        // stays as read.
        IFI copy = *record->ifi;
        *length = GetIFILenSamples(&copy);
        *rate = copy.ifi_Rate;
        return *rate > 0 ? S_OK : E_FAIL;
    }
    switch (type) {
    case 45:
    case 46:
    case 47:
    case 112:
    case 113:
    case 114:
    case 115:
    case 116:
    case 118:
    case 119: {
        // This length counts at the current rate, so a negative one or one beyond 32 bits is
        // refused and not cut off.
        const int64_t samples = GetMediaFileLengthByName(name, GetCurrentArrangement());
        if (samples < 0 || samples > INT32_MAX)
            return E_FAIL;
        *length = int32_t(samples);
        *rate = CurrentRate();
        return S_OK;
    }
    case 51:
        *length = GetDefaultPhotoDuration(GetCurrentArrangement());
        *rate = CurrentRate();
        return S_OK;
    case 104:
        *rate = CurrentRate();
        *length = *rate; // one second
        return S_OK;
    case 105: {
        if (!HasFileExtension(name, ".MP3"))
            return E_FAIL;
        int32_t r = -1;
        // A length of 0 means failure. Larger values than the signed result can hold are limited
        // to INT32_MAX.
        const uint32_t n = GetMP3LengthAndRate(name, &r);
        if (n == 0 || r <= 0)
            return E_FAIL;
        *length = int32_t(std::min<uint32_t>(n, INT32_MAX));
        *rate = r;
        return S_OK;
    }
    case 111:
        *rate = CurrentRate();
        *length = MsAtRate(5000, *rate);
        return S_OK;
    case 124: {
        int32_t r = -1;
        const uint32_t n = GetOggLengthAndRate(name, &r);
        if (n == 0 || r <= 0)
            return E_FAIL;
        *length = int32_t(std::min<uint32_t>(n, INT32_MAX));
        *rate = r;
        return S_OK;
    }
    // These have no length, and the rate is not written. QueryLengthAndRate passes in -1 and so
    // reports -1 for both.
    case 200:
    case 201:
    case 203:
        *length = 0;
        return S_OK;
    case 206:
    case 207:
        *rate = CurrentRate();
        *length = MsAtRate(3000, *rate);
        return S_OK;
    case 123:
    case 125:
        return E_NOTIMPL;
    // Known types without a length fail quietly; the default branch below also logs, so that a new
    // type is noticed.
    case 0:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 43:
    case 44:
    case 48:
    case 49:
    case 50:
    case 52:
    case 53:
    case 60:
    case 61:
    case 100:
    case 101:
    case 102:
    case 106:
    case 108:
    case 120:
    case 121:
    case 122:
    case 126:
    case 127:
    case 204:
    case 205:
    case -3:
    case -2:
    case -1:
        return E_FAIL;
    default:
        TraceLog("%s(%ld) CFileInfo::GetFileLengthInfoFromFile ERROR: file %s has unknown file type = %ld\n",
                 kSource, int32_t(666), name, type);
        return E_FAIL;
    }
}

namespace {
// Length and rate of a file, from a loaded project or read once from the file.
void QueryLengthAndRate(const char* fileName, int32_t* length, int32_t* rate) {
    *length = *rate = -1;
    // Results are kept in the record, with state telling their source. A length from a project is
    // reused without another lookup while the record is cached. One from the file gives way as
    // soon as a project for that file is found.
    CFileInfo* record = GetFileInfo(fileName, true);
    if (!record)
        return;
    const bool fromProject = (record->state & FILEINFO_FROM_PROJECT) != 0;
    if (!fromProject) {
        if (ProjektInfo* project = FindProjektForFileOrPrv(fileName)) {
            // The rate of -1 asks for no conversion: the length counts at the project's own rate,
            // which is stored beside it.
            record->length = GetProjektLengthAtRate(project, -1);
            record->rate = project->pi_Periods;
            record->state |= FILEINFO_FROM_PROJECT;
        } else if (!(record->state & FILEINFO_FROM_FILE)) {
            int32_t l = -1, r = -1;
            if (CFileInfo::GetFileLengthInfoFromFile(record, &l, &r) == S_OK) {
                record->length = l;
                record->rate = r;
            }
            // Set after a failure too, so a file that cannot be measured is not opened again while
            // its record is cached.
            record->state |= FILEINFO_FROM_FILE;
        }
    }
    *length = record->length;
    *rate = record->rate;
    // Values from the file count as a pair: unless both are positive, both are reported as -1.
    // Those from a project pass unchanged, even a length of 0.
    if (!fromProject && (record->state & FILEINFO_FROM_PROJECT) == 0 &&
        !(record->length > 0 && record->rate > 0))
        *length = *rate = -1;
    FreeUncachedFileInfo(record);
}
} // namespace

// Frames at the file's own rate, to be read together with GetFileSampleRate; -1 when unknown.
int32_t GetFileLengthSamples(const char* fileName) {
    int32_t length, rate;
    QueryLengthAndRate(fileName, &length, &rate);
    return length;
}

int32_t GetFileSampleRate(const char* fileName) {
    int32_t length, rate;
    QueryLengthAndRate(fileName, &length, &rate);
    return rate;
}

ProjektInfo* FindProjektForFileOrPrv(const char* fileName) {
    if (!fileName || !*fileName)
        return nullptr;
    if (ProjektInfo* p = FindProjektForPath(fileName))
        return p;
    // A project may be loaded under the file's name with the extension .PRV: for song.wav,
    // song.PRV is tried next.
    const CString prv = SetFileExtensionString(CString(fileName), ".PRV");
    return FindProjektForPath(prv);
}

int32_t GetProjektLengthAtRate(ProjektInfo* project, int32_t rate) {
    if (!project)
        return 0;
    // An empty stretch before the first object does not count. Objects from 48000 to 144000 give
    // 96000, which at 48000 Hz converted to 44100 becomes 88200.
    const int32_t length = GetEndOfLastObject(project, 0) - GetStartOfFirstObject(project);
    if (rate > 0 && rate != project->pi_Periods && project->pi_Periods > 0)
        return int32_t(std::lround(double(length) * rate / project->pi_Periods));
    return length;
}

double GetPoolTempo(const char* fileName) {
    // Repeated questions about the same file are answered without touching the disk.
    if (!fileName || g_lastPoolFile == fileName)
        return g_poolTempo;
    if (!*fileName)
        return -1.0;
    g_lastPoolFile = fileName;
    CString bpm;
    if (!GetBpmInfPath(fileName, &bpm, 1))
        return g_poolTempo;
    // Different files can lead to the same INF file, whose tempo is then already known.
    if (g_lastBpmInf == bpm.GetString())
        return g_poolTempo;
    g_lastBpmInf = bpm.GetString();
    char buffer[100] = {};
    GetPrivateProfileStringA("Tempo", "BPM", "", buffer, sizeof buffer, bpm);
    // Without a BPM entry the tempo is -1, which FitTempoRatio treats as no tempo.
    g_poolTempo = buffer[0] ? std::atof(buffer) : -1.0;
    return g_poolTempo;
}

// Both names have to go: if the INF name stayed, the next GetPoolTempo could stop at it and return
// -1 without reading the file.
void ForgetPoolTempo() {
    g_lastPoolFile.clear();
    g_lastBpmInf.clear();
    g_poolTempo = -1.0;
}

double GetMediaFileTempo(const char* fileName) {
    if (!fileName)
        return g_lastTempo;
    // A loaded project knows its tempo better than the INF file: an arrangement by its BPM field,
    // any other project by its beat information.
    if (ProjektInfo* p = FindProjektForFileOrPrv(fileName))
        g_lastTempo = IsArrangement(p) ? p->pi_BPM : GetBeatInfoValue(p, 0);
    else
        g_lastTempo = GetPoolTempo(fileName);
    return g_lastTempo;
}

double FitTempoRatio(double arrangementTempo, double fileTempo) {
    // Written as a negation so that NaN also ends here.
    if (!(arrangementTempo >= 2.0) || !(fileTempo >= 2.0))
        return 1.0;
    // Doubles or halves the file's tempo until the ratio lies between 0.5 and 2. For 120 against
    // 50, 2.4 is too much, so 50 becomes 100 and the result is 1.2. For 60 against 140, 140
    // becomes 70 and the result is about 0.86. The limit of 100 steps ends the loops for infinite
    // values, which the last test turns into 1.0.
    for (int i = 0; i < 100 && arrangementTempo / fileTempo > 2.0; ++i)
        fileTempo *= 2.0;
    for (int i = 0; i < 100 && arrangementTempo / fileTempo < 0.5; ++i)
        fileTempo /= 2.0;
    const double ratio = arrangementTempo / fileTempo;
    return ratio >= 0.5 && ratio <= 2.0 ? ratio : 1.0;
}

double GetTempoRatio(ProjektInfo* arrangement, double fileTempo) {
    // Without a valid tempo on both sides, or with no tempo objects in the arrangement, nothing is
    // stretched.
    if (!arrangement || !IsValidBpm(arrangement->pi_BPM) || CountObjectsWithTempo(arrangement) <= 0 ||
        !IsValidBpm(fileTempo))
        return 1.0;
    return FitTempoRatio(arrangement->pi_BPM, fileTempo);
}

int32_t GetFileLengthInArrangement(ProjektInfo* arrangement, const char* fileName) {
    const int32_t length = GetFileLengthSamples(fileName);
    if (!arrangement)
        arrangement = GetCurrentArrangement();
    if (!arrangement)
        return length;
    double factor = 1.0;
    const int32_t rate = GetFileSampleRate(fileName);
    // The factor says how many source frames one arrangement frame uses up, so the length is
    // divided by it. 441000 frames at 44100 Hz in a 48000 Hz arrangement have the factor 0.91875
    // and become about 480000; a tempo ratio of 1.2 shortens that to about 400000.
    if (rate > 0 && arrangement->pi_Periods > 0 && rate != arrangement->pi_Periods)
        factor = double(rate) / arrangement->pi_Periods;
    if (!(WizardProgramOptions2() & PROGRAM_OPTION2_NO_TEMPO_MATCHING)) {
        factor *= GetTempoRatio(arrangement, GetMediaFileTempo(fileName));
        if (!(factor > 0))
            factor = 1.0;
    }
    // An unknown length of -1 is returned as it is and not scaled, as is any length when the
    // factor is practically 1.
    if (DoublesNearlyEqual(factor, 1.0, 1e-6) || length <= 0)
        return length;
    return int32_t(double(length) / factor);
}

void SetSourceProjectFlags(ProjektInfo* arrangement, uint32_t flagBits, uint32_t sampleKindMask) {
    // Marks the projects that the arrangement's objects refer to. A mask of 0 takes objects of
    // every kind. Bits are added and none is cleared, so a project used by several objects can be
    // met more than once.
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t))
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o))
            if (o->ple_PI && (sampleKindMask == 0 || (KindOf(o) & sampleKindMask)))
                o->ple_PI->pi_Flags |= flagBits;
}
