/*
 * Asks how chapter markers are to be placed over a movie, by a start marker, an interval or a
 * number, and passes the answer to the generator. RunChapterMarkerDialog works on a copy of the
 * settings in DialogState; DialogProc moves values between that copy and the controls, and only OK
 * writes it back. The limits come from the working length, through check functions that correct a
 * value in place and report whether they did. Intervals are held in seconds but shown and typed in
 * whole minutes.
 */
#include "disc/DiscChapterDialog.h"

#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "disc/DiscChapters.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/records/SampleInfo.h"

#include "disc/DiscSkinnedDialog.h"
#include "win32/commctrl.h"
#include "win32/dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

enum : int {
    IDC_MODE_START = 5175,
    IDC_MODE_INTERVAL = 5178,
    IDC_MODE_COUNT = 5179,
    IDC_INTERVAL_TEXT = 5188,
    IDC_INTERVAL = 5189,
    IDC_INTERVAL_SPIN = 5190,
    IDC_COUNT_TEXT = 5191,
    IDC_COUNT = 5192,
    IDC_COUNT_SPIN = 5193,
    IDC_HEADING = 9129,
    IDC_NOTE = 9130,
};

struct ModeRadio {
    int id;
    int32_t mode;
};
// Ties the radio buttons to the mode numbers kept in the settings. FillControls turns a mode
// missing from this table into 1.
const ModeRadio kModes[] = {{IDC_MODE_START, 1}, {IDC_MODE_INTERVAL, 4}, {IDC_MODE_COUNT, 5}};

// Lives on the stack of RunChapterMarkerDialog for as long as the modal dialog runs; the window
// keeps only a pointer to it.
struct DialogState {
    ProjektInfo* arrangement;
    ChapterMarkerSettings settings;
    int kind;
    // Filling an edit field sends EN_CHANGE. Until all controls are set this flag keeps
    // ReadControls from taking half-filled ones back into the settings.
    bool filled = false;
};

constexpr char kSkinDescription[] = "CChapterMarkerGeneratorDlg.ini";

