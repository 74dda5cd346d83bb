/*
 * Recognises transition plug-ins by an exported entry point or a description file, ties them to
 * samples and mixes two video frames through them. RegisterVfxHostServices hands these functions
 * to the engine, after which a path can become an effect project whose sample keeps the module,
 * entry and description in a map under g_samplesLock. To mix a frame, the holder's sample is
 * looked up, a render record is built or reused, and either the legacy entry or the holder's
 * instance does the work. A mix holds the plug-in lock throughout, and freeing an object's plug-in
 * data enters the same lock.
 */
#include "vfx/VfxPluginHost.h"

#include "Formate/import/ImportModuleTests.h"
#include "RuViCore/CoreMemory.h"
#include "shell/AppObject.h"
#include "core/ComponentLibrary.h"
#include "core/IniFileReader.h"
#include "core/Logger.h"
#include "core/PathsFolderSetting.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "dialogs/SkinnedRequesters.h"
#include "frames/PictureFiles.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectLoaderSeam.h"
#include "video/AntiCropping.h"
#include "video/VideoEngine.h"
#include "vfx/LegacyPluginHost.h"
#include "vfx/PluginLock.h"
#include "vfx/Vfx3dManagerLink.h"
#include "vfx/VfxPluginInstance.h"

#include <objbase.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>

const GUID IID_IWOXVFXPlugin = {0x28D064C4, 0xE5A1, 0x42D3, {0xA0, 0x0C, 0x4A, 0xAB, 0x58, 0x47, 0x0F, 0xED}};

namespace {

constexpr char kUnit[] = "VfxPluginHost.cpp";

// Compares without regard to case. The cast to unsigned char is needed because tolower is
// undefined for negative values. Strings match only when both end together, so "ab" and "abc"
// differ.
bool SameText(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// Copies what fits, always terminated.
void Copy(char* to, size_t size, const char* from) {
    // The size must be at least 1, or size - 1 would wrap. With a size of 8, a text of ten
    // characters keeps its first seven; a null text gives an empty string.
    const size_t n = from ? std::min(std::strlen(from), size - 1) : 0;
    if (n)
        std::memcpy(to, from, n);
    to[n] = 0;
}

bool ParseGuid(const char* text, GUID* out) {
    char16_t wide[64] = {};
    const size_t length = std::strlen(text);
    // At most 62 characters are taken, so the loop below, which also copies the terminating zero,
    // stays within the 64 elements.
    if (length == 0 || length >= 63)
        return false;
    for (size_t i = 0; i <= length; ++i)
        wide[i] = static_cast<unsigned char>(text[i]);
    return SUCCEEDED(CLSIDFromString(wide, out));
}

std::string ExtensionOf(const char* path) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    const char* slash = path ? std::max(std::strrchr(path, '/'), std::strrchr(path, '\\')) : nullptr;
    // A dot counts only after the last separator: "x.y/tile" has no extension, while
    // "x.y/tile.T3D" gives ".T3D".
    return dot && (!slash || dot > slash) ? std::string(dot) : std::string();
}

// Reads all fields even after one has failed and returns whether the description can be used. When
// out is given it is filled in either case, so callers must go by the result.
bool Parse(CWOXIniFileReader& ini, const std::string& extension, VfxPluginDescription* out) {
    VfxPluginDescription d;
    char text[1024];
    const char* s = VFX_PLUGIN_SECTION;
    d.version = ini.GetInt(s, "Version", 0);
    d.compatibleVersion = ini.GetInt(s, "CompatibleVersion", 0);
    bool valid = true;
    ini.GetString(s, "PluginType", "", text, sizeof text);
    // An unknown or missing word gives 0, which makes the description invalid; the creation kind
    // below works the same way.
    d.pluginType = SameText(text, "Transition") ? VFX_TYPE_TRANSITION
                   : SameText(text, "SingleFx") ? VFX_TYPE_SINGLEFX
                                                : 0;
    valid = valid && d.pluginType != 0;
    ini.GetString(s, "Interface", "", text, sizeof text);
    if (SameText(text, "IWOXVFXPlugin"))
        d.interfaceId = IID_IWOXVFXPlugin;
    else
        valid = false;
    ini.GetString(s, "Creation", "", text, sizeof text);
    d.creation = SameText(text, "CoCreate") ? VFX_CREATE_COCREATE
                 : SameText(text, "ComDll") ? VFX_CREATE_COMDLL
                                            : 0;
    valid = valid && d.creation != 0;
    ini.GetString(s, "DisplayName", "", text, sizeof text);
    Copy(d.displayName, sizeof d.displayName, text);
    ini.GetString(s, "ComDll", "", text, sizeof text);
    // A module name only: no folder may be named, and the name must fit.
    const bool plainName = text[0] && std::strlen(text) < sizeof d.comDll && !std::strpbrk(text, "/\\:") &&
                           std::strcmp(text, "..") != 0 && std::strcmp(text, ".") != 0;
    if (plainName)
        Copy(d.comDll, sizeof d.comDll, text);
    // Each kind of creation needs its own key: ComDll a plain module name, CoCreate a class id
    // that parses. A ComDll description without a RegKey is therefore valid.
    if (d.creation == VFX_CREATE_COMDLL && !plainName)
        valid = false;
    ini.GetString(s, "RegKey", "", text, sizeof text);
    const bool haveClass = ParseGuid(text, &d.classId);
    if (d.creation == VFX_CREATE_COCREATE && !haveClass)
        valid = false;
    if (!valid && (SameText(extension.c_str(), ".T3D") || SameText(extension.c_str(), ".M3D"))) {
        // Starts again from an empty description, so that no field read from the file survives
        // beside the fixed ones.
        d = VfxPluginDescription{};
        d.pluginType = VFX_TYPE_TRANSITION;
        d.creation = VFX_CREATE_COMDLL;
        d.interfaceId = IID_IWOXVFXPlugin;
        Copy(d.comDll, sizeof d.comDll, SameText(extension.c_str(), ".T3D") ? "tiles.dll" : "morph.dll");
        valid = true;
    }
    if (out)
        *out = d;
    return valid;
}

// ---- The plug-in data of samples ----
std::mutex g_samplesLock;
// Owns its values, which DetachPluginFromSample frees. The key is the sample's address, so an
// entry has to go before its sample does; otherwise a later sample at the same address would
// inherit the plug-in.
std::map<const SampleInfo*, VfxPluginSample*> g_samples;

std::string Canonical(const std::string& path) {
    std::error_code ec;
    // Resolves links and ".." as far as the path exists and accepts a tail that does not. An error
    // gives an empty string, which Inside rejects.
    const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
    return ec ? std::string() : p.string();
}

bool Inside(const std::string& file, const std::string& folder) {
    if (folder.empty() || file.empty())
        return false;
    // The closing slash makes whole folder names count: "/app/Plugins2/a.dll" is not inside
    // "/app/Plugins". The folder itself is not inside either.
    std::string f = folder;
    if (f.back() != '/')
        f += '/';
    return file.size() > f.size() && file.compare(0, f.size(), f) == 0;
}

bool IsVfxExtension(const char* path) {
    return HasExtension(path, ".VFX");
}

} // namespace

