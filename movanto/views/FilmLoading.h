// Films and projects opened as arrangement documents (each in its document window), the main
// frame's "load a film" command, and the tempo operations the model's file loader asks for when a
// file goes into an arrangement.
#pragma once

#include "model/Forward.h"

#include <cstdint>

namespace views {

// Flags of LoadFilmIntoProject.
#define LOADFILM_BACKUP_FILTER 0x1u // the file dialog offers the project backups
#define LOADFILM_FILTER_2710 0x2u   // the file dialog offers filter 2710
#define LOADFILM_KEEP_OPEN 0x4u     // the shown movie is replaced without a question
#define LOADFILM_NO_CLOSE 0x8u      // the open arrangements are neither asked about nor closed

// Loads a film (the path, or the one the file dialog picks) as the arrangement with its document
// window; the arrangement, or null when a question was refused, the dialog cancelled, a document
// refused to close, or the file could not be loaded.
ProjektInfo* LoadFilmIntoProject(uint32_t flags, const char* path);
// The main frame's command "Charger film...": the disc host's loader when it gave one, else
// LoadFilmDirectly.
ProjektInfo* OnLoadFilm(uint32_t flags);
// Playback stops, the frame takes the focus, the film is chosen and loaded.
ProjektInfo* LoadFilmDirectly(uint32_t flags);
// The disc host's film loader (it keeps its burn screen's edit tab out of the way of the file
// box); null: the film is loaded directly.
void SetFilmLoadingHook(ProjektInfo* (*loader)(uint32_t flags));
// Opens the file as an arrangement document, after closing the others when closeOthers is set;
// the arrangement, or null. The file is entered in the recent files.
ProjektInfo* OpenArrangementDocument(const char* path, int32_t fileType, bool closeOthers);

// The movie a new or loaded one replaces, or null: only while exactly one movie is shown in a
// window, that one when it holds no objects, when ask is false, or when the user chooses "Fermer"
// to the question; a kept movie counts its use and gives null.
ProjektInfo* AskKeepCurrentMovie(bool ask);

// The common tempo (80, 90, ..., 180) within 1 % of x, or -1.
int32_t SnapToCommonTempo(double x);
// The arrangement takes over the tempo of the file's material (not 120, within 2 to 480).
void AdoptFileTempo(ProjektInfo* arrangement, ProjektInfo* wave);
// The arrangement's tempo and beat grid follow the wave: its own tempo value when it states one,
// else the tempo of one beat (or bar) as long as the file, snapped to a common tempo.
void AdaptArrangementTempo(ProjektInfo* arrangement, ProjektInfo* wave);

// Makes the documents' road the one through which project files open: the loader's arrangement
// documents, the file lists' and the start-up's openers, and the main frame's load-film command.
void RegisterFilmLoading();
void UnregisterFilmLoading();

} // namespace views
