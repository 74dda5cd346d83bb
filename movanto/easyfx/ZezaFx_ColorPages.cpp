// The chroma key page and the colour page.
#include "easyfx/ZezaFx_ColorPages.h"

#include "easyfx/ZezaFx_Templates.h"

#include "core/TextHelpers.h"
#include "frames/MediaSubtypes.h"
#include "frames/VideoFrame.h"
#include "model/CursorStepping.h"
#include "model/EffectPoints.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/RequesterServices.h"
#include "model/RubberCurves.h"
#include "model/ViewServices.h"
#include "model/records/SampleInfo.h"
#include "vfx/ObjectMixMode.h"
#include "video/ObjectMixModes.h"
#include "video/ObjectSizes.h"
#include "video/PicturePreprocess.h"
#include "video/PixelRects.h"
#include "video/RotationValues.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"
#include "video/VideoFrameAllocator.h"

#include <win32/dialog.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Turns clicks, fader moves and shapes drawn in the video monitor into mix mode, key colour and
// colour effect changes on the bound object. Both pages listen to the monitor while they are
// active and drop it through Detach when deactivated or destroyed. User input follows one path: a
// handler writes into the object, a preview is drawn at the cursor or CommitChange records the
// step, and RefreshControls reads the object back into the controls. The conversions between
// control positions and stored values are free functions without page state, so both directions of
// a pair must be changed together.
constexpr char kChromaSkin[] = "CZezaFx_ChromaKeySubPage.ini";
constexpr char kColorSkin[] = "CZezaFx_ColorSubPage.ini";
constexpr UINT IDS_MIX_MODE_HINT = 8992;
constexpr UINT kOk = 2719, kCancel = 1583; // the answer 1 is the first button

// A row's position is the mode index used by both files' mode functions, and MixModeIndexOf finds
// it by the mode bit. Word indices of -1 mean the mode has no thresholds; the first three rows are
// of that kind, and RefreshControls relies on this when it shows the faders only for indices above
// kColourMode. The word order within a pair differs: the alpha row names its lower word first, the
// black, blue, white and green rows their upper word.
constexpr MixModeRow kModes[9] = {
    {8754, "Mix", 0x4000000u, 0, 0, -1, -1},
    {8757, "Horodateur", 0x400u, 0, 0, -1, -1},
    {8760, "Couleur", 0x1000u, 0, 0, -1, -1},
    {8761, "noir", 0x2000u, 1918, 1917, VKW_BLACK_UPPER, VKW_BLACK_LOWER},
    {8762, "bleu", 0x800u, 1918, 1917, VKW_BLUE_UPPER, VKW_BLUE_LOWER},
    {8763, "alpha", 0x40000000u, 1919, 1920, VKW_LUMA_LOWER, VKW_LUMA_UPPER},
    {8764, "blanc", 0x4000u, 1918, 1917, VKW_WHITE_UPPER, VKW_WHITE_LOWER},
    {8765, "vert", 0x20000000u, 1918, 1917, VKW_GREEN_UPPER, VKW_GREEN_LOWER},
    // The water mode has no key words of its own: its pair lies in the relief words, which no
    // other mode of the page uses.
    {8766, "Eau", 0x2000000u, 1918, 2760, VKW_RELIEF_THRESHOLD, VKW_RELIEF_SOURCE_SHIFT},
};
// Positions in kModes, not mode bits: moving a row means changing these too.
constexpr int kWaterMode = 8, kColourMode = 2;
const char* const kLabelFallback[] = {"Seuil", "Plage de fondus", "Seuil Vidéo 1", "Seuil Vidéo 2",
                                      "Transparence"};

// The resource text wins; the built-in words are used only when the resource gives an empty text.
// Id 0, which the modes without thresholds carry, gives an empty label. Of the ids in kModes only
// 2760 reaches the default case.
std::string LabelText(UINT id) {
    if (!id)
        return "";
    std::string text = LoadResText(id);
    if (!text.empty())
        return text;
    switch (id) {
    case 1918:
        return kLabelFallback[0];
    case 1917:
        return kLabelFallback[1];
    case 1919:
        return kLabelFallback[2];
    case 1920:
        return kLabelFallback[3];
    default:
        return kLabelFallback[4];
    }
}

using easyfx::Check;
using easyfx::Label;
using easyfx::PageTemplate;
using easyfx::Push;

