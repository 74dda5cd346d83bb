// The rotation page's work on an object and its preset list.
#include "easyfx/ZezaFx_Rotation.h"

#include "RuViCore/NumericHelpers.h"
#include "core/IniFileReader.h"
#include "easyfx/EffectItems.h"
#include "easyfx/ZezaFx_Base.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/CPosSizeValues.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"
#include "video/PicturePreprocess.h"
#include "video/RotationValues.h"

#include <win32/shellfolders.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

namespace easyfx {

namespace {

// Does the rotation page's arithmetic, changes the bound object's rotation, mirror and zoom
// effects, and finds, copies and applies preset files. The free functions convert between angles,
// knob and fader positions and typed text; RotationEditor uses them to turn input into effect
// values and to build the RotationDisplay the page shows. Its handlers return a Result, leaving
// redraws, questions and commits to the caller. Between calls the editor remembers the last knob
// position and whether the next knob message is absolute. For presets, RotationPresetFolder fills
// the folder, LoadRotationPresets maps names to files, and ApplyRotationPreset loads one into an
// object.
constexpr size_t kMaxPresetName = 260;
// The size, position and corner parameters whose curves an animation reset removes.
constexpr EffectParamId kGeometryIds[] = {RFX_X_POSITION,   RFX_Y_POSITION,  RFX_WIDTH,         RFX_HEIGHT,
                                          RFX_Z_POSITION,   FX_3D_VIDEO_LEFT, FX_3D_VIDEO_TOP,  FX_3D_VIDEO_RIGHT,
                                          FX_3D_VIDEO_BOT};

// Shared by all editors, so a SetKeyframe reached from within another one returns false at once.
// Each way out after it is set must clear it.
bool g_inSetKeyframe = false; // GUI thread only

// Returns the raw flags, or 0 for a missing object or sample, so callers can compare without null
// tests.
uint32_t KindOf(const PlayListEntry* o) {
    return o && o->ple_Sample ? o->ple_Sample->si_Flags : 0;
}

} // namespace

// Takes the short way round when the knob passes its end: from 350 to 10 the difference is -340,
// which becomes +20; from 10 to 350 it becomes -20.
int32_t KnobStep(int32_t position, int32_t previous) {
    int32_t s = position - previous;
    if (s > 180)
        s -= 360;
    else if (s < -180)
        s += 360;
    return s;
}

int32_t KnobPositionForAngle(double degrees) {
    // Angle 0 sits at position 180 and 90 degrees at 270; 190 degrees gives 370, which wraps to
    // 10. The fraction is dropped, not rounded.
    const int32_t p = static_cast<int32_t>(std::trunc(NormalizeDegrees(degrees + 180.0)));
    return p >= 360 ? p - 360 : p; // 360 positions a turn: 360 is 0

}

int32_t HorizonFaderPosition(double zDegrees) {
    // Angles above 180 count as turns the other way: 350 becomes -10 and so position -1000. The
    // result falls on whole degrees, in steps of 100.
    double d = zDegrees;
    if (d > 180.0)
        d -= 360.0;
    return RoundToInt(d, 0.5) * 100;
}

int32_t HorizonZoomValue(double degrees, double width, double height) {
    // Turning the frame uncovers its corners, so the zoom follows from the angle and the frame's
    // proportions before it is converted to the stored effect value.
    return ToSigned16Offset(RotationCoverZoom(degrees, width, height) + 1.0);
}

int32_t ParseSignedInteger(const char* text) {
    std::string t = text ? text : "";
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    t.erase(t.begin(), std::find_if_not(t.begin(), t.end(), space));
    t.erase(std::find_if_not(t.rbegin(), t.rend(), space).base(), t.end());
    // A comma counts as a decimal point, but either one ends the number, so "12,7" gives 12. Null,
    // empty text and a leading plus sign give 0.
    std::replace(t.begin(), t.end(), ',', '.');
    const bool negative = !t.empty() && t[0] == '-';
    int64_t v = 0;
    for (size_t i = negative ? 1 : 0; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i)
        v = std::min<int64_t>(v * 10 + (t[i] - '0'), int64_t(std::numeric_limits<int32_t>::max()) + 1);
    v = negative ? -v : v;
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

double ObjectPixelAspect(PlayListEntry* object, SIZE frame) {
    if (!object)
        return 0.0;
    RECT out{};
    // The crop flag is masked out, so the rectangle is that of the whole picture and can be
    // compared with the full media size.
    GetPLEOutputRect(&out, object, object->ple_FXFlags & ~OUTPUT_RECT_CROP, frame, 0);
    SIZE media{0, 0};
    GetPLEMediaSize(&media, object);
    const double ow = out.right - out.left, oh = out.bottom - out.top;
    if (oh <= 0 || media.cy <= 0 || media.cx <= 0)
        return 0.0;
    const double source = object->ple_PI && object->ple_PI->pi_AspectRatio > 0 ? object->ple_PI->pi_AspectRatio : 1.0;
    // Output shape times source aspect, divided by media shape. With a source aspect of 1, a 1440
    // by 1080 medium shown at 1920 by 1080 gives 1.778 / 1.333, about 1.333. The 0.0 returned
    // earlier means that it could not be worked out.
    return ow / oh * source / (double(media.cx) / media.cy);
}

bool HorizonFrameSize(ProjektInfo* arrangement, PlayListEntry* object, double* width, double* height) {
    if (!arrangement || !width || !height)
        return false;
    double pixelAspect = ObjectPixelAspect(object, SIZE{arrangement->pi_Res[0], arrangement->pi_Res[1]});
    // Written as a negated comparison so that NaN is caught as well as zero and negative values.
    // With the factor 1.333, a 1920 by 1080 arrangement of aspect 1 gives a frame of 1920 by 810.
    if (!(pixelAspect > 0.0) || !std::isfinite(pixelAspect))
        pixelAspect = 1.0;
    *width = arrangement->pi_Res[0];
    *height = arrangement->pi_Res[1] * (arrangement->pi_AspectRatio > 0.0 ? arrangement->pi_AspectRatio : 1.0) /
              pixelAspect;
    return true;
}

// ---- RotationEditor -----------------------------------------------------------------------------

bool RotationEditor::Usable() const {
    return m_object != nullptr;
}

double RotationEditor::AngleAt(int axis, int32_t position) const {
    if (!m_object || axis < 0 || axis >= kRotationAxes)
        return 0.0;
    return GetRotationDeg(m_object, m_track, position, kRotationAxisIds[axis]);
}

bool RotationEditor::AnyRotationCurve() const {
    for (EffectParamId id : kRotationAxisIds)
        if (SimpleFxItem::Make(m_object, id)->HasCurve())
            return true;
    return false;
}

bool RotationEditor::HorizonCorrectionActive(int32_t position) const {
    // A Z turn counts as horizon correction only when the zoom has been changed with it and no
    // axis is animated. Otherwise it is a plain turn, and the horizon controls do not show it.
    return m_object && !AnyRotationCurve() && AngleAt(2, position) != 0.0 &&
           SimpleFxItem::Make(m_object, RFX_Z_POSITION)->IsChanged();
}

RotationDisplay RotationEditor::Display(int32_t position) const {
    RotationDisplay d;
    if (!m_object)
        return d;
    for (int axis = 0; axis < kRotationAxes; ++axis) {
        const double a = AngleAt(axis, position);
        d.knob[axis] = KnobPositionForAngle(a);
        d.angle[axis] = RoundToInt(a, 0.5);
    }
    // Without an active correction, the horizon fields keep the defaults of RotationDisplay.
    if (HorizonCorrectionActive(position)) {
        const double z = AngleAt(2, position);
        d.horizonEdit = RoundToInt(z, 0.5);
        d.horizonFader = HorizonFaderPosition(z);
    }
    return d;
}

RotationEditor::Result RotationEditor::OnKnob(int axis, int32_t position, int32_t editPosition) {
    // Setting values may lead back here through a knob notification; the flag makes such a nested
    // call do nothing.
    if (m_inKnob || axis < 0 || axis >= kRotationAxes)
        return Result::Unchanged;
    m_inKnob = true;
    Result result = Result::Unchanged;
    const int32_t step = KnobStep(position, m_previousKnob);
    const EffectParamId id = kRotationAxisIds[axis];
    if (m_object && !CheckSourceSizeForRotation(m_object)) {
        // The pending absolute step is dropped and the middle remembered, matching the page, which
        // moves its knobs there on TooLarge.
        m_absolute = false;
        m_previousKnob = kKnobMiddle;
        m_inKnob = false;
        return Result::TooLarge;
    }
    if (m_object) {
        const int32_t current = RoundToInt(AngleAt(axis, editPosition), 0.5);
        // An ordinary message adds its step to the current angle: at 170 degrees, a move from 350
        // to 10 wants 190. After SetAbsoluteStep the position itself gives the angle, for this one
        // message.
        const int32_t wanted = m_absolute ? position - kKnobMiddle : current + step;
        m_absolute = false;
        if (wanted != current) {
            SetRotationDeg(m_object, m_track, editPosition, id, wanted);
            // Without curves, the effect is on exactly when the new angle is not 0. With a curve
            // on some axis the switch is left alone here.
            if (!AnyRotationCurve()) {
                if (wanted != 0)
                    SFXSetActive(m_object, id);
                else
                    SFXSetPassive(m_object, id);
            }
            result = SimpleFxItem::Make(m_object, id)->HasCurve() ? Result::KeyframeWanted : Result::Changed;
        }
    }
    // Stored even when the angle did not change, so the next step is measured from where the knob
    // now stands.
    m_previousKnob = position;
    m_inKnob = false;
    return result;
}

void RotationEditor::SetHorizonZoom(double degrees, double width, double height) {
    const int32_t value = HorizonZoomValue(degrees, width, height);
    // The effect is switched on before its value is set, and off again below if that value is the
    // default, so no zoom remains active without having an effect.
    if (!IsObjectEffectActive(m_object, RFX_Z_POSITION, 0))
        SFXSetActive(m_object, RFX_Z_POSITION);
    SFXSetValue(m_object, RFX_Z_POSITION, value, 0);
    if (value == GetSFXDefaultValue(RFX_Z_POSITION, 0))
        SFXSetPassive(m_object, RFX_Z_POSITION);
}

void RotationEditor::OnHorizonFader(int32_t hundredths, int32_t editPosition, double width, double height) {
    if (!m_object || m_inFader)
        return;
    m_inFader = true;
    // Hundredths to degrees: 1500 is 15.0.
    const double a = hundredths * 0.01;
    if (RoundToInt(NormalizeDegrees(AngleAt(2, editPosition)), 0.5) != a)
        SetRotationDeg(m_object, m_track, editPosition, RFX_ROTATION_Z, a);
    // The zoom is set even if the angle already matched, since it is what marks the Z turn as a
    // horizon correction.
    SetHorizonZoom(a, width, height);
    m_inFader = false;
}

RotationEditor::Result RotationEditor::OnHorizonEdit(const char* text, int32_t editPosition, double width,
                                                     double height) {
    if (!m_object)
        return Result::Unchanged;
    if (!CheckSourceSizeForRotation(m_object))
        return Result::TooLarge;
    const int32_t v = ParseSignedInteger(text);
    // A plain Z turn is not cleared through the horizon field.
    if (v == 0 && !HorizonCorrectionActive(editPosition) && GetStaticRotationDeg(m_object, RFX_ROTATION_Z) != 0.0)
        return Result::Unchanged;
    if (RoundToInt(NormalizeDegrees(AngleAt(2, editPosition)), 0.5) != v)
        SetRotationDeg(m_object, m_track, editPosition, RFX_ROTATION_Z, v);
    // A typed 0 that gets this far removes an existing correction: the angle goes to 0 and the
    // zoom is worked out again for it.
    SetHorizonZoom(v, width, height);
    return Result::Changed;
}

RotationEditor::Result RotationEditor::OnAngleEdit(int axis, const char* text, int32_t editPosition) {
    if (!m_object || axis < 0 || axis >= kRotationAxes)
        return Result::Unchanged;
    if (!CheckSourceSizeForRotation(m_object))
        return Result::TooLarge;
    const int32_t v = ParseSignedInteger(text);
    // The comparison is in whole degrees, so committing an unchanged display does not cut a stored
    // 10.4 down to 10.
    if (RoundToInt(AngleAt(axis, editPosition), 0.5) != v)
        SetRotationDeg(m_object, m_track, editPosition, kRotationAxisIds[axis], v);
    return AnyRotationCurve() ? Result::KeyframeWanted : Result::Changed;
}

void RotationEditor::QuarterTurn(bool right) {
    if (!m_object)
        return;
    if (KindOf(m_object) == SI_PICTURE) {
        const uint32_t count = m_object->ple_FXFlags & PLE_FX_ROTATION_MASK;
        // Turning left is three turns right, which avoids going below zero: 0 left gives 3, and 3
        // right gives 0.
        const uint32_t turned = (count + (right ? 1u : 3u)) % 4u;
        if (turned != count) {
            m_object->ple_FXFlags = (m_object->ple_FXFlags & ~PLE_FX_ROTATION_MASK) | turned;
            // The turn is kept in the object's flags rather than in an effect, so the cached
            // bitmap has to be dropped for it to show.
            InvalidatePLEBitmapCache(m_object, 2);
        }
        return;
    }
    // Other kinds turn by adding or subtracting 90 degrees on the static Z angle.
    const double z = GetStaticRotationDeg(m_object, RFX_ROTATION_Z);
    SetRotationDeg(m_object, nullptr, -1, RFX_ROTATION_Z, right ? z + 90.0 : z - 90.0);
}

void RotationEditor::ToggleMirror(EffectParamId mirror) {
    if (!m_object || (mirror != FX_MIRROR_VERT && mirror != FX_MIRROR_HORIZ))
        return;
    if (IsObjectEffectActive(m_object, mirror, 0))
        SFXSetPassive(m_object, mirror);
    else
        SFXSetActive(m_object, mirror);
}

void RotationEditor::Reset() {
    // There is no null check here: OnCommand and SetKeyframe test the object before they call.
    for (EffectParamId id : kRotationAxisIds)
        SimpleFxItem::Make(m_object, id)->ResetToDefault();
}

bool RotationEditor::SetKeyframe(int32_t position, bool deleteAnimation) {
    if (!m_object || g_inSetKeyframe)
        return false;
    g_inSetKeyframe = true;
    // When the animation is not to be replaced, no point is set and no curve is deleted; false
    // tells the page to keep its preset selection.
    if (!deleteAnimation) {
        for (EffectParamId id : kRotationAxisIds)
            SFXSetPassive(m_object, id);
        g_inSetKeyframe = false;
        return false;
    }
    Reset();
    for (EffectParamId id : kGeometryIds)
        DeleteAndSwitchOffCurve(m_object, id);
    for (EffectParamId id : kRotationAxisIds) {
        SetRubberPoint(m_object, id, position, GetRotationEffectValue(m_object, m_track, position, id));
        SFXSetPassive(m_object, id);
    }
    if (KindOf(m_object) == SI_PICTURE)
        for (EffectParamId id : kRotationAxisIds)
            SimpleFxItem::Make(m_object, id)->SetCurveFlag(true);
    g_inSetKeyframe = false;
    return true;
}

// ---- Presets ------------------------------------------------------------------------------------

RotationPresetMap LoadRotationPresets(const std::string& folder) {
    RotationPresetMap presets;
    namespace fs = std::filesystem;
    // The error code overloads are used throughout, so a missing or unreadable folder gives an
    // empty or partial map instead of an exception.
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return presets;
    CWOXIniFileReader names;
    const bool haveNames = names.Load((fs::path(folder) / "translation.ini").string().c_str());
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        // Lower-cased so that ".IFX" is accepted too.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (ext == ".ifx" && it->is_regular_file(ec))
            files.push_back(it->path());
    }
    // Directory order is unspecified. Sorting matters because emplace keeps the first entry: of
    // two files with the same display name, the one that sorts first is used.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string stem = file.stem().string();
        char name[kMaxPresetName + 1] = "";
        // The file's stem is the section to look in; a file without an entry there is listed under
        // its stem.
        if (haveNames)
            names.GetString(stem.c_str(), "name", "", name, int(sizeof name));
        presets.emplace(name[0] ? std::string(name) : stem, file.string());
    }
    return presets;
}

