// The mixer's skin controls: one SCtrl record per element of a mixer window (the window's surface,
// groups and sections, buttons, faders, sliders, knobs, meters, the scroll bar, texts, the drag
// bar, embedded windows), kept in a tree, set up by the skin reader and the strip builders, and
// hit-tested, dragged, linked and painted by the engine. Plain records and free functions; every
// function ignores a null record. GUI thread only.
#pragma once

#include "NewStyleMixer/nsm_bitmap.h"
#include "RuViCore/CoreLists.h"
#include "SOLEN/KnobGeometry.h"

#include <windows.h>

#include <cstdint>
#include <vector>

struct SCtrl;
struct SampleInfo;
class CWnd;

// Kinds.
enum : int32_t {
    SCTRL_STATIC = 0,
    SCTRL_BUTTON = 1,
    SCTRL_PLAIN = 10,
    SCTRL_VFADER = 11,
    SCTRL_HSLIDER = 12,
    SCTRL_KNOB = 13,
    SCTRL_SCROLLBAR = 20,
    SCTRL_METER = 30,
    SCTRL_POINTS = 35,
    SCTRL_TEXT = 36,
    SCTRL_CUSTOM = 40,
    SCTRL_WINDOW = 41,
    SCTRL_DRAGBAR = 50,
    SCTRL_GROUP = 100,
    SCTRL_SECTION_FIRST = 101,
    SCTRL_SECTION_LAST = 105,
    SCTRL_ROOT_EMBEDDED = 1000,
    SCTRL_ROOT = 1001,
};

// Style flags.
inline constexpr uint32_t SCS_FRAME = 0x01, SCS_BEVEL = 0x02, SCS_CENTRED = 0x04, SCS_SHADOW = 0x08,
                          SCS_SELECTED = 0x10, SCS_RIGHT = 0x20, SCS_SMALLFONT = 0x40, SCS_REPAINTBKG = 0x80,
                          SCS_NOFOCUS = 0x100, SCS_BOLDFONT = 0x400, SCS_PARENTIMAGE = 0x800,
                          SCS_NORIGHTLINK = 0x1000, SCS_DISABLED = 0x2000, SCS_EDITABLE = 0x4000,
                          SCS_HIGHLIGHTED = 0x80000, SCS_HOVERLIGHT = 0x200000, SCS_NOLINK = 0x400000,
                          SCS_DISPLAYFONT = 0x800000, SCS_LARGEFONT = 0x2000000;
// State flags.
inline constexpr uint32_t SCF_WANTED = 0x01, SCF_VISIBLE = 0x02, SCF_MOVED = 0x08, SCF_DRAGGING = 0x10,
                          SCF_KINDCHANGED = 0x2000, SCF_BKGBYSTATE = 0x4000, SCF_CHANGEDINPRESS = 0x20000,
                          SCF_CLIPPED = 0x10000, SCF_RELEASED = 0x40000, SCF_HOVER = 0x80000,
                          SCF_SNAPSHOT = 0x100000, SCF_MARKED = 0x200000, SCF_RECOLOUR = 0x400000,
                          SCF_MARKEDCHANGE = 0x1000000;
// Button modes.
inline constexpr uint32_t SCB_EDGE = 0x01, SCB_PUSH = 0x02, SCB_MOMENTARY = 0x04, SCB_REPEAT = 0x10,
                          SCB_FIXED = 0x20, SCB_NOON = 0x80, SCB_NOOFF = 0x100;
// Fader flags.
inline constexpr uint32_t SCFF_VALUEBOX = 0x01, SCFF_BOXRESTORE = 0x02, SCFF_NOBOXBKG = 0x04,
                          SCFF_ANGLE = 0x08, SCFF_NOINVERTTOGGLE = 0x10, SCFF_DIRECTSET = 0x20,
                          SCFF_VERTICALTOO = 0x40, SCFF_BARFRAME = 0x80;
// Change flags of values and notifications.
inline constexpr uint32_t SCV_CALLBACK = 0x01, SCV_PROPAGATE = 0x02, SCV_SELECTION = 0x04, SCV_FINAL = 0x10,
                          SCV_FORMAT = 0x20, SCV_UP = 0x100, SCV_DOWN = 0x200, SCV_FINE = 0x400,
                          SCV_COARSE = 0x800, SCV_USERUNITS = 0x1000, SCV_HELD = 0x20000, SCV_MARK = 0x40000,
                          SCV_USERVALUE = 0x80000;