// Builds the two dialog templates in memory, each only if none is found under its id. An existing
// template is therefore left alone, and both page constructors can call this in any order and as
// often as they like.
void RegisterColourTemplates() {
    if (!win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_EASYFX_CHROMAKEY))) {
        win32::DialogTemplate t = PageTemplate();
        Label(t, 8682, "Clé de chrominance", 6, 2, 90);
        Label(t, 9129, "Mode", 6, 14, 40);
        // Three columns, 60 units apart, and three rows, 12 units apart: i = 4 lands in column 1,
        // row 1, at x 66, y 38. Only the first button starts a group, so the nine exclude one
        // another.
        for (int i = 0; i < 9; ++i)
            t.AddItem("Button", kModes[i].text,
                      WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                      static_cast<int>(kModes[i].radio), short(6 + (i % 3) * 60), short(26 + (i / 3) * 12),
                      56, 10);
        Label(t, CZezaFxChromakeyPage::IDC_LABEL1, "", 6, 66, 60);
        Label(t, CZezaFxChromakeyPage::IDC_LABEL2, "", 6, 82, 60);
        Label(t, 9130, "Couleurs à masquer", 6, 116, 90);
        Push(t, CZezaFxChromakeyPage::IDC_RECTANGLE, "...", 100, 114, 30);
        Label(t, 9306, "Niveau vidéo", 6, 98, 60);
        t.AddItem("Static", "\xe2\x97\x8f", 0, 9304, 248, 98, 8, 10);
        Push(t, CZezaFxChromakeyPage::IDC_RESET, "Réinitialiser", 196, 134);
        win32::RegisterDialogTemplate(IDD_EASYFX_CHROMAKEY, t);
    }
    if (!win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_EASYFX_COLOR))) {
        win32::DialogTemplate t = PageTemplate();
        t.cy = 170;
        Label(t, 9129, "Couleur", 6, 2, 90);
        const struct {
            UINT label;
            const char* text;
            UINT button;
        } rows[] = {
            {8948, "rouge", 8952}, {8953, "vert", 8956}, {8957, "bleu", 8960}, {8965, "Saturation", 8968}};
        // The four colour rows sit 16 units apart, at y 14, 30, 46 and 62. The label and button
        // ids are those DefineSliderEffects passes to AddSlider.
        for (int i = 0; i < 4; ++i) {
            Label(t, rows[i].label, rows[i].text, 6, short(14 + i * 16), 60);
            t.AddItem("Static", "\xe2\x97\x8f", 0, static_cast<int>(rows[i].button), 248, short(14 + i * 16),
                      8, 10);
        }
        Label(t, CZezaFxColorPage::IDC_TONE, "Ton", 6, 80, 30);
        t.AddItem("Static", "\xe2\x97\x8f", 0, CZezaFxColorPage::IDC_TONE_BUTTON, 38, 80, 8, 10);
        Check(t, CZezaFxColorPage::IDC_WHITE_BALANCE, "Balance des blancs", 120, 80, 100);
        Push(t, CZezaFxColorPage::IDC_PIPETTE, "...", 224, 78, 30);
        Check(t, CZezaFxColorPage::IDC_RED_EYE, "Supprimer les yeux rouges", 120, 96, 100);
        Push(t, CZezaFxColorPage::IDC_RED_EYE_TOOL, "...", 224, 94, 30);
        Check(t, CZezaFxColorPage::IDC_AUTO_COLOURS, "Couleurs auto", 120, 112, 100);
        Push(t, CZezaFxColorPage::IDC_RESET, "Réinitialiser", 196, 150);
        win32::RegisterDialogTemplate(IDD_EASYFX_COLOR, t);
    }
}

// The high bit of the key state means the key is down. GetKeyState answers for the moment of the
// message being handled, not for the moment of the call.
bool CtrlHeld() {
    return (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

} // namespace

// ---- Chroma key: the pure parts ----

const MixModeRow& MixModeRowAt(int index) {
    // An index outside the table is pulled to its nearest end: -1 gives row 0 and 12 gives row 8.
    return kModes[std::clamp(index, 0, 8)];
}

// The mode must equal a row's bit exactly; a value the table does not list is reported as row 0,
// which has no thresholds.
int MixModeIndexOf(const PlayListEntry* object) {
    const uint32_t mode = GetObjectMixMode(object);
    for (int i = 0; i < 9; ++i)
        if (kModes[i].bit == mode)
            return i;
    return 0;
}

// The two water values are stored on other scales than the faders use: stored 100 and 25 become
// fader positions 40 and 100. The other modes pass their values through unchanged. The products
// are truncated, so stored 101 also gives 40.
void ThresholdsToFaders(int index, int32_t first, int32_t second, long* fader1, long* fader2) {
    if (index == kWaterMode) {
        *fader1 = long(first * 0.4);
        *fader2 = long(second * 4.0);
    } else {
        *fader1 = first;
        *fader2 = second;
    }
}

// The inverse of ThresholdsToFaders: water positions 40 and 100 give 100 and 25 again. Because of
// the truncation a stored 101 returns as 100, so a pair should be written back only when the user
// has moved a fader.
void FadersToThresholds(int index, long fader1, long fader2, int32_t* first, int32_t* second) {
    if (index == kWaterMode) {
        *first = int32_t(fader1 * 2.5);
        *second = int32_t(fader2 * 0.25);
    } else {
        *first = int32_t(fader1);
        *second = int32_t(fader2);
    }
}

// Widens the object's key colour range, a minimum and a maximum for each channel, to cover the
// pixels inside the rectangle. With restart the old range is dropped, otherwise the new pixels are
// added to it. The rectangle is in the picture's own pixels, counted from its top left corner.
// Returns false, with nothing written, only when an argument is null.
bool SampleKeyColours(PlayListEntry* object, const BITMAPINFOHEADER* info, const uint8_t* bits, bool restart,
                      const RECT& rect) {
    if (!object || !info || !bits)
        return false;
    // The words lie in pairs from the red minimum on: red min, red max, green min, green max, blue
    // min, blue max. That is why channel c is found at an offset of 2 * c.
    int32_t* words = object->ple_VideoWords;
    int32_t lo[3], hi[3]; // red, green, blue
    for (int c = 0; c < 3; ++c) {
        // Starting at 255 and 0, the reverse of a real range, lets the first pixel set both ends.
        // If the rectangle holds no pixel after its margin, these starting values are what gets
        // stored.
        lo[c] = restart ? 255 : words[VKW_TRANSPARENT_RED_MIN + 2 * c];
        hi[c] = restart ? 0 : words[VKW_TRANSPARENT_RED_MIN + 2 * c + 1];
    }
    // A negative biHeight marks a picture stored from the top down, so only its size counts here;
    // the sign is looked at again when the row is chosen.
    const int64_t width = info->biWidth, height = std::abs(int64_t(info->biHeight));
    // Rows of a bitmap are padded to whole 32-bit units: 10 pixels of 24 bits are 240 bits, which
    // take 8 units or 32 bytes, not 30.
    const int64_t stride = ((width * info->biBitCount + 31) / 32) * 4;
    const int bytes = info->biBitCount / 8;
    // Only uncompressed pictures with at least three bytes per pixel can be read byte by byte. For
    // others each sampled pixel counts as white.
    const bool readable = info->biCompression == BI_RGB && bytes >= 3;
    // Five pixels are left out along each edge: a rectangle from 0 to 20 is sampled from 5 to 14.
    // One that is 10 pixels or less in width or height yields no samples.
    for (int64_t y = int64_t(rect.top) + 5; y < int64_t(rect.bottom) - 5; ++y)
        for (int64_t x = int64_t(rect.left) + 5; x < int64_t(rect.right) - 5; ++x) {
            int32_t rgb[3] = {255, 255, 255}; // outside the picture: the invalid colour's bytes
            if (readable && x >= 0 && y >= 0 && x < width && y < height) {
                // A positive height means the bottom row is stored first: in a picture 100 rows
                // high, y = 0 is found in stored row 99.
                const int64_t row = info->biHeight > 0 ? height - 1 - y : y;
                const uint8_t* p = bits + row * stride + x * bytes;
                // The bytes of a pixel are stored as blue, green, red, while the local array and
                // the object's words run red, green, blue.
                rgb[0] = p[2], rgb[1] = p[1], rgb[2] = p[0];
            }
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], rgb[c]);
                hi[c] = std::max(hi[c], rgb[c]);
            }
        }
    for (int c = 0; c < 3; ++c) {
        words[VKW_TRANSPARENT_RED_MIN + 2 * c] = lo[c];
        words[VKW_TRANSPARENT_RED_MIN + 2 * c + 1] = hi[c];
    }
    return true;
}

