// The size and position model of the effect pages: where one arrangement object lies in the
// output frame (its destination rectangle and quadrangle), which part of its media it shows (its
// source rectangle), conversions between frame pixels, percent and the preview's view, the edge
// rules of the trackers and the keyframe group of the twelve placement curves.
//
// Units codes: 0 frame pixels (source pixels for source rectangles), 1 whole percent, 2 view.
// Nothing allocates but the keyframe group.
#pragma once

#include "WOXQuadrangleTracker.h"
#include "model/Forward.h"
#include "model/records/Forward.h"
#include "video/CPosSizeValues.h"
#include "video/GeometryTypes.h"
#include "vfx/ObjectStateImage.h"

#include <windows.h>

#include <cstdint>
#include <optional>

struct RubberCurveGroup;

#define SIZEPOS_UNITS_FRAME 0
#define SIZEPOS_UNITS_PERCENT 1
#define SIZEPOS_UNITS_VIEW 2

// modeFlags.
#define SIZEPOS_PREVIEW_SIZE 0x1u // the frame is the preview render size
#define SIZEPOS_SOURCE_VIEW 0x2u  // source rectangles shown where they lie in the default placement

// Bits of the quadrangle operations' mode word: the tracker code in bits 0-3 (9 a move), a free
// rectangle drag, an aspect-locked one.
#define SIZEPOS_MODE_CODE 0xFu
#define SIZEPOS_MODE_MOVE 9u
#define SIZEPOS_MODE_FREE_RECT 0x10u
#define SIZEPOS_MODE_ASPECT_RECT 0x20u

// Apply flags of the source rectangle.
#define SIZEPOS_SRC_FOLLOW 0x1u
#define SIZEPOS_SRC_SHIFT_INSIDE 0x2u
// The destination rectangle is not read again: the caller binds the model again before it asks.
#define SIZEPOS_SRC_NO_READ 0x4u
// With SIZEPOS_SRC_NO_READ, for a caller that binds the model again and shows the whole media
// next: while the object's crop is off, a crop is not written but held, the model taking it as
// written (RebindAt reads it back, the display aspect with it); the next source rectangle set
// writes only what then differs from the object, and FlushSrcRect or any read of the object
// writes a held crop first.
#define SIZEPOS_SRC_DEFER 0x8u

// Double quadrangle: corners as doubles in the order of Quadrangle.
using QuadrangleD = DQUAD;

const int32_t* GetSizePosCurveIds();
int32_t GetSizePosCurveCount();

// Free operations.
RECT FrameToPercentRect(const RECT& r, SIZE size);
RECT PercentToFrameRect(const RECT& p, SIZE size, const RECT& current);
RECT MirrorRectForObject(const PlayListEntry* object, const RECT& r, SIZE frame);
QuadrangleD MirrorQuadForObject(const PlayListEntry* object, const QuadrangleD& q, SIZE frame);
RECT CalcObjectDstRect(PlayListEntry* object, SampleInfo* track, int32_t position, SIZE frame,
                       double pictureAspect);
QuadrangleD CalcObjectDstQuadD(PlayListEntry* object, SampleInfo* track, int32_t position, SIZE frame,
                               double pictureAspect);
// The four edge vectors (top, right, bottom, left) in the four corner slots.
Quadrangle QuadrangleEdgeVectors(const Quadrangle& q);
int RotateHandleCode(int handle, int rotation);
uint32_t GetAspectFitFlagsForHandle(const RECT& newRect, const RECT& oldRect, int handle);

class CSizePos {
public:
    CSizePos();
    ~CSizePos();
    CSizePos(const CSizePos&) = delete;
    CSizePos& operator=(const CSizePos&) = delete;

    // ---- Binding and frames ----
    void SetObject(PlayListEntry* object, ProjektInfo* arrangement = nullptr, SampleInfo* track = nullptr,
                   int32_t position = 0);
    // SetObject (object, arrangement, no track, position) for the object already bound there, for a
    // caller that sets the source rectangle next (which reads the destination rectangle) and then
    // writes a key (which rebuilds the keyframe list): neither is read here. Another object, track
    // or arrangement, or no frame, binds in full.
    // placementStands: a held default placement stays known (the caller vouches that only what
    // the hold allows was written since it was read).
    // readingStands: while held, the held reading stays too (the caller vouches that nothing was
    // written since this model last wrote or read the object).
    void RebindAt(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, bool placementStands = false,
                  bool readingStands = false);
    // While held, the object's default placement is read once and kept until the object is bound
    // again in full (for a title also until the source rectangle is set: its placement is its
    // cropped size), and the destination rectangle is read through one reading that follows this
    // model's own writes (each value read again only once written): for a run of operations that
    // write only the crop and placement keys, with nothing else writing the object meanwhile but
    // its size and position values (which the default placement does not read). Holding again
    // while held keeps the placement known and reads the rectangle anew, unless readingStands (as
    // RebindAt's).
    void HoldDefaultPlacement(bool hold, bool readingStands = false);
    // The next held run (the next step of a drag) goes on from what the last held key write left:
    // when the object, its sample, its curves and the arrangement's frame still match the image
    // kept at that write, the reading and default placement kept with it serve again, and a key
    // written at the same position finds its corner keys in place. False (nothing taken over)
    // when anything differs or nothing was kept.
    bool ResumeHeldRun();
    void SetViewRect(const RECT& rect);
    const RECT& GetViewRect() const { return m_viewRect; }
    SIZE GetFrameSize() const;
    RECT FrameToViewRect(const RECT& r) const;
    RECT ViewToFrameRect(const RECT& r) const;
    void SetModeFlags(uint32_t flags) { m_modeFlags = flags; }
    uint32_t GetModeFlags() const { return m_modeFlags; }
    int32_t GetPosition() const { return m_position; }
    PlayListEntry* GetObject() const { return m_object; }
    void SetKeepAspect(bool keep) { m_keepAspect = keep; }
    bool GetKeepAspect() const { return m_keepAspect; }

