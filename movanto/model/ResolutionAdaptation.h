// Adapting arrangements to the resolution and aspect ratio of their media: the question when HD
// video comes into a standard-definition movie, the aspect checks when movies are activated or
// loaded, the HD mini-DVD question, and the program's default video settings they share.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/Forward.h"

// Program default video settings.
void GetDefaultVideoResolution(int32_t res[2]);
void SetDefaultVideoResolution(int32_t width, int32_t height);
double GetDefaultAspectRatio();
void SetDefaultAspectRatio(double aspect);
double GetDefaultFrameRate();
void SetDefaultFrameRate(double rate);
const char* GetDefaultMovieName();
void SetDefaultMovieName(const char* name);

// Just-loaded mark of arrangements that the project loader has just opened (pi_StateFlags).
#define PI_STATE_JUST_LOADED 0x200000u

// What the video preview and the recorder and wizard windows answer (each empty: the window
// does not exist). Without a preview, AskHighResPreviewMode takes the size, aspect ratio and
// rate (when given, above 0) into the arrangement.
struct TResolutionServices {
    void (*askHighResPreviewMode)(ProjektInfo* arrangement, const int32_t size[2], double aspect, double rate,
                                  int32_t mode);
    void (*adaptVideoMonitor)(ProjektInfo* arrangement, int32_t flags);
    bool (*recorderActive)();
    bool (*recorderAllowsImport)();
    bool (*styleWizardVisible)();
};
void SetResolutionServices(const TResolutionServices* services);
void AskHighResPreviewMode(ProjektInfo* arrangement, const int32_t size[2], double aspect, double rate,
                           int32_t mode);

int CheckHdImport(ProjektInfo* arrangement, ProjektInfo* waveProject, int ignored, int answerYes,
                  int allowed);
bool AskAdjustMovieResolution(const int32_t fileSize[2], double fileAspect, const char* fileName,
                              double fileFrameRate, int answerYes);
void ApplyDefaultAspectToVisibleArrangements();
int CheckArrangementAspectOnActivate(ProjektInfo* arrangement);
// The first movie (alone: no other stays open) sets the movies' picture aspect; a movie of another
// aspect is adjusted to it when the user agrees (question 6941): 0 when the user declines.
int CheckArrangementAspectRatio(ProjektInfo* arrangement, bool alone);
int CheckLoadedMoviesAspect();
// The date block of the new-movie description becomes the arrangement's.
void CopyTemplateBlock(ProjektInfo* arrangement, const ProjektDescription* parameters);
void ApplyDefaultMovieSettings(ProjektInfo* arrangement);
void TakeArrangementAspectAsDefault(ProjektInfo* arrangement);
int AskHdMiniDvdAspect(int adapt);

#define IDS_HD_IMPORT_QUESTION 3937
#define IDS_BUTTON_ADJUST 3938
#define IDS_BUTTON_DONT_ADJUST 3939
#define IDS_ASPECT_ON_ACTIVATE 6941
#define IDS_BUTTON_CLOSE_MOVIE 6940
#define IDS_ASPECT_OF_LOADED 9201
#define IDS_BUTTON_CLOSE_PROJECT 9202
#define IDS_HD_MINIDVD_ASPECT 7305
#define IDS_BUTTON_IGNORE 1089
