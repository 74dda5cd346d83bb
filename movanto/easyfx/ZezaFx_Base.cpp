// The effect page framework and the slider page base.
#include "easyfx/ZezaFx_Base.h"

#include "RuViCore/NumericHelpers.h"
#include "audio/TransportState.h"
#include "core/TextHelpers.h"
#include "model/ArrangerMouse.h"
#include "model/CursorStepping.h"
#include "model/EffectPointsServices.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "core/ConfigurationManager.h"
#include "core/ProgramPaths.h"
#include "Formate/import/FrameFetch.h"
#include "frames/PhotoCache.h"
#include "frames/PhotoFrames.h"
#include "frames/VideoFrame.h"
#include "model/VipTime.h"
#include "video/Video3.h"
#include "model/records/ProjektInfo.h"
#include "project/ColorCorrectionTable.h"
#include "project/EffectPresetCommands.h"
#include "video/PhotoObjectServices.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"
#include "views/DocCommands.h"

#include "WOXLibraryFunctions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

// A null text counts as empty. The reverse search's base() points just past the last non-blank
// character; a text of blanks is already empty after the first erase. The lambda takes unsigned
// char because isspace must not get negative values.
std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// At most 63 characters are read; a longer text is cut there.
std::string WindowText(const CWnd& w) {
    char buffer[64] = {};
    ::GetWindowTextA(w.GetSafeHwnd(), buffer, sizeof buffer);
    return buffer;
}

bool IsEditKey(const MSG* msg, WPARAM key) {
    return msg->message == WM_KEYDOWN && msg->wParam == key;
}

} // namespace

// Blank text fails and leaves *value untouched. Any other text succeeds, even without digits:
// strtoll stops at the first character it can't use, so "12px" gives 12 and "abc" gives 0.
bool ParseTypedInt(const char* text, int32_t* value) {
    const std::string s = Trimmed(text);
    if (s.empty())
        return false;
    // Parsing in 64 bits lets the clamp catch numbers too large for the result: "4000000000"
    // becomes 2147483647. INT32_MIN itself is never returned, since the lower bound is one above
    // it.
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    *value = static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN + 1, INT32_MAX));
    return true;
}

// Works as ParseTypedInt does, with blank text as the only failure. "1,5" reads as 1.5, results
// are held within plus and minus 1e7, and "inf" or "nan" becomes 0.
bool ParseTypedFloat(const char* text, float* value) {
    std::string s = Trimmed(text);
    if (s.empty())
        return false;
    std::replace(s.begin(), s.end(), ',', '.'); // a decimal comma reads as the point
    const double v = std::strtod(s.c_str(), nullptr);
    *value = std::isfinite(v) ? static_cast<float>(std::clamp(v, -1e7, 1e7)) : 0.0f;
    return true;
}

// Turns a name from a skin into a path with forward slashes. "Bitmaps\a.png" lands below the
// program folder, "skins/a.ini" below the content folder. A null or empty name gives an empty
// path, and without a configuration manager the name stays relative.
std::string ResolveSkinPath(const char* name) {
    std::string n = name ? name : "";
    if (n.empty())
        return {};
    std::replace(n.begin(), n.end(), '\\', '/');
    constexpr char kBitmaps[] = "Bitmaps";
    constexpr size_t kBitmapsLength = sizeof kBitmaps - 1;
    // Only the start of the name is compared, regardless of case.
    const bool inProgram =
        n.size() >= kBitmapsLength && strncasecmp(n.c_str(), kBitmaps, kBitmapsLength) == 0;
    std::string folder;
    if (inProgram) {
        folder = static_cast<const char*>(GetProgramFolder());
    } else if (CConfigurationManager* config = GetConfigurationManager()) {
        folder = static_cast<const char*>(config->GetContentFolder());
    }
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::string path = folder + n;
    if (inProgram && path.size() > 1024)
        path.resize(1024);
    return path;
}

// Relates the aspect of the shown, cropped area to that of the medium. A shown area of 1920 x 1080
// with pixel aspect 1 and a medium of 640 x 480 gives 1.778 / 1.333 = 1.333. The result 0.0 means
// that no factor could be worked out, so callers must test for it before dividing.
double GetOutputAspectFactor(PlayListEntry* object) {
    if (!object)
        return 0.0;
    SIZE media{0, 0};
    GetPLEMediaSize(&media, object);
    RECT shown{};
    GetPLECropRectClipped(&shown, object);
    const double width = shown.right - shown.left, height = shown.bottom - shown.top;
    if (height == 0 || media.cy == 0 || media.cx == 0)
        return 0.0;
    // A missing project info or an aspect that isn't positive counts as square pixels.
    const double pixelAspect =
        object->ple_PI && object->ple_PI->pi_AspectRatio > 0 ? object->ple_PI->pi_AspectRatio : 1.0;
    double factor = width / height * pixelAspect / (double(media.cx) / media.cy);
    // One or three quarter turns swap a picture's sides, so the factor turns into its reciprocal,
    // 1.333 into 0.75. The test against zero is needed because a shown area of no width gets this
    // far.
    const uint32_t quarterTurns = object->ple_FXFlags & PLE_FX_ROTATION_MASK;
    if (factor != 0.0 && modelwalk::IsKind(object, SI_PICTURE) && (quarterTurns == 1 || quarterTurns == 3))
        factor = 1.0 / factor;
    return factor;
}