    // ---- Destination rectangle ----
    RECT ReadDstRect() const;
    RECT GetDstRect(int positionUnits, int sizeUnits) const;
    RECT CalcDstRect(const RECT& r, int positionUnits, int sizeUnits, uint32_t fitFlags);
    void SetDstRect(const RECT& r, int positionUnits, int sizeUnits, uint32_t fitFlags);
    void ApplyDstRect();
    void SetDstRectAtKey(const RECT& r, int32_t position, int positionUnits, int sizeUnits, uint32_t fitFlags,
                         uint32_t curveBits);
    void ApplyDstRectAtKey(const RECT& r);
    RECT CalcDstRectForSrcRect(const RECT& src) const;
    RECT CalcSrcRectForFrame(const RECT& dst) const;
    PlayListEntry* ObjectAt(POINT point, int32_t position, int units) const;

    // ---- Destination quadrangle ----
    QuadrangleD GetDstQuadD() const;
    Quadrangle GetDstQuad(int units) const;
    Quadrangle ConvertToDstQuad(const Quadrangle& q, int units, const Quadrangle& currentFrameQuad) const;
    Quadrangle ConvertFromDstQuad(int units, const Quadrangle& frameQuad) const;
    QuadrangleD CalcDstQuadD(const Quadrangle& q, int units, uint32_t* mode) const;
    void SetDstQuad(const Quadrangle& q, int units, uint32_t mode);
    void SetDstQuadAtKey(const Quadrangle& q, int32_t position, int units, uint32_t mode, uint32_t curveBits);
    void ApplyDstQuadD(const QuadrangleD& q, uint32_t mode);
    void ApplyDstQuadDAtKey(const QuadrangleD& q, uint32_t mode);
    uint32_t GetTrackerHandleCode(int handle, bool noModeBits) const;

    // ---- Source rectangle ----
    RECT GetSrcRect(int units) const;
    RECT SrcRectFromUnits(const RECT& r, int units) const;
    void SetSrcRect(const RECT& r, double aspect, int units, uint32_t applyFlags, uint32_t fitFlags);
    RECT SetSrcRectForHandle(const RECT& r, double aspect, int handle, const RECT& oldRect,
                             uint32_t applyFlags);
    RECT CalcSrcRectForHandle(const RECT& r, double aspect, int handle, const RECT& oldRect) const;
    RECT ApplySrcRect(const RECT& r, uint32_t applyFlags);
    // A crop held by SIZEPOS_SRC_DEFER written to the object.
    void FlushSrcRect() const;
    void FitSrcRectToSrcImage(RECT* r, double aspect, int handle) const;
    void ConstrainSrcRectToHandle(RECT* newRect, const RECT& oldRect, int handle) const;
    void ClampSrcRectToMedia(RECT* r) const;
    void FollowSrcRectChange(const RECT& newSrc, const RECT& oldSrc);
    RECT SrcToViewRect(const RECT& s) const;
    RECT ViewToSrcRect(const RECT& d) const;

    // ---- Aspect ----
    double GetKeepAspectRatio();