// ---- Chroma key page ----

CZezaFxChromakeyPage::CZezaFxChromakeyPage() : CZezaFx_Base_VideoFx(IDD_EASYFX_CHROMAKEY) {
    // The base is given only the template's id, so the template itself can be registered here, in
    // the constructor's body.
    RegisterColourTemplates();
    m_cacheLevel = 4;
}

// The monitor holds a plain pointer to this page as its listener, so the page has to leave the
// list before it goes.
CZezaFxChromakeyPage::~CZezaFxChromakeyPage() {
    Detach();
}

// The pointer is cleared before the monitor is called, which makes a second call do nothing;
// deactivation followed by destruction depends on that. The rectangle tool is switched off too,
// because its result would no longer reach this page.
void CZezaFxChromakeyPage::Detach() {
    if (CEasyFxTrackerOwner* monitor = std::exchange(m_monitor, nullptr)) {
        monitor->TrackerListeners().RemoveListener(static_cast<CTrackerOwnerListener*>(this));
        monitor->SetRectangleTool(false);
    }
}

void CZezaFxChromakeyPage::Activate(bool active) {
    CZezaFx_Base_VideoFx::Activate(active);
    if (active) {
        // The test for an existing monitor keeps a repeated activation from registering the page
        // twice. When there is no monitor the pointer stays null and the next activation tries
        // again.
        if (!m_monitor && (m_monitor = GetVideoMonitorTrackerOwner()) != nullptr)
            m_monitor->TrackerListeners().AddListenerWithMask(static_cast<CTrackerOwnerListener*>(this), 0);
    } else {
        Detach();
    }
}

bool CZezaFxChromakeyPage::LoadSkin() {
    if (!CZezaFx_Base_VideoFx::LoadSkin())
        return false;
    // The two faders are registered under their skin names before the page description is loaded;
    // FaderOf later finds them by these ids.
    RegisterControl("IDC_EASYFX_CHROMA_SLIDER1", IDC_FADER1);
    RegisterControl("IDC_EASYFX_CHROMA_SLIDER2", IDC_FADER2);
    return LoadPageDescription(kChromaSkin);
}

void CZezaFxChromakeyPage::DefineSliderEffects() {
    // The arguments are the effect, then the label, fader, edit and button ids of the row. The
    // threshold faders are not rows of this kind: they write into the object's words and have
    // their own branch in OnSliderMoved.
    AddSlider(47, 9306, 9302, 9305, 9304, "IDC_EASYFX_CHROMAKEY_VIDEOLEVELEDIT");
}

// The mix mode is no effect item, so it has to be carried to the other object separately.
void CZezaFxChromakeyPage::ApplyExtrasToObject(PlayListEntry* object) {
    if (m_object && object)
        SetObjectMixMode(object, GetObjectMixMode(m_object), m_arrangement);
}

// The reset button borrows the common reset tip's id; other controls look up their own.
bool CZezaFxChromakeyPage::GetToolTipText(std::string& text, UINT controlId) {
    return CZezaFx_Base_VideoFx::GetToolTipText(text,
                                                controlId == IDC_RESET ? IDS_EASYFX_RESET_TIP : controlId);
}

// Sets the mode by table index and records one undo step. Without a bound object or arrangement,
// or with an index outside 0 to 8, nothing happens.
void CZezaFxChromakeyPage::SelectMode(int index) {
    if (!m_object || !m_arrangement || index < 0 || index > 8)
        return;
    SetObjectMixMode(m_object, kModes[index].bit, m_arrangement);
    // Only the colour mode needs colours picked in the picture, so it offers the rectangle tool at
    // once; choosing another mode takes a tool still in use away.
    if (index == kColourMode)
        StartRectangleTool();
    else if (m_monitor)
        m_monitor->SetRectangleTool(false);
    CommitChange(true);
}

