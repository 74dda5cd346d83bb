// The movement page: the user marks a region of a photo or video with the monitor's tracker and
// gets a camera pan in one of eight directions, a zoom into the region or out of it (two keyframes
// of the placement curves: at the start key the start region fills the frame, at the end key the
// end region), or a static crop. The region is edited in pixels or percent, nudged with the arrow
// keys and zoomed in steps. The quick-move commands of the monitor reach the same moves without the
// page through ApplyQuickCameraMove.
//
// Rectangles of the moves lie in the media as shown (after the object's quarter turn); the camera
// model gets them back in unrotated media pixels.
#pragma once

#include "easyfx/ZezaFx_SizePos.h"

#include "WOXComboBox.h"

#include <cstdint>
#include <memory>

#define IDD_EASYFX_MOVE 6868

// Move kinds.
enum CameraMoveKind : int {
    MOVE_LEFT = 0,
    MOVE_RIGHT = 1,
    MOVE_UP = 2,
    MOVE_DOWN = 3,
    MOVE_UP_LEFT = 4,
    MOVE_DOWN_LEFT = 5,
    MOVE_UP_RIGHT = 6,
    MOVE_DOWN_RIGHT = 7,
    MOVE_ZOOM_IN = 8,
    MOVE_ZOOM_OUT = 9
};

// The curve option bit of the keyframes a move made (cleared when a keyframe is edited by hand),
// and the bit a photo's moves add.
#define CAMERA_MOVE_GENERATED 0x80000000u
#define CAMERA_MOVE_PHOTO 0x1u

// Where the two keys of a move lie in an object from start to end (samples) for the timing 0..2
// (3 counts as 0): the whole object (the end key a frame before the end), two seconds in from each
// end (0.45 of the length when the object is shorter than four seconds), the middle 30 percent.
void CalcMoveKeyPositions(int32_t start, int32_t end, int32_t sampleRate, int64_t oneFrame, int timing,
                          int32_t* startKey, int32_t* endKey);
// The anchor flags that keep a region on the sides of the whole picture it touches alone.
uint32_t GetAnchorFlagsForCrop(const RECT& w, const RECT& full);
// The start region of a move of the kind from the region w (the whole picture: the inner
// rectangle a tenth in from each side, placed on the side the move comes from).
RECT CalcMoveStartRegion(int kind, const RECT& w, const RECT& full);
// The end region of a pan from the start region r: a region in the far half moves to its mirror
// position, one in the near half to the edge.
RECT CalcMoveEndRegion(int kind, const RECT& r, const RECT& full);
// The move kind of a page command (6874..6879, 7027..7030); -1 for none.
int MoveKindForCommand(UINT id);
// The crop aspect of an item of the aspect combo (0: the arrangement's picture aspect).
double CropAspectForItem(int index, double pictureAspect);

class CZezaFx_MoveSubPage : public CZezaFx_Base_SizePos {
    DECLARE_DYNAMIC(CZezaFx_MoveSubPage)
public:
    enum : UINT {
        IDC_ZOOM_RESET = 6887,
        IDC_CLIP_ASPECT = 6870,
        IDC_FULL_SCREEN = 6869,
        IDC_UNITS_PIXELS = 8756,
        IDC_UNITS_PERCENT = 8759,
        IDC_EDIT_WIDTH = 8750,
        IDC_EDIT_LEFT = 8751,
        IDC_EDIT_TOP = 8752,
        IDC_EDIT_HEIGHT = 8753,
        IDC_MOVE_UP_LEFT = 7028,
        IDC_MOVE_UP = 6878,
        IDC_MOVE_UP_RIGHT = 7027,
        IDC_MOVE_RIGHT = 6877,
        IDC_MOVE_DOWN_RIGHT = 7030,
        IDC_MOVE_DOWN = 6879,
        IDC_MOVE_DOWN_LEFT = 7029,
        IDC_MOVE_LEFT = 6876,
        IDC_CENTRE = 7026,
        IDC_ZOOM_OUT = 6874,
        IDC_ZOOM_IN = 6875,
        IDC_TIMING_WHOLE = 6880,
        IDC_TIMING_MARGIN = 6881,
        IDC_TIMING_MIDDLE = 6882,
        IDC_TIMING_CUSTOM = 7024,
        IDC_REMOVE_MOVES = 7023,
        IDC_PREVIEW = 6872,
        IDC_EDIT = 8605,
        IDC_ZOOM_STEP_IN = 9251,
        IDC_ZOOM_STEP_OUT = 9252
    };

    CZezaFx_MoveSubPage();
    ~CZezaFx_MoveSubPage() override;

    // Binds the page to the object without window or listeners (the quick commands' page).
    void BindWithoutWindow(ProjektInfo* arrangement, PlayListEntry* object);
    // The camera edit on for one move of the kind, as the quick commands make it.
    // False when the bound object takes no camera move.
    bool RunMoveWithoutWindow(int kind);

