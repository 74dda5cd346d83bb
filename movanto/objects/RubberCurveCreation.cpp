/*
 * Lays the points of a rubber curve automatically, either as a periodic shape or along the
 * loudness of the object's sound. GenerateRubberCurve runs the creation dialog and hands its
 * choices to FillRubberCurve, which also works without a dialog. FillRubberCurve picks LayPattern
 * or FollowAudioLevel, and both results go through AppendPoints, which swaps the old points for
 * the new ones. A confirmed creation dialog stores its choices in two globals and the next dialog
 * starts from them. The options dialog edits five of these choices as copies that come back only
 * on OK.
 */
#include "objects/RubberCurveCreation.h"

#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/RubberRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "views/WaveformColumns.h"

#include "win32/commctrl.h"
#include "win32/dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace rubbercreation {

namespace {

// Tells choices that were confirmed once from the plain defaults, which g_choices holds until
// then.
bool g_remembered = false; // GUI thread only
Choices g_choices;         // GUI thread only

} // namespace

// The product is formed in 64 bits and divided before the shift, so 50 % gives 3276750 / 100 =
// 32767 and then -1, just below the middle.
int32_t CurveValueOfLevel(int32_t percent) {
    // 65535 steps from -32768 to 32767: 100 % reaches full scale.
    return static_cast<int32_t>(static_cast<int64_t>(percent) * 65535 / 100 - 32768);
}

bool HasRememberedChoices() {
    return g_remembered;
}

const Choices& RememberedChoices() {
    return g_choices;
}

void ForgetRememberedChoices() {
    g_remembered = false;
    g_choices = Choices{};
}

void Remember(const Choices& c) {
    g_choices = c;
    g_remembered = true;
}

// With 70 edited against 50 the sum is 120, so the other portion becomes 30. A sum of exactly 100
// or less leaves it alone and returns false, which lets the caller skip rewriting the edit.
bool FitPortions(int32_t edited, int32_t& other) {
    if (edited + other <= 100)
        return false;
    other = 100 - edited;
    return true;
}

int32_t PatternPeriodSamples(int32_t sampleRate, double bpm, int32_t periodChoice) {
    static const int32_t kDivisors[4] = {8, 4, 2, 1};
    // Written as a negated comparison so that a NaN tempo is refused along with zero and negative
    // ones.
    if (sampleRate <= 0 || !(bpm > 0.0) || periodChoice < 0 || periodChoice > 3)
        return 0;
    // Four beats of 60 / bpm seconds make 240 / bpm seconds a bar. At 44100 Hz and 120 BPM that is
    // 88200 samples, and period choice 0 gives 11025.
    const double bar = static_cast<double>(sampleRate) * 240.0 / bpm;
    // The limit is applied while the value is still a double, because converting a double beyond
    // the 32-bit range to an integer is undefined.
    return static_cast<int32_t>(std::min(bar / kDivisors[periodChoice], 2147483647.0));
}

