/*
 * Holds the program-wide default picture size, aspect ratio, frame rate and movie name, and brings
 * arrangements into line with them. The checks for import, activation and loading compare aspect
 * ratios or sizes, ask the user where needed, and carry out a yes through AskHighResPreviewMode,
 * which calls a registered service or writes the fields itself. The default aspect must be set
 * before ApplyDefaultAspectToVisibleArrangements runs, since that function copies it into the
 * arrangements. These defaults are plain globals without a lock.
 */
#include "model/ResolutionAdaptation.h"

#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "model/MediaVideoInfo.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/RequesterServices.h"
#include "model/ProjectSaving.h"
#include "model/VideoModes.h"
#include "core/ServiceSeams.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double k16x9 = 16.0 / 9.0;
// Wide enough for rounded ratios: 1.78 counts as 16:9 (1.7778), while 4:3 (1.3333) stays clearly
// apart.
constexpr double kTolerance = 0.01;

int32_t g_defaultRes[2] = {720, 576};
double g_defaultAspect = 4.0 / 3.0;
double g_defaultRate = 25.0;
std::string g_defaultMovieName = "Film";
TResolutionServices g_services{}; // set at start-up

bool Near(double a, double b) {
    return std::fabs(a - b) < kTolerance;
}

void AdaptVideoMonitor(ProjektInfo* arrangement, int32_t flags) {
    if (g_services.adaptVideoMonitor)
        g_services.adaptVideoMonitor(arrangement, flags);
}

std::string AspectText(double aspect) {
    return FormatAspectRatio(aspect, kTolerance).GetString();
}

// Collects the pointers first, so that callers loop over a fixed vector while they change
// arrangements or call services.
std::vector<ProjektInfo*> OpenArrangements() {
    std::vector<ProjektInfo*> all;
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
        all.push_back(a);
    return all;
}

} // namespace

void GetDefaultVideoResolution(int32_t res[2]) {
    res[0] = g_defaultRes[0];
    res[1] = g_defaultRes[1];
}
void SetDefaultVideoResolution(int32_t width, int32_t height) {
    g_defaultRes[0] = width;
    g_defaultRes[1] = height;
}
double GetDefaultAspectRatio() {
    return g_defaultAspect;
}
void SetDefaultAspectRatio(double aspect) {
    g_defaultAspect = aspect;
}
double GetDefaultFrameRate() {
    return g_defaultRate;
}
void SetDefaultFrameRate(double rate) {
    g_defaultRate = rate;
}
// The pointer is valid only until the next SetDefaultMovieName, which may move the string.
const char* GetDefaultMovieName() {
    return g_defaultMovieName.c_str();
}
void SetDefaultMovieName(const char* name) {
    g_defaultMovieName = name ? name : "";
}

void SetResolutionServices(const TResolutionServices* services) {
    NoteServiceSeam("SetResolutionServices", services != nullptr);
    // The table is copied, so the caller's struct need not outlive the call. Null empties every
    // entry, and the code then takes its paths without windows.
    g_services = services ? *services : TResolutionServices{};
    NoteServiceTable("SetResolutionServices", &g_services);
}

void AskHighResPreviewMode(ProjektInfo* a, const int32_t size[2], double aspect, double rate, int32_t mode) {
    if (!a)
        return;
    // A registered service takes over completely; the fields below are then not written here. The
    // mode matters only to the service.
    if (g_services.askHighResPreviewMode) {
        g_services.askHighResPreviewMode(a, size, aspect, rate, mode);
        return;
    }
    // Width and height are taken together or not at all. Callers use 0.0 for an aspect or rate
    // that is to stay as it is.
    if (size && size[0] > 0 && size[1] > 0) {
        a->pi_Res[0] = size[0];
        a->pi_Res[1] = size[1];
    }
    if (aspect > 0.0)
        a->pi_AspectRatio = aspect;
    if (rate > 0.0)
        a->pi_FrameRate = rate;
}