    // Page framework.
    BOOL OnInitDialog() override;
    bool LoadSkin() override;
    bool GetToolTipText(std::string& text, UINT controlId) override;
    void Activate(bool active) override;
    void ShowPreviewHandles(bool show) override;
    void ReleaseObject(int releaseFlag) override;
    void OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) override;
    void RefreshControls() override;
    int SelectLayoutVariant(int first, int second, int count) override;
    void InitGeometryControls() override;
    void ApplyGeometryToObject(PlayListEntry* object) override;
    void OnTrackingEnd() override;
    bool OnTracking(int handle, const Quadrangle& before, Quadrangle* dragged, bool firstStep) override;
    void OnTrackerValue(int width, int height) override;
    void OnTrackerKeyDown(const CWOX_Sender& sender, UINT key, bool* handled) override;
    void OnPlayStateEvent(int op, TProgramEvent event, ProjektInfo* arrangement, int64_t value) override;
    void OnMarkerEvent(int op, TProgramEvent event, ProjektInfo* arrangement,
                       MarkerListEntry* marker) override;

    // IEffectPage.
    bool StoreValuesAtCursor() override;
    bool CommitExternalEdit(int arg) override;
    void ReloadFromObject() override;
    bool SyncFromObject() override;
    bool ResyncFromObject() override;

    // Camera edit.
    bool BeginCameraEdit();
    void PrepareCameraEdit();
    bool EndCameraEdit(bool noFinish, bool renderFrame, bool refresh);
    void FinishCameraEdit(bool renderFrame);

    // Moves.
    int32_t GetMoveKeyPosition(bool isStart);
    RECT CalcMoveStartRect(int kind);
    void MoveCommand(int kind);
    void ApplyCameraMove(const RECT& start, int32_t startPos, const RECT& end, int32_t endPos);
    // The timing radio (0..2) changed: a move made before is made again with it.
    void SetKeyTiming(int timing);

    // The region.
    RECT GetCropRect(int units);
    void SetCrop(const RECT& rect, uint32_t fitFlags, int units);
    void SetCropKeyframe(int32_t position, const RECT& rect, int units, uint32_t fitFlags);
    // The key at the region's position from a rectangle of the view; the region then shown in
    // the view (empty when no key can be set).
    RECT SetCropKeyframeFromView(const RECT& viewRect);
    RECT CropFromTrackerRect(const RECT& viewRect, int handle, bool whole);
    bool RepeatMoveForDrag(const RECT& viewRect);
    // A tracker drag step: dragged is corrected in place.
    void TrackerQuadChanged(int handle, const Quadrangle& before, Quadrangle* dragged, bool whole);
    // direction VK_LEFT, VK_RIGHT, VK_UP or VK_DOWN.
    void NudgeCrop(UINT direction, int32_t step, int units);
    void ZoomStep(bool in);
    void ResetRegion(); // 6887: moves and crop removed
    void RemoveMoves(); // 7023: the region stays as a static crop
    void SetFullScreen(bool checked);
    void SelectCropAspect(int index);
    bool ForceFilmAspect(bool force, bool trackerHasFilmAspect);
    bool IsTrackerFilmAspect();
    void ApplyCropAspect(const RECT& rect);
    void OnEditValue(UINT editId, int32_t value);
    void UpdateCropEdits();
    void UpdateCropTracker();
    void RefreshCropTracker();

    bool IsEditing() const { return m_editing != 0; }
    bool HasCameraKeyframes() const;
    bool HasGeneratedMove() const;
    CSizePos& GetCameraModel() { return m_camera; }
    int GetKeyTiming() const { return m_keyTiming; }
    int GetLastMoveKind() const { return m_lastMoveKind; }
    double GetCropAspect() const { return m_cropAspect; }
    void SetCropAspect(double aspect) { m_cropAspect = aspect; }
    int GetEditUnits() const { return m_editUnits; }
    void SetEditUnits(int units) { m_editUnits = units; }
    bool GetCropChanged() const { return m_cropChanged != 0; }
    bool IsFullScreen() const { return m_fullScreen; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    afx_msg LRESULT OnValueTypedMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // SetCropKeyframeFromView; the region shown is worked out only when asked for (shown not
    // null). False when no key can be set. placementHeld: the camera holds the default placement
    // it read for the tracker's rectangle, with only the crop written since.
    bool WriteCropKeyframe(const RECT& viewRect, RECT* shown, bool placementHeld = false);
    bool Eligible() const;
    bool Keyable() const;
    SIZE MediaSize() const;
    int Turn() const;
    RECT Full() const;
    RECT ToMedia(const RECT& shown) const;
    RECT ToShown(const RECT& media) const;
    double MediaAspect() const;
    double MediaPixelAspect() const;
    double PictureAspect() const;
    // cropAspect, or the media's aspect as shown when it is negative (-1.0 without object).
    double RegionAspect() const;
    // The camera bound to the page's object at the position, its rectangles read again.
    void CameraAt(int32_t position);
    // The camera's source rectangle the whole media (no static crop).
    void ShowWholeMedia();
    // At the position without the plain placement parameters, showing the whole media.
    void ResetCameraAt(int32_t position);
    int32_t RegionPosition();
    void WriteTimingRadio();
    void ShowControl(UINT id, bool show);
    void EnableControl(UINT id, bool enable);

    CSizePos m_camera;
    CWOX_ComboBox m_cropAspectCombo;
    CZezaFxEditIntValue m_widthEdit, m_heightEdit, m_leftEdit, m_topEdit;
    uint8_t m_editing = 0;
    uint8_t m_cropChanged = 0;
    uint8_t m_busy = 0;
    double m_cropAspect = -1.0;
    int32_t m_editUnits = 0;
    int32_t m_keyTiming = 0;
    int32_t m_lastMoveKind = MOVE_RIGHT;
    int32_t m_savedMonitorMode = 0;
    bool m_fullScreen = true; // check box 6869, also without window
    int m_aspectItem = 1;
};

// The monitor's quick-move commands (command - 33517): 0 right, 1 left, 2 down, 3 up, 4 zoom out,
// 5 zoom in; any other value removes the object's camera move.
// Each answers false when it could not work on the object (none, not in a movie, or a kind that
// takes no camera move).
bool ApplyQuickCameraMove(PlayListEntry* object, int command);
bool RunCameraMoveOnObject(PlayListEntry* object, int kind);
bool RemoveCameraMove(PlayListEntry* object);