// Without the flag the end offset is taken off: an end of 1000 with an offset of 100 gives 900.
// With the flag the next object's start counts, and the last object on the track runs to its full
// end without the offset. No object gives -1.
int32_t GetObjectVisibleEnd(PlayListEntry* object) {
    constexpr uint32_t kShowsUntilNext = 0x80u; // the object shows until the next one starts
    if (!object)
        return -1;
    if (!(object->ple_Flags & kShowsUntilNext))
        return object->ple_EndZeit - object->ple_EndOffset;
    const PlayListEntry* next = modelwalk::NextObject(object);
    return next ? next->ple_StartZeit : object->ple_EndZeit;
}

void RedrawPreviewAtCursor(ProjektInfo* arrangement, PlayListEntry* /*object*/) {
    if (arrangement)
        DrawRealTimeBMPandAvi(arrangement, GetCursorPosition(arrangement), 0);
}

// Succeeds only when the loader reports a result above zero; a null path or object fails without a
// call.
bool LoadEffectPresetIntoObject(const char* path, PlayListEntry* object) {
    return object && path && LoadVideoEffectsFile(object, path, 1) > 0;
}

// The caller owns the returned frame and must release it, as AnalyseObjectPicture does. A video
// gives the frame under the cursor and a picture gives itself at its original size; other kinds of
// object give null.
IWOXVideoFrame* GetObjectSourceFrame(ProjektInfo* arrangement, PlayListEntry* object) {
    if (!arrangement || !object || !object->ple_PI)
        return nullptr;
    IWOXVideoFrame* frame = nullptr;
    if (modelwalk::IsKind(object, SI_VIDEO)) {
        // The cursor counts in the arrangement, so it is first converted to a position within the
        // object and then to milliseconds, the unit in which the frame is fetched.
        const int32_t local = CalcLocalPosition(object, GetCursorPosition(arrangement), 1);
        int64_t ms = int64_t(VipSamplesToMs(object->ple_PI, local));
        if (FAILED(GetRGB24FrameFromSample(object->ple_PI, &ms, &frame, 0, __FILE__, __LINE__)))
            frame = nullptr;
    } else if (modelwalk::IsKind(object, SI_PICTURE)) {
        if (BMPObject* picture = FindBMPObject(object->ple_PI)) {
            SIZE size;
            GetPLEOriginalSize(&size, object);
            frame = LoadSourceEntry(picture, false, size.cx, size.cy, -1.0);
        }
    }
    // A frame without a header or pixels is released here and reported as null, so the caller can
    // go on to its fallback.
    if (frame && (!frame->GetBitmapInfo() || !frame->GetBits())) {
        frame->Release();
        frame = nullptr;
    }
    return frame;
}

namespace {

// The object rendered alone at its start at the movie's output size, its effects, curves and mix
// words switched off meanwhile (effect 86 and the top bit of the second mix word stay when set).
IWOXVideoFrame* RenderObjectAlone(ProjektInfo* arrangement, PlayListEntry* object) {
    constexpr int32_t kKeptEffect = 86;
    constexpr uint32_t kKeptMixBit = 0x80000000u;
    // The switches and mix words are copied before they are cleared and put back after the render.
    // An early return added between the two would leave the object without its effects.
    const CEffFlags active = object->ple_FXActive, curves = object->ple_CurveActive;
    const uint32_t mix[3] = {object->ple_PictureFlags, object->ple_PictureFlags2, object->ple_PictureFlags3};
    object->ple_FXActive = CEffFlags{};
    object->ple_CurveActive = CEffFlags{};
    if (active.IsSet(kKeptEffect))
        object->ple_FXActive.AtomicSetBit(kKeptEffect);
    object->ple_PictureFlags = 0;
    object->ple_PictureFlags2 &= kKeptMixBit;
    object->ple_PictureFlags3 = 0;
    // The cache is invalidated twice: here so that the render doesn't reuse a picture made with
    // the effects, and after the restore so that the bare picture isn't shown later in place of
    // the real one.
    InvalidatePLEBitmapCache(object, 1);
    VideoFrameRequest request;
    InitVideoFrameRequestForProject(&request, arrangement);
    IWOXVideoFrame* frame = GetPLEVideoFrameAtPosition(object, object->ple_StartZeit, &request, 41, nullptr);
    object->ple_FXActive = active;
    object->ple_CurveActive = curves;
    object->ple_PictureFlags = mix[0];
    object->ple_PictureFlags2 = mix[1];
    object->ple_PictureFlags3 = mix[2];
    InvalidatePLEBitmapCache(object, 1);
    return frame;
}

} // namespace

// Takes the source frame if there is one and otherwise renders the object without its effects, so
// that the analysis isn't based on a picture already corrected. The frame is released on both
// outcomes. A false return can leave brightness and contrast unwritten.
bool AnalyseObjectPicture(ProjektInfo* arrangement, PlayListEntry* object, int32_t* brightness,
                          int32_t* contrast) {
    if (!arrangement || !object)
        return false;
    IWOXVideoFrame* frame = GetObjectSourceFrame(arrangement, object);
    if (!frame)
        frame = RenderObjectAlone(arrangement, object);
    if (!frame)
        return false;
    bool ok = false;
    const BITMAPINFOHEADER* header = frame->GetBitmapInfo();
    // Only 24-bit frames are analysed. A bitmap header can hold a negative height for rows stored
    // top-down, hence the absolute value.
    if (header && header->biBitCount == 24 && frame->GetBits()) {
        ColorCorrectionTable table{};
        InitColorTable(&table);
        ok = AutoBrightnessContrast(&table, brightness, contrast, frame->GetBits(), header->biWidth,
                                    std::abs(header->biHeight)) != 0;
    }
    frame->Release();
    return ok;
}

// ---- value edits ----

BEGIN_MESSAGE_MAP(CZezaFxEditValue, CWOX_Edit)
ON_WM_KILLFOCUS()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

