/*
 * An edit field for time positions: it shows a sample position as text in the unit chosen by
 * m_format, and lets the user change it by typing, stepping, dragging or picking from menus. The
 * position is cached in m_value. Stepping and digit entry handled here rewrite the text and set
 * m_value to kSmpteNoValue, after which GetPosition parses the text again. m_base keeps the last
 * position set from outside, for undo and for relative entries with a leading sign. Fields splits
 * the text at the unit's separator, and stepping, dragging and digit entry work on those spans.
 * Losing the focus turns the text into an absolute position and records an edited one in the
 * shared history.
 */
#include "dialogs/SmpteEdit.h"

#include "dialogs/TimeFormatting.h"
#include "model/records/ProjektInfo.h"
#include "resources/image_ids.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Newest first and without duplicates; AddToHistory keeps both rules. The list is shared by all
// controls, and the history menu commands are indexes into it.
std::vector<int64_t> g_history;                         // GUI thread only
// Consulted only by controls with SMPTE_FLAG_MONITOR_PROJECT. While it is null, those controls use
// their own m_project.
SmpteMonitorProjectProvider g_monitorProject = nullptr; // GUI thread only

bool IsSign(char c) {
    return c == '-' || c == '+';
}

struct UnitEntry {
    UINT command;
    int32_t format;
    const char* text;
};

// Drives both the units menu, in this order, and the lookup in OnCommand, so a new row takes
// effect in both. Formats 3, 17 and 19 are handled elsewhere in the code but cannot be picked
// here.
const UnitEntry kUnits[] = {
    {33041, 1, "Échantillons"},
    {33042, 2, "Millisecondes"},
    {33043, 12, "SMPTE 24 i/s"},
    {33044, 13, "SMPTE 25 i/s"},
    {33377, 14, "SMPTE 30 i/s drop"},
    {33376, 15, "SMPTE 29,97 i/s"},
    {33045, 16, "SMPTE 30 i/s"},
    {33046, 6, "Mesures et temps"},
    {33159, 7, "Temps CD"},
    {33272, 9, "SMPTE millisecondes"},
    {33304, 10, "Pieds et images 35 mm"},
    {33305, 11, "Pieds et images 16 mm"},
    {33306, 18, "Heures:minutes:secondes"},
    {34353, 21, "Millisecondes (numérique)"},
};

// Holds only the ID and the label. The length in samples comes from StepLength, so a new ID also
// needs a case there; without one StepLength returns 0 and OnCommand ignores the choice.
struct StepEntry {
    UINT command;
    const char* text;
};

const StepEntry kSampleSteps[] = {
    {50000, "1 Sample"}, {50001, "10 Samples"}, {50002, "100 Samples"}, {50003, "1 Second"}};
const StepEntry kBarSteps[] = {{50030, "1/64"},   {50031, "1/32"},   {50032, "1/16"},  {50033, "1/8"},
                               {50034, "1 Beat"}, {50035, "2 Beat"}, {50036, "1 Takt"}};
const StepEntry kFrameSteps[] = {
    {50020, "1/2 Frame"}, {50021, "1 Frame"}, {50022, "2 Frames"}, {50023, "10 Frames"}, {50024, "1 Second"}};
const StepEntry kMsSteps[] = {{50010, "1 ms"}, {50011, "10 ms"}, {50012, "100 ms"}, {50013, "1 Second"}};

} // namespace

BEGIN_MESSAGE_MAP(CSmpteEdit, CWOX_Edit)
ON_WM_KILLFOCUS()
ON_WM_RBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEWHEEL()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_SETCURSOR()
ON_WM_ERASEBKGND()
ON_CONTROL_REFLECT(EN_SETFOCUS, &CSmpteEdit::OnSetFocusReflect)
END_MESSAGE_MAP()

CSmpteEdit::CSmpteEdit() = default;

// Catches an edit that is still pending when the control goes away. Only a cached value is
// recorded: after typing, m_value is kSmpteNoValue and the text is not parsed here.
CSmpteEdit::~CSmpteEdit() {
    if (m_modified && m_value != kSmpteNoValue)
        AddToHistory(m_value);
}

const std::vector<int64_t>& CSmpteEdit::History() {
    return g_history;
}

// A value already in the list keeps its old place; it is not moved to the front.
void CSmpteEdit::AddToHistory(int64_t value) {
    if (value == kSmpteNoValue || std::find(g_history.begin(), g_history.end(), value) != g_history.end())
        return;
    // New values enter at the front, so cutting the vector to kSmpteHistoryMax drops the oldest
    // one.
    g_history.insert(g_history.begin(), value);
    if (g_history.size() > static_cast<size_t>(kSmpteHistoryMax))
        g_history.resize(kSmpteHistoryMax);
}

void CSmpteEdit::ClearHistory() {
    g_history.clear();
}

void SetSmpteMonitorProjectProvider(SmpteMonitorProjectProvider provider) {
    g_monitorProject = provider;
}

// The provider is asked on every call, so the result can change from one call to the next. When it
// returns null the control's own project is used, which can be null as well; callers have to
// check.
ProjektInfo* CSmpteEdit::Project() const {
    if ((m_flags & SMPTE_FLAG_MONITOR_PROJECT) && g_monitorProject)
        if (ProjektInfo* shown = g_monitorProject())
            return shown;
    return m_project;
}

// An explicit m_rate wins over the project's rate. Without a project, or with a project rate below
// 1, the result is 44100, so it is never zero and BuildEditMenu can divide by it.
int32_t CSmpteEdit::Rate() const {
    if (m_rate)
        return m_rate;
    const int32_t rate = Project() ? Project()->pi_Periods : 0;
    return rate < 1 ? 44100 : rate;
}

// Returns 0 for a format without a separator, and Fields then treats the whole text as one field.
// In formats 10 and 11 the separator is '+', which is why HandleChar does not take '+' as a sign
// there.
char CSmpteEdit::Separator() const {
    if (m_flags & SMPTE_FLAG_BARS)
        return ':';
    switch (m_format) {
    case 1:
    case 2:
    case 21:
        return '.';
    case 10:
    case 11:
        return '+';
    case 3:
    case 6:
    case 7:
    case 9:
        return ':';
    default:
        return m_format >= 12 && m_format <= 19 ? ':' : 0;
    }
}

// In these formats HandleChar leaves most digits to the edit control itself. The others keep a
// fixed pattern of digits and separators that is overwritten in place.
bool CSmpteEdit::IsNumberFormat() const {
    return !(m_flags & SMPTE_FLAG_BARS) &&
           (m_format == 1 || m_format == 2 || m_format == 10 || m_format == 11 || m_format == 21);
}