bool ReadPluginDescriptionText(const char* text, int32_t length, const char* extension,
                               VfxPluginDescription* out) {
    CWOXIniFileReader ini;
    if (!text || length < 0 || !ini.LoadFromBuffer(text, length))
        return false;
    return Parse(ini, extension ? extension : "", out);
}

bool ReadPluginDescription(const char* path, VfxPluginDescription* out) {
    if (!path)
        return false;
    CWOXIniFileReader ini;
    const std::string extension = ExtensionOf(path);
    if (!ini.Load(path)) {
        // An unreadable 3D file still gets its fixed description.
        if (SameText(extension.c_str(), ".T3D") || SameText(extension.c_str(), ".M3D"))
            return ReadPluginDescriptionText("", 0, extension.c_str(), out);
        return false;
    }
    return Parse(ini, extension, out);
}

bool IsVideoEffectPluginFile(const char* path) {
    if (!path || !*path)
        return false;
    // The module's export table is read from the file: recognising a file runs none of its code.
    if (win32::ModuleFileExports(path, "xEffect"))
        return true;
    // With a null out the description is only checked for validity.
    return HasExtension(path, ".VXX") && ReadPluginDescription(path, nullptr);
}

bool Is3DOrSeriesFile(const char* path) {
    return path && (HasExtension(path, ".M3D") || HasExtension(path, ".S3D"));
}

bool IsUsable3DFile(const char* path) {
    return path && HasExtension(path, ".T3D") && ReadPluginDescription(path, nullptr);
}

std::string GetStandardPluginFolder() {
    return ReadPathsFolderSetting("SlideDirectory", std::string(GetProgramFolder().GetString()) + "Plugins/");
}

std::string Get3DSeriesFolder() {
    // Falls back in steps: without a setting of its own the series folder is the plug-in folder,
    // which in turn defaults to Plugins below the program folder.
    return ReadPathsFolderSetting("3DTransitionSeriesDirectory", GetStandardPluginFolder());
}

bool IsInProgramPluginFolder(const char* path) {
    if (!path || !*path)
        return false;
    // File and folders are both made canonical before they are compared, so a path that leaves a
    // folder through ".." or a link is judged by where it really ends.
    const std::string file = Canonical(path);
    const std::string components = GetComponentFolder();
    for (const std::string& folder :
         {components + "/VfxPlugins", components + "/RegModule", std::string(GetProgramFolder().GetString()),
          GetStandardPluginFolder(), Get3DSeriesFolder()})
        if (Inside(file, Canonical(folder)))
            return true;
    return false;
}