void CZezaFxChromakeyPage::StartRectangleTool() {
    const std::string text = LoadResText(IDS_MIX_MODE_HINT) + "\n";
    // The question comes first and the monitor is checked after it, so the hint can appear even
    // when there is no monitor to switch. Any answer but 1 leaves the tool as it was.
    if (AskTwoWayRemembered(text.c_str(), kOk, kCancel, "MixModeTransparent") == 1 && m_monitor)
        m_monitor->SetRectangleTool(true);
}

// Stores both fader positions as the current mode's threshold pair and marks the object as
// changed. It neither draws nor commits; OnSliderMoved does the drawing. For a mode without
// threshold words the call does nothing.
void CZezaFxChromakeyPage::WriteThresholds(long fader1, long fader2) {
    if (!m_object)
        return;
    const MixModeRow& row = kModes[MixModeIndexOf(m_object)];
    if (row.firstWord < 0)
        return;
    int32_t first, second;
    FadersToThresholds(MixModeIndexOf(m_object), fader1, fader2, &first, &second);
    m_object->ple_VideoWords[row.firstWord] = first;
    m_object->ple_VideoWords[row.secondWord] = second;
    m_object->ple_Flags |= PLE_CHANGED;
}

void CZezaFxChromakeyPage::OnSliderMoved(UINT faderId, long position) {
    if (faderId == IDC_FADER1 || faderId == IDC_FADER2) {
        // Only the user's moves reach here: the refresh sets the faders silently.
        CWOX_Fader* f1 = FaderOf(IDC_FADER1);
        CWOX_Fader* f2 = FaderOf(IDC_FADER2);
        // The thresholds are written as a pair, so both faders are read even though only one has
        // moved. A fader that does not exist counts as 0.
        WriteThresholds(f1 ? f1->GetCurvedPos() : 0, f2 ? f2->GetCurvedPos() : 0);
        if (m_arrangement)
            DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
        return;
    }
    CZezaFx_Base_VideoFx::OnSliderMoved(faderId, position);
}

// Renders the arrangement at the cursor in exactly the size of the monitor's view, so that a
// rectangle drawn there needs only to be shifted, not scaled, to fit the frame. Returns null for
// an empty view or when no frame could be made; otherwise the caller must release the frame.
IWOXVideoFrame* CZezaFxChromakeyPage::RenderMonitorFrame() {
    RECT view;
    if (!m_arrangement || !m_monitor || !m_monitor->GetTrackerViewRect(&view) || view.right <= view.left ||
        view.bottom <= view.top)
        return nullptr;
    VideoFrameRequest request{};
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{view.right - view.left, view.bottom - view.top},
                          -1.0, 0);
    IWOXVideoAllocator* allocator = nullptr;
    if (FAILED(GetGlobalVideoAllocator(&allocator)) || !allocator)
        return nullptr;
    IWOXVideoFrame* frame = GetVideoFrameFromVIP(m_arrangement, GetCursorPosition(m_arrangement), &request, 0,
                                                 allocator, nullptr);
    // The allocator reference is needed only for the call above and must be given back whether or
    // not a frame came.
    allocator->Release();
    return frame;
}

// Ends one use of the rectangle tool. Colours are sampled only in the colour mode; in any case the
// tool is switched off and the change committed, even if the rectangle was not usable.
void CZezaFxChromakeyPage::TakeRectangle(const Quadrangle& q, bool ctrlHeld) {
    RECT r;
    QuadrangleBoundingRect(q, &r);
    // A right edge of -1 is taken as "no rectangle".
    if (r.right != -1 && m_object && MixModeIndexOf(m_object) == kColourMode) {
        if (IWOXVideoFrame* frame = RenderMonitorFrame()) {
            RECT view{};
            // The monitor cannot be null here, since RenderMonitorFrame returns a frame only when
            // there is one.
            m_monitor->GetTrackerViewRect(&view);
            RECT inFrame = r;
            // From the monitor's coordinates to the frame's: with the view starting at (50, 20), a
            // corner at (80, 60) becomes pixel (30, 40).
            OffsetRect(&inFrame, -view.left, -view.top);
            // Without Ctrl the range starts anew; with Ctrl held the colours of this rectangle are
            // added to those already masked.
            SampleKeyColours(m_object, frame->GetBitmapInfo(), frame->GetBits(), !ctrlHeld, inFrame);
            frame->Release();
        }
        if (m_arrangement)
            DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
    }
    if (m_monitor)
        m_monitor->SetRectangleTool(false);
    CommitChange(true);
}

void CZezaFxChromakeyPage::OnTrackerQuadrangleChanged(const CWOX_Sender&, const Quadrangle&,
                                                      const Quadrangle& after, UINT) {
    TakeRectangle(after, CtrlHeld());
}

// Both the slider row and the mix mode go back before the single commit, so the whole reset is one
// undo step.
void CZezaFxChromakeyPage::Reset() {
    if (!m_object || !m_arrangement)
        return;
    ResetSliderEffects();
    SetObjectMixMode(m_object, OBJECT_MIX_MODE_RESET, m_arrangement);
    CommitChange(true);
}

