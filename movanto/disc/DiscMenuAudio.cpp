/*
 * Keeps one media file loaded as a background arrangement and turns its sound into a .wma file or
 * a size estimate for the disc-maker component. BackgroundMediaUpdate reuses the held record when
 * kind and file match and otherwise builds a new one. CBConvertAudiofile calls it first, then
 * either multiplies the duration by the encoder's byte rate or runs the export engine over the
 * arrangement. The helpers report failures by throwing through Fail, and the two entry points turn
 * them into result codes.
 */
#include "disc/DiscMenuAudio.h"

#include "Formate/ExportEngine.h"
#include "Formate/ExportModules.h"
#include "core/ConfiguredDirectories.h"
#include "core/Exceptions.h"
#include "disc/DiscConversion.h"
#include "disc/DiscMaker.h"
#include "disc/DiscSizeEstimate.h"
#include "model/FileImport.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

namespace {

// Set as the last step of BuildBackgroundArrangement, so a record found here has its arrangement,
// sample rate and duration filled in.
std::unique_ptr<TBackgroundMedia> g_media; // GUI thread only

// Leaves by exception, so a caller must release its interfaces and delete its arrangement before
// calling this.
[[noreturn]] void Fail(HRESULT hr, const char* text) {
    throw CInfoException(hr, text);
}

// Lower-case extension without its leading points.
bool IsWmaPath(const char* path) {
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    // The comparison ignores case and looks at the last extension: "menu.WMA" passes,
    // "menu.wma.tmp" does not.
    return dot && (!slash || dot > slash) && strcasecmp(dot + 1, "wma") == 0;
}

void BuildBackgroundArrangement(int32_t kind, const char* file) {
    auto media = std::make_unique<TBackgroundMedia>();
    media->kind = kind;
    media->sampleRate = GetDefaultSampleRate();
    // The rate is the divisor for the duration further down, so zero must be refused here.
    if (media->sampleRate <= 0)
        Fail(E_FAIL, "no sample rate");
    std::snprintf(media->file, sizeof media->file, "%s", file);
    char folder[MAX_PATH] = {};
    GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, folder, sizeof folder, 0);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_ARRANGEMENT;
    d.pd_TrackCount = 6;
    d.pd_SampleRate = media->sampleRate;
    // A provisional length of 30 seconds, 1323000 samples at 44100 Hz, which gives way to the
    // file's real end after loading.
    d.pd_Sample.sd_Length = media->sampleRate * 30;
    d.pd_FileName = BackgroundArrangementName(kind);
    d.pd_Folder = folder;
    media->arrangement = NewProjekt(&d, NP_KEEP_DISPLAY_MODE);
    if (!media->arrangement)
        Fail(E_FAIL, "no background arrangement");
    PlayListEntry* o = LoadFileIntoArrangement(file, file, 0, 0, media->arrangement, 2, 0, 0,
                                               kind == 2 ? 0x4101440u : 0x4001440u, -1);
    if (!o) {
        // The record is not in g_media yet, so FreeBackgroundMedia would not find this
        // arrangement; it has to be deleted here.
        DeleteProjekt(media->arrangement);
        Fail(E_FAIL, "the file was not loaded");
    }
    if (o->ple_PI)
        o->ple_PI->pi_Flags = 0x1000;
    // The arrangement is as long as the file.
    media->arrangement->pi_Size = o->ple_EndZeit;
    // Divided as floating point to keep fractions of a second: 1345050 samples at 44100 Hz give
    // 30.5.
    media->duration = static_cast<double>(o->ple_EndZeit) / media->sampleRate;
    // Handed over only when complete; a failure in an earlier step leaves g_media empty.
    g_media = std::move(media);
}