// The template is registered once per run; later calls return at once.
void BuildTemplate() {
    static bool built = false;
    if (built)
        return;
    built = true;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 200;
    t.cy = 129;
    // The literal is split after \xA9 because a hex escape takes in all hex digits that follow,
    // and the "e" of "er" is one.
    t.caption = "Cr\xC3\xA9" "er un chapitre";
    const DWORD radio = BS_AUTORADIOBUTTON | WS_TABSTOP;
    const DWORD edit = ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    // UDS_NOTHOUSANDS keeps separators out of the number, at which strtol in ReadNumber would
    // stop.
    const DWORD spin = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
    t.AddItem("Static", "Cr\xC3\xA9" "er chapitre automatique", SS_LEFT, IDC_HEADING, 7, 7, 186, 9);
    t.AddItem("Button", "Au d\xC3\xA9" "but du film", radio | WS_GROUP, IDC_MODE_START, 14, 20, 170, 10);
    t.AddItem("Button", "Pr\xC3\xA9" "d\xC3\xA9" "finir l'intervalle (minutes):", radio, IDC_MODE_INTERVAL, 14, 34,
              120, 10);
    t.AddItem("Edit", "", edit | WS_GROUP, IDC_INTERVAL, 140, 33, 36, 12);
    t.AddItem(UPDOWN_CLASS, "", spin, IDC_INTERVAL_SPIN, 176, 33, 10, 12);
    t.AddItem("Static", "", SS_LEFT, IDC_INTERVAL_TEXT, 24, 46, 160, 8);
    t.AddItem("Button", "Pr\xC3\xA9" "d\xC3\xA9" "finir nombre :", radio, IDC_MODE_COUNT, 14, 58, 120, 10);
    t.AddItem("Edit", "", edit | WS_GROUP, IDC_COUNT, 140, 57, 36, 12);
    t.AddItem(UPDOWN_CLASS, "", spin, IDC_COUNT_SPIN, 176, 57, 10, 12);
    t.AddItem("Static", "", SS_LEFT, IDC_COUNT_TEXT, 24, 70, 160, 8);
    t.AddItem("Static",
              "Remarque\xC2\xA0: chaque film peut comporter jusqu'\xC3\xA0 99 chapitres. Chaque chapitre doit faire "
              "une seconde minimum.",
              SS_LEFT, IDC_NOTE, 7, 82, 186, 24);
    t.AddItem("Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, 86, 108, 50, 14);
    t.AddItem("Button", "Annuler", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 143, 108, 50, 14);
    // Controls are created hidden unless they carry WS_VISIBLE, so it is added to all items in one
    // go.
    for (win32::DialogItemTemplate& item : t.items)
        item.style |= WS_VISIBLE;
    win32::RegisterDialogTemplate(IDD_CHAPTER_MARKER_GENERATOR, t);
}

// An empty field, or one with no number at its start, gives the fallback, so clearing a field
// while typing keeps the last value.
int32_t ReadNumber(HWND dlg, int id, int32_t fallback) {
    char text[32] = {};
    if (!::GetDlgItemTextA(dlg, id, text, sizeof text))
        return fallback;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return end == text ? fallback : static_cast<int32_t>(v);
}

void SetNumber(HWND dlg, int id, int32_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    ::SetDlgItemTextA(dlg, id, text);
}

void ReadControls(HWND dlg, DialogState* s) {
    if (!s->filled)
        return;
    for (const ModeRadio& r : kModes)
        if (::IsDlgButtonChecked(dlg, r.id) == BST_CHECKED)
            s->settings.mode = r.mode;
    // Minutes become seconds again. With the field empty the old value comes back cut to whole
    // minutes: 300 stays 300, 90 becomes 60.
    s->settings.interval = ReadNumber(dlg, IDC_INTERVAL, s->settings.interval / 60) * 60;
    s->settings.count = ReadNumber(dlg, IDC_COUNT, s->settings.count);
}

void FillControls(HWND dlg, DialogState* s) {
    int32_t mode = s->settings.mode;
    if (mode != 1 && mode != 4 && mode != 5)
        mode = 1;
    for (const ModeRadio& r : kModes)
        ::CheckDlgButton(dlg, r.id, r.mode == mode ? BST_CHECKED : BST_UNCHECKED);
    s->settings.mode = mode;
    // Rounds to the nearest minute for display: 300 shows 5, 90 shows 2, 89 shows 1. The stored
    // seconds stay as they are until the field is read.
    SetNumber(dlg, IDC_INTERVAL, (s->settings.interval + 30) / 60);
    SetNumber(dlg, IDC_COUNT, s->settings.count);
    s->filled = true;
}

// Enables only the fields of the chosen mode and works out both hints anew. It changes no
// settings, so it may run on each keystroke.
void Refresh(HWND dlg, DialogState* s) {
    const int64_t working = ChapterWorkingLengthMs(s->arrangement, s->settings);
    const bool interval = s->settings.mode == 4, count = s->settings.mode == 5;
    for (int id : {IDC_INTERVAL, IDC_INTERVAL_SPIN})
        ::EnableWindow(::GetDlgItem(dlg, id), interval);
    for (int id : {IDC_COUNT, IDC_COUNT_SPIN})
        ::EnableWindow(::GetDlgItem(dlg, id), count);
    char text[128] = {};
    const int64_t seconds = working / 1000;
    // The test above zero guards the division, as a typed 0 gets here uncorrected. One is added
    // for the chapter at the start: 5400 seconds at 300 give 19.
    if (working > 0 && s->settings.interval > 0)
        std::snprintf(text, sizeof text, "%s %d %s", LoadResStringDefault(5224, "donne"),
                      static_cast<int>(seconds / s->settings.interval + 1), LoadResStringDefault(5195, "Chapitre"));
    ::SetDlgItemTextA(dlg, IDC_INTERVAL_TEXT, text);
    text[0] = '\0';
    // A single chapter gets no hint. For 5400 seconds and 10 chapters each lasts 540 seconds,
    // shown as 9m 0s.
    if (working > 0 && s->settings.count > 1) {
        const int64_t each = seconds / s->settings.count;
        std::snprintf(text, sizeof text, "%s: %dm %ds", LoadResStringDefault(5196, "corresp. \xC3\xA0 chaque chapitre"),
                      static_cast<int>(each / 60), static_cast<int>(each % 60));
    }
    ::SetDlgItemTextA(dlg, IDC_COUNT_TEXT, text);
}

// The field's check on leaving it or on OK: the corrected value shown; true when corrected.
bool CheckField(HWND dlg, DialogState* s, int id) {
    // Reads what was typed first, so the check does not judge an older value. The length is worked
    // out afresh as well.
    ReadControls(dlg, s);
    const int64_t working = ChapterWorkingLengthMs(s->arrangement, s->settings);
    bool corrected = false;
    if (id == IDC_INTERVAL) {
        corrected = CheckChapterInterval(working, &s->settings.interval);
        if (corrected)
            SetNumber(dlg, IDC_INTERVAL, s->settings.interval / 60);
    } else if (id == IDC_COUNT) {
        corrected = CheckChapterCount(working, &s->settings.count);
        if (corrected)
            SetNumber(dlg, IDC_COUNT, s->settings.count);
    }
    if (corrected)
        Refresh(dlg, s);
    return corrected;
}

void SetSpinRanges(HWND dlg, DialogState* s) {
    const int64_t working = ChapterWorkingLengthMs(s->arrangement, s->settings);
    // Starting values below and above the allowed ranges make the check functions return their own
    // limits, so the arrows and the checks cannot drift apart. For three hours that is 2 minutes
    // at least and 99 chapters at most.
    int32_t shortest = 0, highest = 100000;
    CheckChapterInterval(working, &shortest);
    CheckChapterCount(working, &highest);
    ::SendDlgItemMessageA(dlg, IDC_INTERVAL_SPIN, UDM_SETRANGE32, static_cast<WPARAM>(shortest / 60), 60);
    ::SendDlgItemMessageA(dlg, IDC_COUNT_SPIN, UDM_SETRANGE32, 1, static_cast<LPARAM>(highest));
}

INT_PTR CALLBACK DialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<DialogState*>(::GetWindowLongPtrA(dlg, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG: {
        // The state arrives only with this message; the messages before it find a null pointer,
        // which WM_COMMAND tests for.
        s = reinterpret_cast<DialogState*>(lParam);
        ::SetWindowLongPtrA(dlg, GWLP_USERDATA, lParam);
        char title[400];
        if (s->kind == 3 || !s->arrangement)
            std::snprintf(title, sizeof title, "%s",
                          LoadResStringDefault(5222, "Cr\xC3\xA9" "er des marqueurs de chapitres apr\xC3\xA8s l'enregistrement"));
        else
            std::snprintf(title, sizeof title, LoadResStringDefault(5174, "Cr\xC3\xA9" "er un chapitre pour %s"),
                          s->arrangement->pi_FileName);
        ::SetWindowTextA(dlg, title);
        // Corrected before the fields are filled, so the dialog opens with values within their
        // limits.
        const int64_t working = ChapterWorkingLengthMs(s->arrangement, s->settings);
        CheckChapterInterval(working, &s->settings.interval);
        CheckChapterCount(working, &s->settings.count);
        FillControls(dlg, s);
        SetSpinRanges(dlg, s);
        Refresh(dlg, s);
        return TRUE;
    }
    case WM_COMMAND: {
        if (!s)
            return FALSE;
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == IDC_MODE_START || id == IDC_MODE_INTERVAL || id == IDC_MODE_COUNT) {
            ReadControls(dlg, s);
            Refresh(dlg, s);
            return TRUE;
        }
        // Limits are applied on leaving the field, not on EN_CHANGE: typing 15 passes through 1,
        // which a check on each key could replace too early.
        if ((id == IDC_INTERVAL || id == IDC_COUNT) && code == EN_KILLFOCUS) {
            CheckField(dlg, s, id);
            return TRUE;
        }
        if ((id == IDC_INTERVAL || id == IDC_COUNT) && code == EN_CHANGE) {
            ReadControls(dlg, s);
            Refresh(dlg, s);
            return TRUE;
        }
        if (id == IDOK) {
            ReadControls(dlg, s);
            // Both checks run before the decision, so both values are within their limits on
            // closing. A correction holds the dialog open only if it concerns the field of the
            // chosen mode.
            const bool intervalCorrected = CheckField(dlg, s, IDC_INTERVAL);
            const bool countCorrected = CheckField(dlg, s, IDC_COUNT);
            const int stay = s->settings.mode == 4 && intervalCorrected ? IDC_INTERVAL
                             : s->settings.mode == 5 && countCorrected  ? IDC_COUNT
                                                                        : 0;
            if (stay) {
                // The person sees the corrected value before the dialog closes.
                ::SetFocus(::GetDlgItem(dlg, stay));
                return TRUE;
            }
            EndDiscDialog(dlg, IDOK);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDiscDialog(dlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

} // namespace

int64_t ChapterWorkingLengthMs(ProjektInfo* a, const ChapterMarkerSettings& settings) {
    // Also keeps pi_Periods from being a zero divisor below. The callers take a length of 0 as
    // unknown.
    if (!a || a->pi_Periods <= 0)
        return 0;
    int64_t samples;
    if (settings.rangeOption == 1) {
        const MarkerListEntry* from = nullptr;
        const MarkerListEntry* to = nullptr;
        // Takes the first marker of type 1 and the first of type 2 in list order. If either is
        // missing the length is 0; if the end lies before the start it is negative, which the
        // callers treat like 0.
        for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m)) {
            if (m->mle_Type == 1 && !from)
                from = m;
            if (m->mle_Type == 2 && !to)
                to = m;
        }
        samples = from && to ? to->mle_StartSample - from->mle_StartSample : 0;
    } else {
        samples = GetEndOfLastObject(a, 1);
    }
    // Multiplies before dividing to keep the milliseconds: 2646000 samples at 44100 per second
    // give 60000.
    return samples * 1000 / a->pi_Periods;
}

bool CheckChapterTrack(ProjektInfo* a, int32_t* track) {
    const int32_t highest = a ? a->pi_SampleInfoList.count - 1 : -1;
    // -1 is a valid track value and also the upper limit without an arrangement or with no tracks.
    // The max keeps that limit from falling below the lower one, for which clamp is undefined.
    const int32_t v = std::clamp(*track, -1, std::max(highest, -1));
    const bool corrected = v != *track;
    *track = v;
    return corrected;
}

bool CheckChapterInterval(int64_t workingMs, int32_t* seconds) {
    // The interval at which 99 chapters fill the length. Three hours are 10800 seconds, so fit is
    // 109; rounded to the nearest minute, (109 + 30) / 60 * 60, the shortest interval is 120.
    const int64_t fit = static_cast<int64_t>(std::llround(workingMs / 1000.0 / 99.0));
    const int32_t shortest = static_cast<int32_t>((std::max<int64_t>(60, fit) + 30) / 60 * 60);
    // The upper limit is one hour, or the shortest interval if a very long movie pushes that
    // higher. Values in between are not rounded to minutes.
    const int32_t v = std::clamp(*seconds, shortest, std::max(shortest, 3600));
    const bool corrected = v != *seconds;
    *seconds = v;
    return corrected;
}

bool CheckChapterCount(int64_t workingMs, int32_t* count) {
    // One chapter per full second, at least 1 and at most 99: 30500 ms allow 30, 400 ms allow 1.
    // An unknown length allows the full 99.
    const int32_t highest =
        workingMs > 0 ? static_cast<int32_t>(std::min<int64_t>(99, std::max<int64_t>(1, workingMs / 1000))) : 99;
    const int32_t v = std::clamp(*count, 1, highest);
    const bool corrected = v != *count;
    *count = v;
    return corrected;
}

HRESULT RunChapterMarkerDialog(ProjektInfo* arrangement, ChapterMarkerSettings* settings, int callerKind) {
    if (!settings)
        return E_FAIL;
    BuildTemplate();
    DialogState state{arrangement, *settings, callerKind};
    // The skin dresses the template's heading as the caption and its buttons; the fields and their
    // rules are DialogProc's.
    CDiscSkinnedDialog dialog(IDD_CHAPTER_MARKER_GENERATOR, nullptr, kSkinDescription, &DialogProc,
                              reinterpret_cast<LPARAM>(&state));
    const INT_PTR answer = dialog.DoModal();
    // The caller's settings change only here, so cancelling leaves them untouched. E_ABORT marks a
    // cancel, E_FAIL a dialog that ended in another way.
    if (answer == IDOK) {
        *settings = state.settings;
        return S_OK;
    }
    return answer == IDCANCEL ? E_ABORT : E_FAIL;
}

bool GenerateChapterMarkersWithDialog(ProjektInfo* arrangement) {
    if (!arrangement || !IsOpenArrangement(arrangement))
        return false;
    ChapterMarkerSettings settings{};
    GetChapterMarkerSettings(&settings, 1);
    // Mode 0 counts as nothing stored yet and gets starting values; 300 seconds appear as 5
    // minutes.
    if (settings.mode == 0) {
        settings.mode = 1;
        settings.track = -1;
        settings.interval = 300;
        settings.count = 10;
        settings.naming = 1;
    }
    if (RunChapterMarkerDialog(arrangement, &settings, 1) != S_OK)
        return false;
    // Stored before the generator runs, so the choices are kept for next time even if it fails.
    SetChapterMarkerSettings(1, settings);
    return SUCCEEDED(RunChapterMarkerGenerator(arrangement, settings, 1));
}