// Works out one period as a short list of steps and then repeats it at period distance. Positions
// are relative to the start of the object's stretch; the caller adds the real start when it stores
// the points.
int32_t LayPattern(const Choices& c, int32_t period, int32_t length, CurvePoint* out, int32_t capacity) {
    if (period <= 0 || length <= 0 || !out || capacity <= 0)
        return 0;
    // The portions are limited again here because FillRubberCurve also takes choices that passed
    // through no dialog. If they add up to more than 100, the first one wins: 70 and 50 are laid
    // as 70 and 30.
    int32_t first = std::clamp(c.firstPortion, 0, 100), second = std::clamp(c.secondPortion, 0, 100);
    if (first + second > 100)
        second = 100 - first;
    if (first == 0 && second == 0)
        first = second = 50;
    const int32_t high = CurveValueOfLevel(std::clamp(c.highLevel, 0, 100));
    const int32_t low = CurveValueOfLevel(std::clamp(c.lowLevel, 0, 100));
    // Offsets within the period where the first portion ends (a) and both portions end (b). A
    // period of 1000 with portions 30 and 20 gives 300 and 500. Both are taken from the period
    // directly, so b gathers no rounding error from a.
    const int64_t a = static_cast<int64_t>(period) * first / 100;
    const int64_t b = static_cast<int64_t>(period) * (first + second) / 100;
    // The shape's points within one period, as (offset, value) pairs.
    struct Step {
        int64_t at;
        int32_t value;
    };
    // Two steps at the same offset draw a vertical edge, and their order sets its direction: the
    // value listed first is the one the curve arrives with.
    std::vector<Step> steps;
    switch (c.shape) {
    case 1: // triangle: up over the first portion, down over the second, low for the rest
        steps = {{0, low}, {a, high}, {b, low}};
        break;
    case 2: // rising saw over both portions, then back down
        steps = {{0, low}, {b, high}, {b, low}};
        break;
    case 3: // falling saw over both portions, then back up
        steps = {{0, high}, {b, low}, {b, high}};
        break;
    default: // rectangle: high for the first portion, low after it
        steps = {{0, high}, {a, high}, {a, low}, {b, low}};
        break;
    }
    // The pattern has to begin at or before 0, or a positive phase would leave a gap at the front.
    // With period 1000 and phase 25 the start is 250, moved back to -750; the points before 0 are
    // then skipped and the next period begins at 250.
    int64_t start = static_cast<int64_t>(period) * std::clamp(c.phaseOffset, -50, 50) / 100;
    while (start > 0)
        start -= period;
    int32_t n = 0;
    // Position of the point written last, used with the last but one to spot a third point at the
    // same place. A rising saw whose portions fill the whole period ends on high and low at 1000;
    // the next period's opening low at 1000 repeats that and is dropped.
    int64_t last = -1;
    for (int64_t p = start; p < length && n < capacity; p += period)
        for (const Step& s : steps) {
            const int64_t at = p + s.at;
            // Points outside [0, length) are skipped one by one rather than ending the loop,
            // because the first period may begin before 0 and still reach into the range.
            if (at < 0 || at >= length || n >= capacity)
                continue;
            // At most two points share a position: a third one at the same place is dropped.
            if (n >= 2 && at == last && out[n - 2].position == at)
                continue;
            out[n++] = CurvePoint{static_cast<int32_t>(at), s.value};
            last = at;
        }
    return n;
}

} // namespace rubbercreation

using rubbercreation::Choices;

namespace {

// The controls that mean something for a pattern only; they are switched together, opposite to the
// peak check box.
const int kPatternControls[] = {kRubberPeriodIds[0], kRubberPeriodIds[1], kRubberPeriodIds[2], kRubberPeriodIds[3],
                                kRubberShapeIds[0],  kRubberShapeIds[1],  kRubberShapeIds[2],  kRubberShapeIds[3],
                                IDC_RUBBER_OPTIONS};

void EnableItems(CWnd* dialog, const int* ids, size_t count, BOOL enable) {
    for (size_t i = 0; i < count; ++i)
        if (HWND item = ::GetDlgItem(dialog->GetSafeHwnd(), ids[i]))
            ::EnableWindow(item, enable);
}

void EnableItem(CWnd* dialog, int id, BOOL enable) {
    if (HWND item = ::GetDlgItem(dialog->GetSafeHwnd(), id))
        ::EnableWindow(item, enable);
}

// Leading decimal digits of the control's text; none read as 0.
int32_t ReadLeadingInt(CWnd* dialog, int id) {
    // Reads the text itself instead of using the dialog data exchange, which would show an error
    // message over half-typed input. An empty edit or a leading minus sign gives 0, and "45x"
    // gives 45.
    char text[32] = {};
    ::GetDlgItemTextA(dialog->GetSafeHwnd(), id, text, sizeof text);
    const char* p = text;
    while (*p == ' ')
        ++p;
    int64_t v = 0;
    // The bound on v ends the loop after seven significant digits, so the result always fits 32
    // bits.
    for (; *p >= '0' && *p <= '9' && v < 1000000; ++p)
        v = v * 10 + (*p - '0');
    return static_cast<int32_t>(v);
}

} // namespace

