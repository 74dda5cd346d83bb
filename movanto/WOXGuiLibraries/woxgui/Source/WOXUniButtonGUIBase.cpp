// The button painter's state block, its accessors and the cache-validity rules.
#include "WOXUniButtonGUIBase.h"

#include "WOXUniButtonGUIBaseState.h"

#include "WOXDIB.h"
#include "WOXMarkup.h"

#include <cstring>

namespace {

// Zero-initialises the whole record, so fields not set here are 0 and the bytes behind the face
// name are equal in any two results. SelectCurrentFont compares descriptions byte for byte and
// relies on such equality to keep a font.
LOGFONTA DefaultLogFont(int height) {
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    // Copies at most 31 characters into the 32-character field; the zeroed last byte stays as the
    // terminator.
    std::strncpy(font.lfFaceName, "Arial", sizeof font.lfFaceName - 1);
    return font;
}

} // namespace

CWOX_UniButtonGUIBase::State::State() {
    // Eight entries match the EWOXUniButtonColour values 0 to 7. A ninth entry needs a larger
    // count here, or GetColour answers it with the fallback and SetColour drops it.
    colours.assign(8, WOXColor(0, 0, 0, 255));
    colours[WOXB_COLOR_FOCUS] = WOXColor(255, 255, 255, 255);
    colours[WOXB_COLOR_MARKER] = WOXColor(255, 0, 0, 255);
    // Each slot gets its own description object, so editing one leaves the other three alone.
    // Their contents start out equal, so switching between untouched slots keeps the same GDI
    // font.
    for (auto& font : fonts)
        font = WOXLogFontPtr(new LOGFONTA(DefaultLogFont(defaultFontHeight)));
    // Filled through a plain pointer first and handed to the smart pointer as the last step of the
    // constructor.
    auto* options = new tagsWOXGUIGenericOptions();
    options->type = WOXB_GENERIC_HORIZONTAL;
    options->borders = CWOXRect{10, 0, 10, 0};
    // Left and right use mode 4, top and bottom mode 2. As none of them is 0, defaultMode does not
    // apply to the sides until one is set to 0.
    options->sideModes = CWOXRect{4, 2, 4, 2};
    options->defaultMode = 1;
    options->centreMode = 1;
    genericOptions = WOXGenericOptionsPtr(options);
}

CWOX_UniButtonGUIBase::State::~State() = default;

// ---- listener accumulator ----------------------------------------------------------------------

void CWOX_UniButtonGUIBaseListenerAccu::FireBackgroundDrawn(const CWOX_Sender& sender, CDC* dc) {
    // The number names the notification: 0 here, 1 for the text, 2 for the icon. Nested dispatches
    // are suppressed per notification, so a further one needs a number of its own.
    FireEvent<CWOX_UniButtonGUIBaseListener>(0, [&](auto* l) { l->OnBackgroundDrawn(sender, dc); });
}

void CWOX_UniButtonGUIBaseListenerAccu::FireTextDrawing(const CWOX_Sender& sender, CDC* dc,
                                                        const RECT* rect) {
    FireEvent<CWOX_UniButtonGUIBaseListener>(1, [&](auto* l) { l->OnTextDrawing(sender, dc, rect); });
}

void CWOX_UniButtonGUIBaseListenerAccu::FireDrawIcon(const CWOX_Sender& sender, IWOXMemoryRC* surface,
                                                     HICON icon, const RECT* rect) {
    FireEvent<CWOX_UniButtonGUIBaseListener>(2, [&](auto* l) { l->OnDrawIcon(sender, surface, icon, rect); });
}

// ---- life ---------------------------------------------------------------------------------------

CWOX_UniButtonGUIBase::CWOX_UniButtonGUIBase() : m_state(new State()) {}

// Once the state is gone the getters answer with their fallback values and the setters return
// without effect, which is why the accessors test m_state before using it.
CWOX_UniButtonGUIBase::~CWOX_UniButtonGUIBase() {
    m_state.Reset(); // the looks go first, then the properties
}