void CZezaFxEditValue::Redisplay() {
    if (!GetSafeHwnd())
        return;
    // The text is rebuilt from the stored value, so "12px", taken as 12, turns into "12". With
    // everything selected, the next key typed replaces it.
    SetWindowText(Displayed().c_str());
    SetSel(0, -1);
}

// Take stores the number and fills the message parameter, or refuses blank or unchanged input. The
// parent is told through SendMessage, so its handler has finished, and may have corrected the
// value, before Redisplay runs. After a refusal Redisplay brings the old value back.
void CZezaFxEditValue::Commit() {
    if (!GetSafeHwnd())
        return;
    LPARAM sent = 0;
    if (Take(WindowText(*this).c_str(), &sent))
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_EASYFX_VALUE_TYPED, reinterpret_cast<WPARAM>(GetSafeHwnd()), sent);
    Redisplay();
}

// Return and Escape are swallowed even when nothing changed; passed on, they could reach the
// dialog as its OK or Cancel key. Return commits the text, Escape puts the stored value back
// without telling the parent.
BOOL CZezaFxEditValue::PreTranslateMessage(MSG* msg) {
    if (IsEditKey(msg, VK_RETURN)) {
        if (WindowText(*this) != Displayed())
            Commit();
        return TRUE;
    }
    if (IsEditKey(msg, VK_ESCAPE)) {
        if (WindowText(*this) != Displayed())
            Redisplay();
        return TRUE;
    }
    return CWOX_Edit::PreTranslateMessage(msg);
}

void CZezaFxEditValue::OnKillFocus(CWnd* next) {
    CWOX_Edit::OnKillFocus(next);
    // Comparing with the displayed text, not the number, protects the digits a float edit doesn't
    // show. A stored 1.234 appears as "1.23"; committing that untouched text would change the
    // value to 1.23.
    if (WindowText(*this) != Displayed())
        Commit();
    Redisplay();
}

void CZezaFxEditValue::OnSetFocus(CWnd* previous) {
    CEdit::OnSetFocus(previous);
    SetSel(0, -1);
}

// kEmpty stands for no value and shows as blank. The buffer has room for the longest 32-bit
// number, eleven characters with its sign, and the terminator.
std::string CZezaFxEditIntValue::Displayed() const {
    if (m_value == kEmpty)
        return {};
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(m_value));
    return buffer;
}

// m_value changes before the parent hears of it, so an unforced SetValue with the same number from
// the parent's handler does nothing.
bool CZezaFxEditIntValue::Take(const char* text, LPARAM* lParam) {
    int32_t typed = 0;
    if (!ParseTypedInt(text, &typed) || typed == m_value)
        return false;
    m_value = typed;
    *lParam = typed;
    return true;
}

// Sets the value from code without a message to the parent. Unforced, an equal value leaves the
// window alone and so keeps a text being typed; force rewrites it regardless.
void CZezaFxEditIntValue::SetValue(int32_t value, bool force) {
    if (value == m_value && !force)
        return;
    m_value = value;
    Redisplay();
}

std::string CZezaFxEditFloatValue::Displayed() const {
    if (m_value == kEmpty)
        return {};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(m_value));
    return buffer;
}

bool CZezaFxEditFloatValue::Take(const char* text, LPARAM* lParam) {
    float typed = 0;
    if (!ParseTypedFloat(text, &typed) || typed == m_value)
        return false;
    m_value = typed;
    *lParam = static_cast<LPARAM>(std::trunc(double(typed) * 100.0));
    return true;
}

void CZezaFxEditFloatValue::SetValue(float value, bool force) {
    if (value == m_value && !force)
        return;
    m_value = value;
    Redisplay();
}

// ---- CZezaFx_Base ----

IMPLEMENT_DYNAMIC(CZezaFx_Base, CNonModalObjectDialog)

CZezaFx_Base::~CZezaFx_Base() = default;

// MoveCursorIntoObject takes -1 to mean that there is no place to go.
int32_t CZezaFx_Base::GetPreferredCursorPosition() {
    return m_object ? GetPLEStartPosition(m_object) : -1;
}

bool CZezaFx_Base::LoadPageDescription(const char* iniName) {
    return LoadEasyFxDescription(*this, iniName);
}

bool CZezaFx_Base::GetToolTipText(std::string& text, UINT controlId) {
    text = LoadResText(controlId);
    return !text.empty();
}

// The hint needs the page's window and a loaded skin, so it is made after the base has
// initialised. It starts hidden, and the refresh that follows decides whether it shows.
BOOL CZezaFx_Base::OnInitDialog() {
    const BOOL result = CNonModalObjectDialog::OnInitDialog();
    if (m_skinLoaded && !m_hint) {
        m_hint = CreateHint(LoadResText(IDS_EASYFX_NO_OBJECT_HINT));
        RefreshControls();
    }
    return result;
}

// Tries the skin's template first and falls back to a plain static. A null result is allowed:
// RefreshControls checks for the hint before it touches it.
std::unique_ptr<CWOX_Static> CZezaFx_Base::CreateHint(const std::string& text) {
    auto hint = std::make_unique<CWOX_Static>();
    const UINT id = GetUnusedControlID(this);
    const CRect rect(50, 60, 250, 150);
    // The skin's frame look for the hint; a skin without it gets the plain static.
    if (const void* record =
            GetDesigner().FindControlTemplate(EASYFX_HINT_TEMPLATE, "CWOX_Static", nullptr)) {
        WOXStaticCreate create;
        create.look = *static_cast<const WOXStaticTemplate*>(record);
        create.flags = WOXS_OPT_CREATE | WOXS_OPT_INIT | create.look.dwOptions | WOXS_OPT_MINTEXTEXT |
                       WOXS_OPT_MAXTEXTEXT;
        create.rect = rect;
        create.style = WS_CHILD;
        create.text = text.c_str();
        if (hint->CreateFromDescription(this, id, &create))
            return hint;
        // A failed creation can leave a window behind. It is destroyed and a fresh object taken,
        // so the second attempt starts with no window attached.
        if (hint->GetSafeHwnd())
            hint->DestroyWindow();
        hint = std::make_unique<CWOX_Static>();
    }
    if (!hint->Create(text.c_str(), WS_CHILD, rect, this, id))
        return nullptr;
    return hint;
}