    // ---- Keyframes ----
    void RebuildKeyframes();
    void FreeKeyframes();
    RubberCurveGroup* GetKeyframeGroup() const { return m_keyframes; }
    int32_t NextKeyframe(int32_t position, uint32_t* flags) const;
    int32_t PrevKeyframe(int32_t position, uint32_t* flags) const;
    int32_t FirstKeyframe(uint32_t* flags) const;
    int32_t LastKeyframe(uint32_t* flags) const;
    // The keyframe under the x coordinate of an arranger or timeline row; -1 when none.
    int32_t KeyframeAt(const TrackViewState* view, int32_t x, uint32_t* flags) const;
    int32_t GetKeyframeCount() const;
    // The curve count, 0 without group.
    int32_t SetKeyframeCurveFlags(uint32_t bits);
    uint32_t GetKeyframeCurveFlags() const;
    void ClearKeyframeCurveFlags(uint32_t bits);
    void SetKeyframeCurvesActive(bool on);
    bool MoveKeyframe(int32_t from, int32_t to);
    void DeleteKeyframe(int32_t position);
    void DeleteAllKeyframes();
    void UpdateKeyframeTimes();
    void RefreshKeyframeCurves();
    int32_t SelectKeyframe(int32_t position);
    bool FirstSelectedKeyframe(int32_t* position) const;
    bool NextSelectedKeyframe(int32_t after, int32_t* position) const;

private:
    SIZE MediaSize() const;
    int Rotation() const;
    double PictureAspect() const;
    double PixelAspect() const;
    RECT RoundedDefaultPlacement() const;
    // The default placement reads the crop (a title's).
    bool PlacementFollowsCrop() const;
    bool Bound() const;
    // SIZEPOS_SRC_DEFER may hold the crop: the object's crop is off, as writing the whole media leaves it.
    bool CanDeferCrop(uint32_t applyFlags) const;
    // The object's crop is off as writing the whole media leaves it (for a title never).
    bool CropIsOff() const;
    // A run taken up again found the object's crop off, and nothing wrote a crop since.
    bool KeptCropOff() const { return m_resumed && m_kept.cropOff.known && m_kept.cropOff.value; }
    // The object's crop clipped to its media, as GetPLECropRectClipped gives it.
    RECT ClippedCrop() const;
    // The quadrangle written to the object, as static values or as keyframes at the position.
    void ApplyQuad(const QuadrangleD& q, uint32_t mode, bool atKey);
    // The held reading of the bound object at the position and frame (made anew when it is for
    // another); null when not held.
    CPosRectReading* HeldReading() const;
    void ForgetReading() const {
        m_reading.reset();
        m_resumed = m_asKept = false;
    }
    // At the end of a held key write: the reading and the default placement are kept with an image
    // of the object for ResumeHeldRun.
    void KeepHeldReading();
    // GetPLEDisplayAspect of the object; in a run taken up again the one worked out first in the
    // run or in the run before it (the size and position values and their keys do not change it;
    // a crop written does). CanDeferCrop keeps its answer alike.
    double ObjectDisplayAspect() const;
    // MirrorRectForObject for the bound object (its switches kept in a run taken up again).
    RECT Mirrored(const RECT& r, SIZE frame) const;

    PlayListEntry* m_object = nullptr;
    ProjektInfo* m_arrangement = nullptr;
    SampleInfo* m_track = nullptr;
    int32_t m_position = -1;
    uint32_t m_modeFlags = 0;
    RECT m_viewRect{0, 0, 320, 240};
    RECT m_srcRect{};
    RECT m_dstRect{};
    bool m_keepAspect = true;
    double m_aspect = 4.0 / 3.0;
    bool m_aspectStale = true;
    RubberCurveGroup* m_keyframes = nullptr;
    bool m_placementHeld = false;
    mutable bool m_placementKnown = false;
    mutable RECT m_heldPlacement{};
    mutable std::optional<CPosRectReading> m_reading;
    // A crop held by SIZEPOS_SRC_DEFER (clipped to the media) and the display aspect with it.
    mutable bool m_cropHeld = false;
    RECT m_heldCrop{};
    double m_heldCropAspect = 0.0;
    // An answer worked out from the object in a run taken up again, kept until forgotten; outside
    // such a run it is worked out at every question.
    template <typename T> struct KeptAnswer {
        bool known = false;
        T value{};
        template <typename Work> T Get(bool resumed, Work&& work) {
            if (resumed && known)
                return value;
            const T v = work();
            if (resumed)
                value = v, known = true;
            return v;
        }
    };
    struct MirrorSwitches {
        bool horizontal = false;
        bool vertical = false;
    };
    struct KeptReading {
        std::optional<CPosRectReading> reading;
        bool placementKnown = false;
        RECT placement{};
        RECT dstRect{}; // what the write read last
        // Worked out from the object's crop and media in a run taken up again, until a crop is
        // written (ObjectDisplayAspect, CanDeferCrop).
        KeptAnswer<double> displayAspect;
        KeptAnswer<bool> cropOff;
        // Since the run was taken up again: something besides the size and position values and
        // their points written (a crop, a corner key), and the count of point links then.
        bool elsewhere = false;
        uint64_t links = 0;
        // Kept in the run (or the run before it): MediaSize's answer, the mirror switches, the
        // pixel aspect of the frame.
        KeptAnswer<SIZE> media;
        KeptAnswer<MirrorSwitches> mirror;
        KeptAnswer<double> pixelAspect;
        // FirstSelectedKeyframe's answer in the run (or the run before it) and the count of point
        // links then; the keyframe operations forget it.
        bool selectedKnown = false;
        bool selected = false;
        int32_t selectedAt = -1;
        uint64_t selectedLinks = 0;
        int32_t position = -1;
        SIZE frame{};
        double aspect = 0.0;
        ObjectStateImage image;
    };
    mutable KeptReading m_kept;
    // The held reading is the one kept at the last key write, followed since by this model alone.
    mutable bool m_resumed = false;
    // ... and nothing was written through it since.
    mutable bool m_asKept = false;
};