void CZezaFxChromakeyPage::RefreshControls() {
    if (GetSafeHwnd()) {
        const bool usable = IsBoundToEditable();
        EnableControl(IDC_RESET, usable);
        for (const MixModeRow& m : kModes)
            ShowControls({m.radio}, usable);
        ShowControls({IDC_LABEL1, IDC_LABEL2, 9129, 9130, 9225}, usable);
        if (usable) {
            const int index = MixModeIndexOf(m_object);
            // Each button is set explicitly, so a mode changed from outside also clears the button
            // checked before.
            for (int i = 0; i < 9; ++i)
                SetChecked(kModes[i].radio, i == index);
            const MixModeRow& row = kModes[index];
            if (CWnd* l = GetDlgItem(IDC_LABEL1))
                l->SetWindowText(LabelText(row.firstLabel).c_str());
            if (CWnd* l = GetDlgItem(IDC_LABEL2))
                l->SetWindowText(LabelText(row.secondLabel).c_str());
            // Modes without thresholds put both faders at 0, and their words are not touched.
            long f1 = 0, f2 = 0;
            if (row.firstWord >= 0)
                ThresholdsToFaders(index, m_object->ple_VideoWords[row.firstWord],
                                   m_object->ple_VideoWords[row.secondWord], &f1, &f2);
            // Silently: writing the pair back through the water conversion would change it.
            if (CWOX_Fader* f = FaderOf(IDC_FADER1))
                f->SetPos(f1, false, false);
            if (CWOX_Fader* f = FaderOf(IDC_FADER2))
                f->SetPos(f2, false, false);
            // True for indices 3 to 8, exactly the rows that have threshold words. It comes after
            // the general showing of the labels above and hides them again for the first three
            // modes.
            const bool pair = index > kColourMode;
            ShowControls({IDC_FADER1, IDC_FADER2, IDC_LABEL1, IDC_LABEL2}, pair);
            if (pair)
                RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
        }
    }
    CZezaFx_Base_VideoFx::RefreshControls();
}

// Handles the mode buttons, the reset and the rectangle button; everything else, including the
// slider row's button, goes to the base.
BOOL CZezaFxChromakeyPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        for (int i = 0; i < 9; ++i)
            if (kModes[i].radio == id) {
                SelectMode(i);
                return TRUE;
            }
        if (id == IDC_RESET) {
            Reset();
            return TRUE;
        }
        if (id == IDC_RECTANGLE) {
            StartRectangleTool();
            return TRUE;
        }
    }
    return CZezaFx_Base_VideoFx::OnCommand(wParam, lParam);
}

// ---- Colour: the pure parts ----

void WheelFromHueStrength(int32_t hue, int32_t strength, int32_t* first, int32_t* second) {
    const double angle = hue * std::numbers::pi / 32768.0;
    *first = int32_t(int32_t(strength * std::sin(angle) / 128.0) * 100.0 / 255.0);
    *second = int32_t(int32_t(strength * std::cos(angle) / 128.0) * 100.0 / 255.0);
}

// The way back: (100, 0) gives strength 32640 and hue 16384. The first coordinate is the sine
// part, hence its place as first argument of atan2; at the centre the hue becomes 0. Truncation
// makes the round trip inexact: (50, 0) is stored as strength 16320 and shown again as 49.
void HueStrengthFromWheel(double first, double second, int32_t* hue, int32_t* strength) {
    *strength = int32_t(std::sqrt(first * first + second * second) * 0.01 * 32640.0);
    *hue = int32_t(std::atan2(first, second) * 32768.0 / std::numbers::pi);
}

// Maps the drawn rectangle r, relative to the object's output rectangle o, to fractions of the
// media in the order left, top, right, bottom. With o from (100, 50) to (500, 350), media 800 x
// 600 and r from (200, 100) to (300, 200), the media pixels are 200, 100, 400, 300 and the region
// is 0.25, 0.167, 0.5, 0.5. When it returns false, region is left unwritten.
bool CalcRedEyeRegion(const RECT& r, const RECT& o, SIZE media, double region[4]) {
    const int64_t ow = int64_t(o.right) - o.left, oh = int64_t(o.bottom) - o.top;
    // An empty output rectangle has no picture to correct (and nothing to divide by).
    if (ow <= 0 || oh <= 0 || media.cx <= 0 || media.cy <= 0)
        return false;
    // Rectangles that merely touch at an edge do not overlap and are refused as well.
    if (o.left >= r.right || o.top >= r.bottom || r.left >= o.right || r.top >= o.bottom)
        return false;
    // The 64-bit arithmetic keeps the products of coordinates and media size from overflowing.
    // Multiplying before dividing keeps the precision.
    const int64_t W = media.cx, H = media.cy;
    int64_t left = (int64_t(r.left) - o.left) * W / ow;
    int64_t right = W * (int64_t(r.right) - o.left) / ow;
    int64_t top = (int64_t(r.top) - o.top) * H / oh;
    int64_t bottom = H * (int64_t(r.bottom) - o.top) / oh;
    // The far edges are clamped first, to the last pixel, and the near edges then to 0 and to the
    // far ones. So each near edge ends no greater than its far edge, and a rectangle over the full
    // 800 pixels ends at 799 / 800, not at 1.
    bottom = std::max(bottom, top);
    bottom = std::min(bottom, H - 1);
    right = std::max(right, left);
    right = std::min(right, W - 1);
    left = std::max<int64_t>(left, 0);
    left = std::min(left, right);
    top = std::max<int64_t>(top, 0);
    region[0] = double(left) / double(W);
    region[1] = double(std::min(top, bottom)) / double(H);
    region[2] = double(right) / double(W);
    region[3] = double(bottom) / double(H);
    return true;
}

// ---- Colour page ----

CZezaFxColorPage::CZezaFxColorPage()
    : CZezaFx_Base_VideoFx(IDD_EASYFX_COLOR), m_hue(SimpleFxItem::Make(nullptr, 78)),
      m_strength(SimpleFxItem::Make(nullptr, 79)), m_redEye(SimpleFxItem::Make(nullptr, 90)),
      m_whiteBalance(SimpleFxItem::Make(nullptr, 95)) {
    // The four items above are made without an object and get theirs later through SetObject. The
    // wheel's control factory is registered here so that it exists before LoadSkin loads the
    // page's description.
    RegisterColourTemplates();
    RegisterColorWheelControlFactory();
    m_cacheLevel = 4;
}