// While the page is active the object's cache level is replaced by the page's, and the old one
// waits in m_savedCacheLevel, where 0 means nothing saved. On leaving, the level goes back only if
// the object is still found in its arrangement.
void CZezaFx_Base::Activate(bool active) {
    CNonModalObjectDialog::Activate(active);
    if (active) {
        // The binding of the activation may have set the page's level already: the level saved
        // then is the object's own, and setting it again would save the page's level instead.
        if (m_object && !m_savedCacheLevel)
            m_savedCacheLevel = SetPLEBitmapCacheLevel(m_object, m_cacheLevel);
    } else if (m_object && m_arrangement && FindArrangementOfObject(m_object) == m_arrangement &&
               m_savedCacheLevel) {
        SetPLEBitmapCacheLevel(m_object, m_savedCacheLevel);
        m_savedCacheLevel = 0;
    }
}

// The saved level is cleared even when it couldn't be put back, since it belongs to the object
// being let go and must not be applied to the next one.
void CZezaFx_Base::ReleaseObject(int /*releaseFlag*/) {
    if (m_object && m_arrangement && m_savedCacheLevel &&
        FindArrangementOfObject(m_object) == m_arrangement) {
        SetPLEBitmapCacheLevel(m_object, m_savedCacheLevel);
    }
    m_savedCacheLevel = 0;
}

// A hidden page leaves the object's level alone here; Activate sets it when the page is shown.
void CZezaFx_Base::OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) {
    if (arrangement && object && IsShown())
        m_savedCacheLevel = SetPLEBitmapCacheLevel(object, m_cacheLevel);
}

void CZezaFx_Base::CommitChange(bool recordUndo) {
    CNonModalObjectDialog::CommitChange(recordUndo);
    if (m_object) {
        m_lastChangeTime = GetTickCount();
        m_changeState = 0;
    }
}

// Derived pages call this first and then fill in their own controls. It may also move the
// arrangement's cursor, so a position must be read after this call and not before.
void CZezaFx_Base::RefreshControls() {
    if (!GetSafeHwnd())
        return;
    // Takes the focus only when no window of this thread has it, so a refresh doesn't pull the
    // user out of an edit.
    if (!::GetFocus())
        SetFocus();
    if (m_hint && m_hint->GetSafeHwnd())
        m_hint->ShowWindow(IsBoundToEditable() ? SW_HIDE : SW_SHOW);
    // The cursor follows only while the page itself is the active window; refreshes in the
    // background leave it in place.
    if (::GetActiveWindow() == GetSafeHwnd())
        MoveCursorIntoObject();
}

// During arranger playback the cursor is left to the playback.
void CZezaFx_Base::MoveCursorIntoObject() {
    if (!m_object || !m_arrangement ||
        PreviewStateClass(GetPreviewState()) == PREVIEW_STATECLASS_ARRANGER_PLAYBACK ||
        modelwalk::IsKind(m_object, 0x10000u))
        return;
    const int32_t cursor = GetCursorPosition(m_arrangement);
    // Both ends count as inside. For an object from 1000 to 2000 a cursor at 2000 stays, while one
    // at 2001 moves to the preferred position.
    if (cursor < m_object->ple_StartZeit || cursor > m_object->ple_EndZeit) {
        const int32_t preferred = GetPreferredCursorPosition();
        if (preferred != -1 && preferred != cursor)
            MoveRangeStartMarker(m_arrangement, preferred, 10, 0);
    }
}

// The window is gone by now, so the hint object can be dropped and derived pages can free their
// rows. The page object itself is not deleted here.
void CZezaFx_Base::PostNcDestroy() {
    m_hint.reset();
    ReleasePageResources(); // the host owns the page
}

// ---- CZezaFx_Base_EffectPage ----

IMPLEMENT_DYNAMIC(CZezaFx_Base_EffectPage, CZezaFx_Base)

BEGIN_MESSAGE_MAP(CZezaFx_Base_EffectPage, CZezaFx_Base)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CZezaFx_Base_EffectPage::~CZezaFx_Base_EffectPage() {
    // Without this the centre could keep a pointer to a destroyed page.
    EffectPageMessagingCenter::Get().Unregister(this);
}

// Gives the position at which values are read and written, kept within the object. For an object
// from 1000 to 2000 a cursor at 500 gives 1000. Without an object it gives 0.
int32_t CZezaFx_Base_EffectPage::GetClampedCursorPosition() {
    if (!m_object || !m_arrangement)
        return 0;
    // std::clamp needs a lower bound no higher than the upper one; the max keeps that true for an
    // object whose end lies before its start.
    return std::clamp(GetCursorPosition(m_arrangement), m_object->ple_StartZeit,
                      std::max(m_object->ple_StartZeit, m_object->ple_EndZeit));
}

// The pointer is cleared after closing, so the many callers (leaving the page, binding,
// destroying, object events) can call this repeatedly.
void CZezaFx_Base_EffectPage::ReleasePrivateArrangement() {
    if (m_privateArrangement) {
        CloseProjekt(m_privateArrangement);
        m_privateArrangement = nullptr;
    }
}