void SeedRotationPresets(const std::string& shipped, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A relative target is refused, since it would put the files under whatever the current
    // directory happens to be.
    if (!fs::is_directory(shipped, ec) || !fs::path(folder).is_absolute())
        return;
    fs::create_directories(folder, ec);
    for (fs::directory_iterator it(shipped, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = fs::path(folder) / it->path().filename();
        std::error_code fileError;
        // Existing files are not overwritten, so changed presets survive, while a deleted one is
        // copied again on the next call. The separate error code lets the loop go on after one
        // file fails.
        if (it->is_regular_file(fileError) && !fs::exists(target, fileError))
            fs::copy_file(it->path(), target, fileError);
    }
}

std::string RotationPresetFolder() {
    const std::string folder = ResolveSkinPath("Default/Plotvane/RotationPresets");
    // Runs on each call, before the folder is handed out, so a first load already finds the copied
    // presets.
    SeedRotationPresets((std::filesystem::path(win32::ProgramDataFolder()) / "Plotvane" / "RotationPresets").string(),
                        folder);
    return folder;
}

bool ApplyRotationPreset(const RotationPresetMap& presets, const std::string& name, PlayListEntry* object) {
    if (!object || name.size() > kMaxPresetName)
        return false;
    const auto it = presets.find(name);
    // An unknown name returns false without touching the object.
    return it != presets.end() && LoadEffectPresetIntoObject(it->second.c_str(), object);
}

} // namespace easyfx
