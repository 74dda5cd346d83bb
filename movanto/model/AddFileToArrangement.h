// The add-file objects: one COM-style class for each insert mode. Every object loads the material
// (files, a section of a project, the marked ranges of arrangements) into a private clip
// arrangement first and then brings the clip's content into the target by its mode.
#pragma once

#include "model/Forward.h"

#include <com/guid.h>
#include <unknwn.h>

#include <cstdint>
#include <string>
#include <vector>

// A file and the part of its source to take; -1 in a bound means from the start or to the end.
struct AddFileRange {
    std::string path;
    int32_t startSample = -1;
    int32_t endSample = -1;
};

using AddFileList = std::vector<std::string>;

// The section of a project that the video monitor shows, with the audio project beside it.
struct AddSourceRange {
    int32_t sectionStart = 0;
    int32_t sectionEnd = 0;
    ProjektInfo* project = nullptr;      // required
    ProjektInfo* audioProject = nullptr; // may be null
};

// Arrangements whose marked ranges are taken.
struct AddArrangementList {
    int32_t count = 0;
    ProjektInfo* const* arrangements = nullptr;
};

// Flags of every Add overload.
enum : uint32_t {
    ADDF_SHIFT = 0x1,
    ADDF_CTRL = 0x2, // replace: also objects with the same source file
    ADDF_ALT = 0x4,
    ADDF_NO_UNDO = 0x8,
    ADDF_NO_REDRAW = 0x10,
    ADDF_NO_SPLIT = 0x20, // insert: do not split objects at the position
    ADDF_NO_SHORTEN_ASK = 0x40,
    ADDF_POSITION_IS_INDEX = 0x80,
    ADDF_NEAREST_START = 0x100,
    ADDF_TEMPLATE_LOAD = 0x800,
    ADDF_NO_LENGTH = 0x4000,
};

// No position given: the append rule chooses one.
inline constexpr int32_t ADD_POSITION_APPEND = 2147483647;

// {357D3E4C-5385-483A-91C5-2F02F3A1B75F}
DEFINE_GUID(IID_IAddFileToArrangement, 0x357D3E4C, 0x5385, 0x483A, 0x91, 0xC5, 0x2F, 0x02, 0xF3, 0xA1, 0xB7,
            0x5F);
// {1ED0414F-C23F-4522-9D3E-E37E7C85AB62}
DEFINE_GUID(CLSID_AppendFileToArrangement, 0x1ED0414F, 0xC23F, 0x4522, 0x9D, 0x3E, 0xE3, 0x7E, 0x7C, 0x85,
            0xAB, 0x62);
// {16A273A5-627A-4351-86D2-DC43CDB7D622}
DEFINE_GUID(CLSID_InsertFileIntoArrangementVirtClip, 0x16A273A5, 0x627A, 0x4351, 0x86, 0xD2, 0xDC, 0x43, 0xCD,
            0xB7, 0xD6, 0x22);
// {4BBC0BA2-8697-473D-A09E-B11AB9FBCD6E}
DEFINE_GUID(CLSID_InsertTrackFileIntoArrangement, 0x4BBC0BA2, 0x8697, 0x473D, 0xA0, 0x9E, 0xB1, 0x1A, 0xB9,
            0xFB, 0xCD, 0x6E);
// {50978C60-370A-4085-974E-7AF5C716FA30}
DEFINE_GUID(CLSID_InsertRangeFileIntoArrangement, 0x50978C60, 0x370A, 0x4085, 0x97, 0x4E, 0x7A, 0xF5, 0xC7,
            0x16, 0xFA, 0x30);
// {6A9488BD-A07D-467E-8211-5913FFEEA2D6}
DEFINE_GUID(CLSID_ReplaceFileInArrangement, 0x6A9488BD, 0xA07D, 0x467E, 0x82, 0x11, 0x59, 0x13, 0xFF, 0xEE,
            0xA2, 0xD6);
// {45050617-15B1-4655-83D5-28360EF73ECC}
DEFINE_GUID(CLSID_OverwriteFileInArrangement, 0x45050617, 0x15B1, 0x4655, 0x83, 0xD5, 0x28, 0x36, 0x0E, 0xF7,
            0x3E, 0xCC);