// Link options.
inline constexpr uint32_t SCL_INVERTED = 0x02;

// Every callback has this shape: (control, owner, index, extra, value).
using SCtrlCallback = int (*)(SCtrl* control, void* owner, int32_t index, int32_t extra, float value);
using SCtrlUnitCallback = double (*)(SCtrl* control, void* owner, int32_t index, int32_t extra, double value);
using SCtrlTextCallback = void (*)(SCtrl* control);
using SCtrlLinkCallback = double (*)(SCtrl* control, float value, int direction);
using SCtrlSelectCallback = void (*)(SCtrl* control, int selected);
using SCtrlDrawCallback = void (*)(SCtrl* control, HDC dc);

struct SCtrlSurface;

struct SCtrl {
    TListNode node;
    int32_t kind;
    int32_t left, top, right, bottom;
    int32_t width, height;
    SCtrl* parent;
    int32_t relX, relY;
    SCtrlSurface* surface;
    uint32_t style;
    uint32_t state;
    char text[50];
    char valueFormat[10];
    int32_t colours[3]; // the third is the text colour (-1: the surface's default)
    int32_t textOffset[4];
    int32_t reserved0;
    int32_t parentImage;
    int32_t backgroundMode;
    NSMBitmap* bitmaps[10];
    RECT parts[10];
    int32_t colours2[7]; // [1] fill, [2], [3] more fills, [4] fill at the default, [5] frame
    int32_t buttonState; // a button's state; the fader family's image selector
    int32_t id, index, extra;
    int32_t linkGroup;
    uint32_t linkOptions;
    int32_t visualGroup;
    SCtrlCallback onChange, onPress, onRelease, onRightClick, reserved1, onRepeat;
    int32_t reserved2;
    SCtrlCallback onEdit;
    int32_t reserved3[4];
    SCtrlSelectCallback onSelect;
    int32_t reserved4;
};

struct SCtrlButton : SCtrl {
    int32_t pressState;
    uint32_t mode;
};

struct SCtrlFader : SCtrl {
    double value, defaultValue, tolerance, reference, beforeReset, atPress, boxValue, step, previous;
    int32_t spare[2];
    uint32_t faderFlags;
    char valueText[52];
    int32_t box[4]; // x, y relative to the control, width, height
    int32_t textColours[2];
    NSMBitmap* boxBackground;
    double userStep, userAtPress, userValue;
    int32_t anchorX, anchorY;
    double marker;
    SCtrlUnitCallback toUser, fromUser;
    SCtrlTextCallback onValueText;
    SCtrlLinkCallback linkTransform;
    SCtrlCallback onUserChange;
    // Kind geometry: from here on a kind change takes the new kind's defaults.
    int32_t geometry[5];
    NSMBitmap* markerBitmap;
    NSMBitmap* smallBitmap;
    int32_t bar[4];
};
// Names of the geometry words.
inline constexpr int kVThumbX = 0, kVThumbLength = 2, kVAnchorY = 3, kVFineY = 4;
inline constexpr int kHThumbLength = 0, kHThumbY = 1, kHAnchorX = 2, kHFineX = 3, kHPressY = 4;
inline constexpr int kKCentreX = 0, kKCentreY = 1, kKOuter = 2, kKInner = 3, kKPressY = 4;

struct SCtrlScrollBar : SCtrl {
    int32_t thumbStart, thumbEnd, anchorX, frameFlags;
    int32_t thumbColour, smallThumbColour;
    int32_t pageCode;
    double position, atPress;
    int32_t margins[2];
};

inline constexpr uint32_t SCM_HORIZONTAL = 0x01, SCM_OWNBAR = 0x08, SCM_NOSOURCE = 0x10, SCM_SLOT2 = 0x10000;
struct SCtrlMeter : SCtrl {
    double level, peak;
    int32_t drawnLevel, drawnPeak;
    uint32_t meterFlags;
};

struct SCtrlPoints : SCtrl {
    double centre[2], unused[2];
    double points[32][2];
    int32_t area[4];
    int32_t pointColours[2];
};

struct SCtrlTextElement : SCtrl {
    int32_t colour;
};

struct SCtrlCustom : SCtrl {
    SCtrlDrawCallback draw;
};

struct SCtrlWindow : SCtrl {
    int32_t ownership; // 1 or 4: the control deletes the window
    CWnd* window;
};

struct SCtrlDragBar : SCtrl {
    POINT cursorAtPress;
    POINT windowAtPress;
};