bool AskAdjustMovieResolution(const int32_t fileSize[2], double fileAspect, const char* fileName,
                              double fileFrameRate, int answerYes) {
    char format[128];
    std::snprintf(format, sizeof format, "%dx%d (%s), %.2f fps", fileSize[0], fileSize[1],
                  AspectText(fileAspect).c_str(), fileFrameRate);
    const CString shortName = AbbreviatePath(CString(fileName ? fileName : ""), 60, false);
    CString message;
    // The resource text is the format string and receives two strings, the shortened file name and
    // then the video data, so every translation must keep both placeholders in this order.
    message.Format(LoadResString(IDS_HD_IMPORT_QUESTION), shortName.GetString(), format);
    return AskYesNoRemembered(IDS_BUTTON_ADJUST, IDS_BUTTON_DONT_ADJUST, message.GetString(),
                              "ReallyAdjustMovieRes", answerYes != 0);
}

// Returns 1 only when the arrangement was really adjusted; a failed condition and a declined
// question both give 0. The conditions come first, so the user is asked only if a yes can be
// carried out.
int CheckHdImport(ProjektInfo* a, ProjektInfo* wave, int ignored, int answerYes, int allowed) {
    (void)ignored;
    if (!a || !wave)
        return 0;
    const SampleInfo* first = modelwalk::FirstTrack(wave);
    if (!first || !(first->si_Flags & SI_VIDEO))
        return 0;
    // An active recorder blocks the import unless its second function exists and agrees. A missing
    // recorderActive counts as no recorder.
    if (g_services.recorderActive && g_services.recorderActive() &&
        !(g_services.recorderAllowsImport && g_services.recorderAllowsImport()))
        return 0;
    if (g_services.styleWizardVisible && g_services.styleWizardVisible())
        return 0;
    int32_t size[2] = {};
    const double aspect = GetSampleAspectRatio(wave);
    // Stops on a missing size or an implausible aspect ratio before these values are used for the
    // format lookups and the question.
    if (!GetSampleVideoSize(wave, size) || size[0] <= 0 || size[1] <= 0 || aspect < 0.1 || aspect > 10.0 ||
        !IsVisibleArrangement(a))
        return 0;
    // Stays true unless the arrangement itself has a known format that is at least as large in
    // both directions. With a known 1920x1080 file, a 720x576 arrangement leaves it true, and a
    // known 1920x1080 arrangement makes it false.
    bool larger = IsKnownVideoFormat(size, &aspect, nullptr, 0);
    if (larger && IsKnownVideoFormat(a->pi_Res, &a->pi_AspectRatio, nullptr, 0) && a->pi_Res[0] >= size[0] &&
        a->pi_Res[1] >= size[1])
        larger = false;
    // The second lookup tests the size as 16:9 in place of the file's own aspect ratio, and only
    // among the modes selected by VIDEO_MODE_HD.
    const double wide = k16x9;
    if (!IsKnownVideoFormat(size, &wide, nullptr, VIDEO_MODE_HD) || !larger || !allowed)
        return 0;
    char path[MAX_PATH] = {};
    GetWaveProjektMediaPath(wave, path, MAX_PATH);
    if (!AskAdjustMovieResolution(size, aspect, path, GetMediaFrameRate(wave), answerYes))
        return 0;
    // The new aspect becomes the default and goes to all visible arrangements, but the size goes
    // to this one alone. The rate of 0.0 leaves its frame rate unchanged.
    SetDefaultAspectRatio(k16x9);
    ApplyDefaultAspectToVisibleArrangements();
    AskHighResPreviewMode(a, size, k16x9, 0.0, 3);
    return 1;
}

void ApplyDefaultAspectToVisibleArrangements() {
    for (ProjektInfo* a : OpenArrangements())
        if (IsVisibleArrangement(a))
            a->pi_AspectRatio = g_defaultAspect;
    // Called once after the loop, when all arrangements already have the new aspect.
    AdaptVideoMonitor(GetCurrentArrangement(), 7);
}

int CheckArrangementAspectOnActivate(ProjektInfo* a) {
    if (!a)
        return 0;
    const std::vector<ProjektInfo*> all = OpenArrangements();
    if (all.empty())
        return 1;
    // A single open movie sets the default instead of being measured against it, so no question
    // can appear.
    if (all.size() == 1) {
        g_defaultAspect = a->pi_AspectRatio;
        AdaptVideoMonitor(a, 7);
        return 1;
    }
    return CheckArrangementAspectRatio(a, false);
}