// Formats position 0 as a probe. StepField asks this before a carry, because a carry replaces the
// whole text with formatted output and an empty result would wipe the field.
bool CSmpteEdit::HasTextForm() const {
    if (m_flags & SMPTE_FLAG_BARS)
        return true;
    CString probe;
    FormatPositionAs(m_format, Project(), 0, probe, FormatFlags(), FALSE, m_rate);
    return !probe.IsEmpty();
}

// Both nonzero values of m_relative, 1 and 0x1001, have the low bit set, so a relative entry turns
// on bit 1 even when m_flags does not. With m_relative at 0x1001 and no flags set the result is 1
// + 4 = 5.
int32_t CSmpteEdit::FormatFlags() const {
    const int32_t bits = m_flags | m_relative;
    return ((bits & 1) ? 1 : 0) + ((m_flags & SMPTE_FLAG_SHORT) ? 0 : 4);
}

// Returns the signed number as written. It does not add m_base for a relative entry; GetPosition
// does that. Empty text is allowed, since text[0] is then the terminator, but text must not be
// null.
int64_t CSmpteEdit::ParseValue(const char* text) const {
    // The sign belongs to the relative input, not to the parsers.
    const bool negative = text[0] == '-';
    const char* digits = IsSign(text[0]) ? text + 1 : text;
    // Holds 18 characters and the terminator; snprintf cuts anything longer.
    char bounded[19];
    std::snprintf(bounded, sizeof bounded, "%s", digits);
    int64_t value;
    if (m_flags & SMPTE_FLAG_BARS)
        value = ParseBarsBeatsTicks(Project(), bounded, (FormatFlags() & 1) != 0, m_rate);
    else // kept at 64 bits: at 48 kHz a 32-bit value wraps after twelve hours
        value = ParsePositionAs(m_format, Project(), bounded, FormatFlags(), m_rate);
    return negative ? -value : value;
}

// The formatters see only magnitudes, and the minus is put in front afterwards: -1000 is formatted
// as 1000 and then prefixed. If the formatter gives no text, none is added, so an empty result
// still means that there is no text form. In bars mode suffix has no effect.
void CSmpteEdit::FormatValue(int64_t position, CString& out, BOOL suffix) const {
    out.Empty();
    const bool negative = position < 0;
    const int64_t magnitude = negative ? -position : position;
    if (m_flags & SMPTE_FLAG_BARS)
        FormatBarsBeatsTicks(Project(), magnitude, out, (FormatFlags() & 1) != 0, m_rate);
    else
        FormatPositionAs(m_format, Project(), magnitude, out, FormatFlags(), suffix, m_rate);
    if (negative && !out.IsEmpty())
        out = "-" + out;
}

// Gives an empty string while there is no window, so callers can use it without a check.
CString CSmpteEdit::Text() const {
    CString s;
    if (m_hWnd)
        GetWindowText(s);
    return s;
}

// Leaves m_value alone, so callers have to reset or adjust it themselves. A selEnd of -1 selects
// up to the end of the text.
void CSmpteEdit::WriteText(const CString& text, int selStart, int selEnd) {
    if (!m_hWnd)
        return;
    if (Text() != text)
        SetWindowText(text);
    // Must follow SetWindowText, which resets the selection.
    SetSel(selStart, selEnd, TRUE);
}

// SendMessage runs the parent's handler before it returns, and that handler may ask for the
// position. Update m_value, m_relative and m_modified before calling this.
void CSmpteEdit::NotifyParent(int code) {
    CWnd* parent = m_hWnd ? GetParent() : nullptr;
    if (parent)
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), reinterpret_cast<LPARAM>(m_hWnd));
}

// When there is no other tab stop, GetNextDlgTabItem can return this control, and the focus then
// stays. Otherwise the change of focus runs OnLoseFocus.
void CSmpteEdit::FocusNext() {
    CWnd* parent = m_hWnd ? GetParent() : nullptr;
    if (!parent)
        return;
    if (CWnd* next = parent->GetNextDlgTabItem(this))
        if (next != this)
            next->SetFocus();
}

// Goes back to the last position given to SetPosition. m_relative is cleared first because
// FormatFlags reads it while Display formats the text.
void CSmpteEdit::ShowBase() {
    m_relative = 0;
    Display(m_base);
    m_value = m_base;
}

// The order matters: the flags must be in place before SetPosition, which checks
// SMPTE_FLAG_NEGATIVE, and the button width before the rectangle is computed. A project time
// format of 0 leaves the current format unchanged.
void CSmpteEdit::Init(ProjektInfo* project, int64_t position, int32_t flags, CFont* font) {
    m_project = project;
    if (project && project->pi_TimeFormat)
        m_format = project->pi_TimeFormat;
    m_flags = flags;
    if (flags & SMPTE_FLAG_NO_UNITS)
        m_buttonWidth = 0;
    if (m_hWnd) {
        if (font)
            SetFont(font);
        CRect r;
        GetClientRect(&r);
        r.right -= m_buttonWidth;
        SetRect(&r);
    }
    // A negative x means no click yet; OnMouseMove starts no drag from the whole selection until a
    // real click is stored.
    m_lastClick = CPoint(-1, -1);
    m_value = kSmpteNoValue; // so that the position is always shown
    SetPosition(position);
    // Needed when position is itself kSmpteNoValue: SetPosition then sees no change and writes
    // nothing, and this call empties the text.
    Display(m_value);
    m_modified = 0;
}

// Prefers the cached value and parses the text only when there is none. A relative entry is added
// to m_base: with a base of 44100, an entry parsed as 1000 gives 45100 and one parsed as -1000
// gives 43100. Callers never get kSmpteNoValue; it is turned into 0.
int64_t CSmpteEdit::GetPosition() {
    const CString text = Text();
    if ((m_flags & SMPTE_FLAG_EMPTY_IS_ZERO) && text.IsEmpty())
        return 0;
    // Once the sign has been deleted the entry is absolute again. This has to be settled before
    // ParseValue, whose flags depend on m_relative.
    if (text.IsEmpty() || !IsSign(text[0]))
        m_relative = 0;
    int64_t value = m_value;
    if (value == kSmpteNoValue)
        value = ParseValue(text.GetString());
    if (m_relative && m_base != kSmpteNoValue && m_base >= 0)
        value += m_base;
    return value == kSmpteNoValue ? 0 : value;
}

// Negative positions become 0 unless SMPTE_FLAG_NEGATIVE is set; kSmpteNoValue is exempt, so it
// can be stored and clears the text. m_modified is reset even when the position is unchanged,
// since the value now comes from the caller and not from the user.
void CSmpteEdit::SetPosition(int64_t position) {
    if (position != kSmpteNoValue && position < 0 && !(m_flags & SMPTE_FLAG_NEGATIVE))
        position = 0;
    if (position != m_value) {
        m_value = position;
        m_base = position;
        // During a drag the text belongs to the mouse. Rewriting it here, for instance when the
        // parent answers EN_CHANGE by setting the position, would lose the selected field.
        if (!m_dragging) {
            m_relative = 0;
            Display(position);
        }
    }
    m_modified = 0;
}