void RegisterRubberCurveTemplates() {
    // Each template is registered only if it is not found yet, so both dialog constructors can
    // call this every time.
    if (!win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_CREATE_RUBBER))) {
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
        t.caption = "Créer une courbe";
        t.cx = 310;
        t.cy = 190;
        t.AddItem("Button", "Motif périodique", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON,
                  IDC_RUBBER_KIND_PATTERN, 10, 8, 140, 12);
        t.AddItem("Button", "Suivre le niveau audio", WS_VISIBLE | BS_AUTORADIOBUTTON, IDC_RUBBER_KIND_AUDIO, 160,
                  8, 140, 12);
        // A group box with its four radio buttons, the first one starting the group.
        auto group = [&t](const char* title, short x, const int* ids, const char* const* names) {
            // Only the first radio button gets WS_GROUP. DDX_Radio counts buttons from there up to
            // the next WS_GROUP, so the order of ids and names is also the numbering of the shape
            // and period choices. The Options button that follows carries WS_GROUP and closes the
            // last group.
            t.AddItem("Button", title, WS_VISIBLE | BS_GROUPBOX, -1, x, 26, 140, 74);
            for (int i = 0; i < 4; ++i)
                t.AddItem("Button", names[i], WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0),
                          ids[i], static_cast<short>(x + 6), static_cast<short>(38 + i * 15), 130, 12);
        };
        static const char* const kShapeNames[4] = {"Rectangle", "Triangle", "Dent de scie montante",
                                                   "Dent de scie descendante"};
        static const char* const kPeriodNames[4] = {"1/8 de mesure", "1/4 de mesure", "1/2 mesure",
                                                    "Une mesure"};
        group("Forme", 10, kRubberShapeIds, kShapeNames);
        group("Période", 160, kRubberPeriodIds, kPeriodNames);
        t.AddItem("Button", "Options...", WS_VISIBLE | WS_GROUP | WS_TABSTOP, IDC_RUBBER_OPTIONS, 10, 108, 140, 14);
        t.AddItem("Button", "Amener le niveau le plus fort au maximum",
                  WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IDC_RUBBER_SCALE_PEAK, 10, 130, 290, 12);
        t.AddItem("Button", "OK", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 190, 168, 52, 14);
        t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 248, 168, 52, 14);
        win32::RegisterDialogTemplate(IDD_CREATE_RUBBER, t);
    }
    if (!win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_RUBBER_OPTIONS))) {
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
        t.caption = "Options de la courbe";
        t.cx = 230;
        t.cy = 130;
        struct Row {
            const char* label;
            int edit;
            int spin; // 0: none
        };
        static const Row kRows[5] = {{"Première partie (%) :", IDC_RUBBER_FIRST_PORTION, 0},
                                     {"Deuxième partie (%) :", IDC_RUBBER_SECOND_PORTION, 0},
                                     {"Niveau haut (%) :", IDC_RUBBER_HIGH_LEVEL, IDC_RUBBER_SPIN_HIGH},
                                     {"Niveau bas (%) :", IDC_RUBBER_LOW_LEVEL, IDC_RUBBER_SPIN_LOW},
                                     {"Décalage de phase (%) :", IDC_RUBBER_PHASE, IDC_RUBBER_SPIN_PHASE}};
        for (int i = 0; i < 5; ++i) {
            const short y = static_cast<short>(8 + i * 18);
            t.AddItem("Static", kRows[i].label, WS_VISIBLE | WS_GROUP, -1, 10, static_cast<short>(y + 2), 130, 10);
            // The edit has to be added right before its spin control: UDS_AUTOBUDDY takes the
            // preceding window as the buddy whose number it sets.
            t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kRows[i].edit, 145, y, 40,
                      12);
            if (kRows[i].spin)
                t.AddItem(UPDOWN_CLASSA, "", WS_VISIBLE | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_SETBUDDYINT |
                                                 UDS_ARROWKEYS,
                          kRows[i].spin, 185, y, 10, 12);
        }
        t.AddItem("Button", "OK", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 112, 108, 52, 14);
        t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 170, 108, 52, 14);
        win32::RegisterDialogTemplate(IDD_RUBBER_OPTIONS, t);
    }
}

// ---- The creation dialog ----

BEGIN_MESSAGE_MAP(CCreateRubberDialog, CDialog)
ON_BN_CLICKED(IDC_RUBBER_KIND_PATTERN, &CCreateRubberDialog::OnPatternClicked)
ON_BN_CLICKED(IDC_RUBBER_KIND_AUDIO, &CCreateRubberDialog::OnAudioClicked)
ON_BN_CLICKED(IDC_RUBBER_OPTIONS, &CCreateRubberDialog::OnOptionsClicked)
END_MESSAGE_MAP()

CCreateRubberDialog::CCreateRubberDialog(CWnd* parent, int audioAllowed)
    : CDialog(IDD_CREATE_RUBBER, parent), m_audioAllowed(audioAllowed) {
    // The template has to exist by the time DoModal looks it up by its id.
    RegisterRubberCurveTemplates();
    if (rubbercreation::HasRememberedChoices())
        m_choices = rubbercreation::RememberedChoices();
}