bool AttachPluginToSample(SampleInfo* sample, const char* path) {
    // The length limit lets the folder and the name each fit a MAX_PATH buffer with its zero. The
    // sample keeps the plug-in it had on every failure, because the old one is detached only after
    // all tests have passed.
    if (!sample || !path || !*path || std::strlen(path) >= MAX_PATH)
        return false;
    auto data = std::make_unique<VfxPluginSample>();
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    SplitPathFolderFile(path, folder, name);
    data->folder = folder;
    data->name = name;
    // The exports are read from the file without loading it. That lets the folder test come first,
    // since LoadLibraryExA would already run the module's start code.
    if (win32::ModuleFileExports(path, "xEffect")) {
        if (!IsInProgramPluginFolder(path)) {
            TraceLog("%s(%ld) AttachPluginToSample: %s lies outside the plug-in folders - not loaded\n",
                     kUnit, int32_t(__LINE__), path);
            return false;
        }
        data->module = LoadLibraryExA(path, nullptr, 0);
        if (!data->module)
            return false;
        data->entry = reinterpret_cast<VfxEntryPoint>(
            reinterpret_cast<void (*)()>(GetProcAddress(data->module, "xEffect")));
        if (!data->entry) {
            FreeLibrary(data->module);
            return false;
        }
        Connect3DEffectDll(path, data->entry);
    } else {
        if (!HasExtension(path, ".VXX") && !HasExtension(path, ".T3D") && !HasExtension(path, ".M3D"))
            return false;
        if (!ReadPluginDescription(path, &data->description))
            return false;
        // A SingleFx description passes the parser but is refused here, as is one that asks for a
        // compatible version above 1.
        if (data->description.compatibleVersion > 1 || data->description.pluginType != VFX_TYPE_TRANSITION)
            return false;
        data->hasDescription = true;
    }
    // These are the two inputs and the output that MixThroughRenderRecord fills. They are asked
    // for now, so a plug-in that could not render is not attached.
    if (!GetVfxPixelMap(0) || !GetVfxPixelMap(1) || !GetVfxPixelMap(2)) {
        if (data->module)
            FreeLibrary(data->module);
        return false;
    }
    // Must come before the lock is taken: detaching takes g_samplesLock itself, and that mutex is
    // not recursive.
    DetachPluginFromSample(sample);
    std::lock_guard lock(g_samplesLock);
    g_samples[sample] = data.release();
    return true;
}

void DetachPluginFromSample(SampleInfo* sample) {
    VfxPluginSample* data = nullptr;
    {
        // The entry leaves the map under the lock, but the module is freed after it, because
        // FreeLibrary may run the module's own shutdown code.
        std::lock_guard lock(g_samplesLock);
        auto it = g_samples.find(sample);
        if (it == g_samples.end())
            return;
        data = it->second;
        g_samples.erase(it);
    }
    if (data->module)
        FreeLibrary(data->module);
    FreePictureDIB(data->picture);
    delete data;
}

const VfxPluginSample* GetPluginSample(const SampleInfo* sample) {
    // The lock covers only the lookup. The data still belongs to the map and is valid until the
    // sample is detached.
    std::lock_guard lock(g_samplesLock);
    auto it = g_samples.find(sample);
    return it == g_samples.end() ? nullptr : it->second;
}

ProjektInfo* LoadPluginSample(const char* path, ProjektInfo* arrangement) {
    if (!path || !*path || std::strlen(path) >= MAX_PATH)
        return nullptr;
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    SplitPathFolderFile(path, folder, name);
    ProjektDescription d;
    // The plug-in is wrapped in a one-track wave project of length 0, whose only sample carries
    // it. The sample rate follows the arrangement when that has a positive one, and otherwise
    // keeps the default.
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_TrackCount = 1;
    d.pd_Sample.sd_Flags = SI_EFFECTLIB;
    d.pd_Sample.sd_Length = 0;
    d.pd_SampleRate = arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : d.pd_SampleRate;
    d.pd_FileName = name;
    d.pd_Folder = folder;
    ProjektInfo* project = NewProjekt(&d, 0);
    SampleInfo* sample = project ? modelwalk::FirstTrack(project) : nullptr;
    // Without its plug-in the project is of no use and is deleted again, so the caller gets either
    // a complete project or null.
    if (!sample || !AttachPluginToSample(sample, path)) {
        if (project)
            DeleteProjekt(project);
        return nullptr;
    }
    project->pi_LoopEnd = -1;
    return project;
}

// ---- Per-object data ----

VfxEffectRecord* GetObjectLegacyRecord(PlayListEntry* holder) {
    if (!holder)
        return nullptr;
    // Only samples with an entry point have a legacy record; one known by its description alone
    // gives null. The record is made at the first request and then stays with the holder.
    const VfxPluginSample* sample = GetPluginSample(holder->ple_Sample);
    if (!sample || !sample->entry)
        return nullptr;
    if (!holder->ple_pEffectData)
        holder->ple_pEffectData = NewLegacyEffectData();
    return static_cast<VfxEffectRecord*>(holder->ple_pEffectData);
}

void PrepareLegacyRecord(PlayListEntry* holder) {
    VfxEffectRecord* r = GetObjectLegacyRecord(holder);
    const VfxPluginSample* sample = holder ? GetPluginSample(holder->ple_Sample) : nullptr;
    // A prepared value above zero marks a record that has been through this, so building further
    // render records does not send VFX_SELECT_PREPARE again.
    if (!r || !sample || r->prepared > 0)
        return;
    r->prepared = 4;
    r->capabilities = VFX_CAPS_PREPARED;
    sample->entry(VFX_SELECT_PREPARE, &r);
}