namespace {

// The icons of the units button, one per format, each kUnitsIconWidth wide (the main window's
// strip, loaded once and kept for the run).
constexpr int kUnitsIconWidth = 19;
constexpr COLORREF kUnitsBackground = 0xF0F0F0;

HBITMAP UnitsIconStrip() {
    static HBITMAP strip = LoadBitmapA(nullptr, MAKEINTRESOURCEA(IDB_SMPTE_UNITS));
    return strip;
}

} // namespace

// A format without an entry, such as 13, falls back to icon 0, the first in the strip.
int CSmpteEdit::UnitsIconIndex(int32_t format) {
    static constexpr struct {
        int32_t format;
        int icon;
    } kIcons[] = {{12, 1}, {14, 2}, {15, 3}, {16, 4}, {2, 5},   {1, 6},   {7, 7},
                  {10, 8}, {11, 9}, {6, 10}, {9, 11}, {18, 12}, {17, 13}, {21, 14}};
    for (const auto& i : kIcons)
        if (i.format == format)
            return i.icon;
    return 0;
}

void CSmpteEdit::DrawUnitsButton(HDC dc) {
    if (!m_buttonWidth || !dc || !m_hWnd)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // The strip at the right edge, m_buttonWidth wide. The mouse handlers test the same range, so
    // keep them in step.
    RECT button{client.right - m_buttonWidth, client.top, client.right, client.bottom};
    HBRUSH back = ::CreateSolidBrush(kUnitsBackground);
    ::FillRect(dc, &button, back);
    ::DeleteObject(back);
    HBITMAP strip = UnitsIconStrip();
    BITMAP info{};
    // The background is already filled here, so without a bitmap the button is a plain grey area.
    if (!strip || !::GetObjectA(strip, sizeof info, &info))
        return;
    HDC source = ::CreateCompatibleDC(dc);
    // The strip outlives this DC, so the old bitmap is selected back before the DC is deleted.
    HGDIOBJ old = ::SelectObject(source, strip);
    const int width = std::min(m_buttonWidth, kUnitsIconWidth);
    // The icon is centred when the client area is taller and cropped evenly when it is lower. A 20
    // pixel bitmap in a 24 pixel area starts 2 pixels down; in a 16 pixel area it is copied from
    // its row 2.
    const int height = std::min<int>(info.bmHeight, client.bottom - client.top);
    ::BitBlt(dc, button.left, client.top + (client.bottom - client.top - height) / 2, width, height, source,
             UnitsIconIndex(m_format) * kUnitsIconWidth, (info.bmHeight - height) / 2, SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
}

BOOL CSmpteEdit::OnEraseBkgnd(CDC* dc) {
    const BOOL erased = CWOX_Edit::OnEraseBkgnd(dc);
    if (dc)
        DrawUnitsButton(dc->GetSafeHdc());
    return erased;
}

// The edit paints its whole window: the button goes on top of what it painted.
LRESULT CSmpteEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CWOX_Edit::WindowProc(message, wParam, lParam);
    // The base class has finished its own painting by now, so a plain GetDC is used. The window is
    // checked again because it may have gone while the message was handled.
    if (message == WM_PAINT && m_buttonWidth && m_hWnd) {
        HDC dc = ::GetDC(m_hWnd);
        DrawUnitsButton(dc);
        ::ReleaseDC(m_hWnd, dc);
    }
    return result;
}

// A format of 0 means no choice and is ignored. Without a window there is no text to convert and
// no parent to tell, so only the number is stored.
void CSmpteEdit::SetFormat(int32_t format) {
    if (format == 0 || format == m_format)
        return;
    if (!m_hWnd) {
        m_format = format;
        return;
    }
    // Must be read before m_format changes: ParseValue uses the current format, and the old text
    // would be misread in the new unit.
    const int64_t value = m_value != kSmpteNoValue ? m_value : ParseValue(Text().GetString());
    m_format = format;
    if (m_buttonWidth)
        Invalidate(FALSE);
    Display(value);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_SMPTE_FORMAT_CHANGED, static_cast<WPARAM>(format),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

// Sets the state in which the next digit replaces the whole text. The digit count starts at 0 so
// that old digits are not carried into the new entry.
void CSmpteEdit::SelectAll() {
    if (m_hWnd)
        SetSel(0, -1, TRUE);
    m_wholeSelected = 1;
    m_typedDigits = 0;
}

// Writes the text and caches the position together, so the two agree afterwards. kSmpteNoValue
// gives an empty text. m_base and m_modified stay as they are; callers decide whether this counts
// as an edit.
void CSmpteEdit::Display(int64_t position) {
    CString out;
    if (position != kSmpteNoValue)
        FormatValue(position, out, FALSE);
    if (m_hWnd) {
        SetWindowText(out);
        if (m_wholeSelected)
            SetSel(0, -1, TRUE);
        else
            SetSel(out.GetLength(), out.GetLength(), TRUE);
    }
    m_value = position;
}

// Returns spans with an exclusive end, and always at least one, {0, 0} for empty text, so callers
// can index the result of FieldAt. "01:02:03" gives {0,2}, {3,5}, {6,8}. A leading sign is left
// out, so "-1.500" gives {1,2}, {3,6}, unless the sign is the separator itself. A separator at the
// start of a field or at the end of the text does not split.
std::vector<CSmpteEdit::Field> CSmpteEdit::Fields(const char* text) const {
    std::vector<Field> fields;
    const int length = static_cast<int>(std::strlen(text));
    const char sep = Separator();
    int start = (length > 0 && IsSign(text[0]) && text[0] != sep) ? 1 : 0;
    int i = start;
    for (; i < length; ++i)
        if (sep && text[i] == sep && i > start && i < length - 1) {
            fields.push_back({start, i});
            start = i + 1;
        }
    fields.push_back({start, length});
    return fields;
}

// A caret right behind a field still belongs to it: in "01:02" caret 2 is field 0 and caret 3 is
// field 1. Positions past the end give the last field.
int CSmpteEdit::FieldAt(const std::vector<Field>& fields, int caret) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (caret <= fields[i].end)
            return static_cast<int>(i);
    return static_cast<int>(fields.size()) - 1;
}