// {3E0801A3-1687-4EB1-B4BE-5444C1450A2A}
DEFINE_GUID(CLSID_AddFileToTemplateArrangement, 0x3E0801A3, 0x1687, 0x4EB1, 0xB4, 0xBE, 0x54, 0x44, 0xC1,
            0x45, 0x0A, 0x2A);
// {24A557D7-AE6A-41DC-B695-0B86B2034885}: loads straight at the position; no mode names it.
DEFINE_GUID(CLSID_InsertFileIntoArrangement, 0x24A557D7, 0xAE6A, 0x41DC, 0xB6, 0x95, 0x0B, 0x86, 0xB2, 0x03,
            0x48, 0x85);

enum AddFileMode : int32_t {
    ADD_MODE_APPEND = 1,
    ADD_MODE_INSERT = 2,
    ADD_MODE_INSERT_TRACK = 3,
    ADD_MODE_INSERT_RANGE = 4,
    ADD_MODE_REPLACE = 5,
    ADD_MODE_OVERWRITE = 6,
    ADD_MODE_TEMPLATE = 7,
};

// Slot order after IUnknown is fixed: callers rely on it.
DECLARE_INTERFACE_(IAddFileToArrangement, IUnknown) {
    STDMETHOD_(int32_t, GetMode)() PURE;
    STDMETHOD(Add)(const AddArrangementList& arrangements, uint32_t flags) PURE;
    STDMETHOD(Add)
    (const AddArrangementList& arrangements, ProjektInfo* target, int32_t position, int32_t track,
     uint32_t flags) PURE;
    STDMETHOD(Add)(const AddSourceRange& range, uint32_t flags) PURE;
    STDMETHOD(Add)(const AddFileList& files, uint32_t flags) PURE;
    STDMETHOD(Add)(const AddFileRange& file, uint32_t flags) PURE;
    STDMETHOD(Add)
    (const AddFileList& files, ProjektInfo* target, int32_t position, int32_t track, uint32_t flags) PURE;
    STDMETHOD(Add)
    (const AddFileRange& file, ProjektInfo* target, int32_t position, int32_t track, uint32_t flags) PURE;

protected:
    ~IAddFileToArrangement() = default;
};

namespace CAddFileToArrangement {
// The class id of a mode 1..7; E_FAIL (logged) for any other mode.
HRESULT ModeToClassID(CLSID* classId, int32_t mode);
// The mode of one of the seven mode class ids; E_FAIL (logged) for any other id.
HRESULT ClassIDtoMode(int32_t* mode, REFCLSID classId);
} // namespace CAddFileToArrangement

// Makes the add-file object of a class id; *object holds one reference for the caller.
HRESULT CreateAddFileObject(REFCLSID classId, IAddFileToArrangement** object);

// The current object of the user's insert mode. The first query reads "InsertMode" of section
// "Project"; a value outside 1..7 (or none) gives mode 1.
int32_t GetInsertMode();
// Replaces the current object; E_FAIL for mode 0, the current mode, or an object that cannot be
// made (the old one stays).
HRESULT SetInsertMode(int32_t mode);
// The current object without a new reference (made on first use), or null.
IAddFileToArrangement* GetCurrentAddFileObject();
// Drops the current object (program exit, tests).
void ReleaseCurrentAddFileObject();

// The common end of an edit: length (unless 0x4000), undo step (unless 0x8), redraw (unless 0x10).
void FinishArrangementEdit(ProjektInfo* arrangement, uint32_t flags);
// With flag 0x80 the position is an object index on the track and becomes that object's start,
// the track end past the last object, or 0 without the track.
void ResolveInsertPosition(ProjektInfo* arrangement, int32_t* position, int32_t track, uint32_t flags);

// The insert commands of the document: 34559..34565 are the modes 1..7 (0 otherwise); the range
// 35194..35204 maps onto 34559..34569 first.
int32_t InsertCommandToMode(uint32_t command);