void CZezaFx_Base_EffectPage::Activate(bool active) {
    CZezaFx_Base::Activate(active);
    // While SetActive runs, the registration stays as it is; only switches from elsewhere add the
    // page to the centre or take it out.
    if (!m_centreSwitch) {
        if (active)
            EffectPageMessagingCenter::Get().Register(this);
        else
            EffectPageMessagingCenter::Get().Unregister(this);
    }
    if (!active)
        ReleasePrivateArrangement();
}

// The private arrangement doesn't outlast a binding: it is closed even when the same object is
// bound again.
void CZezaFx_Base_EffectPage::OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) {
    CZezaFx_Base::OnObjectBound(arrangement, object);
    ReleasePrivateArrangement();
}

// Walks the ids through FirstEffectId and NextEffectId. A page that replaces these two must end
// the walk with -1, or the loop doesn't stop.
bool CZezaFx_Base_EffectPage::HandlesEffect(int32_t id) {
    for (int32_t e = FirstEffectId(); e != -1; e = NextEffectId(e))
        if (e == id)
            return true;
    return false;
}

// Only events of the bound object on a visible page count. An effect id of -1 refreshes whatever
// the page handles; other ids must be among its own.
void CZezaFx_Base_EffectPage::OnEffectEvent(PlayListEntry* object, intptr_t effectId) {
    if (object != m_object || !IsShown())
        return;
    if (effectId == -1 || HandlesEffect(static_cast<int32_t>(effectId)))
        RefreshControls();
}

void CZezaFx_Base_EffectPage::OnObjectEvent(int op, TProgramEvent event, ProjektInfo* arrangement,
                                            PlayListEntry* object, intptr_t parameter) {
    // This event stops here for every object and isn't passed to the base, even when it concerns
    // another object or the page is hidden.
    if (event == PE_OBJECT_EVENT_54) {
        if (object && object == m_object && IsShown())
            ReleasePrivateArrangement();
        return;
    }
    CZezaFx_Base::OnObjectEvent(op, event, arrangement, object, parameter);
}

// If someone else closes the private arrangement, the pointer is only forgotten;
// ReleasePrivateArrangement would otherwise close it a second time.
void CZezaFx_Base_EffectPage::OnProjectEvent(int op, TProgramEvent event, ProjektInfo* project, void* other) {
    if (event == PE_PROJECT_CLOSING && project && project == m_privateArrangement)
        m_privateArrangement = nullptr; // its owner closes it
    CZezaFx_Base::OnProjectEvent(op, event, project, other);
}

// m_centreSwitch must surround the call, because Activate reads it to leave the registration
// alone. Asking for the state the page already has does nothing and still returns true.
bool CZezaFx_Base_EffectPage::SetActive(bool active) {
    if (m_active != active) {
        m_centreSwitch = true;
        Activate(active);
        m_centreSwitch = false;
    }
    return true;
}

// Erases and paints the page with its children before returning, instead of waiting for the next
// paint message.
void CZezaFx_Base_EffectPage::RedrawPage() {
    if (GetSafeHwnd())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CZezaFx_Base_EffectPage::OnDestroy() {
    ReleasePrivateArrangement();
    CZezaFx_Base::OnDestroy();
}

// ---- CZezaFx_Base_VideoFx ----

IMPLEMENT_DYNAMIC(CZezaFx_Base_VideoFx, CZezaFx_Base_EffectPage)

BEGIN_MESSAGE_MAP(CZezaFx_Base_VideoFx, CZezaFx_Base_EffectPage)
ON_WM_HSCROLL()
ON_WM_DESTROY()
ON_MESSAGE(WM_EASYFX_VALUE_TYPED, &CZezaFx_Base_VideoFx::OnValueTypedMessage)
END_MESSAGE_MAP()

CZezaFx_Base_VideoFx::~CZezaFx_Base_VideoFx() = default;

// The cast selects the listener part of the page, the same pointer that was added in OnInitDialog;
// removal has to name that one.
void CZezaFx_Base_VideoFx::StopListeningToFaders() {
    for (CWOX_Fader* f : m_listenedFaders)
        f->GetListeners().RemoveListener(static_cast<CWOX_FaderListener*>(this));
    m_listenedFaders.clear();
}

// A window gets its destroy message before its children are destroyed, so the faders still exist
// and can be asked to drop the page.
void CZezaFx_Base_VideoFx::OnDestroy() {
    StopListeningToFaders();
    CZezaFx_Base_EffectPage::OnDestroy();
}

// Rows are held by pointer, so the returned reference stays valid when later rows make the vector
// grow. The item starts with the object bound now and is moved to others by OnObjectBound.
CZezaFx_Base_VideoFx::ZezaFxSliderEffect& CZezaFx_Base_VideoFx::AddSlider(EffectParamId id, UINT labelId,
                                                                          UINT faderId, UINT editId,
                                                                          UINT buttonId,
                                                                          const char* editName) {
    auto row = std::make_unique<ZezaFxSliderEffect>();
    row->item.reset(new SimpleFxItem(m_object, id));
    row->labelId = labelId;
    row->faderId = faderId;
    row->editId = editId;
    row->buttonId = buttonId;
    row->editName = editName ? editName : "";
    m_sliderEffects.push_back(std::move(row));
    return *m_sliderEffects.back();
}

// Only a window already attached to a lasting CWnd object of the fader class is returned. A plain
// control or a missing id gives null, which callers must expect.
CWOX_Fader* CZezaFx_Base_VideoFx::FaderOf(UINT id) {
    if (!GetSafeHwnd())
        return nullptr;
    return DYNAMIC_DOWNCAST(CWOX_Fader,
                            CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, static_cast<int>(id))));
}