// Bit 0 of stateWord marks the cached drawing as current; the other bits are kept. Render sets the
// bit at its end and returns early while it is set, so a setter whose effect must show calls this.
void CWOX_UniButtonGUIBase::ClearValid() {
    if (m_state)
        m_state->stateWord &= ~1u;
}

// The painter has one valid bit, not one per control, so the argument makes no difference.
void CWOX_UniButtonGUIBase::Invalidate(CWOX_ControlBase* /*control*/) {
    ClearValid();
}

// Without a state block the answer is false, the same as for a stale drawing.
bool CWOX_UniButtonGUIBase::IsValid() const {
    return m_state && (m_state->stateWord & 1u) != 0;
}

// The flags that Render reads, such as text present or focus, can change without any setter of the
// painter being called. This notification is what makes the drawing stale then; other codes are
// ignored.
void CWOX_UniButtonGUIBase::PropertyChanged(const CWOX_Sender& /*sender*/, int code) {
    if (code == 6) // the control's state word
        ClearValid();
}

CWOX_Sender CWOX_UniButtonGUIBase::MakeSender(CWOX_ControlBase* control) const {
    // A missing control and a negative id are both sent as 0. Without the clamp, an id of -1 would
    // become 4294967295 in the DWORD.
    const int id = control ? control->GetControlId() : 0;
    return CWOX_Sender(const_cast<CWOX_UniButtonGUIBase*>(this), static_cast<DWORD>(id < 0 ? 0 : id));
}

// ---- painter base values ------------------------------------------------------------------------

unsigned char CWOX_UniButtonGUIBase::GetAlpha() const {
    // The fallback is 255, not 0 as in most of the numeric getters.
    return m_state ? m_state->alpha : 255;
}

// Clears the valid bit even when the value is unchanged; there is no comparison as in
// SetCurrentBitmap.
void CWOX_UniButtonGUIBase::SetAlpha(unsigned char alpha) {
    if (!m_state)
        return;
    m_state->alpha = alpha;
    ClearValid();
}

// The single colour of the painter base maps to the normal text entry of the table. The other
// looks have entries of their own.
WOXColor CWOX_UniButtonGUIBase::GetColor() const {
    return GetColour(WOXB_COLOR_TEXT);
}

void CWOX_UniButtonGUIBase::SetColor(WOXColor color) {
    SetColour(WOXB_COLOR_TEXT, color, false); // a text colour shows at the next render
}

// The rectangle of the painter base holds the text offsets here, not the position of the button.
CWOXRect CWOX_UniButtonGUIBase::GetRect() const {
    return m_state ? m_state->textOffsets : CWOXRect{};
}

void CWOX_UniButtonGUIBase::SetRect(CWOXRect rect) {
    if (!m_state)
        return;
    m_state->textOffsets = rect;
    ClearValid();
}

// These are the text format bits. The block that controls how bitmaps are stretched is reached
// through GetGenericOptions.
unsigned CWOX_UniButtonGUIBase::GetOptions() const {
    return m_state ? m_state->textFormat : 0;
}

void CWOX_UniButtonGUIBase::SetOptions(unsigned options) {
    if (!m_state)
        return;
    m_state->textFormat = options;
    ClearValid();
}

// ---- colours ------------------------------------------------------------------------------------

WOXColor CWOX_UniButtonGUIBase::GetColour(int entry) const {
    if (!m_state || entry < 0 || static_cast<size_t>(entry) >= m_state->colours.size())
        return WOXColor(0, 0, 0, 0);
    return m_state->colours[entry];
}

// The caller decides whether the drawing becomes stale. The setters for the normal, pushed,
// hilite-pressed and disabled text pass false; those for the background, highlight text, focus and
// marker pass true. An entry outside the table is ignored.
void CWOX_UniButtonGUIBase::SetColour(int entry, WOXColor colour, bool invalidates) {
    if (!m_state || entry < 0 || static_cast<size_t>(entry) >= m_state->colours.size())
        return;
    m_state->colours[entry] = colour;
    if (invalidates)
        ClearValid();
}