// Limits one field, counted from the right with 0 as the smallest unit. Returns 0 when nothing
// changed, otherwise the direction of the overflow: 60 seconds become 59 and return 1, and -1
// becomes 0 and returns -1. StepField uses that result to carry into the next field.
int CSmpteEdit::ClampField(int32_t* field, int fromRight) const {
    const int32_t original = *field;
    int32_t low = 0, high = INT32_MAX;
    // Bars mode overrides the stored format, so m_format can hold something else meanwhile.
    const int format = (m_flags & SMPTE_FLAG_BARS) ? 6 : m_format;
    const bool clock = (m_flags & SMPTE_FLAG_CLOCK) != 0;
    switch (format) {
    case 1:
        high = 999;
        break;
    case 2:
    case 21:
        if (m_flags & SMPTE_FLAG_MS_TWO_DIGITS) {
            if (fromRight == 0)
                high = 99;
        } else
            high = 999;
        break;
    case 3:
        if (fromRight == 0) {
            // The frame limit depends on the project; without one the field has no upper limit.
            if (Project())
                high = GetTimecodeFrameBase(Project(), 3) - 1;
        } else
            high = 59;
        break;
    case 6: {
        const bool length = (m_flags & SMPTE_FLAG_LENGTH) != 0;
        // Four beats and 384 ticks stand in when the project gives none, so ticks run from 0 to
        // 383.
        const int32_t beats =
            Project() && Project()->pi_BarMeasures[0] > 0 ? Project()->pi_BarMeasures[0] : 4;
        if (fromRight == 0) {
            const int32_t tpq =
                Project() && Project()->pi_TicksPerQuarter > 0 ? Project()->pi_TicksPerQuarter : 384;
            high = tpq - 1;
        } else if (fromRight == 1) {
            // Positions count beats and bars from 1, lengths from 0. With four beats, a position
            // allows beats 1 to 4 and a length 0 to 3.
            low = length ? 0 : 1;
            high = length ? beats - 1 : beats;
        } else
            low = length ? 0 : 1;
        break;
    }
    case 7:
        // CD time has 75 frames in a second, so the last field ends at 74. The minutes are open
        // upwards.
        high = fromRight == 0 ? 74 : (fromRight == 1 ? 59 : INT32_MAX);
        break;
    case 9:
        high = fromRight == 0 ? 999 : 59;
        break;
    case 10:
        if (fromRight == 0)
            high = 39;
        break;
    case 11:
        if (fromRight == 0)
            high = 15;
        break;
    case 12:
        high = fromRight == 0 ? 23 : 59;
        break;
    case 13:
        high = fromRight == 0 ? 24 : 59;
        break;
    case 14:
    case 15:
    case 16:
        high = fromRight == 0 ? 29 : 59;
        break;
    case 19:
        high = fromRight == 0 ? 99 : 59;
        break;
    case 18:
        high = (clock && fromRight == 2) ? 23 : 59;
        break;
    case 17:
        high = (clock && fromRight == 1) ? 23 : 59;
        break;
    default:
        break;
    }
    // In these formats the hours are the fourth field from the right, behind minutes, seconds and
    // frames. Formats 18 and 17 have their hours further right and set the limit in their own
    // cases.
    if (format >= 12 && format <= 19 && format != 18 && format != 17 && clock && fromRight == 3)
        high = 23;
    if (*field < 0)
        *field = 0;
    if (*field < low)
        *field = low;
    if (*field > high)
        *field = high;
    if (*field == original)
        return 0;
    const bool twoDigitMs =
        (format == 2 || format == 21) && (m_flags & SMPTE_FLAG_MS_TWO_DIGITS) && fromRight == 0;
    const int step = *field > original ? -1 : 1;
    // In two-digit mode the carry is measured over five units: 100 becomes 99 with a result of 5,
    // so StepField compares the positions of 99 and 94.
    return twoDigitMs ? step * 5 : step;
}

// Adds change to the field at the start of the selection and selects it again; a change of 0 only
// selects. Within the limits just the digits are replaced. Beyond them the whole text is parsed,
// moved and formatted anew, so that neighbouring fields follow.
void CSmpteEdit::StepField(int change) {
    if (!m_hWnd)
        return;
    CString textObj = Text();
    std::string text = textObj.GetString();
    std::vector<Field> fields = Fields(text.c_str());
    int selStart = 0, selEnd = 0;
    GetSel(selStart, selEnd);
    const int index = FieldAt(fields, selStart);
    const Field f = fields[static_cast<size_t>(index)];
    const int fromRight = static_cast<int>(fields.size()) - 1 - index;
    const int width = f.end - f.start;
    // The limit in the loop keeps the value inside 32 bits: the largest number that can build up
    // is 999999999, and further digits are skipped.
    int32_t value = 0;
    for (int i = f.start; i < f.end; ++i)
        if (std::isdigit(static_cast<unsigned char>(text[static_cast<size_t>(i)])) && value < 100000000)
            value = value * 10 + (text[static_cast<size_t>(i)] - '0');
    if (change == 0) {
        SetSel(f.start, f.end, TRUE);
        return;
    }
    // In these formats a step up must raise the signed value, so behind a minus the digits go
    // down: -500 becomes -499.
    const bool reversed =
        !text.empty() && text[0] == '-' && (m_format == 1 || m_format == 2 || m_format == 21);
    value += reversed ? -change : change;
    const int clamped = ClampField(&value, fromRight);
    auto writeField = [&](int32_t v) {
        char digits[16];
        // Zero-pads to the old width, at least 1 and at most 4 digits: 9 in a two-digit field is
        // written "09". A number that needs more digits still gets them.
        std::snprintf(digits, sizeof digits, "%0*d", std::min(std::max(width, 1), 4), v);
        std::string out =
            text.substr(0, static_cast<size_t>(f.start)) + digits + text.substr(static_cast<size_t>(f.end));
        return out;
    };
    std::string stepped = writeField(value);
    // The end of the selection moves with the length of the text: 9 stepped to 10 in a one-digit
    // field selects two characters.
    int newStart = f.start, newEnd = f.start + static_cast<int>(stepped.size() - text.size()) + width;
    if (clamped && !(m_flags & SMPTE_FLAG_DRAG_NO_CARRY) && HasTextForm()) {
        // Extrapolates one unit past the limit without knowing the size of the unit. Stepping
        // seconds from 59 up, a is the position at 59 and b at 58, so 2a - b is the position at
        // 60, which formats as the next minute. A step of 10 from 55 is also cut to 59 and lands
        // on 60.
        const int64_t a = ParseValue(stepped.c_str());
        const int64_t b = ParseValue(writeField(value - clamped).c_str());
        int64_t position = 2 * a - b;
        if (position < 0 && !(m_flags & SMPTE_FLAG_NEGATIVE))
            position = 0;
        CString formatted;
        FormatValue(position, formatted, FALSE);
        // FormatValue writes a minus but never a plus. Without this the next GetPosition would see
        // no sign and treat the relative entry as absolute.
        const std::string sign = (!text.empty() && text[0] == '+') ? "+" : "";
        stepped = sign + formatted.GetString();
        std::vector<Field> again = Fields(stepped.c_str());
        // Keeps the same distance from the right end if the formatted text has gained or lost a
        // field on the left.
        const int at = std::min(index + static_cast<int>(again.size() - fields.size()),
                                static_cast<int>(again.size()) - 1);
        newStart = again[static_cast<size_t>(std::max(at, 0))].start;
        newEnd = again[static_cast<size_t>(std::max(at, 0))].end;
    }
    WriteText(CString(stepped.c_str()), newStart, newEnd);
    // Makes the text the source of the position, before the parent is told and asks for it.
    m_value = kSmpteNoValue;
    m_modified = 1;
    NotifyParent(EN_CHANGE);
}

