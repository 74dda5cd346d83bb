// The cut stage: every video clip of the material is split at the scene changes of its source
// (scanned first when the clip's part of the source has no passing SCENE marker yet) or, with
// scene detection off, at random lengths of the style's cut entry.
#include "wizards/StyleProduction.h"

#include "core/TextHelpers.h"
#include "model/MarkerListEntry.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/Snapping.h"
#include "model/records/ProjektInfo.h"
#include "objects/SceneDetection.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Reports Escape from the run to the scene scan.
class RunCancel final : public ISceneRecognitionListener {
public:
    // Keeps a reference, so the run has to outlive the listener; DetectScenes creates it on the
    // stack for a single scan.
    explicit RunCancel(StyleRunContext& run) : m_run(run) {}
    void OnSceneFrame(int32_t p, MarkerListEntry*) override {
        if (m_run.host)
            m_run.host->SetProgress(p);
    }
    bool CancelRequested() override { return m_run.CheckEscape(); }

private:
    StyleRunContext& m_run;
};

// Returns samples per frame, at least 1, and writes the frame rate. The source's own values win
// when known, truncated: 48000 at 29.97 gives 1601. Otherwise the arrangement's step is rounded
// up, with 44100 and 25 as defaults, which gives 1764, and the reported rate is 25.
int32_t FrameStepOf(ProjektInfo* arrangement, ProjektInfo* source, double* frameRate) {
    const double arrangementRate =
        arrangement && arrangement->pi_FrameRate > 0 ? arrangement->pi_FrameRate : 25.0;
    const int32_t rate = arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : 44100;
    int32_t step = static_cast<int32_t>(std::ceil(rate / arrangementRate));
    *frameRate = 25.0;
    const double sourceRate = SourceFrameRate(source);
    if (sourceRate > 0.0 && source->pi_Periods > 0) {
        *frameRate = sourceRate;
        step = static_cast<int32_t>(source->pi_Periods / sourceRate);
    }
    return step > 0 ? step : 1;
}

} // namespace

// Returns nothing: the caller learns the outcome by counting the source's scene markers again. An
// empty range, a missing object or a cancelled run skips the scan.
void DetectScenes(StyleRunContext& run, ProjektInfo* source, PlayListEntry* object, int32_t start,
                  int32_t end, double frameRate, int32_t frameStep, int32_t index, int32_t count) {
    if (!source || !object || start >= end || run.Cancelled())
        return;
    char text[256];
    std::snprintf(text, sizeof text,
                  LoadResStringDefault(IDS_STYLE_SCANNING, "Générer des scènes : objet vidéo %d sur %d ..."),
                  index, count);
    run.Status(text);
    // The range is set in source samples, the unit in which the scan is started; OnSceneFrame
    // passes its positions on unscaled.
    if (run.host)
        run.host->SetProgressRange(start, end);
    CSceneRecognition scan;
    scan.Init(object);
    scan.m_frameRate = frameRate;
    scan.m_samplesPerFrame = static_cast<float>(frameStep);
    RunCancel cancel(run);
    scan.SetListener(&cancel);
    scan.Run(start, end, nullptr, 0);
}