// Ids the skin doesn't contain are skipped, so one list can serve different skins.
void CZezaFx_Base_VideoFx::ShowControls(std::initializer_list<UINT> ids, bool show) {
    for (UINT id : ids)
        if (HWND w = GetSafeHwnd() ? ::GetDlgItem(m_hWnd, static_cast<int>(id)) : nullptr)
            ::ShowWindow(w, show ? SW_SHOW : SW_HIDE);
}

void CZezaFx_Base_VideoFx::EnableControl(UINT id, bool enable) {
    if (HWND w = GetSafeHwnd() ? ::GetDlgItem(m_hWnd, static_cast<int>(id)) : nullptr)
        ::EnableWindow(w, enable);
}

void CZezaFx_Base_VideoFx::SetChecked(UINT id, bool checked) {
    if (GetSafeHwnd() && ::GetDlgItem(m_hWnd, static_cast<int>(id)))
        CheckDlgButton(static_cast<int>(id), checked ? BST_CHECKED : BST_UNCHECKED);
}

// A missing button or a page without a window counts as unchecked.
bool CZezaFx_Base_VideoFx::IsChecked(UINT id) {
    return GetSafeHwnd() && ::GetDlgItem(m_hWnd, static_cast<int>(id)) &&
           IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED;
}

// Any of a row's four control ids finds it, so a command from the label or the button leads to the
// same effect. The first match wins.
CZezaFx_Base_VideoFx::ZezaFxSliderEffect* CZezaFx_Base_VideoFx::FindRow(UINT controlId) {
    for (auto& row : m_sliderEffects)
        if (row->faderId == controlId || row->editId == controlId || row->labelId == controlId ||
            row->buttonId == controlId)
            return row.get();
    return nullptr;
}

// An edit is made for each row present at this moment; a row added later has none, which is why
// the other methods test row->edit.
bool CZezaFx_Base_VideoFx::LoadSkin() {
    for (auto& row : m_sliderEffects) {
        row->edit = std::make_unique<CZezaFxEditIntValue>();
        RegisterControl(row->editName.c_str(), static_cast<int>(row->editId), row->edit.get());
    }
    return true;
}

BOOL CZezaFx_Base_VideoFx::OnInitDialog() {
    // The rows must exist before the base initialises, since its refresh already walks them and
    // LoadSkin registers their edits.
    DefineSliderEffects();
    const BOOL result = CZezaFx_Base_EffectPage::OnInitDialog();
    const int32_t position = GetClampedCursorPosition();
    for (auto& row : m_sliderEffects) {
        CWOX_Fader* fader = FaderOf(row->faderId);
        if (!fader || !row->item)
            continue;
        // The range comes before the position, so the position is set on the effect's own scale.
        // The second SetRange keeps the same limits and sets the effect's default as the fader's
        // default position.
        fader->SetRange(static_cast<long>(row->rangeMin), static_cast<long>(row->rangeMax),
                        fader->GetDefaultPos());
        fader->SetPos(RoundToInt(row->item->GetFaderPosition(position, row->rangeMax), 0.5), false, false);
        fader->SetRange(static_cast<long>(row->rangeMin), static_cast<long>(row->rangeMax),
                        static_cast<long>(row->item->GetDefaultFaderPosition(row->rangeMax)));
        // Two rows can name the same fader; the search keeps the page from listening twice and
        // handling each move twice.
        if (std::find(m_listenedFaders.begin(), m_listenedFaders.end(), fader) == m_listenedFaders.end()) {
            fader->GetListeners().AddListener(static_cast<CWOX_FaderListener*>(this));
            m_listenedFaders.push_back(fader);
        }
    }
    RegisterLabelListeners();
    BuildOfferedItems();
    UpdateEffectButtons();
    CollectEffectIds();
    if (m_skinLoaded)
        RefreshControls();
    return result;
}

// Maps each effect to the button that UpdateEffectButtons shows while the effect is active. These
// items are separate from the rows' own, so OnObjectBound has to move both to a new object.
void CZezaFx_Base_VideoFx::BuildOfferedItems() {
    for (auto& row : m_sliderEffects) {
        EffectItemRef item = SimpleFxItem::Make(m_object, row->item->GetEffectNumber());
        if (!m_updating)
            m_offeredItems[item] = row->buttonId;
    }
}

void CZezaFx_Base_VideoFx::ClearActiveEffects() {
    if (!m_updating)
        m_activeItems.clear();
}

// Makes an effect the active one, alone or beside the others with keepOthers. A null item, or a
// call arriving while m_updating is set, is ignored.
void CZezaFx_Base_VideoFx::ActivateEffectItem(EffectItemRef item, bool notifyTimeline, bool keepOthers) {
    if (m_updating || !item)
        return;
    if (!keepOthers)
        ClearActiveEffects();
    m_activeItems.insert(item);
    UpdateEffectButtons();
    if (notifyTimeline)
        if (IEffectTimeline* timeline = EffectPageMessagingCenter::Get().GetTimeline())
            timeline->ShowItem(item);
}

// Hides first and shows second: the second pass compares by IsSameItem, so it brings back a button
// whose active item is an equal but separate object. The old flag is restored, not cleared, to
// suit nested calls.
void CZezaFx_Base_VideoFx::UpdateEffectButtons() {
    const bool was = m_updating;
    m_updating = true;
    for (auto& [item, button] : m_offeredItems)
        if (!m_activeItems.count(item))
            ShowControls({button}, false);
    for (auto& [item, button] : m_offeredItems)
        for (const EffectItemRef& active : m_activeItems)
            if (item->IsSameItem(*active.Get()))
                ShowControls({button}, true);
    m_updating = was;
}