WOXColor CWOX_UniButtonGUIBase::GetHilitePressedTextColor() const {
    return GetColour(WOXB_COLOR_HILITE_PRESSED_TEXT);
}
void CWOX_UniButtonGUIBase::SetHilitePressedTextColor(WOXColor color) {
    SetColour(WOXB_COLOR_HILITE_PRESSED_TEXT, color, false);
}
WOXColor CWOX_UniButtonGUIBase::GetPushedTextColor() const {
    return GetColour(WOXB_COLOR_PUSHED_TEXT);
}
void CWOX_UniButtonGUIBase::SetPushedTextColor(WOXColor color) {
    SetColour(WOXB_COLOR_PUSHED_TEXT, color, false);
}
WOXColor CWOX_UniButtonGUIBase::GetDisabledTextColor() const {
    return GetColour(WOXB_COLOR_DISABLED_TEXT);
}
void CWOX_UniButtonGUIBase::SetDisabledTextColor(WOXColor color) {
    SetColour(WOXB_COLOR_DISABLED_TEXT, color, false);
}

// The result points into the colour table, so a later SetColour on that entry shows through it. It
// must not be kept beyond the life of the painter.
const WOXColor* CWOX_UniButtonGUIBase::GetTextColour() const {
    if (!m_state || m_state->textColour < 0 ||
        static_cast<size_t>(m_state->textColour) >= m_state->colours.size())
        return nullptr;
    return &m_state->colours[m_state->textColour];
}

// ---- words and rectangles -----------------------------------------------------------------------

unsigned CWOX_UniButtonGUIBase::GetFlags() const {
    return m_state ? m_state->flags : 0;
}
void CWOX_UniButtonGUIBase::SetFlags(unsigned flags) {
    if (!m_state)
        return;
    m_state->flags = flags;
    ClearValid();
}
CWOXSize CWOX_UniButtonGUIBase::GetMinTextExtent() const {
    return m_state ? m_state->minTextExtent : CWOXSize(0, 0);
}
void CWOX_UniButtonGUIBase::SetMinTextExtent(CWOXSize size) {
    if (!m_state)
        return;
    m_state->minTextExtent = size;
    ClearValid();
}
CWOXSize CWOX_UniButtonGUIBase::GetMaxTextExtent() const {
    return m_state ? m_state->maxTextExtent : CWOXSize(0, 0);
}
void CWOX_UniButtonGUIBase::SetMaxTextExtent(CWOXSize size) {
    if (!m_state)
        return;
    m_state->maxTextExtent = size;
    ClearValid();
}
tagsWOXBBorderStyle CWOX_UniButtonGUIBase::GetBorderStyle() const {
    // The zeros are written out because a default-constructed style would be dotted, 2 thick, with
    // corner values of 6.
    return m_state ? m_state->borderStyle : tagsWOXBBorderStyle{0, 0, {}, 0, 0, 0, 0};
}
// Also copies the pen colour into the focus entry of the colour table, because dotted and solid
// marks take their colour from there. The link runs one way: SetFocusColor leaves penColour alone.
// The valid bit is not touched, so the new style shows at the next render.
void CWOX_UniButtonGUIBase::SetBorderStyle(tagsWOXBBorderStyle style) {
    if (!m_state)
        return;
    m_state->borderStyle = style;
    WOXColor& focus = m_state->colours[WOXB_COLOR_FOCUS];
    // The three channels are replaced one by one, so the fourth component of the focus colour
    // keeps its value.
    focus.red = GetRValue(style.penColour);
    focus.green = GetGValue(style.penColour);
    focus.blue = GetBValue(style.penColour);
}
unsigned CWOX_UniButtonGUIBase::GetMarkerStyle() const {
    return m_state ? m_state->markerStyle : 0;
}
// Like SetMarkerRect, this leaves the valid bit as it is, so the change appears with the next
// render.
void CWOX_UniButtonGUIBase::SetMarkerStyle(unsigned style) {
    if (m_state)
        m_state->markerStyle = style;
}
CWOXRect CWOX_UniButtonGUIBase::GetMarkerRect() const {
    return m_state ? m_state->markerRect : CWOXRect{};
}
void CWOX_UniButtonGUIBase::SetMarkerRect(CWOXRect rect) {
    if (m_state)
        m_state->markerRect = rect;
}
HICON CWOX_UniButtonGUIBase::GetIcon() const {
    return m_state ? m_state->icon : nullptr;
}
// The painter does not draw the icon itself; Render passes the handle and the icon rectangle to
// the listeners through FireDrawIcon.
void CWOX_UniButtonGUIBase::SetIcon(HICON icon) {
    if (!m_state)
        return;
    m_state->icon = icon;
    ClearValid();
}
CWOXRect CWOX_UniButtonGUIBase::GetIconRect() const {
    return m_state ? m_state->iconRect : CWOXRect{};
}
void CWOX_UniButtonGUIBase::SetIconRect(CWOXRect rect) {
    if (!m_state)
        return;
    m_state->iconRect = rect;
    ClearValid();
}
CWOXRect CWOX_UniButtonGUIBase::GetLastTextRect() const {
    return m_state ? m_state->lastTextRect : CWOXRect{};
}
CWOXRect CWOX_UniButtonGUIBase::GetSourceRect(int index) const {
    if (!m_state || index < 0 || index >= WOXB_COUNT_DIBS)
        return CWOXRect{};
    return m_state->sourceRects[index];
}

