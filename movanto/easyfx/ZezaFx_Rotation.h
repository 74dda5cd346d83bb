// The rotation page's work on an object: the three turn axes driven by endless knobs and number
// fields, the horizon correction (a small turn about the centre with the zoom that keeps the
// frame filled), quarter turns, mirroring, and the rotation presets of the preset folder.
// The page (and the tests) call these; they touch only the object's effect data.
#pragma once

#include "model/EffectParams.h"
#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

namespace easyfx {

// The knobs: 360 positions a turn, the middle 180 is the angle 0.
constexpr int32_t kKnobMiddle = 180;
constexpr int kRotationAxes = 3;
// Knob order X, Y, Z and the effect each turns.
constexpr EffectParamId kRotationAxisIds[kRotationAxes] = {FX_ROTATION_X, FX_ROTATION_Y, RFX_ROTATION_Z};

// The step from the previous knob position; a step over half a turn crossed the endless knob's
// seam and is the short way round.
int32_t KnobStep(int32_t position, int32_t previous);
// (angle + 180) folded into 0..360, truncated toward zero.
int32_t KnobPositionForAngle(double degrees);
// The horizon fader's position for a Z angle: hundredths of the angle taken into -180..180.
int32_t HorizonFaderPosition(double zDegrees);
// RFX_Z_POSITION for a horizon angle on a frame of width x height (height already divided by
// the object's pixel aspect): the zoom that leaves no empty corner, as a signed 16-bit offset.
int32_t HorizonZoomValue(double degrees, double width, double height);
// Typed numbers: trimmed, a leading minus, commas read as points, digits up to the first other
// character ("12,5" is 12, "abc" 0).
int32_t ParseSignedInteger(const char* text);

// What the page shows: knob positions, the three angle fields and the horizon field and fader.
struct RotationDisplay {
    int32_t knob[kRotationAxes] = {0, 0, 0};
    int32_t angle[kRotationAxes] = {0, 0, 0};
    int32_t horizonEdit = 0;
    int32_t horizonFader = 0;
};

// The turn editing of one object at an edit position. The object may be null: every change then
// does nothing and the display shows the neutral state.
class RotationEditor {
public:
    void Bind(PlayListEntry* object, SampleInfo* track) {
        m_object = object;
        m_track = track;
    }
    PlayListEntry* Object() const { return m_object; }

    double AngleAt(int axis, int32_t position) const;
    RotationDisplay Display(int32_t position) const;
    // A curve exists on any of the three axes.
    bool AnyRotationCurve() const;
    // No curve on the axes, a Z angle at the position and a changed zoom.
    bool HorizonCorrectionActive(int32_t position) const;

    // The next knob message sets the angle absolutely (a double click in the page).
    void SetAbsoluteStep() { m_absolute = true; }
    // A mouse press on a knob: the next step starts from its position.
    void SetPreviousKnobPosition(int32_t position) { m_previousKnob = position; }
    int32_t PreviousKnobPosition() const { return m_previousKnob; }

    enum class Result { Unchanged, Changed, KeyframeWanted, TooLarge };
    // A knob of the axis reported its position. TooLarge: the media is too large to turn (the
    // message was shown); the knobs go back to the middle.
    Result OnKnob(int axis, int32_t position, int32_t editPosition);
    // Hundredths of a degree; sets the zoom for the angle in any case.
    void OnHorizonFader(int32_t hundredths, int32_t editPosition, double width, double height);
    Result OnHorizonEdit(const char* text, int32_t editPosition, double width, double height);
    Result OnAngleEdit(int axis, const char* text, int32_t editPosition);
    // Quarter turns of a picture, 90 degrees of the static Z angle for other objects.
    void QuarterTurn(bool right);
    // Switches the mirror effect (FX_MIRROR_VERT or FX_MIRROR_HORIZ).
    void ToggleMirror(EffectParamId mirror);
    // Turns on all three axes back to their defaults, curves included.
    void Reset();
    // After a change of an animated object, with the answer to the animation question: deleting
    // resets the turns and the geometry curves and keys the three axes at the position (true);
    // keeping switches the static turns off and leaves the curves (false).
    bool SetKeyframe(int32_t position, bool deleteAnimation);

private:
    void SetHorizonZoom(double degrees, double width, double height);
    bool Usable() const;

    PlayListEntry* m_object = nullptr;
    SampleInfo* m_track = nullptr;
    int32_t m_previousKnob = kKnobMiddle;
    bool m_absolute = false;
    bool m_inKnob = false, m_inFader = false;
};

// The object's pixel aspect in a frame of the size: output width / output height times its
// source's aspect over the media's width / height; 0 without object, output or media.
double ObjectPixelAspect(PlayListEntry* object, SIZE frame);
// The frame the horizon zoom fills: the arrangement's width and its height times its aspect,
// divided by the object's pixel aspect. False without arrangement.
bool HorizonFrameSize(ProjektInfo* arrangement, PlayListEntry* object, double* width, double* height);

// The preset list: display name to file path, one entry per name (the first file wins).
using RotationPresetMap = std::map<std::string, std::string>;
// The ".ifx" files of the folder named by its "translation.ini" ("name" in the file's section),
// else by the file name without extension. A missing folder gives an empty map.
RotationPresetMap LoadRotationPresets(const std::string& folder);
// "Default/Plotvane/RotationPresets" in the content folder, given the shipped presets it lacks.
std::string RotationPresetFolder();
// Copies the files of the shipped folder that the folder (an absolute path) lacks.
void SeedRotationPresets(const std::string& shipped, const std::string& folder);
// The preset's file loaded into the object; false for a name not in the map or over 260
// characters.
bool ApplyRotationPreset(const RotationPresetMap& presets, const std::string& name, PlayListEntry* object);

} // namespace easyfx