CZezaFxColorPage::~CZezaFxColorPage() {
    Detach();
}

// Takes the page off both listener lists it joined in Activate. Clearing the pointer first makes a
// repeated call harmless.
void CZezaFxColorPage::Detach() {
    if (CEasyFxTrackerOwner* monitor = std::exchange(m_monitor, nullptr)) {
        monitor->TrackerListeners().RemoveListener(static_cast<CTrackerOwnerListener*>(this));
        monitor->PipetteListeners().RemoveListener(static_cast<CPipetteListener*>(this));
    }
}

void CZezaFxColorPage::Activate(bool active) {
    CZezaFx_Base_VideoFx::Activate(active);
    if (active) {
        if (!m_monitor && (m_monitor = GetVideoMonitorTrackerOwner()) != nullptr) {
            m_monitor->TrackerListeners().AddListenerWithMask(static_cast<CTrackerOwnerListener*>(this), 0);
            m_monitor->PipetteListeners().AddListenerWithMask(static_cast<CPipetteListener*>(this), 0);
        }
    } else {
        Detach();
    }
}

bool CZezaFxColorPage::LoadSkin() {
    if (!CZezaFx_Base_VideoFx::LoadSkin())
        return false;
    // The wheel member is registered before the description is loaded, and its listener is added
    // only afterwards, once it is known whether the wheel has a window. A skin without a wheel
    // still loads.
    RegisterControl("IDC_EASYFX_COLORWHEEL", IDC_WHEEL, &m_wheel);
    if (!LoadPageDescription(kColorSkin))
        return false;
    if (m_wheel.GetSafeHwnd())
        m_wheel.GetWheelListeners().AddListener(static_cast<CWOX_ColorWheelListener*>(this));
    return true;
}

void CZezaFxColorPage::DefineSliderEffects() {
    AddSlider(65, 8948, 8950, 8951, 8952, "IDC_EASYFX_COL_REDEDIT");
    AddSlider(66, 8953, 8954, 8955, 8956, "IDC_EASYFX_COL_GREENEDIT");
    AddSlider(67, 8957, 8958, 8959, 8960, "IDC_EASYFX_COL_BLUEEDIT");
    AddSlider(13, 8965, 8966, 8967, 8968, "IDC_EASYFX_COL_SATEDIT");
}

void CZezaFxColorPage::OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) {
    Item(m_hue).SetObject(object);
    Item(m_strength).SetObject(object);
    Item(m_redEye).SetObject(m_object);
    Item(m_whiteBalance).SetObject(m_object);
    CZezaFx_Base_VideoFx::OnObjectBound(arrangement, object);
}

// Hue and strength belong to the wheel and have no slider row, so their ids are added to what the
// base collects. HandlesEffect walks these ids.
void CZezaFxColorPage::CollectEffectIds() {
    CZezaFx_Base_VideoFx::CollectEffectIds();
    m_effectIds.insert({78, 79});
}

void CZezaFxColorPage::ApplyExtrasToObject(PlayListEntry* object) {
    if (!m_object || !object)
        return;
    // The effects that this page edits without a slider row: the wheel's pair, white balance, red
    // eye and the three automatic colour effects. An effect added to the page outside
    // DefineSliderEffects belongs in this list too.
    for (int32_t id : {78, 79, 95, 90, 92, 94, 93})
        SimpleFxItem::Make(object, id)->CopyFrom(m_object);
}

// When the wheel's hue or strength is among the active items, stores the wheel's present position
// at the cursor. In all other cases, also when the wheel has no window, the base does the storing.
bool CZezaFxColorPage::StoreValuesAtCursor() {
    bool wheelActive = false;
    for (const EffectItemRef& item : m_activeItems)
        wheelActive = wheelActive || Item(m_hue).IsSameItem(*item.Get()) ||
                      Item(m_strength).IsSameItem(*item.Get());
    if (!IsBoundToEditable() || !wheelActive || !m_wheel.GetSafeHwnd())
        return CZezaFx_Base_VideoFx::StoreValuesAtCursor();
    float first = 0, second = 0;
    m_wheel.GetColorPosition(&first, &second);
    int32_t h, r;
    HueStrengthFromWheel(first, second, &h, &r);
    // The position is clamped into the object's span, so no value is written outside it.
    const int32_t at = GetClampedCursorPosition();
    Item(m_hue).SetValue(at, h, true);
    Item(m_strength).SetValue(at, r, true);
    return true;
}

bool CZezaFxColorPage::GetToolTipText(std::string& text, UINT controlId) {
    return CZezaFx_Base_VideoFx::GetToolTipText(text,
                                                controlId == IDC_RESET ? IDS_EASYFX_RESET_TIP : controlId);
}

void CZezaFxColorPage::SetWhiteBalance(bool on) {
    if (!m_object)
        return;
    // The item is bound again right before it is used, so that it writes to the object the page
    // holds now.
    Item(m_whiteBalance).SetObject(m_object);
    Item(m_whiteBalance).SetEffectOn(on);
    // A stored 0 is replaced by 0xF0F0F0, a neutral light colour with three equal bytes; a value
    // already there is kept.
    if (m_object->ple_FXValues[95] == 0)
        m_object->ple_FXValues[95] = 0xF0F0F0;
    if (m_arrangement)
        DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
}