// Returns TRUE when the key is used up; PreTranslateMessage then stops it, and FALSE lets it go on
// to the edit control or dialog. The mouse wheel also steps through here.
BOOL CSmpteEdit::HandleKey(UINT key) {
    if (!m_hWnd)
        return FALSE;
    CString textObj = Text();
    std::string text = textObj.GetString();
    int selStart = 0, selEnd = 0;
    GetSel(selStart, selEnd);
    selStart = std::clamp(selStart, 0, static_cast<int>(text.size()));
    selEnd = std::clamp(selEnd, selStart, static_cast<int>(text.size()));
    switch (key) {
    case VK_BACK:
    case VK_DELETE: {
        // Only selected digits change, so the separators and the width of the text survive. Delete
        // turns them into zeros. Backspace shifts them right with a zero in front: "12:34" becomes
        // "01:23".
        std::vector<size_t> digits;
        for (int i = selStart; i < selEnd; ++i)
            if (std::isdigit(static_cast<unsigned char>(text[static_cast<size_t>(i)])))
                digits.push_back(static_cast<size_t>(i));
        if (key == VK_DELETE) {
            for (size_t i : digits)
                text[i] = '0';
        } else {
            // Runs from right to left so that each digit is read before it is overwritten.
            for (size_t k = digits.size(); k-- > 1;)
                text[digits[k]] = text[digits[k - 1]];
            if (!digits.empty())
                text[digits[0]] = '0';
        }
        WriteText(CString(text.c_str()), selStart, selEnd);
        m_value = kSmpteNoValue;
        m_modified = 1;
        return TRUE;
    }
    case VK_RETURN:
    case VK_ESCAPE: {
        const bool enter = key == VK_RETURN;
        // Set before any notification, so the parent can tell which key ended the input.
        m_flags |= enter ? SMPTE_FLAG_ENTER_PRESSED : SMPTE_FLAG_ESCAPE_PRESSED;
        if (enter && (m_flags & SMPTE_FLAG_NOTIFY_ENTER)) {
            NotifyParent(EN_KILLFOCUS);
            return TRUE;
        }
        // With SMPTE_FLAG_DIALOG_KEYS the focus does not move: either the parent is notified and
        // the key ends here, or FALSE passes it on. Without that flag Escape restores the base
        // position, and both keys go to the next control.
        if (m_flags & SMPTE_FLAG_DIALOG_KEYS) {
            if (m_flags & SMPTE_FLAG_NOTIFY_KEYS) {
                NotifyParent(EN_CHANGE);
                return TRUE;
            }
            return FALSE;
        }
        if (!enter)
            ShowBase();
        FocusNext();
        return TRUE;
    }
    case VK_UP:
        StepField(1);
        break;
    case VK_DOWN:
        StepField(-1);
        break;
    case VK_PRIOR:
        StepField(10);
        break;
    case VK_NEXT:
        StepField(-10);
        break;
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT: {
        const std::vector<Field> fields = Fields(text.c_str());
        const int last = static_cast<int>(fields.size()) - 1;
        int index = FieldAt(fields, selStart);
        if (key == VK_HOME)
            index = 0;
        else if (key == VK_END)
            index = last;
        else if (m_wholeSelected)
            index = key == VK_LEFT ? last : 0;
        else
            index = std::clamp(index + (key == VK_LEFT ? -1 : 1), 0, last);
        m_wholeSelected = 0;
        // The next digit typed then starts its field from zero instead of pushing into what was
        // there.
        m_typedDigits = 0;
        SetSel(fields[static_cast<size_t>(index)].start, fields[static_cast<size_t>(index)].end, TRUE);
        return TRUE;
    }
    default:
        return FALSE;
    }
    m_modified = 1;
    return TRUE;
}