void FreeObjectPluginData(PlayListEntry* object) {
    if (!object)
        return;
    // Waits for a mix in progress on another thread, which holds this lock while it uses the
    // record and the instance freed here.
    PluginLockScope lock(kUnit, __LINE__);
    if (auto* r = static_cast<VfxEffectRecord*>(object->ple_pEffectData)) {
        // The plug-in disposes of its part before the record's memory goes. When the sample has
        // lost its plug-in there is no entry left to call, and only the memory is freed.
        const VfxPluginSample* sample = GetPluginSample(object->ple_Sample);
        if (sample && sample->entry)
            sample->entry(VFX_SELECT_DISPOSE, &r);
        object->ple_pEffectData = nullptr;
        FreeLegacyEffectData(r);
    }
    if (auto* instance = static_cast<VfxPluginInstance*>(object->ple_EffectInstance)) {
        // The holder lets go of the instance first, so that nothing reached from the calls below
        // finds it there any more.
        object->ple_EffectInstance = nullptr;
        instance->CloseSettings();
        instance->Destroy();
        delete instance;
    }
}

bool DuplicateObjectPluginData(PlayListEntry* target, const PlayListEntry* source, bool withInstance) {
    if (!target || !source)
        return false;
    // The target's pointers are cleared, not freed: a target that owns plug-in data must give it
    // up beforehand. Left shared with the source, the same records would be freed twice.
    target->ple_pEffectData = nullptr;
    target->ple_EffectInstance = nullptr;
    if (source->ple_pEffectData) {
        target->ple_pEffectData =
            DuplicateLegacyEffectData(static_cast<const VfxEffectRecord*>(source->ple_pEffectData));
        if (!target->ple_pEffectData)
            return false;
    }
    // Without withInstance the target gets no instance; MixVfxTransitionFrames can make one later
    // for a sample with a description.
    if (withInstance && source->ple_EffectInstance) {
        auto* copy = new (std::nothrow) VfxPluginInstance;
        if (!copy)
            return false;
        copy->ConstructCopy(target, static_cast<const VfxPluginInstance*>(source->ple_EffectInstance));
        target->ple_EffectInstance = copy;
    }
    return true;
}

bool EditTransitionPlugin(PlayListEntry* holder) {
    if (!holder)
        return false;
    // An instance takes precedence over the legacy entry, and its settings are then the ones
    // shown.
    if (auto* instance = static_cast<VfxPluginInstance*>(holder->ple_EffectInstance)) {
        instance->ShowSettings();
        return true;
    }
    VfxEffectRecord* r = GetObjectLegacyRecord(holder);
    const VfxPluginSample* sample = GetPluginSample(holder->ple_Sample);
    if (!r || !sample)
        return false;
    // Points into the sample's data, so it holds only as long as the sample keeps its plug-in.
    r->sampleFolder = sample->folder.c_str();
    r->holderName = holder->ple_Name;
    r->holderNameSize = int32_t(sizeof holder->ple_Name);
    sample->entry(VFX_SELECT_SETUP, &r);
    // The plug-in was given the holder's own name buffer and its full size, so the last byte is
    // set to zero in case it filled the buffer.
    holder->ple_Name[sizeof holder->ple_Name - 1] = 0;
    return true;
}

// ---- Direction ----

int32_t AlphaDirection(PlayListEntry* object) {
    if (!object)
        return 1;
    // Direction 1 is stored as the set flag and 2 as the cleared one. SetAlphaDirection is the
    // inverse and treats every value other than 1 as 2.
    return (object->ple_Flags & PLE_EFFECT_REVERSED) ? 1 : 2;
}

void SetAlphaDirection(PlayListEntry* object, int32_t direction) {
    if (!object)
        return;
    if (direction == 1)
        object->ple_Flags |= PLE_EFFECT_REVERSED;
    else
        object->ple_Flags &= ~PLE_EFFECT_REVERSED;
}

void DetermineTransitionDirection(PlayListEntry* object, ProjektInfo* arrangement) {
    // A fixed direction is left as it is.
    if (!object || (object->ple_Flags & VFX_DIRECTION_FIXED))
        return;
    if (modelwalk::IsKind(object, SI_EFFECTLIB)) {
        SetAlphaDirection(object, 1);
        return;
    }
    SampleInfo* track = arrangement ? FindTrackOfObjectIn(arrangement, object) : FindTrackOfObject(object);
    // Finds the first object on a track that is sounding or showing where this one starts. The end
    // is exclusive, so an object that ends exactly there does not count, and equal is written only
    // on a hit.
    const auto startsOn = [object](const SampleInfo* t, bool* equal) {
        for (PlayListEntry* o = t ? modelwalk::FirstObject(t) : nullptr; o; o = modelwalk::NextObject(o))
            if (o->ple_StartZeit <= object->ple_StartZeit && o->ple_EndZeit > object->ple_StartZeit) {
                *equal = o->ple_StartZeit == object->ple_StartZeit;
                return true;
            }
        return false;
    };
    // The previous track is asked first, then the next; with no hit on either the direction is 1.
    // For an object starting at 1000, one at 500..2000 on the previous track gives 1, and one
    // starting at 1000 as well gives 2. On the next track the same two cases give 2 and 1.
    bool equal = false;
    int32_t direction = 1;
    if (track && startsOn(modelwalk::PrevTrack(track), &equal))
        direction = equal ? 2 : 1;
    else if (track && startsOn(modelwalk::NextTrack(track), &equal))
        direction = equal ? 1 : 2;
    SetAlphaDirection(object, direction);
}