// The held file through the Windows Media exporter with its sound-only preset; the record is
// given up afterwards, also after a failed run, so the next request builds a new one.
void EncodeBackgroundToWma(const char* output, PFN_DiscProgress progress, PFN_DiscStatus status, void* user) {
    if (!g_media)
        Fail(E_FAIL, "no background media");
    if (!output || !*output)
        Fail(E_INVALIDARG, "no output file");
    // The output name is checked before the exporter exists, so these early failures have nothing
    // to release.
    if (!IsWmaPath(output))
        Fail(E_FAIL, "the output is not a .wma file");
    IWOXVideoExport* exporter = CreateWoxExpExporterWmv();
    if (!exporter)
        Fail(E_POINTER, "no Windows Media exporter");
    IWOXStatus* state = nullptr;
    HRESULT hr = exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&state));
    if (FAILED(hr) || !state) {
        exporter->Release();
        Fail(FAILED(hr) ? hr : E_POINTER, "no IWOXStatus");
    }
    if (FAILED(hr = state->SetStatus(nullptr, 0, 20))) {
        state->Release();
        exporter->Release();
        Fail(hr, "no sound-only preset");
    }
    CDiscBurnerUI& ui = GetDiscBurnerUI();
    // A local that the progress interface is attached to; Detach below runs before it goes out of
    // scope.
    const TProgressParms parms{sizeof(TProgressParms), progress, status, user};
    ui.Attach(&parms);
    // The progress range is in milliseconds, so a sound of 15 seconds runs from 0 to 15000.
    ui.SetRange(0, static_cast<int32_t>(g_media->duration * 1000.0));
    ExportJobParams job;
    InitExportJobParams(&job);
    job.ejp_pProject = g_media->arrangement;
    job.ejp_pExporter = exporter;
    job.ejp_pUserInterface = &ui;
    job.SetTargetFile(output);
    job.ejp_PrepareMode = 1;
    job.ejp_ExporterFlags = 1024;
    job.ejp_ModeFlags = 0x0E0100C0u;
    job.ejp_OutputFlags = EJO_NO_SPLIT_SIZE | EJO_OVERWRITE;
    job.ejp_RangeMode = EJR_WHOLE;
    CExporterSettingsBackup backup;
    // Store and Restore both need the living exporter, so they enclose the run and Restore comes
    // before the last Release.
    backup.Store(exporter, 0);
    {
        // The block ends the engine's life before the exporter's settings are restored and the
        // exporter and arrangement are given up.
        CExportEngine engine;
        hr = engine.Run(job);
    }
    // A run can return success although the user interface holds a negative abort code; that code
    // then becomes the result.
    if (SUCCEEDED(hr) && ui.AbortCode() < 0)
        hr = ui.AbortCode();
    backup.Restore(exporter, true);
    ui.Detach();
    state->Release();
    exporter->Release();
    // The arrangement goes before the result is examined, because Fail would skip everything after
    // it.
    FreeBackgroundMedia();
    if (FAILED(hr))
        Fail(hr, "the sound was not encoded");
}

} // namespace

// The pointer is borrowed: it ends with the next FreeBackgroundMedia, which an update for another
// file or a finished conversion also calls.
const TBackgroundMedia* GetBackgroundMedia() {
    return g_media.get();
}

const char* BackgroundArrangementName(int32_t kind) {
    switch (kind) {
    case 0:
        return "BG_VIDEO_AUDIO.ovz";
    case 1:
        return "BG_VIDEO.ovz";
    case 2:
        return "BG_AUDIO.ovz";
    default:
        return "BG_UNKNOWN.ovz";
    }
}

void FreeBackgroundMedia() {
    if (g_media) {
        // The arrangement may have been closed elsewhere in the meantime, and then only the record
        // is dropped. The sample projects are closed in either case, even when no record was held.
        if (IsOpenArrangement(g_media->arrangement))
            DeleteProjekt(g_media->arrangement);
        g_media.reset();
    }
    CloseAllSampleProjekts();
}

HRESULT BackgroundMediaUpdate(int32_t kind, const char* file) {
    if (!file || !*file)
        return E_INVALIDARG;
    // The same file under another kind is built anew, since the kind also selects the load flags.
    // File names are compared without regard to case.
    if (g_media && (g_media->kind != kind || !g_media->arrangement || strcasecmp(g_media->file, file) != 0))
        FreeBackgroundMedia();
    try {
        if (!g_media)
            BuildBackgroundArrangement(kind, file);
        return S_OK;
    } catch (const CInfoException& e) {
        LogDiscMaker("%s%s failed", "DiskMaker: ", "BackgroundMediaUpdate");
        // Nothing half-built stays behind, so the next call with the same file tries again from
        // the start.
        FreeBackgroundMedia();
        return e.GetResult() < 0 ? e.GetResult() : E_FAIL;
    }
}

int32_t CBConvertAudiofile(const char* output, void*, TAudioConvertInfo* request, PFN_DiscProgress progress,
                           PFN_DiscStatus status, void* user) {
    HRESULT hr = S_OK;
    try {
        if (!request)
            Fail(E_FAIL, "no request");
        // A held arrangement someone else closed is not used (nor deleted again).
        if (g_media && !IsOpenArrangement(g_media->arrangement)) {
            // Cleared before the record is dropped so that the closed arrangement cannot be
            // reached through it. This request fails, and the next one finds no record and builds
            // afresh.
            g_media->arrangement = nullptr;
            g_media.reset();
            Fail(E_FAIL, "the background arrangement was closed");
        }
        if (FAILED(hr = BackgroundMediaUpdate(2, request->source)))
            Fail(hr, "the sound file");
        if (!g_media)
            Fail(E_FAIL, "no background media");
        if (request->estimateOnly) {
            int32_t bytesPerSecond = 0;
            if (!GetEncoderBytesPerSecond(&bytesPerSecond) || bytesPerSecond <= 0)
                Fail(E_FAIL, "no bitrate");
            // Bytes per second times seconds: 16000 and 12.5 give 200000 bytes. An estimate needs
            // no output name and keeps the arrangement, so a conversion of the same file that
            // follows can use it.
            request->size = static_cast<int64_t>(bytesPerSecond * g_media->duration);
            return 0;
        }
        EncodeBackgroundToWma(output, progress, status, user);
        return 0;
    } catch (const CInfoException& e) {
        LogDiscMaker("%s%s failed", "DiskMaker: ", "CBConvertAudiofile");
        return MapResultForComponent(e.GetResult() < 0 ? e.GetResult() : E_FAIL);
    }
}