void CZezaFxColorPage::SetRedEye(bool on) {
    if (!m_object)
        return;
    Item(m_redEye).SetObject(m_object);
    Item(m_redEye).SetEffectOn(on);
    if (m_arrangement)
        DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
}

// The automatic colours consist of three effects that are switched together, and RefreshControls
// shows the box as checked only when all three are active.
void CZezaFxColorPage::SetAutoColours(bool on) {
    if (!m_object || !m_arrangement)
        return;
    // Effect 92 is made passive first in both cases; only the switch-on branch activates it again.
    SFXSetPassive(m_object, 92);
    if (on) {
        SFXSetValue(m_object, 92, 0, 0);
        for (int32_t id : {92, 94, 93}) {
            SFXSetActive(m_object, id);
            // The marker AUTO_COLOURS_UNMEASURED is written in place of a real value; switching
            // off puts 0 back.
            SFXSetValue(m_object, id, AUTO_COLOURS_UNMEASURED, 0);
        }
    } else {
        SFXSetValue(m_object, 92, 0, 0);
        for (int32_t id : {94, 93}) {
            SFXSetPassive(m_object, id);
            SFXSetValue(m_object, id, 0, 0);
        }
    }
    CommitChange(true);
}

void CZezaFxColorPage::Reset() {
    if (!m_object || !m_arrangement)
        return;
    ResetSliderEffects();
    Item(m_whiteBalance).ResetToDefault();
    Item(m_redEye).ResetToDefault();
    // The red eye regions are cleared by a call of their own in addition to resetting the effect
    // item.
    ClearRedEyeRegions(m_object);
    for (int32_t id : {92, 94, 93, 78, 79})
        SimpleFxItem::Make(m_object, id)->ResetToDefault();
    CommitChange(true);
}

// Stores hue and strength for a wheel position and draws one preview frame, without committing,
// since it runs for each step of a drag. The values go to the cursor clamped into the object,
// while the picture is drawn at the cursor itself.
void CZezaFxColorPage::WheelMoved(float first, float second) {
    if (!m_object || !m_arrangement)
        return;
    int32_t h, r;
    HueStrengthFromWheel(first, second, &h, &r);
    const int32_t at = GetClampedCursorPosition();
    Item(m_hue).SetObject(m_object);
    Item(m_strength).SetObject(m_object);
    Item(m_hue).SetValue(at, h, false);
    Item(m_strength).SetValue(at, r, false);
    DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
}

void CZezaFxColorPage::OnColorChanging(const CWOX_Sender&) {
    float first = 0, second = 0;
    m_wheel.GetColorPosition(&first, &second);
    WheelMoved(first, second);
}

void CZezaFxColorPage::OnColorChanged(const CWOX_Sender& sender) {
    // The final position is stored once more before the commit, so the undo step holds what the
    // wheel shows at the end and the whole drag makes one step.
    OnColorChanging(sender);
    CommitChange(true);
}

void CZezaFxColorPage::ColourPicked(POINT point) {
    RECT view;
    if (!m_object || !m_arrangement || !m_monitor || !m_monitor->GetTrackerViewRect(&view))
        return;
    CPipette pipette(m_object, m_arrangement);
    // The point is made relative to the view's corner, while the view rectangle is passed on as
    // the monitor gave it.
    const int32_t colour = pipette.PickColour(POINT{point.x - view.left, point.y - view.top}, view);
    // No colour was found: nothing has been changed yet and the pipette stays on, so another click
    // can follow.
    if (colour == -1)
        return;
    Item(m_whiteBalance).SetObject(m_object);
    Item(m_whiteBalance).SetValue(GetClampedCursorPosition(), colour, false);
    Item(m_whiteBalance).SetEffectOn(true);
    CommitChange(true);
    m_monitor->SetPipetteMode(false);
}

void CZezaFxColorPage::OnPipetteClicked(const CWOX_Sender&, int x, int y) {
    ColourPicked(POINT{x, y});
}

// Turns the drawn rectangle into a red eye region of the object's media. The steps are: shift it
// into view coordinates, find where the object is shown, account for the turns, then let
// CalcRedEyeRegion convert it. Nothing is stored if the two rectangles do not meet.
void CZezaFxColorPage::TakeRedEyeRectangle(const Quadrangle& q) {
    RECT view;
    if (!m_object || !m_arrangement || !m_monitor || !m_monitor->GetTrackerViewRect(&view))
        return;
    RECT r;
    QuadrangleBoundingRect(q, &r);
    OffsetRect(&r, -view.left, -view.top);
    const LONG w = view.right - view.left, h = view.bottom - view.top;
    SIZE media;
    GetPLEMediaSize(&media, m_object);
    const int32_t at = GetCursorPosition(m_arrangement);
    // For an empty view an aspect of -1 is passed in place of a division by zero.
    RECT o = CalcObjectDstRect(m_object, nullptr, at, SIZE{w, h}, w >= 1 && h >= 1 ? double(w) / h : -1.0);
    RoundRectToPixels(o.left, o.top, o.right - o.left, o.bottom - o.top, &o, 0.5);
    const double cx = w / 2, cy = h / 2;
    // Turns a rectangle's corners about the middle of the view and returns the upright box around
    // them. In a 400 x 300 view, turning the box from (100, 100) to (300, 200) by a quarter gives
    // (150, 50) to (250, 250). At slanted angles the box is larger than the turned rectangle.
    const auto box = [&](const RECT& in, double angle) {
        const double s = std::sin(angle), c = std::cos(angle);
        double xs[4], ys[4];
        const double px[4] = {double(in.left), double(in.right), double(in.right), double(in.left)};
        const double py[4] = {double(in.top), double(in.top), double(in.bottom), double(in.bottom)};
        for (int i = 0; i < 4; ++i) {
            xs[i] = cx + (px[i] - cx) * c - (py[i] - cy) * s;
            ys[i] = cy + (px[i] - cx) * s + (py[i] - cy) * c;
        }
        return RECT{
            LONG(std::min({xs[0], xs[1], xs[2], xs[3]})), LONG(std::min({ys[0], ys[1], ys[2], ys[3]})),
            LONG(std::max({xs[0], xs[1], xs[2], xs[3]})), LONG(std::max({ys[0], ys[1], ys[2], ys[3]}))};
    };
    // The two lowest flag bits count quarter turns: 1 is 90 degrees, 2 is 180. The object's
    // rectangle is turned by these alone, the drawn one by these plus the rotation value at the
    // cursor.
    const double turn = (m_object->ple_FXFlags & 3) * std::numbers::pi / 2;
    if (std::fabs(turn) > 1e-6)
        o = box(o, turn);
    const double all = turn + GetRotationRad(m_object, nullptr, at, 11);
    if (std::fabs(all) > 1e-6)
        r = box(r, all);
    double region[4];
    if (!CalcRedEyeRegion(r, o, media, region))
        return;
    Item(m_redEye).SetObject(m_object);
    Item(m_redEye).SetEffectOn(false);
    SetRubberCurvePassive(m_object, 90);
    AddRedEyeRegion(m_object, region);
    CommitChange(true);
}