// ---- Render records ----

VfxRenderRecord* BuildRenderRecord(PlayListEntry* holder, int32_t position, PlayListEntry* other) {
    // The record only borrows the holder, instance, legacy record and module, so it must not be
    // used after they change. MixVfxTransitionFrames compares them before it uses a record again.
    const VfxPluginSample* sample = holder ? GetPluginSample(holder->ple_Sample) : nullptr;
    if (!sample)
        return nullptr;
    auto* r = static_cast<VfxRenderRecord*>(
        CoreAlloc(int32_t(sizeof(VfxRenderRecord)), TMemoryType(VFX_MEMORY_TYPE)));
    if (!r)
        return nullptr;
    std::memset(r, 0, sizeof *r);
    std::snprintf(r->file, sizeof r->file, "%s%s", sample->folder.c_str(), sample->name.c_str());
    // Has to run before the next line, because it may create the ple_pEffectData that is stored
    // there.
    PrepareLegacyRecord(holder);
    r->legacy = sample->entry ? static_cast<VfxEffectRecord*>(holder->ple_pEffectData) : nullptr;
    r->com = static_cast<VfxPluginInstance*>(holder->ple_EffectInstance);
    r->entry = sample->entry;
    r->module = sample->module;
    r->holder = holder;
    r->other = other;
    r->holderStart = holder->ple_StartZeit;
    r->holderEnd = holder->ple_EndZeit;
    r->isVfxFile = IsVfxExtension(r->file);
    DetermineTransitionDirection(holder, nullptr);
    r->direction = AlphaDirection(holder);
    r->target = RECT{-1, -1, -1, -1};
    if (r->com)
        r->com->SetRenderPosition(position);
    if (r->legacy) {
        // The plug-in counts from the holder's start: for a holder at 1000..5000 and a position of
        // 2000 it gets 1000 of 4000.
        r->legacy->position = position - r->holderStart;
        r->legacy->total = r->holderEnd - r->holderStart;
    }
    return r;
}

void FreeRenderRecord(VfxRenderRecord* record) {
    if (!record)
        return;
    // The instance belongs to the holder and is not deleted with the record. CoreFree gets the
    // same size and memory type as the allocation.
    record->com = nullptr;
    CoreFree(record, int32_t(sizeof(VfxRenderRecord)), TMemoryType(VFX_MEMORY_TYPE));
}

void AttachRenderRecord(VfxRenderRecord** context, PlayListEntry* holder, int32_t position,
                        PlayListEntry* other) {
    if (!context)
        return;
    // The new record is finished before the slot changes, and the old one is freed after the swap.
    // When building fails, null is stored, so the old record is gone in that case too.
    VfxRenderRecord* fresh = BuildRenderRecord(holder, position, other);
    VfxRenderRecord* old = nullptr;
    {
        PluginLockScope lock(kUnit, __LINE__);
        old = *context;
        *context = fresh;
    }
    FreeRenderRecord(old);
}

void DetachRenderRecord(VfxRenderRecord** context) {
    if (!context)
        return;
    VfxRenderRecord* old = nullptr;
    {
        // The slot is emptied under the lock and the record freed outside it; a slot that is
        // already empty does no harm.
        PluginLockScope lock(kUnit, __LINE__);
        old = *context;
        *context = nullptr;
    }
    FreeRenderRecord(old);
}

bool DescribePixelMap(VfxPixelMap* map, IWOXVideoFrame* frame) {
    const BITMAPINFOHEADER* h = frame ? frame->GetBitmapInfo() : nullptr;
    BYTE* bits = frame ? frame->GetBits() : nullptr;
    // Only uncompressed 24-bit pictures can be described. The map points at the frame's own pixels
    // without a copy, so it is valid no longer than they are.
    if (!map || !h || !bits || h->biBitCount != 24 || h->biCompression != BI_RGB || h->biWidth <= 0)
        return false;
    const int32_t height = std::abs(h->biHeight);
    // Rows are padded to a multiple of four bytes: a width of 101 gives 303 bytes of pixels and a
    // row of 304. The sum is made in 64 bits so that a huge width is caught by the next test and
    // does not overflow.
    const int64_t row = (int64_t(h->biWidth) * 3 + 3) & ~int64_t{3};
    if (row > INT32_MAX)
        return false;
    map->size = sizeof(VfxPixelMap);
    map->left = 0, map->top = 0, map->right = h->biWidth, map->bottom = height;
    map->rowBytes = int32_t(row);
    map->bitsPerPixel = 24;
    map->reserved = 0;
    map->pixels = bits;
    map->bytes = uint64_t(row) * uint64_t(height);
    return true;
}