// Cancelling leaves the remembered choices as they were, even if the options dialog was confirmed
// in between.
INT_PTR CCreateRubberDialog::DoModal() {
    const INT_PTR result = CDialog::DoModal();
    if (result == IDOK)
        rubbercreation::Remember(m_choices);
    return result;
}

BOOL CCreateRubberDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_audioAllowed)
        EnableItem(this, IDC_RUBBER_KIND_AUDIO, FALSE);
    // The base call has already set the radio buttons from m_choices. The handlers look at the
    // button state, so they can only be called after it.
    if (m_choices.kind == 1)
        OnAudioClicked();
    else
        OnPatternClicked();
    return TRUE;
}

void CCreateRubberDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // The exchange works on int variables, so the members pass through copies. When the dialog is
    // being filled the copies come back unchanged, and writing them back does no harm. Levels,
    // portions and phase have no control here and are changed through OnOptionsClicked only.
    int kind = m_choices.kind, scale = m_choices.scaleToPeak, shape = m_choices.shape, period = m_choices.period;
    DDX_Radio(dx, IDC_RUBBER_KIND_PATTERN, kind);
    DDX_Check(dx, IDC_RUBBER_SCALE_PEAK, scale);
    DDX_Radio(dx, IDC_RUBBER_SHAPE_FIRST, shape);
    DDX_Radio(dx, IDC_RUBBER_PERIOD_FIRST, period);
    m_choices.kind = kind;
    m_choices.scaleToPeak = scale;
    m_choices.shape = shape;
    m_choices.period = period;
}

void CCreateRubberDialog::OnPatternClicked() {
    if (::IsDlgButtonChecked(GetSafeHwnd(), IDC_RUBBER_KIND_PATTERN) != BST_CHECKED)
        return;
    EnableItem(this, IDC_RUBBER_SCALE_PEAK, FALSE);
    EnableItems(this, kPatternControls, std::size(kPatternControls), TRUE);
}

void CCreateRubberDialog::OnAudioClicked() {
    if (::IsDlgButtonChecked(GetSafeHwnd(), IDC_RUBBER_KIND_AUDIO) != BST_CHECKED)
        return;
    EnableItem(this, IDC_RUBBER_SCALE_PEAK, TRUE);
    EnableItems(this, kPatternControls, std::size(kPatternControls), FALSE);
}

// The values are handed over both ways by hand. On Cancel the function returns before the copy
// back, so m_choices keeps its earlier portions, levels and phase.
void CCreateRubberDialog::OnOptionsClicked() {
    CRubberOptionsDialog options(this);
    options.m_firstPortion = m_choices.firstPortion;
    options.m_secondPortion = m_choices.secondPortion;
    options.m_highLevel = m_choices.highLevel;
    options.m_lowLevel = m_choices.lowLevel;
    options.m_phaseOffset = m_choices.phaseOffset;
    if (options.DoModal() != IDOK)
        return;
    m_choices.firstPortion = options.m_firstPortion;
    m_choices.secondPortion = options.m_secondPortion;
    m_choices.highLevel = options.m_highLevel;
    m_choices.lowLevel = options.m_lowLevel;
    m_choices.phaseOffset = options.m_phaseOffset;
}

// ---- The options dialog ----

BEGIN_MESSAGE_MAP(CRubberOptionsDialog, CDialog)
ON_EN_CHANGE(IDC_RUBBER_FIRST_PORTION, &CRubberOptionsDialog::OnFirstPortionChanged)
ON_EN_CHANGE(IDC_RUBBER_SECOND_PORTION, &CRubberOptionsDialog::OnSecondPortionChanged)
END_MESSAGE_MAP()

CRubberOptionsDialog::CRubberOptionsDialog(CWnd* parent) : CDialog(IDD_RUBBER_OPTIONS, parent) {
    RegisterRubberCurveTemplates();
}

BOOL CRubberOptionsDialog::OnInitDialog() {
    m_fitting = true; // the exchange into the edits is no user's edit
    CDialog::OnInitDialog();
    // The spin ranges that follow carry the upper bound in the low word and the lower bound in the
    // high word, both as signed 16-bit numbers; -50 therefore goes through short before it becomes
    // a WORD.
    m_fitting = false;
    ::SendDlgItemMessageA(GetSafeHwnd(), IDC_RUBBER_SPIN_HIGH, UDM_SETRANGE, 0, MAKELPARAM(100, 0));
    ::SendDlgItemMessageA(GetSafeHwnd(), IDC_RUBBER_SPIN_LOW, UDM_SETRANGE, 0, MAKELPARAM(100, 0));
    ::SendDlgItemMessageA(GetSafeHwnd(), IDC_RUBBER_SPIN_PHASE, UDM_SETRANGE, 0,
                          MAKELPARAM(50, static_cast<WORD>(static_cast<short>(-50))));
    return TRUE;
}

void CRubberOptionsDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // Each range check has to follow its own exchange directly, since it acts on the control
    // exchanged last. The sum of the two portions is not checked here; FitOther keeps it in bounds
    // while typing and LayPattern limits it again.
    DDX_Text(dx, IDC_RUBBER_FIRST_PORTION, m_firstPortion);
    DDV_MinMaxInt(dx, m_firstPortion, 0, 100);
    DDX_Text(dx, IDC_RUBBER_SECOND_PORTION, m_secondPortion);
    DDV_MinMaxInt(dx, m_secondPortion, 0, 100);
    DDX_Text(dx, IDC_RUBBER_HIGH_LEVEL, m_highLevel);
    DDV_MinMaxInt(dx, m_highLevel, 0, 100);
    DDX_Text(dx, IDC_RUBBER_LOW_LEVEL, m_lowLevel);
    DDV_MinMaxInt(dx, m_lowLevel, 0, 100);
    DDX_Text(dx, IDC_RUBBER_PHASE, m_phaseOffset);
    DDV_MinMaxInt(dx, m_phaseOffset, -50, 50);
}

// Runs on every change of a portion edit, also on half-typed text. Typing 70 next to a 50 rewrites
// the other edit as 30.
void CRubberOptionsDialog::FitOther(int editedId, int otherId) {
    if (m_fitting || !GetSafeHwnd())
        return;
    const int32_t edited = ReadLeadingInt(this, editedId);
    int32_t other = ReadLeadingInt(this, otherId);
    if (!rubbercreation::FitPortions(edited, other))
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(other));
    // Setting the text sends a change notification for the other edit, which would come back here
    // with the roles swapped. The flag makes that nested call return at once.
    m_fitting = true;
    ::SetDlgItemTextA(GetSafeHwnd(), otherId, text);
    m_fitting = false;
}

void CRubberOptionsDialog::OnFirstPortionChanged() {
    FitOther(IDC_RUBBER_FIRST_PORTION, IDC_RUBBER_SECOND_PORTION);
}

void CRubberOptionsDialog::OnSecondPortionChanged() {
    FitOther(IDC_RUBBER_SECOND_PORTION, IDC_RUBBER_FIRST_PORTION);
}

// ---- The generator ----