// ---- bitmaps ------------------------------------------------------------------------------------

WOXDIBPtr CWOX_UniButtonGUIBase::GetStateBitmap(int index) const {
    if (!m_state || index < 0 || index >= WOXB_COUNT_DIBS)
        return WOXDIBPtr();
    return m_state->bitmaps[index];
}

// Null is accepted and empties the slot. The current bitmap is not changed here; the next draw
// entry picks it up from the slot.
void CWOX_UniButtonGUIBase::SetStateBitmap(int index, WOXDIBPtr bitmap) {
    if (!m_state || index < 0 || index >= WOXB_COUNT_DIBS)
        return;
    WOXDIBPtr& slot = m_state->bitmaps[index];
    // Compares objects, not pixels. Setting the same bitmap again after editing it in place leaves
    // the cached drawing valid.
    if (slot.Get() == bitmap.Get())
        return;
    slot = bitmap;
    ClearValid();
}

WOXDIBPtr CWOX_UniButtonGUIBase::GetBitmapByIndex(int index) const {
    return GetStateBitmap(index);
}

WOXDIBPtr CWOX_UniButtonGUIBase::GetCurrentBitmap() const {
    return m_state ? m_state->currentBitmap : WOXDIBPtr();
}

void CWOX_UniButtonGUIBase::SetCurrentBitmap(WOXDIBPtr bitmap) {
    // The draw entries call this through Select at every draw, so keeping the valid bit for an
    // unchanged bitmap is what lets Render skip repeated work. If two looks share one bitmap, the
    // switch clears nothing here, and the bit is cleared through PropertyChanged or Invalidate
    // instead.
    if (!m_state || m_state->currentBitmap.Get() == bitmap.Get())
        return;
    m_state->currentBitmap = bitmap;
    ClearValid();
}