// The result always replaces the picture in first, whichever way the transition runs; the
// direction only decides which frame is handed over as input a.
HRESULT MixThroughRenderRecord(VfxRenderRecord* record, IWOXVideoFrame* first, IWOXVideoFrame* second) {
    if (!record || !first || !second)
        return E_INVALIDARG;
    if (record->com) {
        IWOXVideoFrame* a = record->direction == 2 ? second : first;
        IWOXVideoFrame* b = record->direction == 2 ? first : second;
        return record->com->Render(a, b, first) ? S_OK : E_NOTIMPL;
    }
    // S_FALSE says that there was nothing to mix with, and the frames are untouched.
    if (!record->entry || !record->legacy)
        return S_FALSE;
    VfxPixelMap* a = GetVfxPixelMap(0);
    VfxPixelMap* b = GetVfxPixelMap(1);
    VfxPixelMap* out = GetVfxPixelMap(2);
    // For direction 2 the first frame is described in map b and the second in map a. The output
    // map lies over the first frame, so the plug-in writes into a picture that it also reads.
    const bool firstInA = record->direction != 2;
    if (!a || !b || !out || !DescribePixelMap(firstInA ? a : b, first) ||
        !DescribePixelMap(firstInA ? b : a, second) || !DescribePixelMap(out, first))
        return E_INVALIDARG;
    VfxEffectRecord* r = record->legacy;
    r->inputA = a, r->inputB = b, r->output = out;
    r->direction = uint8_t(firstInA ? 1 : 2);
    const int16_t answer = record->entry(VFX_SELECT_RENDER, &r);
    // Zero is success. For a .VFX file the answer is not looked at.
    if (answer == 0 || record->isVfxFile)
        return S_OK;
    // Posted, not shown here, so that a render thread does not wait for a message box.
    if (HWND frame = GetMainFrameHwnd())
        PostMessageA(frame, WM_VFX_PLUGIN_ERROR, 1, LPARAM(answer));
    return E_NOTIMPL;
}

bool SetRenderTarget3D(VfxRenderRecord* record, PlayListEntry* holder, int32_t width, int32_t height, double value,
                       bool secondPass) {
    if (!record || !record->legacy || !record->legacy->parameters || width <= 0 || height <= 0 ||
        (!HasExtension(record->file, ".M3D") && !HasExtension(record->file, ".T3D")))
        return false;
    // The block is read and written with memcpy at fixed byte offsets, which needs no alignment.
    // The size is tested before the version at offset 4 is read, and versions up to 1 are left
    // alone.
    auto* block = static_cast<uint8_t*>(record->legacy->parameters);
    if (VfxHostBlockSize(block) < VFX_TARGET_MIN_BLOCK)
        return false;
    int32_t version = 0;
    std::memcpy(&version, block + 4, sizeof version);
    if (version <= 1)
        return false;
    RECT safe{};
    ApplyAntiCroppingMargins(&safe, holder ? FindArrangementOfObject(holder) : nullptr, RECT{0, 0, width, height});
    // Four 32-bit edges fill bytes 264 to 279, the double bytes 280 to 287 and the flags bytes 288
    // to 291. VFX_TARGET_MIN_BLOCK must therefore not be below 292.
    const int32_t rect[4] = {int32_t(safe.left), int32_t(safe.top), int32_t(safe.right), int32_t(safe.bottom)};
    std::memcpy(block + 264, rect, sizeof rect);
    std::memcpy(block + 280, &value, sizeof value);
    uint32_t flags = 0;
    std::memcpy(&flags, block + 288, sizeof flags);
    // Only bit 0 is changed; the other flags in the block are kept.
    flags = secondPass ? flags | 1u : flags & ~1u;
    std::memcpy(block + 288, &flags, sizeof flags);
    return true;
}

HRESULT MixVfxTransitionFrames(void** context, ProjektInfo* arrangement, PlayListEntry* holder,
                               int32_t position, PlayListEntry* other, IWOXVideoFrame* first,
                               IWOXVideoFrame* second) {
    if (!context || !holder)
        return E_INVALIDARG;
    // A holder whose sample has no plug-in gives S_FALSE, as does one that ends up with neither a
    // legacy record nor an instance.
    const VfxPluginSample* sample = GetPluginSample(holder->ple_Sample);
    if (!sample)
        return S_FALSE;
    // The holder's records stay as they are until the frame is mixed: their release on the GUI
    // thread waits for it.
    PluginLockScope lock(kUnit, __LINE__);
    auto** slot = reinterpret_cast<VfxRenderRecord**>(context);
    VfxRenderRecord* r = *slot;
    // The record serves the next frame of the same holder as long as what it points to is still
    // the holder's; anything else gets a record of its own.
    if (r && r->holder == holder && r->entry == sample->entry && r->other == other &&
        r->legacy == static_cast<VfxEffectRecord*>(holder->ple_pEffectData) &&
        r->com == static_cast<VfxPluginInstance*>(holder->ple_EffectInstance) &&
        r->holderStart == holder->ple_StartZeit && r->holderEnd == holder->ple_EndZeit &&
        (r->legacy || r->com)) {
        // A record used again needs only the new position; its start, end and direction stay from
        // when it was built.
        if (r->legacy)
            r->legacy->position = position - r->holderStart;
        if (r->com)
            r->com->SetRenderPosition(position);
    } else {
        // The instance has to exist before the record is built, because BuildRenderRecord copies
        // the holder's pointer. Made after it, the instance would be missing from the record.
        if (sample->hasDescription && !holder->ple_EffectInstance)
            CreateObjectPluginInstance(holder, arrangement);
        AttachRenderRecord(slot, holder, position, other);
        r = *slot;
    }
    if (!r || (!r->legacy && !r->com))
        return S_FALSE;
    // A 3D plug-in's block learns the picture's size and its title-safe part (one pass: the
    // frames carry no alpha of their own here).
    SIZE size{};
    if (SUCCEEDED(first->GetDimensions(&size)))
        SetRenderTarget3D(r, holder, int32_t(size.cx), int32_t(size.cy), first->GetAspectRatio(), false);
    return MixThroughRenderRecord(r, first, second);
}