struct SCtrlContainer : SCtrl {
    TListHeader* children; // points at `list`
    int32_t count;
    TListHeader list;
    int32_t words[2];
};

// Interaction flags of the surface.
inline constexpr uint32_t SCI_CLICKFOCUS = 0x20, SCI_USERUNITS = 0x40, SCI_SELFRAMES = 0x100,
                          SCI_BOXFRAMES = 0x200, SCI_GREYED = 0x400, SCI_SLIDEOVER = 0x40000,
                          SCI_NORANGE = 0x80000;
// Window flags of the surface.
inline constexpr uint32_t SCW_CAPTION = 0x01, SCW_GLOBALDRAG = 0x02, SCW_RESIZE = 0x04,
                          SCW_BUTTONSREPAINT = 0x08, SCW_FADERMODE4 = 0x20, SCW_NOBITMAPS = 0x40,
                          SCW_CLOSING = 0x10000, SCW_CHILD = 0x80000;

struct SCtrlSurface : SCtrlContainer {
    HWND window;
    HDC dc;
    HDC memoryDC;
    int32_t drawBitmaps, drawLines;
    int32_t controlsNeedRepaint, backgroundNeedsRepaint;
    int32_t backgroundMode;
    int32_t zoomMode; // 3: zoomed
    double zoomX, zoomY, zoom3;
    int32_t directDrawing;
    uint32_t interaction;
    uint32_t windowFlags;
    int32_t assignGroup;
    int32_t selectedCount;
    HGDIOBJ currentPen, currentFont, originalPen, originalFont;
    int32_t defaultTextColour, inactiveTextColour;
    int32_t fontSlots[6]; // normal, small, bold, spare, display, large
    SCtrl* captured;
    int32_t capturedGroup;
    SCtrl* focused;
    SCtrl* hover;
    SCtrl* edited;
    HWND editor;
    NSMBitmapCache cache;
    HCURSOR crossCursor;
    int32_t visibleStrips, firstStrip, totalStrips;
    void* owner; // the object the window belongs to, passed to every callback
};

// ---- Record and lifecycle ---------------------------------------------------------------------
SCtrl* SCtrlAlloc(int32_t kind);
void SCtrlInit(SCtrl* control, int32_t kind, int x, int y, int width, int height);
SCtrl* SCtrlCreate(SCtrl* parent, int32_t kind, int x, int y, int width, int height);
void SCtrlChangeFaderKind(SCtrl* control, int32_t kind);
void SCtrlFree(SCtrl* control);
// Frees what a container holds; the container itself stays.
void SCtrlFreeChildren(SCtrl* container);
SCtrl* SCtrlFind(SCtrl* tree, int32_t id, int32_t index, int32_t extra);
// The controls of a tree in the order SCtrlFind meets them, gathered once for many lookups by id
// and extra (any index) while the tree stays as it is: each answers what SCtrlFind answers.
class SCtrlIndex {
public:
    void Build(SCtrl* tree);
    SCtrl* Find(int32_t id, int32_t extra) const;

private:
    std::vector<SCtrl*> m_controls;
};
SCtrl* SCtrlFindInStrip(SampleInfo* track, int32_t id, int32_t index, int32_t extra, int which);
SCtrlButton* SCtrlAsButton(SCtrl* control);
SCtrlFader* SCtrlAsFader(SCtrl* control);
SCtrlScrollBar* SCtrlAsScrollBar(SCtrl* control);
SCtrlContainer* SCtrlAsContainer(SCtrl* control);
void SCtrlSetIds(SCtrl* control, int32_t id, int32_t index, int32_t extra);
void SCtrlSetVisualGroup(SCtrl* control, int32_t group);
void SCtrlSetBitmap(SCtrl* control, int slot, const char* fileName);
void SCtrlSetBitmaps(SCtrl* control, const char* name0, const char* name1, const char* name2);
void SCtrlSetMarkerBitmap(SCtrl* control, const char* fileName);
void SCtrlSetSmallBitmap(SCtrl* control, const char* fileName);
void SCtrlSetTransparent(SCtrl* control, bool first, bool second, bool third);
void SCtrlSetLabel(SCtrl* control, const char* text, int x, int y);
int SCtrlSetText(SCtrl* control, const char* text, int length);
void SCtrlSetValueBox(SCtrl* control, int x, int y, int width, int32_t colour);
void SCtrlErrorBox(const char* text);
// Gives the model the hook through which a track frees its strip record.
void RegisterMixerModelHooks();
// The track's strip record (made on first use, freed with the track), null for a null track.
SCtrl* GetTrackStrip(SampleInfo* track);
// Walks the tracks of the mixer's arrangement: the strip of the node's track when it has a
// successor; returns the successor.
TListNode* NSMStripIterGet(TListNode* node, SCtrl** control, int32_t* counter);
void NSMStripIterNext(TListNode** node);