int CheckArrangementAspectRatio(ProjektInfo* a, bool alone) {
    if (!a)
        return 0;
    if (alone) {
        g_defaultAspect = a->pi_AspectRatio;
        return 1;
    }
    if (Near(a->pi_AspectRatio, g_defaultAspect))
        return 1;
    CString text;
    text.Format(LoadResString(IDS_ASPECT_ON_ACTIVATE), AspectText(a->pi_AspectRatio).c_str(),
                AspectText(g_defaultAspect).c_str());
    // Any answer but the first button counts as declined. Nothing is closed here; the 0 leaves
    // that to the caller.
    if (AskQuestion(text.GetString(), IDS_BUTTON_ADJUST, IDS_BUTTON_CLOSE_MOVIE, MB_ICONEXCLAMATION) != 1)
        return 0;
    // Passing the arrangement's own size and a rate of 0.0 means that, without a service, only the
    // aspect changes.
    AskHighResPreviewMode(a, a->pi_Res, g_defaultAspect, 0.0, 7);
    return 1;
}

int CheckLoadedMoviesAspect() {
    std::vector<ProjektInfo*> loaded;
    for (ProjektInfo* a : OpenArrangements())
        if (a->pi_StateFlags & PI_STATE_JUST_LOADED)
            loaded.push_back(a);
    // The first just-loaded movie stands for the whole group: if it fits the default, no question
    // is asked, and one yes below adjusts all of them. The mark is only read here, not cleared.
    if (loaded.empty() || Near(loaded.front()->pi_AspectRatio, g_defaultAspect))
        return 1;
    const std::string adjust = LoadResString(IDS_BUTTON_ADJUST);
    const std::string close = LoadResString(IDS_BUTTON_CLOSE_PROJECT);
    CString text;
    // Four strings go into the resource text in this order: the loaded aspect, the default aspect
    // and the two button texts.
    text.Format(LoadResString(IDS_ASPECT_OF_LOADED), AspectText(loaded.front()->pi_AspectRatio).c_str(),
                AspectText(g_defaultAspect).c_str(), adjust.c_str(), close.c_str());
    if (AskQuestion(text.GetString(), IDS_BUTTON_ADJUST, IDS_BUTTON_CLOSE_PROJECT, MB_ICONEXCLAMATION) != 1)
        return 0;
    for (ProjektInfo* a : loaded)
        AskHighResPreviewMode(a, a->pi_Res, g_defaultAspect, 0.0, 7);
    return 1;
}

void CopyTemplateBlock(ProjektInfo* a, const ProjektDescription* parameters) {
    if (a && parameters)
        a->pi_DateBlock = parameters->pd_DateBlock;
}

void ApplyDefaultMovieSettings(ProjektInfo* a) {
    if (!a)
        return;
    AskHighResPreviewMode(a, g_defaultRes, g_defaultAspect, g_defaultRate, 4);
    // The extension is set on a local copy, so pi_FileName keeps its old value when
    // SetExtensionOVQ fails.
    char name[MAX_PATH];
    SafeStrCopy(name, g_defaultMovieName.c_str(), MAX_PATH);
    if (SetExtensionOVQ(name, true))
        SafeStrCopy(a->pi_FileName, name, sizeof a->pi_FileName);
    // Comes last, so that the titles are updated after the new name and settings are in place.
    UpdateProjektWindowTitles(a);
}

void TakeArrangementAspectAsDefault(ProjektInfo* a) {
    // Compares exactly, not with Near, so even a difference within the tolerance is taken over.
    if (a && a->pi_AspectRatio != g_defaultAspect)
        g_defaultAspect = a->pi_AspectRatio;
}

int AskHdMiniDvdAspect(int adapt) {
    // With the default already at 16:9 there is nothing to adapt, so the answer is "ignore"
    // without a question.
    if (adapt && Near(g_defaultAspect, k16x9))
        return 2;
    const int answer = AskTwoWayRemembered(LoadResString(IDS_HD_MINIDVD_ASPECT), IDS_BUTTON_ADJUST,
                                           IDS_BUTTON_IGNORE, "HDDVD_16_TO_9_HINT_LONG");
    // A remembered yes gets here without a question and adapts as well. With adapt at 0 the answer
    // is only reported and nothing changes.
    if (answer == 1 && adapt) {
        g_defaultAspect = k16x9;
        ApplyDefaultAspectToVisibleArrangements();
    }
    return answer;
}