// ---- Holder pictures ----

namespace {

// A frame over a dummy picture of the program's folder; null when it cannot be read.
IWOXVideoFrame* DummyFrame(const char* name) {
    char path[MAX_PATH + 1] = {};
    // A length that does not fit the buffer counts as a failure.
    if (GetProgramFilePath(path, name, int(sizeof path)) >= int(sizeof path))
        return nullptr;
    BITMAPINFOHEADER* dib = LoadBMPToDIB24(path);
    if (!dib)
        return nullptr;
    // The height of a top-down picture is negative in its header, hence abs. The ratio is computed
    // only for a height above zero, so nothing is divided by 0.
    const LONG width = dib->biWidth, height = std::abs(dib->biHeight);
    IWOXVideoFrame* frame = height > 0 ? NewVideoFrame(dib, nullptr, double(width) / height, width, true,
                                                       TMemoryType(PICTURE_MEMORY_TYPE))
                                       : nullptr;
    // With no frame made, the picture is still to be freed here.
    if (!frame)
        FreePictureDIB(dib);
    return frame;
}

// The holder's transition between the dummies at its middle, as a packed DIB; null on failure.
BITMAPINFOHEADER* RenderHolderPicture(PlayListEntry* holder) {
    IWOXVideoFrame* a = DummyFrame(VFX_DUMMY_A);
    IWOXVideoFrame* b = DummyFrame(VFX_DUMMY_B);
    BITMAPINFOHEADER* picture = nullptr;
    const BITMAPINFOHEADER* ha = a ? a->GetBitmapInfo() : nullptr;
    const BITMAPINFOHEADER* hb = b ? b->GetBitmapInfo() : nullptr;
    // Both dummies must have the same width and the same signed height, so that their rows also
    // run the same way.
    if (ha && hb && ha->biWidth == hb->biWidth && ha->biHeight == hb->biHeight) {
        void* context = nullptr;
        // Summed in 64 bits: 2000000000 and 2100000000 add up to more than an int32_t holds, while
        // their middle, 2050000000, fits.
        const int32_t middle = int32_t((int64_t{holder->ple_StartZeit} + holder->ple_EndZeit) / 2);
        ProjektInfo* arrangement = FindArrangementOfObject(holder);
        // Tested against S_OK exactly, because S_FALSE is a success code too and would pass an
        // unmixed dummy off as the transition. The mix has written its result into a, which is why
        // a is copied below.
        if (MixVfxTransitionFrames(&context, arrangement, holder, middle, nullptr, a, b) == S_OK) {
            const int32_t size = PictureDIBTotalSize(ha);
            picture = static_cast<BITMAPINFOHEADER*>(CoreAlloc(size, TMemoryType(PICTURE_MEMORY_TYPE)));
            if (picture) {
                std::memcpy(picture, ha, sizeof(BITMAPINFOHEADER));
                std::memcpy(reinterpret_cast<BYTE*>(picture) + sizeof(BITMAPINFOHEADER), a->GetBits(),
                            size_t(size) - sizeof(BITMAPINFOHEADER));
            }
        }
        // Needed after a failed mix as well, since the record may already have been attached by
        // then.
        DetachRenderRecord(reinterpret_cast<VfxRenderRecord**>(&context));
    }
    if (a)
        a->Release();
    if (b)
        b->Release();
    return picture;
}

} // namespace

bool DrawPluginTransitionThumbnail(const PluginThumbnailRequest& request) {
    PlayListEntry* holder = request.holder;
    if (!holder || !request.dc || !GetPluginSample(holder->ple_Sample))
        return false;
    BITMAPINFOHEADER* picture = nullptr;
    {
        // The picture is kept with the sample, so holders of the same sample share the one
        // rendered for the first of them.
        std::lock_guard lock(g_samplesLock);
        auto it = g_samples.find(holder->ple_Sample);
        picture = it != g_samples.end() ? it->second->picture : nullptr;
    }
    if (!picture) {
        // Rendered without g_samplesLock, because the mix looks the sample up through
        // GetPluginSample, which takes that lock itself.
        picture = RenderHolderPicture(holder);
        if (!picture)
            return false;
        std::lock_guard lock(g_samplesLock);
        // Looked up again because the lock was free during the rendering. If the sample has been
        // detached since, nobody would own the picture, so it is freed here.
        auto it = g_samples.find(holder->ple_Sample);
        if (it == g_samples.end()) {
            FreePictureDIB(picture);
            return false;
        }
        it->second->picture = picture;
    }
    const RECT& r = request.rect;
    // A 24-bit picture has no colour table, so the pixels follow the header directly.
    const BYTE* bits = reinterpret_cast<const BYTE*>(picture) + sizeof(BITMAPINFOHEADER);
    return StretchDIBits(request.dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, picture->biWidth,
                         std::abs(picture->biHeight), bits, reinterpret_cast<const BITMAPINFO*>(picture),
                         DIB_RGB_COLORS, SRCCOPY) != 0;
}

// ---- 3D transitions ----