// Handles a sign first, then maps separators, then takes digits. FALSE hands the character to the
// edit control, which happens only in number formats. In the others a digit overwrites the
// existing pattern, either across the whole text or within one field.
BOOL CSmpteEdit::HandleChar(UINT ch) {
    if (!m_hWnd)
        return FALSE;
    const char sep = Separator();
    std::string text = Text().GetString();
    int selStart = 0, selEnd = 0;
    GetSel(selStart, selEnd);
    selStart = std::clamp(selStart, 0, static_cast<int>(text.size()));
    selEnd = std::clamp(selEnd, selStart, static_cast<int>(text.size()));
    const bool whole =
        m_wholeSelected || (selStart == 0 && selEnd == static_cast<int>(text.size()) && !text.empty());
    // The key works as a switch: a leading '-' or '+' is removed and the entry becomes absolute;
    // otherwise a '+' is inserted and the entry counts from m_base.
    if (ch == '+' && sep != '+') {
        if (!text.empty() && text[0] == '-') {
            text.erase(0, 1);
            if (m_value != kSmpteNoValue)
                m_value = -m_value;
            m_relative = 0;
        } else if (!text.empty() && text[0] == '+') {
            text.erase(0, 1);
            m_relative = 0;
        } else {
            text.insert(0, "+");
            m_relative = 0x1001;
            // The inserted sign moves the text one place to the right, and the selection has to
            // move with it.
            ++selStart;
            ++selEnd;
        }
        WriteText(CString(text.c_str()), whole ? 0 : selStart, whole ? -1 : selEnd);
        m_modified = 1;
        NotifyParent(EN_CHANGE);
        return TRUE;
    }
    // Any of the three common separators stands for the one of the current unit, so a decimal key
    // also works in clock formats.
    if (ch == ',' || ch == '.' || ch == ':')
        ch = static_cast<UINT>(static_cast<unsigned char>(sep ? sep : ch));
    if (ch == '-' && sep != '-') {
        if (!(m_flags & (SMPTE_FLAG_NEGATIVE | SMPTE_FLAG_SUBTRACT))) {
            MessageBeep(MB_OK);
            return TRUE;
        }
        if (!text.empty() && text[0] == '-') {
            text.erase(0, 1);
            // Turning '+' into '-' keeps m_relative, so the entry is then subtracted from the
            // base. A new '-' is relative only with SMPTE_FLAG_SUBTRACT; otherwise it makes an
            // absolute negative value.
            m_relative = 0;
        } else if (!text.empty() && text[0] == '+')
            text[0] = '-';
        else {
            text.insert(0, "-");
            if (m_flags & SMPTE_FLAG_SUBTRACT)
                m_relative = 1;
        }
        // Remembered for the next digit: in number formats the whole text may still be selected,
        // and the digit would otherwise replace the sign as well.
        m_negativeTyped = 1;
        m_modified = 1;
        if (m_value != kSmpteNoValue)
            m_value = -m_value;
        WriteText(CString(text.c_str()), whole ? 0 : selStart, whole ? -1 : selEnd);
        NotifyParent(EN_CHANGE);
        return TRUE;
    }
    const bool digit = ch >= '0' && ch <= '9';
    if (!digit && !(sep && ch == static_cast<unsigned char>(sep))) {
        MessageBeep(MB_OK);
        m_negativeTyped = 0;
        return TRUE;
    }
    if (whole) {
        if (IsNumberFormat()) {
            if (m_negativeTyped) {
                text = std::string("-") + static_cast<char>(ch);
                WriteText(CString(text.c_str()), 2, 2);
            } else
                return FALSE; // the edit takes the character itself
        } else if (digit) {
            // Calculator-like entry on the pattern of a formatted zero. With "00:00:00:00", typing
            // 1 gives "00:00:00:01" and then 2 gives "00:00:00:12".
            CString zero;
            FormatValue(0, zero, FALSE);
            std::string rebuilt = zero.GetString();
            if (!text.empty() && IsSign(text[0]))
                rebuilt.insert(0, 1, text[0]);
            // The digit enters at the right; every digit moves one place to the left.
            std::vector<size_t> places;
            for (size_t i = 0; i < rebuilt.size(); ++i)
                if (std::isdigit(static_cast<unsigned char>(rebuilt[i])))
                    places.push_back(i);
            std::string old = text;
            std::vector<size_t> oldPlaces;
            for (size_t i = 0; i < old.size(); ++i)
                if (std::isdigit(static_cast<unsigned char>(old[i])))
                    oldPlaces.push_back(i);
            // The first digit starts from zero; later ones push the typed digits left.
            if (m_typedDigits > 0 && oldPlaces.size() == places.size())
                for (size_t k = 0; k < places.size(); ++k)
                    rebuilt[places[k]] = old[oldPlaces[k]];
            // Saved before the shift below overwrites it.
            const char leaving = places.empty() ? '0' : rebuilt[places[0]];
            for (size_t k = 0; k + 1 < places.size(); ++k)
                rebuilt[places[k]] = rebuilt[places[k + 1]];
            if (!places.empty())
                rebuilt[places.back()] = static_cast<char>(ch);
            // The leftmost field of these formats has no upper limit, so the digit pushed out is
            // put back in front and the field grows: "99:59:74" followed by 1 becomes "995:97:41".
            // In other formats that digit is lost.
            if (leaving != '0' && (m_format == 6 || m_format == 7) && !places.empty())
                rebuilt.insert(places[0], 1, leaving);
            WriteText(CString(rebuilt.c_str()), 0, -1);
            m_wholeSelected = 1;
            ++m_typedDigits;
        }
    } else {
        if (IsNumberFormat())
            return FALSE;
        // The separators are already part of the pattern, so a typed one is swallowed.
        if (!digit)
            return TRUE;
        std::vector<Field> fields = Fields(text.c_str());
        const int index = FieldAt(fields, selStart);
        const Field f = fields[static_cast<size_t>(index)];
        std::string piece = text.substr(static_cast<size_t>(f.start), static_cast<size_t>(f.end - f.start));
        // The first digit clears the field and later ones push left: in "34", typing 1 gives "01"
        // and then 2 gives "12".
        if (m_typedDigits == 0)
            for (char& c : piece)
                if (std::isdigit(static_cast<unsigned char>(c)))
                    c = '0';
        if (!piece.empty()) {
            piece.erase(0, 1);
            piece.push_back(static_cast<char>(ch));
        }
        text.replace(static_cast<size_t>(f.start), static_cast<size_t>(f.end - f.start), piece);
        ++m_typedDigits;
        int a = f.start, b = f.end;
        // A full field passes the selection to the next one, where the count starts again. In the
        // last field the selection stays and further digits keep pushing.
        if (m_typedDigits >= f.end - f.start && index + 1 < static_cast<int>(fields.size())) {
            a = fields[static_cast<size_t>(index + 1)].start;
            b = fields[static_cast<size_t>(index + 1)].end;
            m_typedDigits = 0;
        }
        WriteText(CString(text.c_str()), a, b);
    }
    m_value = kSmpteNoValue;
    m_negativeTyped = 0;
    m_modified = 1;
    NotifyParent(EN_CHANGE);
    return TRUE;
}

// Gives the length of a step command in samples, or 0 for an unknown command.
int64_t CSmpteEdit::StepLength(UINT command) const {
    const int64_t rate = Rate();
    // The lower limit of 1 keeps the divisions below valid.
    const int64_t frameBase = std::max<int32_t>(1, GetTimecodeFrameBase(Project(), m_format));
    int64_t bar = 22050;
    if (Project()) {
        const int32_t beats = Project()->pi_BarMeasures[0] > 0 ? Project()->pi_BarMeasures[0] : 4;
        bar = static_cast<int64_t>(BarsToSamplesEx(1.0, Project()->pi_BPM, static_cast<double>(rate), beats));
    }
    switch (command) {
    case 50000:
        return 1;
    case 50001:
        return 10;
    case 50002:
        return 100;
    case 50003:
    case 50013:
    case 50024:
        return rate;
    case 50010:
        return rate / 1000;
    case 50011:
        return rate / 100;
    case 50012:
        return rate / 10;
    case 50020:
        return (rate / frameBase) / 2;
    case 50021:
        return rate / frameBase;
    case 50022:
        // Multiplies before dividing so that less is lost to rounding: at 44100 with a frame base
        // of 24, ten frames give 18375, while ten times the rounded single frame would give 18370.
        return rate * 2 / frameBase;
    case 50023:
        return rate * 10 / frameBase;
    case 50030:
        return bar / 64;
    case 50031:
        return bar / 32;
    case 50032:
        return bar / 16;
    case 50033:
        return bar / 8;
    case 50034:
        return bar / 4;
    case 50035:
        return bar / 2;
    case 50036:
        return bar;
    default:
        return 0;
    }
}