void CZezaFx_Base_VideoFx::CollectEffectIds() {
    for (auto& row : m_sliderEffects)
        m_effectIds.insert(row->item->GetEffectNumber());
}

int32_t CZezaFx_Base_VideoFx::FirstEffectId() {
    return m_effectIds.empty() ? -1 : *m_effectIds.begin();
}

// The set is sorted and free of duplicates. With the ids 3 and 7 the walk gives 3, 7, -1, and an
// id not in the set, such as 5, also leads on to 7.
int32_t CZezaFx_Base_VideoFx::NextEffectId(int32_t id) {
    auto it = m_effectIds.upper_bound(id);
    return it == m_effectIds.end() ? -1 : *it;
}

void CZezaFx_Base_VideoFx::OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) {
    CZezaFx_Base_EffectPage::OnObjectBound(arrangement, object);
    for (auto& row : m_sliderEffects)
        row->item->SetObject(object);
    for (auto& entry : m_offeredItems)
        entry.first->SetObject(object);
}

// An object that can't be edited hides the rows, puts faders and edits at the defaults and empties
// the active set, which hides the effect buttons too.
void CZezaFx_Base_VideoFx::RefreshControls() {
    CZezaFx_Base_EffectPage::RefreshControls();
    if (!GetSafeHwnd())
        return;
    const int32_t position = GetClampedCursorPosition();
    const bool usable = IsBoundToEditable();
    if (!usable)
        ClearActiveEffects();
    for (auto& row : m_sliderEffects) {
        const double value = usable ? row->item->GetFaderPosition(position, row->rangeMax)
                                    : row->item->GetDefaultFaderPosition(row->rangeMax);
        const int32_t shown = RoundToInt(value, 0.5);
        ShowControls({row->editId, row->faderId, row->labelId}, usable);
        if (CWOX_Fader* fader = FaderOf(row->faderId))
            fader->SetPos(shown, false, false);
        if (row->edit)
            row->edit->SetValue(shown, false);
    }
    UpdateEffectButtons();
}

// The page leaves the faders' listener lists before the rows go, so that no fader reports to a
// page without rows. After OnDestroy that list is already empty, and the call does nothing more.
void CZezaFx_Base_VideoFx::ReleasePageResources() {
    StopListeningToFaders();
    m_sliderEffects.clear();
    m_offeredItems.clear();
    m_activeItems.clear();
    m_effectIds.clear();
}

// Values depend on the cursor position, so a moved marker refreshes a visible page. The event
// isn't passed to the base, even when the page is hidden.
void CZezaFx_Base_VideoFx::OnMarkerEvent(int op, TProgramEvent event, ProjektInfo* arrangement,
                                         MarkerListEntry* marker) {
    if (event == PE_MARKER_MOVED) {
        if (IsShown())
            RefreshControls();
        return;
    }
    CZezaFx_Base_EffectPage::OnMarkerEvent(op, event, arrangement, marker);
}

void CZezaFx_Base_VideoFx::OnSliderMoved(UINT faderId, long position) {
    if (!IsBoundToEditable())
        return; // the rows are hidden: nothing goes into another kind of object
    for (auto& row : m_sliderEffects) {
        if (row->faderId != faderId)
            continue;
        const int32_t at = GetClampedCursorPosition();
        // Compares on the fader's whole steps: a stored 49.8 rounds to 50, so a report of 50
        // writes nothing and the fraction survives.
        if (RoundToInt(row->item->GetFaderPosition(at, row->rangeMax), 0.5) != position) {
            row->item->SetFromFader(at, double(position), row->rangeMax, false);
            // Each step of a drag is written and drawn at once but not committed. The flag lets
            // OnSliderReleased make a single commit for the whole drag, and none if nothing was
            // written.
            m_dragWritten = true;
            if (row->edit)
                row->edit->SetValue(RoundToInt(double(position), 0.5), false);
            DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
        }
        return;
    }
}

void CZezaFx_Base_VideoFx::OnSliderReleased(UINT faderId) {
    for (auto& row : m_sliderEffects)
        if (row->faderId == faderId) {
            if (TakeDragWritten())
                CommitChange(true);
            return;
        }
}

// A typed value is complete, so it is committed at once, without the wait for a release that a
// drag has.
void CZezaFx_Base_VideoFx::OnValueTyped(HWND edit, LPARAM value) {
    if (!IsBoundToEditable())
        return;
    for (auto& row : m_sliderEffects) {
        if (!row->edit || row->edit->GetSafeHwnd() != edit)
            continue;
        const int32_t typed = static_cast<int32_t>(std::clamp<LPARAM>(value, 0, 100));
        const int32_t at = GetClampedCursorPosition();
        if (typed != RoundToInt(row->item->GetFaderPosition(at, row->rangeMax), 0.5)) {
            row->item->SetFromFader(at, double(typed), row->rangeMax, false);
            const int32_t shown = RoundToInt(row->item->GetFaderPosition(at, row->rangeMax), 0.5);
            if (CWOX_Fader* fader = FaderOf(row->faderId))
                fader->SetPos(shown, false, false);
            CommitChange(true);
        }
        // The edit already holds the number as typed. Reading it back from the item shows what was
        // stored: with a rangeMax of 100, a typed 150 is stored and shown as 100.
        row->edit->SetValue(RoundToInt(row->item->GetFaderPosition(at, row->rangeMax), 0.5), true);
        return;
    }
}