bool HasAny3DTransition(const ProjektInfo* arrangement) {
    // Goes by the extension of the attached plug-in's file name, over all tracks; null and
    // projects of another type have none.
    if (!arrangement || arrangement->pi_Type != PI_TYPE_ARRANGEMENT)
        return false;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (const VfxPluginSample* sample = GetPluginSample(o->ple_Sample))
                if (HasExtension(sample->name.c_str(), ".T3D") || HasExtension(sample->name.c_str(), ".M3D"))
                    return true;
    return false;
}

bool CanUseBackgroundRefresh(ProjektInfo* const* projects, int32_t count) {
    // When 3D effects render directly there is nothing to look for, and the projects are not
    // searched.
    if (Vfx3DRendersDirect() || !projects)
        return true;
    for (int32_t i = 0; i < count; ++i)
        if (HasAny3DTransition(projects[i])) {
            // The first project with a 3D transition settles the answer, so the notice comes up at
            // most once for each call. Without a main frame window the answer is the same, but
            // silent.
            if (GetMainFrameHwnd())
                ShowNoticeRemembered(LoadResString(6555), 2719, TRUE, "IDS_3DVFX_OGL_THREADED_ERROR_3",
                                     nullptr, 0x2000);
            return false;
        }
    return true;
}

HRESULT CheckExportWith3DTransitions(const ProjektInfo* arrangement, int32_t width, int32_t height,
                                     int32_t mode) {
    // An export without 3D transitions needs no 3D rendering: nothing to ask.
    if (!HasAny3DTransition(arrangement) || Check3DInitialisation(nullptr, width, height) == VFX3D_OK)
        return S_OK;
    // The QuickTime notice comes in addition to the question below and does not decide anything.
    if (mode == EXPORT_MODE_QUICKTIME)
        ShowNoticeRemembered(LoadResString(5273), 2719, TRUE,
                             "TEXT_DONT_SHOW_MSGBOX_QUICKTIME_AND_3DVFX_PROBLEM", nullptr, 0);
    // The user may export in spite of the failed check; an answer other than the first ends in
    // E_ABORT.
    return AskTwoWayByID(5271, 1089, 1583) == REQ_ANSWER_FIRST ? S_OK : E_ABORT;
}

// ---- Messages ----

int32_t TransitionPluginErrorString(int32_t code) {
    if (code == -10)
        return 6554;
    if (code == -9)
        return 6553;
    // Codes -1 to -8 map to consecutive strings: -1 gives 5263 and -8 gives 5270. Codes outside
    // -10 to -1, zero included, share 5263 with -1.
    if (code >= -8 && code <= -1)
        return 5262 - code;
    return 5263;
}

int32_t ShowTransitionPluginError(int32_t code) {
    const int32_t id = TransitionPluginErrorString(code);
    if (GetMainFrameHwnd())
        ShowMessageByID(UINT(id), MB_OK);
    // Returned even when no box could be shown.
    return id;
}

// ---- Connections ----

namespace {

// Kept at namespace scope because RegisterVfxHostServices passes only the address. The second
// entry adapts the engine's untyped context to the record slot that MixVfxTransitionFrames fills.
const VfxTransitionHooks kEngineHooks = {
    MixVfxTransitionFrames,
    [](void** context) { DetachRenderRecord(reinterpret_cast<VfxRenderRecord**>(context)); },
};

const VideoEffectFileHooks kFileTests = {IsVideoEffectPluginFile, Is3DOrSeriesFile, IsUsable3DFile};

// A freed project's samples give their modules and descriptions back.
void DetachPluginsOfProject(ProjektInfo* project) {
    for (SampleInfo* t = project ? modelwalk::FirstTrack(project) : nullptr; t; t = modelwalk::NextTrack(t))
        DetachPluginFromSample(t);
}

} // namespace

void RegisterVfxHostServices() {
    // The static makes sure that the hook is added once, however often this function runs;
    // UnregisterVfxHostServices does not take it back.
    static const bool hooked = AddProjektFreedHook(DetachPluginsOfProject);
    (void)hooked;
    SetVfxTransitionHooks(&kEngineHooks);
    SetVideoEffectFileHooks(&kFileTests);
    // A project or a transition names a plug-in by path: only a module of the program's plug-in
    // folders becomes an effect project.
    static const VideoEffectPlugInServices kPlugIns{&IsVideoEffectPluginFile, &LoadPluginSample};
    SetVideoEffectPlugInServices(&kPlugIns);
    // The current services are read, changed and written back, so that the members this file does
    // not provide keep their values.
    ObjectPartServices parts = GetObjectPartServices();
    parts.releaseEffectData = FreeObjectPluginData;
    parts.duplicateEffectData = DuplicateObjectPluginData;
    SetObjectPartServices(&parts);
}

void UnregisterVfxHostServices() {
    SetVfxTransitionHooks(nullptr);
    SetVideoEffectFileHooks(nullptr);
    SetVideoEffectPlugInServices(nullptr);
    // Clears just the two entries set at registration and leaves the rest of the services in
    // place.
    ObjectPartServices parts = GetObjectPartServices();
    parts.releaseEffectData = nullptr;
    parts.duplicateEffectData = nullptr;
    SetObjectPartServices(&parts);
}