// Takes IDs chosen in the control's own menus as well as WM_COMMAND messages from
// PreTranslateMessage. FALSE means the ID is not one of its own.
BOOL CSmpteEdit::OnCommand(WPARAM wParam, LPARAM) {
    const UINT command = LOWORD(wParam);
    for (const UnitEntry& u : kUnits)
        if (u.command == command) {
            SetFormat(u.format);
            return TRUE;
        }
    if (command == ID_SMPTE_UNDO) {
        ShowBase();
        FocusNext();
        return TRUE;
    }
    if (command == ID_SMPTE_SELECT_ALL) {
        SelectAll();
        return TRUE;
    }
    // A step command makes its length the new value; it is not added to the old one.
    if (command >= ID_SMPTE_STEP_FIRST && command <= ID_SMPTE_STEP_LAST) {
        const int64_t length = StepLength(command);
        if (length > 0) {
            m_relative = 0;
            Display(length);
            m_modified = 1;
        }
        return TRUE;
    }
    if (command >= ID_SMPTE_HISTORY_FIRST && command < ID_SMPTE_HISTORY_FIRST + kSmpteHistoryMax) {
        const size_t index = command - ID_SMPTE_HISTORY_FIRST;
        // The ID range covers the longest possible history, while the list may be shorter.
        if (index < g_history.size()) {
            m_relative = 0;
            Display(g_history[index]);
            m_modified = 1;
            NotifyParent(EN_CHANGE);
        }
        return TRUE;
    }
    return FALSE;
}

// The caller owns the menu and has to destroy it.
HMENU CSmpteEdit::BuildEditMenu() {
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, ID_SMPTE_UNDO, "Annulation");
    AppendMenuA(menu, MF_STRING, ID_SMPTE_SELECT_ALL, "Sélectionner tout");
    const int64_t current = m_value;
    bool separated = false;
    for (size_t i = 0; i < g_history.size(); ++i) {
        const int64_t v = g_history[i];
        // Skipped entries still use up their index, so each command ID keeps pointing at the right
        // place in g_history.
        if (v == current)
            continue;
        if (m_flags & SMPTE_FLAG_CLOCK) {
            const int64_t rate = Rate();
            // A clock time has to stay below 24 hours, which is 86400 seconds or 3810240000
            // samples at 44100.
            if (v / rate >= 24 * 3600)
                continue;
        }
        CString text;
        FormatValue(v, text, TRUE);
        // The separator waits for the first entry that is really shown, so the menu never ends
        // with one.
        if (!separated) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            separated = true;
        }
        AppendMenuA(menu, MF_STRING, ID_SMPTE_HISTORY_FIRST + i, text.IsEmpty() ? "?" : text.GetString());
    }
    return menu;
}

HMENU CSmpteEdit::BuildUnitsMenu() {
    HMENU menu = CreatePopupMenu();
    for (const UnitEntry& u : kUnits)
        AppendMenuA(menu, MF_STRING | (u.format == m_format ? MF_CHECKED : 0), u.command, u.text);
    // Step lengths are offered only by controls that follow the monitor project, and the set
    // depends on the unit: samples, bars, frames for formats 10 to 16, and milliseconds for the
    // rest.
    if (m_flags & SMPTE_FLAG_MONITOR_PROJECT) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        auto add = [&](const StepEntry* first, size_t count) {
            for (size_t i = 0; i < count; ++i)
                AppendMenuA(menu, MF_STRING, first[i].command, first[i].text);
        };
        if (m_format == 1)
            add(kSampleSteps, std::size(kSampleSteps));
        else if (m_format == 6)
            add(kBarSteps, std::size(kBarSteps));
        else if (m_format >= 10 && m_format <= 16)
            add(kFrameSteps, std::size(kFrameSteps));
        else
            add(kMsSteps, std::size(kMsSteps));
    }
    return menu;
}

void CSmpteEdit::ShowEditMenu(CPoint screen) {
    HMENU menu = BuildEditMenu();
    // TPM_RETURNCMD makes the call return the chosen ID instead of sending WM_COMMAND; 0 means
    // that nothing was chosen.
    const UINT id = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y, 0, m_hWnd, nullptr));
    DestroyMenu(menu);
    if (id)
        OnCommand(id, 0);
}

void CSmpteEdit::ShowUnitsMenu(CPoint screen) {
    // Clock and bars modes are tied to their way of display, so no other unit is offered.
    if (m_flags & (SMPTE_FLAG_CLOCK | SMPTE_FLAG_BARS))
        return;
    HMENU menu = BuildUnitsMenu();
    const UINT id = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y, 0, m_hWnd, nullptr));
    DestroyMenu(menu);
    if (id)
        OnCommand(id, 0);
}

void CSmpteEdit::OnGainFocus() {
    SelectAll();
    m_focused = 1;
    // The click that brought the focus should select everything; OnLButtonDown uses this to hold
    // back the drag until the next click.
    m_firstClick = 1;
}

// Turns what was typed into an absolute position. m_relative is cleared only after GetPosition has
// added the base, and before Display, which would otherwise format with the relative flag. m_base
// is untouched, so undo still returns to the last position set from outside.
void CSmpteEdit::OnLoseFocus() {
    m_focused = 0;
    if ((m_flags & SMPTE_FLAG_EMPTY_IS_ZERO) && Text().IsEmpty())
        return;
    const int64_t value = GetPosition();
    m_relative = 0;
    m_wholeSelected = 0;
    Display(value);
    if (m_modified && value != kSmpteNoValue)
        AddToHistory(value);
}

void CSmpteEdit::OnSetFocusReflect() {
    OnGainFocus();
}

void CSmpteEdit::OnKillFocus(CWnd* next) {
    CWOX_Edit::OnKillFocus(next);
    OnLoseFocus();
}

void CSmpteEdit::OnRButtonDown(UINT, CPoint point) {
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point))
        return;
    CPoint screen = point;
    ClientToScreen(&screen);
    // The units button works without taking the focus, so text being edited is not committed or
    // selected by it.
    if (m_buttonWidth && point.x >= client.right - m_buttonWidth) {
        ShowUnitsMenu(screen);
        return;
    }
    SetFocus();
    ShowEditMenu(screen);
}

void CSmpteEdit::OnLButtonDblClk(UINT, CPoint) {
    SetSel(0, -1, TRUE);
    if (GetStyle() & ES_READONLY)
        return;
    m_wholeSelected = 1;
    m_value = 0;
}

// Only the sign of delta counts, so each message is one step, or ten with Ctrl held.
BOOL CSmpteEdit::OnMouseWheel(UINT flags, short delta, CPoint) {
    const bool ctrl = (flags & MK_CONTROL) != 0;
    if (delta > 0)
        HandleKey(ctrl ? VK_PRIOR : VK_UP);
    else if (delta < 0)
        HandleKey(ctrl ? VK_NEXT : VK_DOWN);
    return TRUE;
}