namespace {

constexpr uint32_t kAudioCapable = 0x2Bu; // memory, hard disk, MIDI or video sound
constexpr uint32_t kWithAudio = 0x23u;     // the kinds whose level the curve can follow
constexpr int32_t kAudioPointsPerSecond = 50;

void ClearCurvePoints(RubberCurve* curve) {
    // Takes the first point anew in every round, so it depends on DeleteCurvePoint unlinking the
    // point it deletes.
    while (RubberPoint* p = CountedListFirst<RubberPoint>(curve->rc_Points))
        DeleteCurvePoint(p, curve);
}

// The curve's points replaced by the new ones; a curve that cannot be filled keeps its own.
bool AppendPoints(PlayListEntry* object, RubberCurve* curve, const std::vector<rubbercreation::CurvePoint>& points,
                  int32_t firstPosition) {
    // Tested before the clearing, so a result without points leaves the curve as it was.
    if (points.empty())
        return false;
    ClearCurvePoints(curve);
    std::vector<RubberPointFields> fields;
    fields.reserve(points.size());
    // Pattern points are relative and need firstPosition added; the points of FollowAudioLevel are
    // already positions of the object and come with 0. The relative positions stay unset until
    // UpdatePointRelativePositions runs in FillRubberCurve.
    for (const rubbercreation::CurvePoint& p : points)
        fields.push_back(RubberPointFields{firstPosition + p.position, p.value, 0, RUBBER_POINT_NO_RELPOS});
    return AppendRubberPoints(curve, fields.data(), static_cast<int32_t>(fields.size()), object);
}

// The object's level in steps of 1/50 s; each point at its step's start.
bool FollowAudioLevel(PlayListEntry* object, RubberCurve* curve, const Choices& c, int32_t sampleRate) {
    SampleInfo* sample = object->ple_Sample;
    const int32_t from = object->ple_StartSample, to = object->ple_EndSample;
    if (!sample || sampleRate <= 0 || to <= from)
        return false;
    // At 44100 Hz a step is 882 samples. An object of 2000 samples then needs 2.27 steps, rounded
    // up to 3 columns so that its end is covered.
    const double step = static_cast<double>(sampleRate) / kAudioPointsPerSecond;
    const int32_t count = static_cast<int32_t>(std::ceil((to - from) / step));
    std::vector<views::WaveColumn> columns;
    if (count <= 0 || !views::ReadWaveColumns(sample, from, step, count, columns))
        return false;
    float loudest = 0.0f;
    for (const views::WaveColumn& col : columns)
        loudest = std::max(loudest, std::max(std::fabs(col.low), std::fabs(col.high)));
    // The floor of 0.01 limits the gain to 100 and keeps a silent object from dividing by zero.
    const double scale = c.scaleToPeak ? 1.0 / std::max(0.01f, loudest) : 1.0;
    std::vector<rubbercreation::CurvePoint> points;
    points.reserve(columns.size());
    const double factor = GetCurveStretchFactor(object);
    for (int32_t i = 0; i < static_cast<int32_t>(columns.size()); ++i) {
        const double level = std::min(1.0, scale * std::max(std::fabs(columns[i].low), std::fabs(columns[i].high)));
        // Computed from the index instead of by adding steps, so that rounding does not pile up:
        // at 11025 Hz the step is 220.5 and the offsets are 0, 221, 441.
        const int32_t source = from + static_cast<int32_t>(std::lround(i * step));
        // Silence gives -32768 and full level 32767. With a loudest value of 0.5 and scaling on,
        // 0.25 becomes 0.5, which rounds to 32768 and ends at 0.
        points.push_back({SourcePosToPointPos(source, factor), static_cast<int32_t>(std::lround(level * 65535.0)) - 32768});
    }
    return AppendPoints(object, curve, points, 0);
}

} // namespace

bool FillRubberCurve(ProjektInfo* arrangement, PlayListEntry* object, RubberCurve* curve, const Choices& c) {
    if (!arrangement || !object || !curve)
        return false;
    bool filled = false;
    // Choosing the audio level for an object of another kind fills nothing and returns false with
    // the curve untouched; it does not fall back to the pattern.
    if (c.kind == 1 && modelwalk::IsKind(object, kWithAudio)) {
        filled = FollowAudioLevel(object, curve, c, arrangement->pi_Periods);
    } else if (c.kind == 0) {
        const double factor = GetCurveStretchFactor(object);
        const int32_t start = SourcePosToPointPos(object->ple_StartSample, factor);
        const int32_t end = SourcePosToPointPos(object->ple_EndSample, factor);
        const int32_t period = rubbercreation::PatternPeriodSamples(arrangement->pi_Periods, arrangement->pi_BPM,
                                                                    c.period);
        if (end > start && period > 0) {
            // Two periods more than fit whole, for the cut ones at the front and the end, at up to
            // four points each. A length of 100000 with period 22050 reserves 6 periods or 24
            // points. Beyond 4000000 points LayPattern runs out of room and the pattern ends
            // early.
            const int64_t periods = (static_cast<int64_t>(end) - start) / period + 2;
            std::vector<rubbercreation::CurvePoint> points(static_cast<size_t>(std::min<int64_t>(periods * 4, 4000000)));
            points.resize(static_cast<size_t>(rubbercreation::LayPattern(
                c, period, end - start, points.data(), static_cast<int32_t>(points.size()))));
            filled = AppendPoints(object, curve, points, start);
        }
    }
    if (!filled)
        return false;
    // Only after the points are in the curve can their relative positions be worked out. The
    // change flag is set last, so a failed fill does not mark the object as changed.
    UpdatePointRelativePositions(object, curve);
    object->ple_Flags |= PLE_CHANGED;
    return true;
}

bool GenerateRubberCurve(ProjektInfo* arrangement, PlayListEntry* object, RubberCurve* curve) {
    if (!arrangement || !object || !curve)
        return false;
    CCreateRubberDialog dialog(nullptr, modelwalk::IsKind(object, kAudioCapable) ? 1 : 0);
    if (dialog.DoModal() != IDOK)
        return false;
    return FillRubberCurve(arrangement, object, curve, dialog.m_choices);
}