// Calls a callback of the control; false when the control was freed inside it (nothing of it may
// be read then).
bool SCtrlCall(SCtrl* control, SCtrlCallback callback, float value);
// Watches a control through calls that may free it (a notification's callbacks).
class SCtrlWatch {
public:
    explicit SCtrlWatch(SCtrl* control);
    ~SCtrlWatch();
    SCtrlWatch(const SCtrlWatch&) = delete;
    SCtrlWatch& operator=(const SCtrlWatch&) = delete;
    bool Alive() const;

private:
    void* m_frame[3];
};

// ---- Values, links and notifications ---------------------------------------------------------
void SCtrlSetValue(SCtrl* control, double value, uint32_t flags);
double SCtrlStepValue(SCtrl* control, uint32_t flags);
void SCtrlNotify(SCtrl* control, uint32_t flags);
void SCtrlPropagate(SCtrl* control, uint32_t flags);
int SCtrlBroadcastValue(SCtrl* tree, int32_t id, int32_t index, int32_t extra, int32_t group, double value,
                        SCtrl* source, uint32_t flags);
void SCtrlSetValueByIds(SampleInfo* track, int32_t id, int32_t index, int32_t extra, double value,
                        uint32_t flags);
void SCtrlSetLinkGroup(SCtrl* control, int32_t group, uint32_t options);
int32_t SCtrlSelect(SCtrl* control, int on);
void SCtrlSelectWhere(SCtrl* tree, int32_t group, int mode, int32_t lowIndex, int32_t highIndex,
                      int32_t lowExtra, int32_t highExtra);
void SCtrlTakeReference(SCtrl* tree, int32_t group, int all);
void SCtrlFormatValue(SCtrl* control);
// Whether the fader's value lies off its default.
bool SCtrlOffDefault(const SCtrlFader* fader);

// ---- Mouse input ------------------------------------------------------------------------------
inline constexpr UINT SCM_MOVE = 512, SCM_LDOWN = 513, SCM_LUP = 514, SCM_LDBL = 515, SCM_RDOWN = 516,
                      SCM_RUP = 517, SCM_RDBL = 518;
int SCtrlMouse(SCtrl* control, int x, int y, UINT message, UINT keys);
int SCtrlHitTest(const SCtrl* control, int x, int y);
void SCtrlSetHover(SCtrlSurface* surface, SCtrl* control);
void SCtrlFocus(SCtrlSurface* surface, SCtrl* control, UINT keys);
void SCtrlWarpCursorToKnob(SCtrl* control);
// The tip of a knob's indicator for a value, in skin coordinates.
POINT SCtrlKnobTip(const SCtrlFader* knob, double value);
// Whether Alt is held (the key state of the current message); tests may set it.
bool SCtrlAltHeld();
bool SCtrlShiftHeld();
void SCtrlSetKeyProbe(bool (*altHeld)(), bool (*shiftHeld)());

// ---- Painting ---------------------------------------------------------------------------------
void SCtrlInvalidate(SCtrl* control);
void SCtrlRedraw(SCtrl* control);
void SCtrlPaint(SCtrl* control);
int SCtrlDrawParentPart(SCtrl* control, int slot, bool toMemory);
void SCtrlDrawBackground(SCtrl* control, const RECT* box);
void SCtrlDrawBevel(SCtrl* control, bool sunken);
void SCtrlDrawFrame(SCtrl* control, int pen, const RECT* box);
void SCtrlSetTextColour(HDC dc, SCtrl* control);
void SCtrlDrawText(SCtrl* control, const RECT* rect);
void SCtrlDrawMeter(SCtrl* control, HDC dc, bool incremental, bool greyed);
void SCtrlDrawSections(SCtrlSurface* surface, SCtrl* group, int x, int slot, int srcOffset, int width,
                       int heightLimit);
// The number a link group shows (0: none).
int SCtrlLinkGroupNumber(int32_t group);
// The thumb's top of a vertical fader, relative to the control.
int SCtrlThumbTop(const SCtrlFader* fader);
