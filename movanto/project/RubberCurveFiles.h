// Rubber curves in files: the "orul" chunk of a curve and the "orup" chunk of each point, as
// objects and stored effect sets hold them, and the curve preset file (".MOK", form "SMOK") that
// keeps one curve for another object or parameter.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include "model/Forward.h"

#include <cstdint>


#define CKID_SMOK mmioFOURCC('S', 'M', 'O', 'K')

// Resource texts of the curve preset commands.
#define IDS_CURVE_PRESET_SAVE_TITLE 3608
#define IDS_CURVE_PRESET_FILTER 3645
#define IDS_CURVE_PRESET_LOAD_TITLE 3646

// The configured working folder the curve preset dialogs open in.
#define CURVE_PRESET_FOLDER_KIND 7

// Older files (load contexts of kind 2, 3 and 11) store transition kinds where newer ones store
// effect parameters: 2, 3 and 4 are the parameters 69, 70 and 71; anything else is no parameter.
int32_t TransitionKindToEffectId(int32_t kind);
bool IsTransitionKindContext(const ObjectFileContext* context);

// ---- Records --------------------------------------------------------------------------------

// "orul" as a reader pre-fills it: no parameter (-1), -1 at offset 4, flags 0.
void PresetRubberCurveRecord(CFileRecord& record);
// "orup" as a reader pre-fills it: no relative position.
void PresetRubberPointRecord(CFileRecord& record);
// The parameter of an older file's record converted (see TransitionKindToEffectId).
void ConvertRubberRecordForContext(FOURCC id, CFileRecord& record, const ObjectFileContext* context);

// Reads min(chunk size, 48) bytes of the current "orul" chunk over the pre-filled record: 1, or
// 0 after a short read (reported as error 261).
int ReadRubberCurveRecord(CFileRecord& record, const MMCKINFO& chunk, const char* fileName, HMMIO file,
                          const ObjectFileContext* context);
// A new curve of the record's parameter (0..118) and flags; null for any other parameter.
RubberCurve* CreateRubberCurveFromRecord(const CFileRecord& record);
RubberCurve* ReadRubberCurveChunk(const MMCKINFO& chunk, const char* fileName, HMMIO file,
                                  const ObjectFileContext* context);
// The curve attached to the object (replacing one of the same parameter): 1, else 0. An older
// file's curve of the parameters 69 to 71 is switched on as well.
int ReadRubberCurveIntoObject(PlayListEntry* object, const MMCKINFO& chunk, const char* fileName, HMMIO file,
                              const ObjectFileContext* context);

// The same for "orup" (32 bytes; the parameter at offset 16).
int ReadRubberPointRecord(CFileRecord& record, const MMCKINFO& chunk, const char* fileName, HMMIO file,
                          const ObjectFileContext* context);
// The record's point appended to the curve; null without a curve, for a parameter outside
// 0..118 or another than the curve's, or a position outside 32 bits.
RubberPoint* AddRubberPointToCurve(RubberCurve* curve, const CFileRecord& record);
RubberPoint* ReadRubberPointChunk(RubberCurve* curve, const MMCKINFO& chunk, const char* fileName, HMMIO file,
                                  const ObjectFileContext* context);
// The point added to the object's curve of its parameter (made when missing); a point without
// relative position gets it from the object, which is marked changed. 1 or 0.
int ReadRubberPointIntoObject(PlayListEntry* object, const MMCKINFO& chunk, const char* fileName, HMMIO file,
                              const ObjectFileContext* context);

// ---- Writing --------------------------------------------------------------------------------

// "orul" and one "orup" per point, in list order: 1, or 0 (chunk errors through ReportMioError).
int WriteRubberCurveChunks(const RubberCurve* curve, const char* fileName, HMMIO file);

// ---- Curve preset files ---------------------------------------------------------------------

// Written beside the target and renamed over it when complete, so a failed save keeps the old
// file: 1, or 0.
int WriteRubberPresetFile(const RubberCurve* curve, const char* path);
// The file's curve (the last "orul", with the points that follow it), switched on or off as
// activate says; null without one. Points without relative position get theirs from the span of
// the points read.
RubberCurve* LoadObjectRubberBandFromFile(const char* path, bool activate);
// Attaches the file's curve, under another parameter when one other than -1 is given: 1 when a
// curve was attached, else 0.
int ApplyRubberPresetFile(PlayListEntry* object, const char* path, bool activate, int32_t parameter);
// The document commands: the file dialog in working folder 7, the chosen folder kept there. A
// save over an existing file asks first; "Annuler" shows the dialog again.
int SaveRubberPresetCommand(PlayListEntry* object, int32_t parameter);
int LoadRubberPresetCommand(PlayListEntry* object, bool activate);