int16_t CWOX_UniButtonGUIBase::GetMouseOverBitmapIndex() const {
    return m_state ? m_state->bitmapIndices[0] : 0;
}
// The index setters neither check the range nor clear the valid bit. The index counts when a draw
// entry looks up its bitmap: GetStateBitmap turns a bad one into null, and a different bitmap
// clears the bit in SetCurrentBitmap.
void CWOX_UniButtonGUIBase::SetMouseOverBitmapIndex(int16_t index) {
    if (m_state)
        m_state->bitmapIndices[0] = index;
}
int16_t CWOX_UniButtonGUIBase::GetMouseOverPressedBitmapIndex() const {
    return m_state ? m_state->bitmapIndices[1] : 0;
}
void CWOX_UniButtonGUIBase::SetMouseOverPressedBitmapIndex(int16_t index) {
    if (m_state)
        m_state->bitmapIndices[1] = index;
}
int16_t CWOX_UniButtonGUIBase::GetDisabledBitmapIndex() const {
    return m_state ? m_state->bitmapIndices[2] : 0;
}
void CWOX_UniButtonGUIBase::SetDisabledBitmapIndex(int16_t index) {
    if (m_state)
        m_state->bitmapIndices[2] = index;
}
int16_t CWOX_UniButtonGUIBase::GetDisabledCheckedBitmapIndex() const {
    return m_state ? m_state->bitmapIndices[3] : 0;
}
void CWOX_UniButtonGUIBase::SetDisabledCheckedBitmapIndex(int16_t index) {
    if (m_state)
        m_state->bitmapIndices[3] = index;
}
int32_t CWOX_UniButtonGUIBase::GetStandardBitmapIndex() const {
    return m_state ? m_state->standardBitmapIndex : 0;
}
// Not checked here: DrawNormal tests the range and replaces an unusable value with
// WOXB_DIB_INVALID.
void CWOX_UniButtonGUIBase::SetStandardBitmapIndex(int32_t index) {
    if (m_state)
        m_state->standardBitmapIndex = index;
}

// Hands out the live block. Fields changed through the pointer do not clear the valid bit;
// SetGenericOptions does.
WOXGenericOptionsPtr CWOX_UniButtonGUIBase::GetGenericOptions() const {
    return m_state ? m_state->genericOptions : WOXGenericOptionsPtr();
}

// Null is allowed. DrawBackground then stops after the colour fill, and SetStateBitmapFromSkin
// fails for controls with WOXB_GENERIC_GRAPHICS.
void CWOX_UniButtonGUIBase::SetGenericOptions(WOXGenericOptionsPtr options) {
    if (!m_state)
        return;
    m_state->genericOptions = options;
    ClearValid();
}

// ---- fonts --------------------------------------------------------------------------------------

WOXLogFontPtr CWOX_UniButtonGUIBase::GetFont(int slot) const {
    // Slots: 0 normal, 1 pushed, 2 disabled, 3 highlight.
    return m_state && slot >= 0 && slot < 4 ? m_state->fonts[slot] : WOXLogFontPtr();
}

// A null font is ignored, so a slot cannot be emptied this way. The GDI font is not made here but
// when a draw entry selects the slot.
void CWOX_UniButtonGUIBase::SetFont(int slot, WOXLogFontPtr font) {
    if (!m_state || !font || slot < 0 || slot >= 4)
        return;
    if (m_state->fonts[slot].Get() == font.Get())
        return;
    m_state->fonts[slot] = font;
    ClearValid();
}

WOXFontPtr CWOX_UniButtonGUIBase::GetCurrentFont() const {
    return m_state ? m_state->currentFont : WOXFontPtr();
}

// Turns the description in a slot into the GDI font for the next render. It leaves the valid bit
// alone.
void CWOX_UniButtonGUIBase::SelectCurrentFont(int slot) {
    if (!m_state)
        return;
    const WOXLogFontPtr font = GetFont(slot);
    // The GDI font of the same description stays (a font per draw is costly); any other goes.
    if (font && m_state->currentFont &&
        std::memcmp(&m_state->currentLogFont, font.Get(), sizeof(LOGFONTA)) == 0)
        return;
    // Happens before the null test, so an empty slot leaves no current font rather than that of
    // the previous look.
    m_state->currentFont.Reset();
    if (!font)
        return;
    auto* made = new CFont();
    if (made->CreateFontIndirect(font.Get())) {
        m_state->currentFont = WOXFontPtr(made);
        // A copy of the contents, not the pointer, so that a description edited in place is
        // noticed at the next selection.
        m_state->currentLogFont = *font;
    } else {
        // currentFont stays null after a failure, so the comparison above cannot match and the
        // next selection tries again.
        delete made;
    }
}