LRESULT CZezaFx_Base_VideoFx::OnValueTypedMessage(WPARAM wParam, LPARAM lParam) {
    OnValueTyped(reinterpret_cast<HWND>(wParam), lParam);
    return 0;
}

// Serves standard trackbars and joins the faders' path in OnSliderMoved. The position is asked
// from the control because the message carries it only for thumb movements. A null bar means the
// window's own scroll bar.
void CZezaFx_Base_VideoFx::OnHScroll(UINT /*code*/, UINT /*position*/, CScrollBar* bar) {
    if (!bar)
        return;
    const UINT id = static_cast<UINT>(::GetDlgCtrlID(bar->GetSafeHwnd()));
    const long position = static_cast<long>(::SendMessage(bar->GetSafeHwnd(), TBM_GETPOS, 0, 0));
    OnSliderMoved(id, position);
}

void CZezaFx_Base_VideoFx::OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) {
    // The sender names the fader by its control id.
    if (byUser && sender.GetId())
        OnSliderMoved(static_cast<UINT>(sender.GetId()), position);
}

// Only code 2 ends a drag; other mouse events pass without effect.
void CZezaFx_Base_VideoFx::OnFaderMouseEvent(const CWOX_Sender& sender, int code, long /*value*/) {
    if (code == 2 && sender.GetId())
        OnSliderReleased(static_cast<UINT>(sender.GetId()));
}

BOOL CZezaFx_Base_VideoFx::PreTranslateMessage(MSG* msg) {
    return CZezaFx_Base_EffectPage::PreTranslateMessage(msg);
}

BOOL CZezaFx_Base_VideoFx::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT code = HIWORD(wParam), id = LOWORD(wParam);
    // Code 0 is a click on a button or static, and 0x100 an edit receiving the focus. Either makes
    // the row's effect the active one and shows it in the timeline.
    if (code == 0 || code == 0x100) {
        if (ZezaFxSliderEffect* row = FindRow(id)) {
            ActivateEffectItem(SimpleFxItem::Make(m_object, row->item->GetEffectNumber()), true, false);
            return TRUE;
        }
    }
    return CZezaFx_Base_EffectPage::OnCommand(wParam, lParam);
}

// Reads each active effect at the cursor and writes the same value back there, with the last
// argument true where the sliders pass false. Both steps use a scale of 100, so the value itself
// doesn't change. Items that aren't SimpleFxItem are passed over.
bool CZezaFx_Base_VideoFx::StoreValuesAtCursor() {
    if (!IsBoundToEditable())
        return false;
    const int32_t at = GetClampedCursorPosition();
    const bool was = m_updating;
    // While the flag is set, ClearActiveEffects and ActivateEffectItem do nothing, so a call
    // coming back from an item can't change the set during the loop.
    m_updating = true;
    for (const EffectItemRef& item : m_activeItems)
        if (auto* simple = dynamic_cast<SimpleFxItem*>(item.Get()))
            simple->SetFromFader(at, simple->GetFaderPosition(at, 100.0), 100.0, true);
    m_updating = was;
    return true;
}

// The item replaces the active ones, and the timeline isn't notified.
bool CZezaFx_Base_VideoFx::AddEffectItem(EffectItemRef item) {
    if (!IsBoundToEditable())
        return false;
    ActivateEffectItem(std::move(item), false, false);
    return true;
}

bool CZezaFx_Base_VideoFx::AnyActiveEffectFlagged() {
    const bool was = m_updating;
    m_updating = true;
    bool flagged = false;
    for (const EffectItemRef& item : m_activeItems)
        flagged = flagged || item->GetParameterFlag() != 0;
    m_updating = was;
    return flagged;
}

// Walks every track and copies the rows' parameters from the bound object, which is itself skipped
// along with kinds outside EASYFX_COPY_KINDS. With selectedOnly, only selected objects receive
// values. The project's change count rises once, after the walk.
void CZezaFx_Base_VideoFx::ApplyToOtherObjects(bool selectedOnly) {
    if (!m_object || !m_arrangement)
        return;
    for (SampleInfo* t = modelwalk::FirstTrack(m_arrangement); t; t = modelwalk::NextTrack(t)) {
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (o == m_object || !modelwalk::IsKind(o, EASYFX_COPY_KINDS))
                continue;
            if (!selectedOnly || (o->ple_Flags & PLE_SELECTED)) {
                for (auto& row : m_sliderEffects) {
                    SimpleFxItem::Make(o, row->item->GetEffectNumber())->CopyFrom(m_object);
                }
                ApplyExtrasToObject(o);
            }
            o->ple_Flags |= PLE_CHANGED;
            InvalidatePLEBitmapCache(o, 1);
        }
    }
    IncProjektChangeCount(m_arrangement);
}

// Resets only the parameters that have a row. It neither commits nor refreshes, so the caller has
// to do both.
void CZezaFx_Base_VideoFx::ResetSliderEffects() {
    for (auto& row : m_sliderEffects)
        row->item->ResetToDefault();
}

bool OnlineSuggestionAvailable() {
    return GetDocumentNeighbours().openOnlineSuggestion != nullptr;
}

// The page is told of a change only after the call succeeded. A null page is allowed and just
// skips that step.
bool OpenOnlineSuggestion(CZezaFx_Base_VideoFx* page, int32_t parameter) {
    constexpr UINT kSuggestionContext = 308;
    if (!CallDocNeighbour(GetDocumentNeighbours().openOnlineSuggestion, "online media catalogue",
                          kSuggestionContext, int32_t(kSuggestionContext), parameter))
        return false;
    if (page)
        page->AfterExternalChange();
    return true;
}