// Sees keys before they are translated. A key press used up here yields no WM_CHAR, so Backspace,
// for example, does not also reach HandleChar.
BOOL CSmpteEdit::PreTranslateMessage(MSG* msg) {
    if (msg->hwnd == m_hWnd) {
        switch (msg->message) {
        case WM_COMMAND:
            return OnCommand(msg->wParam, msg->lParam);
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Of the Alt combinations only Alt+Return is handled; the rest go on to the system and
            // the menus.
            if (msg->message == WM_SYSKEYDOWN && msg->wParam != VK_RETURN)
                break;
            if (HandleKey(static_cast<UINT>(msg->wParam)))
                return TRUE;
            break;
        case WM_CHAR:
            // HandleChar would beep at these two, and they belong to the dialog.
            if (msg->wParam != '\r' && msg->wParam != '\t' && HandleChar(static_cast<UINT>(msg->wParam)))
                return TRUE;
            break;
        case WM_SMPTE_WHEEL: {
            const short delta = static_cast<short>(LOWORD(msg->wParam));
            OnMouseWheel((GetKeyState(VK_CONTROL) < 0) ? MK_CONTROL : 0, delta, CPoint());
            return TRUE;
        }
        case WM_LBUTTONDOWN:
            // The parent gets a copy first; the click is then still handled here as usual.
            if ((m_flags & SMPTE_FLAG_PASS_CLICKS) && GetParent())
                GetParent()->SendMessage(msg->message, msg->wParam, msg->lParam);
            break;
        default:
            break;
        }
    }
    return CWOX_Edit::PreTranslateMessage(msg);
}

int32_t CSmpteEdit::CaretFieldValue() const {
    const std::string text = Text().GetString();
    const std::vector<Field> fields = Fields(text.c_str());
    int selStart = 0, selEnd = 0;
    GetSel(selStart, selEnd);
    const Field f = fields[static_cast<size_t>(FieldAt(fields, selStart))];
    int32_t value = 0;
    for (int i = f.start; i < f.end; ++i)
        if (std::isdigit(static_cast<unsigned char>(text[static_cast<size_t>(i)])) && value < 100000000)
            value = value * 10 + (text[static_cast<size_t>(i)] - '0');
    return value;
}

void CSmpteEdit::OnLButtonDown(UINT flags, CPoint point) {
    m_lastClick = point;
    CRect client;
    GetClientRect(&client);
    if (GetStyle() & ES_READONLY) {
        CWOX_Edit::OnLButtonDown(flags, point);
        return;
    }
    if (m_buttonWidth && point.x >= client.right - m_buttonWidth) {
        CPoint screen = point;
        ClientToScreen(&screen);
        ShowUnitsMenu(screen);
        return;
    }
    // Comes before the checks below for two reasons: it can bring the focus, which sets
    // m_firstClick, and it places the caret that BeginDrag uses to find the field.
    CWOX_Edit::OnLButtonDown(flags, point);
    if (m_firstClick) {
        m_firstClick = 0;
        SelectAll();
        return;
    }
    BeginDrag(point);
}

// Selects the field under the caret and drags it from the mouse's height.
void CSmpteEdit::BeginDrag(CPoint point) {
    m_wholeSelected = 0;
    StepField(0);
    m_dragValue = CaretFieldValue();
    m_dragStart = point.y;
    m_dragging = 1;
    // Keeps the mouse messages coming when the pointer leaves this small window.
    SetCapture();
    if (HCURSOR cursor = LoadCursorA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDC_SMPTE_DRAG)))
        ::SetCursor(cursor);
}

void CSmpteEdit::OnMouseMove(UINT flags, CPoint point) {
    if (!m_dragging) {
        // With the whole text selected (the click that gave the focus), moving away from the
        // click with the button held puts the caret under the mouse and drags that field.
        if (m_wholeSelected && (flags & MK_LBUTTON) && m_lastClick.x >= 0 && point != m_lastClick &&
            !(GetStyle() & ES_READONLY)) {
            const int at = LOWORD(CharFromPos(point));
            SetSel(at, at);
            BeginDrag(point);
            return;
        }
        CWOX_Edit::OnMouseMove(flags, point);
        return;
    }
    if (m_dragStart == -1) { // restart after a carry
        m_dragStart = point.y;
        m_dragValue = CaretFieldValue();
        return;
    }
    // Eight pixels make one unit, and moving up increases: 24 pixels up from a field value of 10
    // aim at 13.
    int delta = (m_dragStart - point.y) / 8;
    if ((flags & MK_CONTROL) && !(m_flags & SMPTE_FLAG_DRAG_NO_CARRY))
        delta *= 10;
    const std::string text = Text().GetString();
    const int32_t target = m_dragValue + (!text.empty() && text[0] == '-' ? -delta : delta);
    // Measured against the text as it is now, so each move closes the remaining gap to the target
    // and rounding does not add up.
    const int change = target - CaretFieldValue();
    if (change == 0)
        return;
    // target already allows for the minus, and StepField turns the change round once more in these
    // formats, so it is reversed here to cancel that.
    const bool reversed =
        !text.empty() && text[0] == '-' && (m_format == 1 || m_format == 2 || m_format == 21);
    StepField(reversed ? -change : change);
    // After a carry from 59 to 00 the old origin would ask for 60 again at the next move and carry
    // each time. If the text did not change, the value is at a stop and the origin stays valid.
    if (Text().GetString() != text && CaretFieldValue() != target)
        m_dragStart = -1; // carried: the field's value starts again at the next move
}

void CSmpteEdit::OnLButtonUp(UINT flags, CPoint point) {
    if (m_dragging) {
        m_dragging = 0;
        if (!(m_flags & SMPTE_FLAG_PASS_CLICKS))
            ReleaseCapture();
    }
    CWOX_Edit::OnLButtonUp(flags, point);
    // Uses the code for a lost focus to report the end of the mouse action, although the focus may
    // still be here.
    if (m_flags & SMPTE_FLAG_NOTIFY_RELEASE)
        NotifyParent(EN_KILLFOCUS);
}

// Shows the drag cursor over the selected field, where a press starts a drag, and the arrow
// elsewhere in place of the usual text cursor. TRUE keeps the base class from setting its own.
BOOL CSmpteEdit::OnSetCursor(CWnd* /*wnd*/, UINT /*hitTest*/, UINT /*message*/) {
    if (m_focused && !m_wholeSelected) {
        CPoint mouse;
        GetCursorPos(&mouse);
        ScreenToClient(&mouse);
        int selStart = 0, selEnd = 0;
        GetSel(selStart, selEnd);
        const int at = LOWORD(CharFromPos(mouse));
        if (selEnd > selStart && at >= selStart && at <= selEnd)
            if (HCURSOR cursor = LoadCursorA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDC_SMPTE_DRAG))) {
                ::SetCursor(cursor);
                return TRUE;
            }
    }
    ::SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return TRUE;
}