void ApplyCutFx(StyleRunContext& run) {
    ProjektInfo* a = run.arrangement;
    if (!a || run.Cancelled() || !run.recogniseScenes ||
        CountMaterialObjects(a, WIZ_KIND_VIDEO, nullptr) == 0)
        return;
    VideoStyleEffect* cut = FindFirstMatchingEntry(run.style, STYLE_TYPE_CUT);
    // Random lengths come from the cut entry, so without one the stage can go on only with scene
    // detection.
    if (!cut && !run.sceneDetection)
        return;
    LogStyleStatus("applying cut fx");
    // The lengths that entries for the first and last clip need at the two ends of the movie. They
    // are 0 when that end isn't active, which turns the checks below off.
    const int32_t firstKeep =
        run.firstActive ? SumEntryMinLength(run.style, STYLE_ENTRY_FIRST, run.oneSecond) : 0;
    const int32_t lastKeep =
        run.lastActive ? SumEntryMinLength(run.style, STYLE_ENTRY_LAST, run.oneSecond) : 0;
    ResetTransitionsToCuts(run);

    // The clips as they were when the stage began: pieces made by a split are not visited again.
    std::vector<PlayListEntry*> clips;
    for (PlayListEntry* o = modelwalk::FirstObject(StyleTrack(a, 0)); o; o = modelwalk::NextObject(o))
        if ((StyleKindOf(o) & WIZ_KIND_VIDEO) && (o->ple_WizardFlags & WIZ_MATERIAL) && o->ple_PI &&
            !IsInSingleTrackTransition(o))
            clips.push_back(o);
    const int32_t n = static_cast<int32_t>(clips.size());
    bool cutMade = false;
    for (int32_t i = 0; i < n && !run.Cancelled(); ++i) {
        PlayListEntry* piece = clips[i];
        ProjektInfo* source = piece->ple_PI;
        double frameRate = 25.0;
        const int32_t step = FrameStepOf(a, source, &frameRate);
        const bool last = i == n - 1;
        int32_t scenes = 0;
        int32_t c = 0;
        if (run.sceneDetection) {
            scenes = CountPassingSceneMarkersInRange(source, piece->ple_StartSample, piece->ple_EndSample);
            // A source range that already has passing markers is not scanned again. After a scan
            // the count is repeated, and if it is still 0 the clip stays whole.
            if (scenes == 0) {
                DetectScenes(run, source, piece, piece->ple_StartSample, piece->ple_EndSample, frameRate,
                             step, i + 1, n);
                scenes =
                    CountPassingSceneMarkersInRange(source, piece->ple_StartSample, piece->ple_EndSample);
            }
        } else {
            c = GetRandomCutLength(a, cut);
        }
        char text[256];
        std::snprintf(text, sizeof text,
                      LoadResStringDefault(IDS_STYLE_CUTTING, "Découpe en cours de l'objet vidéo %d / %d..."),
                      i + 1, n);
        run.Status(text);
        if (run.host) {
            run.host->SetProgressRange(piece->ple_StartSample, piece->ple_EndSample);
            run.host->SetProgress(piece->ple_StartSample);
        }
        if (run.sceneDetection && scenes > 0) {
            // Held from before the first split, so the marker loop keeps the limit of the whole
            // clip while piece moves on.
            const int32_t sourceEnd = piece->ple_EndSample;
            // The clip's source offset stays the same for every piece cut from it.
            const int32_t offset = piece->ple_StartZeit - piece->ple_StartSample;
            for (MarkerListEntry* m = FindSceneMarkerAfter(source, piece->ple_StartSample - 1, 0.0, nullptr);
                 m && !run.Cancelled(); m = CountedListNext(m)) {
                if (!IsSceneMarker(m))
                    continue;
                const int32_t p = m->mle_StartSample;
                // Ending the loop here relies on the markers being listed by rising start
                // position.
                if (p >= sourceEnd)
                    break;
                if (run.host)
                    run.host->SetProgress(p);
                if (!EvaluateSceneMarker(m))
                    continue;
                // The offset turns a source position into a timeline position: a clip at 100000
                // that starts at source sample 40000 has an offset of 60000, so a marker at 70000
                // lands on 130000 before snapping.
                const int32_t t = SnapPositionToGrid(a, p + offset, 0.5, 6);
                const int32_t s = piece->ple_StartZeit;
                // A cut at the piece's own start would leave an empty piece. cutMade is shared by
                // all clips, so firstKeep holds until the first cut is made anywhere: with
                // firstKeep at 88200, a marker 60000 after the start is skipped. lastKeep guards
                // the final clip's remainder.
                if (t == s || !(cutMade || t - s >= firstKeep) || (last && piece->ple_EndZeit - t < lastKeep))
                    continue;
                // Work goes on with the right-hand piece, so the next distance is measured from
                // the new cut. If the split fails, piece stays and later markers are still tried.
                if (PlayListEntry* right = SplitClipAndSound(run, piece, t)) {
                    piece = right;
                    cutMade = true;
                }
                run.CheckEscape();
            }
        } else if (!run.sceneDetection && cut) {
            int32_t length = ObjectLength(piece);
            // The remainder must be at least one second. From a clip of 441000 a cut at 132300
            // leaves 308700; a next length of 286000 would leave 22700, under 44100, and ends the
            // loop.
            while (c > 0 && c < length && length - c >= run.oneSecond && (cutMade || c >= firstKeep)) {
                if ((last && length - c < lastKeep) || run.Cancelled())
                    break;
                PlayListEntry* right = SplitClipAndSound(run, piece, piece->ple_StartZeit + c);
                if (right) {
                    piece = right;
                    cutMade = true;
                    length = ObjectLength(piece);
                } else {
                    // After a failed split the next length has to fit below the one that failed.
                    // The limit thus drops by at least one second each time, and the loop can't go
                    // on forever.
                    length = c;
                }
                run.CheckEscape();
                c = GetRandomCutLength(a, cut);
            }
        }
    }
}