void CZezaFxColorPage::OnTrackerQuadrangleChanged(const CWOX_Sender&, const Quadrangle&,
                                                  const Quadrangle& after, UINT) {
    TakeRedEyeRectangle(after);
}

// Explains the chosen tool and switches it on after answer 1. The two hints are remembered under
// different names, so settling one does not settle the other. As in the chroma key page, the
// question comes before the monitor check.
void CZezaFxColorPage::ShowToolHint(UINT button) {
    const bool whiteBalance = button == IDC_PIPETTE;
    const std::string text =
        LoadResText(whiteBalance ? 5252 : 5254) + "\n" + LoadResText(whiteBalance ? 5253 : 5255);
    if (AskTwoWayRemembered(text.c_str(), kOk, kCancel, whiteBalance ? "WhiteBalanceHint" : "RedEyeHint") !=
            1 ||
        !m_monitor)
        return;
    if (whiteBalance)
        m_monitor->SetPipetteMode(true);
    else
        m_monitor->SetRectangleTool(true);
}

void CZezaFxColorPage::RefreshControls() {
    if (GetSafeHwnd()) {
        const bool usable = IsBoundToEditable();
        ShowControls({8970, IDC_WHITE_BALANCE, IDC_RED_EYE, IDC_PIPETTE, IDC_RED_EYE_TOOL, IDC_AUTO_COLOURS,
                      IDC_TONE, 9225, 7047, IDC_WHEEL},
                     usable);
        EnableControl(IDC_RESET, usable);
        if (usable && m_arrangement && m_wheel.GetSafeHwnd()) {
            const int32_t at = GetCursorPosition(m_arrangement);
            int32_t first, second;
            Item(m_hue).SetObject(m_object);
            Item(m_strength).SetObject(m_object);
            // The wheel shows the values at the cursor, so it follows the curves when the cursor
            // moves and the page is refreshed.
            WheelFromHueStrength(static_cast<int32_t>(Item(m_hue).GetValueAt(at)),
                                 static_cast<int32_t>(Item(m_strength).GetValueAt(at)), &first,
                                 &second);
            m_wheel.SetColorPosition(float(first), float(second));
        }
        if (m_object) {
            // The boxes are read from the object and not from the last click, so undo and changes
            // from elsewhere show up at the next refresh.
            SetChecked(IDC_AUTO_COLOURS, IsObjectEffectActive(m_object, 92, 0) &&
                                             IsObjectEffectActive(m_object, 94, 0) &&
                                             IsObjectEffectActive(m_object, 93, 0));
            SetChecked(IDC_WHITE_BALANCE, IsObjectEffectActive(m_object, 95, 0) != 0);
            SetChecked(IDC_RED_EYE, IsObjectEffectActive(m_object, 90, 0) != 0);
        }
    }
    CZezaFx_Base_VideoFx::RefreshControls();
}

BOOL CZezaFxColorPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    // Tested before the notification code, so any command from these controls selects the wheel's
    // effects.
    if (id == 8970 || id == IDC_TONE_BUTTON || id == IDC_WHEEL) {
        // The order matters: the hue call does not keep the other active items, and the strength
        // call does, so that both stay active together. Swapped, the hue call would come last
        // without keeping strength.
        ActivateEffectItem(SimpleFxItem::Make(m_object, 78), true, false);
        ActivateEffectItem(SimpleFxItem::Make(m_object, 79), true, true);
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_RESET:
            Reset();
            return TRUE;
        case IDC_PIPETTE:
        case IDC_RED_EYE_TOOL:
            ShowToolHint(id);
            return TRUE;
        case IDC_WHITE_BALANCE:
            // The box's state at the time of the click is handed on as the new setting; the red
            // eye and automatic colour boxes work the same way.
            SetWhiteBalance(IsChecked(IDC_WHITE_BALANCE));
            return TRUE;
        case IDC_RED_EYE:
            SetRedEye(IsChecked(IDC_RED_EYE));
            return TRUE;
        case IDC_AUTO_COLOURS:
            SetAutoColours(IsChecked(IDC_AUTO_COLOURS));
            return TRUE;
        default:
            break;
        }
    }
    return CZezaFx_Base_VideoFx::OnCommand(wParam, lParam);
}
