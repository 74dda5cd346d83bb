// The style wizard dialog: opening and its refusals, the controls between two applies, the
// apply command's host, "Appliquer", "Annuler" and Escape.
#include "wizards/VideoStyleWizard.h"

#include "wizards/EffectTuningDlg.h"
#include "wizards/IntroEditDlg.h"
#include "wizards/StyleList.h"

#include "audio/samples/PlaybackState.h"
#include "audio/Playback.h"
#include "audio/TransportShuttle.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/SkinnedRequesters.h"
#include "model/ArrangementEditing.h"
#include "model/ArrangementLength.h"
#include "model/CursorStepping.h"
#include "model/Markers.h"
#include "model/MarkerListEntry.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "shell/UsageCounters.h"
#include "WOXTLCViewItem.h"

#include <win32/dialog.h>
#include <win32/commctrl.h>

#include <afxframe.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

// Runs the style wizard from the checks before it opens to the commit or the undo at its end. The
// controls write into members; before each run FillRunContext copies them into m_run, and
// ApplyStyle passes m_run and m_apply to ApplyVideoStyle, which reports back through the host
// methods for status, progress, questions and Escape. Two undo copies matter: m_undoAtOpening
// takes everything back on cancel, while m_apply.undoCopy is the base for changing the material's
// length. In automatic mode a timer does the applying and closes the dialog.
BEGIN_MESSAGE_MAP(CStylePreviewPane, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CVideoStyleWizard, CWOXRuvi_BeautyDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_VSW_APPLY_VIDEO_STYLE, &CVideoStyleWizard::OnApplyClicked)
ON_CBN_SELCHANGE(IDC_VSW_STYLE, &CVideoStyleWizard::OnStyleBoxChange)
ON_EN_UPDATE(IDC_VSW_EFFECT_INTENSITY, &CVideoStyleWizard::OnIntensityUpdate)
ON_BN_CLICKED(IDC_VSW_AUDIO_FILE, &CVideoStyleWizard::OnAudioFileOption)
ON_BN_CLICKED(IDC_VSW_FIT_LENGTH, &CVideoStyleWizard::OnFitLengthOption)
ON_BN_CLICKED(IDC_VSW_MARKER_RANGE, &CVideoStyleWizard::OnMarkerRangeOption)
ON_BN_CLICKED(IDC_VSW_SCENES, &CVideoStyleWizard::OnSceneOption)
ON_BN_CLICKED(IDC_VSW_INTRO_TEXT, &CVideoStyleWizard::OnIntroOption)
ON_BN_CLICKED(IDC_VSW_EDIT_TEXT, &CVideoStyleWizard::OnEditText)
ON_BN_CLICKED(IDC_VSW_ADVANCED, &CVideoStyleWizard::OnAdvanced)
ON_BN_CLICKED(IDC_VSW_CHOOSE_MUSIC, &CVideoStyleWizard::OnChooseMusic)
ON_BN_CLICKED(IDC_VSW_TEST_STYLE, &CVideoStyleWizard::OnTestStyle)
ON_BN_CLICKED(IDC_VSW_CLOSE, &CVideoStyleWizard::OnCloseButton)
ON_BN_CLICKED(IDC_IE_HOME, &CVideoStyleWizard::OnHome)
ON_BN_CLICKED(IDC_IE_STOP, &CVideoStyleWizard::OnStop)
ON_BN_CLICKED(IDC_IE_PLAY, &CVideoStyleWizard::OnPlay)
END_MESSAGE_MAP()

namespace {

constexpr char kSkinFile[] = "CVideoStyleWizard.ini";
constexpr char kSmallSkinFile[] = "CVideoStyleWizardSmall.ini";

struct NamedControl {
    const char* name;
    int id;
};
constexpr NamedControl kControls[] = {
    {"IDC_VSW_STYLE", IDC_VSW_STYLE},
    {"IDC_VSW_SLIDER_BALANCE", IDC_VSW_SLIDER_BALANCE},
    {"IDC_VSW_SLIDER_VIP_LENGTH", IDC_VSW_SLIDER_VIP_LENGTH},
    {"IDC_VSW_SLIDER_EFFECT_INTENSITY", IDC_VSW_SLIDER_EFFECT_INTENSITY},
    {"IDC_VSW_EFFECT_INTENSITY", IDC_VSW_EFFECT_INTENSITY},
    {"IDC_IE_TIME_DISPLAY", IDC_IE_TIME_DISPLAY},
    {"IDC_IE_POS_SLIDER", IDC_IE_POS_SLIDER},
    {"IDC_IE_HOME", IDC_IE_HOME},
    {"IDC_IE_REWIND", IDC_IE_REWIND},
    {"IDC_IE_STOP", IDC_IE_STOP},
    {"IDC_IE_PLAY", IDC_IE_PLAY},
    {"IDC_IE_FFORWARD", IDC_IE_FFORWARD},
    {"IDC_VSW_APPLY_VIDEO_STYLE", IDC_VSW_APPLY_VIDEO_STYLE},
    {"IDC_VSW_ACTIVE_PROGRESS", IDC_VSW_ACTIVE_PROGRESS},
};

CString ResourceText(UINT id, const char* otherwise) {
    CString text;
    // The fallback text is used for an empty resource as well as for a missing one.
    if (!text.LoadString(id) || text.IsEmpty())
        text = otherwise;
    return text;
}

bool IsVisualKind(const PlayListEntry* o) {
    return (StyleKindOf(o) & (WIZ_KIND_VIDEO | WIZ_KIND_PICTURE)) != 0;
}

// The clip to the new length: the following objects of every track make or close the room.
void SetClipLength(StyleRunContext& run, PlayListEntry* clip, int32_t length) {
    const int32_t old = ObjectLength(clip);
    if (length <= 0 || length == old)
        return;
    // Shortening is left wholly to TrimClipEnd; the steps below are for growth alone.
    if (length < old) {
        TrimClipEnd(run, clip, length);
        return;
    }
    const int32_t added = length - old;
    const int32_t oldEnd = clip->ple_EndZeit;
    PlayListEntry* sound = FindSoundPartner(run.arrangement, clip);
    // The followers move before the clip grows, with the old end as the border. A clip from 0 to
    // 100 set to 150 first pushes what starts at 100 on by 50, then takes 150 as its end.
    ShiftObjectsFrom(run, oldEnd, added);
    for (PlayListEntry* o : {clip, sound}) {
        // The sound grows along just when it ended together with the clip; one with an end of its
        // own keeps it.
        if (!o || o->ple_EndZeit != oldEnd)
            continue;
        o->ple_EndZeit += added;
        o->ple_EndSample += added;
        o->ple_TempEndZeit = o->ple_EndZeit;
    }
}

// The bar and beat markers the music stage prepared in a music file's project.
void DeleteBpmMarkers(ProjektInfo* source) {
    if (!source)
        return;
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(source->pi_CursorList); m;) {
        // Fetched first, because m cannot be followed once its entry is deleted.
        MarkerListEntry* next = CountedListNext(m);
        if (m->mle_Type == MT_BPM_BAR || m->mle_Type == MT_BPM_QUARTER)
            DeleteCursorEntry(source, m);
        m = next;
    }
}

} // namespace

// ---- The preview pane ---------------------------------------------------------------------

bool CStylePreviewPane::Render(ProjektInfo* arrangement, int32_t position) {
    RECT client{};
    if (!m_hWnd || !::GetClientRect(m_hWnd, &client) || client.right < 2 || client.bottom < 2 ||
        !IsValidProjekt(arrangement))
        return false;
    VideoFrameRequest request;
    // The request is rounded down to a width divisible by 4 and an even height: a client area of
    // 243 by 125 asks for 240 by 124. OnPaint stretches the result back over the whole area.
    InitProjectFrameRequestRGB24(&request, arrangement, client.right & ~3, client.bottom & ~1);
    IWOXVideoFrame* frame =
        GetVideoFrameFromVIPDefault(arrangement, std::max(0, position), &request, 0, nullptr);
    if (!frame)
        return false;
    const BITMAPINFOHEADER* header = frame->GetBitmapInfo();
    const BYTE* bits = frame->GetBits();
    bool kept = false;
    // The copy below reckons with 3 bytes a pixel, so another depth is refused and the earlier
    // picture stays.
    if (header && bits && header->biBitCount == 24 && header->biWidth > 0 && header->biHeight != 0) {
        m_header = *header;
        // Rows of a bitmap are padded to 4 bytes: 241 pixels take 723 bytes and a stride of 724.
        // PixelAt must use the same formula.
        const size_t stride = (size_t(header->biWidth) * 3 + 3) & ~size_t(3);
        m_bits.assign(bits, bits + stride * size_t(std::abs(header->biHeight)));
        kept = true;
    }
    // The bits have been copied by now, so later paints do not need the frame.
    frame->Release();
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return kept;
}

// Returns the colour as 0x00RRGGBB. Outside the picture, or before the first one, the answer is 0,
// which cannot be told from black.
uint32_t CStylePreviewPane::PixelAt(int x, int y) const {
    const int w = m_header.biWidth, h = std::abs(m_header.biHeight);
    if (m_bits.empty() || x < 0 || y < 0 || x >= w || y >= h)
        return 0;
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    // A positive height means the rows are stored from the bottom up: with 124 rows, y = 0 is
    // stored row 123.
    const int row = m_header.biHeight > 0 ? h - 1 - y : y;
    const uint8_t* p = m_bits.data() + stride * row + size_t(x) * 3;
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

void CStylePreviewPane::OnPaint() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // Until a first frame has been kept the pane is painted black.
    if (dc && !m_bits.empty()) {
        BITMAPINFO info{};
        info.bmiHeader = m_header;
        ::StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, m_header.biWidth,
                        std::abs(m_header.biHeight), m_bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    } else if (dc) {
        ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
    ::EndPaint(m_hWnd, &ps);
}

BOOL CStylePreviewPane::OnEraseBkgnd(CDC*) {
    // OnPaint covers the whole client area, so erasing it before would just flicker.
    return TRUE;
}

// ---- The rules ----------------------------------------------------------------------------

UINT CheckStyleWizardArrangement(ProjektInfo* arrangement) {
    // The result is the text id of the first refusal met, or 0 when the wizard may open; the
    // caller decides whether to show it.
    if (!arrangement || CountArrangementObjects(arrangement) <= 0)
        return IDS_VSW_NO_OBJECTS;
    SampleInfo* first = modelwalk::FirstTrack(arrangement);
    if (!first || !modelwalk::FirstObject(first))
        return IDS_VSW_FIRST_TRACK_EMPTY;
    // One video or picture on the first track is enough; visual clips on other tracks do not count
    // here.
    bool video = false;
    for (PlayListEntry* o = modelwalk::FirstObject(first); o && !video; o = modelwalk::NextObject(o))
        video = IsVisualKind(o);
    if (!video)
        return IDS_VSW_NO_VIDEO;
    // The search covers all tracks, and a single locked one refuses the wizard.
    for (SampleInfo* t = first; t; t = modelwalk::NextTrack(t))
        if (IsTrackPasteLocked(t))
            return IDS_VSW_TRACK_LOCKED;
    return 0;
}

int32_t IntensityFromText(const char* text, int32_t lastWritten) {
    int32_t value = 0;
    // Reading stops at the first other character or once the value passes 1000, so long input
    // cannot overflow: "99999" ends at 9999, and "12a" gives 12.
    for (const char* c = text ? text : ""; std::isdigit(static_cast<unsigned char>(*c)) && value <= 1000; ++c)
        value = value * 10 + (*c - '0');
    // Empty text, "0" and "250" all fall outside 1 to 100 and return the last written number.
    return value < 1 || value > 100 ? lastWritten : value;
}

void MovieLengthFactors(int32_t v, int32_t h, double* pictureFactor, double* videoFactor, int32_t* mapped) {
    v = std::max(v, 10);
    // Up to 100 the fader value is a percentage. Above, it climbs ten times as fast after a flat
    // stretch: 105 and 110 give 100, 120 gives 200, and 200 gives 1000.
    if (v > 100)
        v = 10 * std::max(v, 110) - 1000;
    *mapped = v;
    // The factors are relative to h, the length set before; without one both are 1. Video is
    // capped at 100 on both sides, so it never grows past its full length: from 100 to a mapped
    // 200 pictures get 2.0 and video 1.0, from 200 down to 50 pictures get 0.25 and video 0.5.
    if (h < 1) {
        *pictureFactor = *videoFactor = 1.0;
        return;
    }
    *pictureFactor = static_cast<double>(v) / h;
    *videoFactor = static_cast<double>(std::min(v, 100)) / std::min(h, 100);
}

// ---- Opening ------------------------------------------------------------------------------

int RunVideoStyleWizard(ProjektInfo* arrangement, const VideoStyleWizardRequest* request,
                        const CStringArray* music, uint32_t creation) {
    if (!arrangement)
        return 0;
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count("UseVideoStyleWizard", "MODULES", 0, 0, 1);
    StopPlayback();
    const std::string folder = StyleFolder();
    // The scan comes first, because the checks for an empty style list and for the requested style
    // rely on what it finds.
    if (!folder.empty())
        ScanVideoStyleFolder(arrangement, folder.c_str(), 0);
    if (!CountedListFirst<VideoStyleListEntry>(SampleBase->sb_VideoStyleList)) {
        // Nothing to choose from: said, not a wizard that silently stays shut.
        if (!request)
            ShowMessage("Aucun style vidéo n'est installé : le dossier des styles est vide.",
                        MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // A call with a request stays silent: from here on its refusals return 0 without a message,
    // while a call without one tells the user.
    if (request && !VideoStyleExists(request->style.c_str()))
        return 0;
    if (const UINT refusal = CheckStyleWizardArrangement(arrangement)) {
        if (!request)
            ShowMessageByID(refusal, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    if (arrangement->pi_SampleInfoList.count < 5) {
        if (request)
            return 0;
        const int answer =
            AskThreeWayByID(IDS_VSW_FEW_TRACKS, IDS_VSW_FEW_TRACKS_PROPERTIES, IDS_VSW_FEW_TRACKS_CONTINUE,
                            IDS_VSW_FEW_TRACKS_CANCEL, AfxGetMainWnd());
        if (answer == 1) {
            // Posted, not sent, so the properties command runs after this function has returned.
            if (CWnd* main = AfxGetMainWnd())
                main->PostMessage(WM_COMMAND, ID_ARRANGEMENT_PROPERTIES, 0);
            return 0;
        }
        // Anything but the "continue" answer counts as a refusal.
        if (answer != 2)
            return 0;
    }
    // The template must be registered before the dialog that is built from it.
    CVideoStyleWizard::RegisterTemplate();
    CVideoStyleWizard dialog(arrangement, request, music, creation, AfxGetMainWnd());
    const INT_PTR result = dialog.DoModal();
    // 3 is what OnTimer ends the dialog with when an automatic run had nothing to do, and -1 is a
    // dialog that could not be created. Both count as not applied, like a cancel.
    return result == IDCANCEL || result == 3 || result == -1 ? 0 : 1;
}

void CVideoStyleWizard::RegisterTemplate() {
    static bool done = false;
    if (done)
        return;
    done = true;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN;
    t.caption = "Reelvana";
    t.cx = 507; // 760 × 540 pixels at 6 pixels per 4 units across, 13 per 8 down
    t.cy = 332;
    t.AddItem("Static", "Aperçu d'effets", WS_VISIBLE, IDC_VSW_ANIMATION, 7, 48, 240, 116);
    t.AddItem("Static", "", WS_VISIBLE | SS_BLACKRECT, IDC_VSW_PREVIEW, 260, 95, 240, 125);
    t.AddItem("msctls_progress32", "Barre d'état", WS_VISIBLE, IDC_VSW_PROGRESS_BAR, 260, 298, 240, 8);
    win32::RegisterDialogTemplate(IDD_VIDEO_STYLE_WIZARD, t);
}

CVideoStyleWizard::CVideoStyleWizard(ProjektInfo* arrangement, const VideoStyleWizardRequest* request,
                                     const CStringArray* music, uint32_t creation, CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_VIDEO_STYLE_WIZARD, parent), m_arrangement(arrangement),
      m_creation(creation) {
    // The view pointer is shared by the whole program; the destructor takes it back if it still
    // points to this dialog.
    SetStyleWizardView(this);
    m_run.arrangement = arrangement;
    m_run.host = this;
    // The default selection comes first, and a request then replaces it by name.
    SelectStyleByName(nullptr);
    if (request) {
        SelectStyleByName(request->style.c_str());
        m_intensity = 100;
        if (!request->text.empty()) {
            m_intro = request->text;
            m_introText = 1;
        }
        // The music argument goes before the request's file; even an empty array keeps the latter
        // out. m_musicGiven stops SelectStyle from putting the style's own music in its place.
        if (!music && !request->music.empty()) {
            m_music.push_back(request->music);
            m_musicGiven = true;
        }
        // Both ends must be set. VSW_CREATE_RANGE then keeps OnInitDialog from replacing this
        // range with the arrangement's markers.
        if (request->rangeStart != -1 && request->rangeEnd != -1) {
            m_apply.openingStart = m_run.rangeStart = m_run.materialStart = request->rangeStart;
            m_apply.openingEnd = m_run.rangeEnd = m_run.materialEnd = request->rangeEnd;
            m_markerRange = 1;
            m_creation |= VSW_CREATE_RANGE;
        }
    }
    if (music && music->GetSize() > 0) {
        m_music.clear();
        for (INT_PTR i = 0; i < music->GetSize(); ++i)
            m_music.push_back(static_cast<const char*>(music->GetAt(i)));
        m_musicGiven = true;
    }
    // This is the state OnCancel returns to. If no undo copy can be marked yet, one is pushed
    // first and the mark is tried again.
    m_undoAtOpening = MarkCurrentUndoProjekt(arrangement);
    if (!m_undoAtOpening) {
        PushUndoProjekt(arrangement);
        m_undoAtOpening = MarkCurrentUndoProjekt(arrangement);
    }
}

CVideoStyleWizard::~CVideoStyleWizard() {
    if (GetStyleWizardView() == this)
        SetStyleWizardView(nullptr);
    StyleWizardPreview().rect = RECT{};
}

CWOX_Fader* CVideoStyleWizard::Fader(UINT id) const {
    // The result is null when the control is missing or is not a skinned fader, as with a reduced
    // skin, so callers have to test it.
    return DYNAMIC_DOWNCAST(CWOX_Fader, CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, id)));
}

void CVideoStyleWizard::DoDataExchange(CDataExchange* dx) {
    CWOXRuvi_BeautyDialog::DoDataExchange(dx);
    const std::pair<int, int*> boxes[] = {{IDC_VSW_AUDIO_FILE, &m_audioFile},
                                          {IDC_VSW_FIT_LENGTH, &m_fitLength},
                                          {IDC_VSW_INTRO_TEXT, &m_introText},
                                          {IDC_VSW_MARKER_RANGE, &m_markerRange},
                                          {IDC_VSW_SCENES, &m_sceneCreation}};
    // The skinned buttons keep their check state themselves.
    for (const auto& [id, value] : boxes) {
        HWND box = ::GetDlgItem(m_hWnd, id);
        // A control missing from the dialog is passed over, and its option keeps the value it has.
        if (!box)
            continue;
        if (auto* skinned = DYNAMIC_DOWNCAST(CWOX_UniButton, CWnd::FromHandlePermanent(box))) {
            if (dx->m_bSaveAndValidate)
                *value = skinned->GetCheck() ? 1 : 0;
            else
                skinned->SetCheck(*value ? TRUE : FALSE);
        } else {
            DDX_Check(dx, id, *value);
        }
    }
}

BOOL CVideoStyleWizard::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // The names are registered before the description is loaded, so that it can refer to them.
    for (const NamedControl& c : kControls)
        RegisterControl(c.name, c.id);
    if (!LoadDialogDescription((m_creation & VSW_CREATE_AUTOMATIC) ? kSmallSkinFile : kSkinFile) ||
        !SetControlSkinFont("IDC_STATIC_TITLE_CAPTION", "woxgui4_0_caption"))
        return TRUE;
    SendDlgItemMessage(IDC_VSW_PROGRESS_BAR, PBM_SETRANGE32, 0, 10);
    struct FaderSetting {
        UINT id;
        long low, high, initial;
    };
    // The length fader's 100 is the middle and means unchanged; MovieLengthFactors stretches the
    // half above it.
    for (const FaderSetting& f : {FaderSetting{IDC_VSW_SLIDER_BALANCE, 0, 100, 50},
                                  FaderSetting{IDC_VSW_SLIDER_VIP_LENGTH, 0, 200, 100},
                                  FaderSetting{IDC_VSW_SLIDER_EFFECT_INTENSITY, 0, 100, m_intensity}}) {
        if (CWOX_Fader* fader = Fader(f.id)) {
            fader->SetRange(f.low, f.high, f.id == IDC_VSW_SLIDER_EFFECT_INTENSITY ? 50 : f.initial);
            fader->SetPos(f.initial, false, false);
            // Added after SetPos, so setting the starting value does not reach this dialog as a
            // change.
            fader->GetListeners().AddListener(static_cast<CWOX_FaderListener*>(this));
        }
    }
    if (CWOX_Fader* position = Fader(IDC_IE_POS_SLIDER))
        position->GetListeners().AddListener(static_cast<CWOX_FaderListener*>(this));
    for (UINT id : {IDC_IE_REWIND, IDC_IE_FFORWARD})
        if (auto* b = DYNAMIC_DOWNCAST(CWOX_UniButton, CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, id))))
            b->GetButtonListeners().AddListener(static_cast<CWOX_UniButtonListener*>(this));
    if (auto* apply = DYNAMIC_DOWNCAST(
            CWOX_UniButton, CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, IDC_VSW_APPLY_VIDEO_STYLE))))
        apply->SetStateAnimation(1000);
    // The earlier setting is kept, and OnDestroy puts it back.
    m_buttonAnimations = EnableButtonAnimations(TRUE);
    m_settingsChanged = false;
    // The timeline units of one second, with 44100 as the fallback when the arrangement names no
    // rate. Run stages and the length fader count in it.
    m_run.oneSecond = m_arrangement->pi_Periods > 0 ? m_arrangement->pi_Periods : 44100;

    if (!(m_creation & VSW_CREATE_RANGE)) {
        int32_t start = GetRangeStartPos(m_arrangement), end = GetRangeEndPos(m_arrangement);
        if (start >= 0 && end >= 0) {
            SampleInfo* first = modelwalk::FirstTrack(m_arrangement);
            int32_t spanStart = INT32_MAX, spanEnd = 0;
            bool overlaps = false;
            for (SampleInfo* t = first; t; t = modelwalk::NextTrack(t))
                for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
                    spanStart = std::min(spanStart, o->ple_StartZeit);
                    spanEnd = std::max(spanEnd, o->ple_EndZeit);
                    // Touching ends do not overlap: a clip from 0 to 100 lies outside a range from
                    // 100 to 200.
                    if (t == first && IsVisualKind(o) && o->ple_StartZeit < end && o->ple_EndZeit > start)
                        overlaps = true;
                }
            // A marked range that meets no picture or video on the first track is widened to the
            // span of all objects, and the markers are read back afterwards.
            if (!overlaps && spanEnd > spanStart) {
                MoveCursorEntry(m_arrangement, GetRangeStartMarker(m_arrangement), spanStart, 0, 4, nullptr);
                SetRangeMarkers(m_arrangement, spanStart, spanEnd);
                start = GetRangeStartPos(m_arrangement);
                end = GetRangeEndPos(m_arrangement);
            }
            // When the range takes in everything, the option would make no difference, so it is
            // switched off and hidden.
            if (start <= spanStart && end >= spanEnd) {
                m_markerRange = 0;
                if (CWnd* box = GetDlgItem(IDC_VSW_MARKER_RANGE))
                    box->ShowWindow(SW_HIDE);
            }
            // The opening values are kept apart from the run's own, because OnCancel needs them to
            // set the markers back.
            m_apply.openingStart = m_run.rangeStart = m_run.materialStart = start;
            m_apply.openingEnd = m_run.rangeEnd = m_run.materialEnd = end;
        }
    }

    StyleWizardPreview().rect = RECT{};
    PlacePreview();
    SetStyleWizardPreviewRect(&StyleWizardPreview(), m_arrangement, m_previewRect.left, m_previewRect.top,
                              m_previewRect.right, m_previewRect.bottom);

    if (CWOX_Fader* intensity = Fader(IDC_VSW_SLIDER_EFFECT_INTENSITY)) {
        // Read back from the fader, so that the number shown matches the position it really took.
        m_lastWritten = intensity->GetCurvedPos();
        SetDlgItemInt(IDC_VSW_EFFECT_INTENSITY, m_lastWritten, FALSE);
    }
    // Stays off until EnableRunControls switches it on.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(FALSE);
    // Both panes are subclassed before the style box is filled, because filling it selects a
    // style, and SelectStyle opens the animation in m_animation.
    m_animation.SubclassDlgItem(IDC_VSW_ANIMATION, this);
    m_preview.SubclassDlgItem(IDC_VSW_PREVIEW, this);
    FillStyleBox();
    SendDlgItemMessage(IDC_VSW_PROGRESS_BAR, PBM_SETRANGE32, 0, 1);
    SendDlgItemMessage(IDC_VSW_PROGRESS_BAR, PBM_SETSTEP, 1, 0);
    InitPreviewRange();
    ::SetTimer(m_hWnd, TIMER_VSW_PREVIEW, 150, &CVideoStyleWizard::PreviewTimerProc);
    if (CWnd* test = GetDlgItem(IDC_VSW_TEST_STYLE))
        test->ShowWindow(CAppServices::ReadSettingInt("Special", "EnableTestBtnForStyleWizard", 0));
    if (CWnd* edit = GetDlgItem(IDC_VSW_EDIT_TEXT))
        edit->EnableWindow(m_introText != 0);
    if (m_creation & VSW_CREATE_NO_ADVANCED)
        if (CWnd* advanced = GetDlgItem(IDC_VSW_ADVANCED))
            advanced->ShowWindow(SW_HIDE);
    // The creation flags override the options before UpdateData writes them to the controls; done
    // later, the boxes would show the old state.
    if (m_creation & VSW_CREATE_NO_AUDIO)
        m_audioFile = 0;
    if (m_creation & VSW_CREATE_NO_FIT)
        m_fitLength = 0;
    UpdateData(FALSE);
    UpdateOptionControls();
    // In automatic mode nobody presses apply: OnTimer starts the run about a second after opening.
    if (m_creation & VSW_CREATE_AUTOMATIC)
        SetTimer(TIMER_VSW_AUTOMATIC, 1000, nullptr);
    MarkSettingsChanged();
    return TRUE;
}

void CVideoStyleWizard::PlacePreview() {
    HWND preview = ::GetDlgItem(m_hWnd, IDC_VSW_PREVIEW);
    if (!preview)
        return;
    RECT area{};
    ::GetWindowRect(preview, &area);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
    RECT fitted = area;
    const int32_t w = m_arrangement->pi_Res[0], h = m_arrangement->pi_Res[1];
    if (w > 0 && h > 0) {
        const int areaW = area.right - area.left, areaH = area.bottom - area.top;
        double aspect = static_cast<double>(w) / h;
        // A stated aspect ratio goes before the one worked out from the resolution.
        if (m_arrangement->pi_AspectRatio > 0.0)
            aspect = m_arrangement->pi_AspectRatio;
        // The picture first fills the width, and if that is too high, the height. An area of 320
        // by 240 at 16:9 gives 320 by 180, centred with 30 free above and below. Without a
        // resolution the area stays as it is.
        int fw = areaW, fh = static_cast<int>(areaW / aspect + 0.5);
        if (fh > areaH) {
            fh = areaH;
            fw = static_cast<int>(areaH * aspect + 0.5);
        }
        if (fw > 0 && fh > 0) {
            fitted.left = area.left + (areaW - fw) / 2;
            fitted.top = area.top + (areaH - fh) / 2;
            fitted.right = fitted.left + fw;
            fitted.bottom = fitted.top + fh;
        }
    }
    ::MoveWindow(preview, fitted.left, fitted.top, fitted.right - fitted.left, fitted.bottom - fitted.top,
                 TRUE);
    m_previewRect = fitted;
}

void CVideoStyleWizard::UpdateOptionControls() {
    const bool audio = m_audioFile != 0;
    for (UINT id : {IDC_VSW_MUSIC_FILE, IDC_VSW_CHOOSE_MUSIC, IDC_VSW_FIT_LENGTH, IDC_VSW_SLIDER_BALANCE})
        if (CWnd* c = GetDlgItem(id))
            c->EnableWindow(audio);
    // The length fader works on the material as a whole, so it is disabled while the run is
    // limited to the marked range.
    if (CWnd* length = GetDlgItem(IDC_VSW_SLIDER_VIP_LENGTH))
        length->EnableWindow(m_markerRange == 0);
    if (CWnd* edit = GetDlgItem(IDC_VSW_EDIT_TEXT))
        edit->EnableWindow(m_introText != 0);
}

// ---- The style box and the music ------------------------------------------------------------

void CVideoStyleWizard::FillStyleBox() {
    auto* box = static_cast<CComboBox*>(GetDlgItem(IDC_VSW_STYLE));
    if (!box || !CountedListFirst<VideoStyleListEntry>(SampleBase->sb_VideoStyleList))
        return;
    std::vector<std::string> names;
    std::string current;
    ListVideoStyles(&names, &current, nullptr);
    // The first style is the fallback when the current one is not in the list.
    int selection = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        box->AddString(names[i].c_str());
        if (!current.empty() && names[i] == current)
            selection = static_cast<int>(i);
    }
    const CString more = ResourceText(IDS_VSW_MORE_STYLES, "");
    // -1 marks that there is no such entry; OnStyleBoxChange tests for it before comparing.
    m_moreStylesIndex = more.IsEmpty() ? -1 : box->AddString(more);
    box->SetCurSel(selection);
    SelectStyle(selection);
}

void CVideoStyleWizard::ShowMusicFile(const char* path) {
    SetDlgItemText(IDC_VSW_MUSIC_FILE, path && *path ? AbbreviatePath(CString(path), 36, false) : CString());
}

void CVideoStyleWizard::SelectStyle(int index) {
    auto* box = static_cast<CComboBox*>(GetDlgItem(IDC_VSW_STYLE));
    CString name;
    if (box && index >= 0 && index < box->GetCount())
        box->GetLBText(index, name);
    // Cleared on the whole list before one style gets it, so no two styles are current at once.
    ClearStyleFlags(STYLE_FLAG_CURRENT);
    VideoStyleListEntry* style = name.IsEmpty() ? nullptr : FindVideoStyle(name);
    if (style)
        style->vs_Flags |= STYLE_FLAG_CURRENT;
    m_run.style = style;
    // These belonged to the previous style; FillRunContext derives them again from the new one's
    // entries.
    m_run.firstActive = m_run.lastActive = false;
    if (!style) {
        m_animation.Stop(FALSE);
        return;
    }
    // Music chosen by the user or passed in at opening survives a change of style; otherwise the
    // style's own files are taken, with empty slots skipped.
    if (!m_musicGiven) {
        m_music.clear();
        for (int32_t i = 0; i < style->vs_MusicCount; ++i)
            if (style->vs_Music[i][0])
                m_music.push_back(style->vs_Music[i]);
    }
    ShowMusicFile(m_music.empty() ? nullptr : m_music.front().c_str());
    // The marks of an earlier choice go first, so EvaluateStyleIntensity starts from a clean state
    // for the present intensity.
    for (auto* e = CountedListFirst<VideoStyleEffect>(style->vs_Entries); e; e = CountedListNext(e))
        e->ve_Flags &= ~(STYLE_ENTRY_IN_RANGE | STYLE_ENTRY_ACTIVE | STYLE_ENTRY_WAS_IN_RANGE);
    EvaluateStyleIntensity(style, m_intensity);
    // The scene option follows the style until the user has clicked it once; from then on the
    // user's choice stands.
    if (!m_sceneTouched) {
        m_sceneCreation = (style->vs_Flags & STYLE_FLAG_NO_VIDEO_PROCESSING) ? 0 : 1;
        if (m_hWnd)
            UpdateData(FALSE);
    }
    char path[MAX_PATH] = {};
    if (style->vs_Preview[0] && CombinePathBuffer(path, sizeof path, style->vs_Folder, style->vs_Preview) &&
        m_animation.Open(path, AVICTRL_STRETCH, RGB(0, 255, 0)) == AVIERR_OK)
        m_animation.Play(FALSE);
}

void CVideoStyleWizard::OnStyleBoxChange() {
    auto* box = static_cast<CComboBox*>(GetDlgItem(IDC_VSW_STYLE));
    if (!box)
        return;
    if (m_moreStylesIndex >= 0 && box->GetCurSel() == m_moreStylesIndex) {
        // The online catalogue comes later: nothing installed, so the first style again.
        static bool told = false; // GUI thread only
        if (!told) {
            told = true;
            GlobalLogPrintf(1, "Style Wizard : no online catalogue installed");
        }
        box->SetCurSel(0);
    }
    SelectStyle(box->GetCurSel());
    MarkSettingsChanged();
}

void CVideoStyleWizard::OnChooseMusic() {
    char path[MAX_PATH] = {}, folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    // Both buffers hold MAX_PATH characters, so a longer path is not split and the file dialog
    // opens without a preset.
    if (!m_music.empty() && m_music.front().size() < MAX_PATH)
        SplitPathFolderFile(m_music.front().c_str(), folder, name);
    const CString filter = ResourceText(
        2713, "Fichiers audio|*.wav;*.mp3;*.ogg;*.wma;*.aif;*.flac|Tous les fichiers (*.*)|*.*||");
    CString patterns = filter;
    // The filter text may carry a % where the list of patterns belongs; without one it stays
    // unchanged.
    patterns.Replace("%", "*.wav;*.mp3;*.ogg;*.wma;*.aif;*.flac");
    if (!RunFileDialog(path, 2714, folder, name, patterns, TRUE, 0, m_hWnd))
        return; // cancelled: the list stays
    // The controls are read before UpdateData writes them back below, or option changes not yet
    // stored would be lost.
    UpdateData(TRUE);
    ShowMusicFile(path);
    if (CountedListFirst<VideoStyleListEntry>(SampleBase->sb_VideoStyleList)) {
        // One chosen file replaces the whole list, also when several were given before.
        m_music.assign(1, path);
        m_musicGiven = true;
    }
    UpdateData(FALSE);
    MarkSettingsChanged();
}

// ---- Intensity and length -----------------------------------------------------------------

void CVideoStyleWizard::OnIntensityUpdate() {
    char text[32] = {};
    GetDlgItemText(IDC_VSW_EFFECT_INTENSITY, text, sizeof text);
    const int32_t value = IntensityFromText(text, m_lastWritten);
    int32_t typed = 0;
    for (const char* c = text; std::isdigit(static_cast<unsigned char>(*c)) && typed <= 1000; ++c)
        typed = typed * 10 + (*c - '0');
    // Writing a number into the field raises this notification again; the repeated call finds the
    // same value and ends here.
    if (typed == m_lastWritten)
        return;
    if (value == m_lastWritten) {
        // Out of 1 .. 100: the previous number comes back.
        SetDlgItemInt(IDC_VSW_EFFECT_INTENSITY, m_lastWritten, FALSE);
        return;
    }
    m_lastWritten = m_intensity = value;
    if (CWOX_Fader* fader = Fader(IDC_VSW_SLIDER_EFFECT_INTENSITY))
        fader->SetPosEx(value, true, false);
    MarkSettingsChanged();
}

void CVideoStyleWizard::SetIntensity(int32_t value) {
    if (CWOX_Fader* fader = Fader(IDC_VSW_SLIDER_EFFECT_INTENSITY))
        fader->SetPosEx(value, false, false);
    // The fader can stand at 0 but the intensity starts at 1, so 0 is kept and shown as 1.
    value = std::clamp(value, 1, 100);
    m_intensity = m_lastWritten = value;
    SetDlgItemInt(IDC_VSW_EFFECT_INTENSITY, value, FALSE);
    EvaluateStyleIntensity(m_run.style, m_intensity);
}

void CVideoStyleWizard::ScaleMaterialLength(int32_t value) {
    value = std::max(value, 10);
    if (CWOX_Fader* fader = Fader(IDC_VSW_SLIDER_VIP_LENGTH))
        fader->SetPos(value, false, false);
    // While OnFitLengthOption resets the fader, a value is just remembered and the material stays
    // untouched.
    if (!m_lengthActs) {
        m_previousLength = value;
        return;
    }
    StopPreview();
    // A length set by hand and a length fitted to the music exclude each other.
    m_fitLength = 0;
    UpdateData(FALSE);
    if (m_apply.flags & STYLE_APPLY_FIRST) {
        // The other tracks' objects go only with the user's consent, asked as the apply asks it.
        FillRunContext();
        ComputeRunRange(m_run, m_apply);
        // Called with true it answers whether there is something to ask about; the second call,
        // with false, follows after consent.
        if (ClearForeignObjects(m_run, m_run.materialStart, m_run.materialEnd, true) &&
            !Ask(IDS_STYLE_CLEAR_QUESTION, "", IDS_STYLE_BUTTON_OK, IDS_STYLE_BUTTON_CANCEL,
                 "VSW_ClearVIPWarning")) {
            // The remembered length is on the mapped scale, where 500 is possible, so anything
            // above 100 is shown as 100.
            if (CWOX_Fader* fader = Fader(IDC_VSW_SLIDER_VIP_LENGTH))
                fader->SetPos(m_previousLength > 0 ? std::min(m_previousLength, 100) : 100, false, false);
            return;
        }
        ClearForeignObjects(m_run, m_run.materialStart, m_run.materialEnd, false);
        m_apply.flags &= ~STYLE_APPLY_FIRST;
    } else if (m_apply.flags & STYLE_APPLY_SLIDER) {
        // Goes back to the stored copy, so that the new length does not build on the result of the
        // last one.
        RestoreUndoProjekt(m_arrangement, m_apply.undoCopy);
        m_apply.flags &= ~STYLE_APPLY_SLIDER;
    }
    UpdateArrangementLength(m_arrangement, 1, 1, 0);
    // A fresh copy is taken before the clips change; OnFitLengthOption returns to this state.
    PushUndoProjekt(m_arrangement);
    m_apply.undoCopy = MarkCurrentUndoProjekt(m_arrangement);
    m_apply.flags &= ~STYLE_APPLY_RESULT;
    double pictureFactor = 1.0, videoFactor = 1.0;
    int32_t mapped = value;
    MovieLengthFactors(value, m_previousLength, &pictureFactor, &videoFactor, &mapped);
    const int32_t second = m_run.oneSecond;
    // Gathered before any length changes, since SetClipLength moves and trims objects on the same
    // track.
    std::vector<PlayListEntry*> clips;
    for (PlayListEntry* o = modelwalk::FirstObject(modelwalk::FirstTrack(m_arrangement)); o;
         o = modelwalk::NextObject(o))
        if (!IsInSingleTrackTransition(o) && ObjectLength(o) > 0)
            clips.push_back(o);
    for (PlayListEntry* o : clips) {
        const int32_t length = ObjectLength(o);
        double f = (StyleKindOf(o) & WIZ_KIND_VIDEO) ? videoFactor : pictureFactor;
        // No clip is left under one second. With 44100 units a second, 60000 at 0.5 would be
        // 30000, so the factor becomes 0.735 and the clip 44100; one that was already shorter is
        // lengthened to a second.
        if (length * f < second)
            f = static_cast<double>(second) / length;
        SetClipLength(m_run, o, static_cast<int32_t>(length * f + 0.5));
    }
    UpdateArrangementLength(m_arrangement, 1, 1, 0);
    // The mapped value, not the fader's, is the base for the next call's factors.
    m_previousLength = mapped;
}

// ---- Options ------------------------------------------------------------------------------

void CVideoStyleWizard::OnAudioFileOption() {
    UpdateData(TRUE);
    UpdateOptionControls();
    MarkSettingsChanged();
}

void CVideoStyleWizard::OnFitLengthOption() {
    UpdateData(TRUE);
    // Lengths set with the fader are taken back when the music is to decide, provided a copy
    // exists and the first step is behind.
    if (m_fitLength && !(m_apply.flags & STYLE_APPLY_FIRST) && m_apply.undoCopy) {
        m_lengthActs = false;
        RestoreUndoProjekt(m_arrangement, m_apply.undoCopy);
        UpdateArrangementLength(m_arrangement, 1, 1, 0);
        PushUndoProjekt(m_arrangement);
        m_apply.undoCopy = MarkCurrentUndoProjekt(m_arrangement);
        if (CWOX_Fader* fader = Fader(IDC_VSW_SLIDER_VIP_LENGTH))
            fader->SetPos(100, false, false);
        // The restored material counts as 100 again, or the next fader move would reckon from the
        // discarded length.
        m_previousLength = 100;
        m_lengthActs = true;
    }
    MarkSettingsChanged();
}

void CVideoStyleWizard::OnMarkerRangeOption() {
    UpdateData(TRUE);
    UpdateOptionControls();
    MarkSettingsChanged();
}

void CVideoStyleWizard::OnSceneOption() {
    UpdateData(TRUE);
    // From here on SelectStyle no longer sets this option from the style.
    m_sceneTouched = true;
    MarkSettingsChanged();
}

void CVideoStyleWizard::OnIntroOption() {
    UpdateData(TRUE);
    // Switching the intro on without a text opens the editor; if that is left empty too,
    // OnEditText switches the option off again.
    if (m_introText && m_intro.empty())
        OnEditText();
    UpdateOptionControls();
    MarkSettingsChanged();
}

void CVideoStyleWizard::OnEditText() {
    StopPreview();
    CIntroEditDlg::RegisterTemplate();
    CIntroEditDlg dialog(this);
    dialog.m_text = m_intro.c_str();
    if (dialog.DoModal() == IDOK)
        m_intro = static_cast<const char*>(dialog.m_text);
    // The text goes into the intro of the next apply; without one the option goes off.
    if (m_intro.empty()) {
        m_introText = 0;
        UpdateData(FALSE);
        UpdateOptionControls();
    }
    MarkSettingsChanged();
}

void CVideoStyleWizard::OnAdvanced() {
    if (!m_run.style)
        return;
    StopPreview();
    // Stores the present state of the boxes, since the tuning dialog is given the scene option
    // from the member.
    UpdateData(TRUE);
    CEffectTuningDlg::RegisterTemplate();
    CEffectTuningDlg dialog(this);
    dialog.m_style = m_run.style;
    dialog.m_sceneOption = m_sceneCreation;
    dialog.m_intensity = m_intensity;
    dialog.m_sceneDetection = m_sceneDetection ? 1 : 0;
    if (dialog.DoModal() != IDOK)
        return;
    SetIntensity(dialog.m_intensity);
    m_run.firstActive = dialog.m_firstActive != 0;
    m_run.lastActive = dialog.m_lastActive != 0;
    m_sceneDetection = dialog.m_sceneDetection != 0;
    MarkSettingsChanged();
}

void CVideoStyleWizard::MarkSettingsChanged() {
    // One mark is enough until ApplyStyle clears it. With VSW_CREATE_REARM each change starts the
    // button's animation again.
    if (m_settingsChanged && !(m_creation & VSW_CREATE_REARM))
        return;
    m_settingsChanged = true;
    if (auto* apply = DYNAMIC_DOWNCAST(
            CWOX_UniButton, CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, IDC_VSW_APPLY_VIDEO_STYLE))))
        apply->StartStateAnimation(1);
}

// ---- The faders and held buttons --------------------------------------------------------------

void CVideoStyleWizard::OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) {
    const DWORD id = sender.GetId();
    if (id == IDC_VSW_SLIDER_BALANCE || id == IDC_VSW_SLIDER_EFFECT_INTENSITY ||
        id == IDC_VSW_SLIDER_VIP_LENGTH)
        MarkSettingsChanged();
    // Moves made by the program mark the settings as changed but must not act on the material, or
    // setting a fader would start another scaling.
    if (!byUser)
        return;
    // A drag acts when the mouse lets go; keys and the wheel act at once.
    if (id == IDC_VSW_SLIDER_EFFECT_INTENSITY && !m_draggingIntensity)
        SetIntensity(position);
    else if (id == IDC_VSW_SLIDER_VIP_LENGTH && !m_draggingLength)
        ScaleMaterialLength(position);
    else if (id == IDC_IE_POS_SLIDER) {
        m_previewPosition = position;
        MoveRangeStartMarker(m_arrangement, position, -1, 0);
        DrawPreviewFrame(position);
    }
}

void CVideoStyleWizard::OnFaderMouseEvent(const CWOX_Sender& sender, int code, long value) {
    const DWORD id = sender.GetId();
    // Code 1 is the press; any other code is treated as the release, which carries out what the
    // drag held back.
    const bool pressed = code == 1;
    if (id == IDC_VSW_SLIDER_EFFECT_INTENSITY) {
        m_draggingIntensity = pressed;
        if (!pressed)
            SetIntensity(Fader(IDC_VSW_SLIDER_EFFECT_INTENSITY)->GetCurvedPos());
    } else if (id == IDC_VSW_SLIDER_VIP_LENGTH) {
        m_draggingLength = pressed;
        if (!pressed)
            ScaleMaterialLength(Fader(IDC_VSW_SLIDER_VIP_LENGTH)->GetCurvedPos());
    } else if (id == IDC_IE_POS_SLIDER) {
        m_draggingPosition = pressed;
        if (pressed) {
            // Playback stops for the drag and starts again at the new position on release,
            // provided it ran before.
            m_playedBeforeDrag = IsPlayingFlagSet();
            if (m_playedBeforeDrag)
                StopPlaybackAndSetMarker(nullptr, 1);
        } else {
            MoveRangeStartMarker(m_arrangement, value, -1, 0);
            if (m_playedBeforeDrag)
                StartPlayback(m_arrangement, 0, 0, value);
            m_playedBeforeDrag = false;
        }
    }
}

// AR and AV wind the preview while they are held, through the transport's one shuttle.
void CVideoStyleWizard::OnLButtonDown(const CWOX_Sender& sender, UINT, CPoint) {
    const DWORD id = sender.GetId();
    if ((id != IDC_IE_REWIND && id != IDC_IE_FFORWARD) || !IsOpenArrangement(m_arrangement) || m_apply.busy)
        return;
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    // Ends a winding already under way before the new one starts.
    shuttle.EndShuttleAction();
    if (id == IDC_IE_REWIND)
        shuttle.WindBackward(false, true);
    else
        shuttle.WindForward(false, true);
    m_windingWith = id;
}

void CVideoStyleWizard::OnLButtonUp(const CWOX_Sender& sender, UINT, CPoint) {
    // The release counts just for the button that started the winding.
    if (m_windingWith && sender.GetId() == m_windingWith) {
        GetTransportShuttle().WindStop();
        m_windingWith = 0;
    }
}

// ---- The preview --------------------------------------------------------------------------

void CVideoStyleWizard::PreviewRange(int32_t* start, int32_t* end) const {
    *start = m_previewStart;
    *end = m_previewEnd;
}

void CVideoStyleWizard::SetTimeDisplayText(const char* text) {
    SetDlgItemText(IDC_IE_TIME_DISPLAY, text);
}

void CVideoStyleWizard::SetPreviewFaderPosition(int32_t position) {
    // The end is exclusive, matching the fader's range, which stops at m_previewEnd - 1.
    if (position >= m_previewStart && position < m_previewEnd)
        if (CWOX_Fader* fader = Fader(IDC_IE_POS_SLIDER))
            fader->SetPos(position, false, false);
}

void CVideoStyleWizard::StopPreview() {
    if (IsPlayingFlagSet())
        StopPlaybackAndSetMarker(m_arrangement, 0);
}

void CVideoStyleWizard::InitPreviewRange() {
    if (!IsOpenArrangement(m_arrangement))
        return;
    StopPreview();
    m_previewPosition = m_previewStart = m_run.rangeStart;
    // The range is at least one unit long: an empty one at 500 becomes 500 to 501, and the fader
    // then runs from 500 to 500 instead of backwards.
    m_previewEnd = std::max(m_run.rangeEnd, m_run.rangeStart + 1);
    SetRangeMarkers(m_arrangement, m_run.rangeStart, m_previewEnd);
    if (CWOX_Fader* fader = Fader(IDC_IE_POS_SLIDER)) {
        fader->SetRange(m_previewStart, m_previewEnd - 1, m_previewStart);
        fader->SetPos(m_previewStart, false, false);
    }
}

void CVideoStyleWizard::DrawPreviewFrame(int32_t position) {
    if (!IsOpenArrangement(m_arrangement))
        return;
    // While the position fader holds the mouse no frame is rendered, so dragging is not held up by
    // it; the last picture stays.
    if (CWOX_Fader* fader = Fader(IDC_IE_POS_SLIDER))
        if (::GetCapture() == fader->GetSafeHwnd() && fader->GetSafeHwnd())
            return;
    m_previewDrawn = m_preview.Render(m_arrangement, position);
}

// Works as a one-shot: it ends its own timer first, then draws the first frame, unless the window
// is no longer this dialog or playback has begun.
void CALLBACK CVideoStyleWizard::PreviewTimerProc(HWND window, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(window, id);
    auto* wizard = dynamic_cast<CVideoStyleWizard*>(CWnd::FromHandlePermanent(window));
    if (!wizard || IsPlayingFlagSet())
        return;
    const int32_t at = std::max(0, GetRangeStartPos(wizard->m_arrangement));
    wizard->DrawPreviewFrame(at);
    ShowStyleWizardPosition(at);
}

void CVideoStyleWizard::OnHome() {
    if (!IsOpenArrangement(m_arrangement) || m_apply.busy)
        return;
    m_previewPosition = m_previewStart;
    MoveRangeStartMarker(m_arrangement, m_previewStart, -1, 0);
    StopPreview();
    DrawPreviewFrame(m_previewStart);
    ShowStyleWizardPosition(m_previewStart);
}

void CVideoStyleWizard::OnStop() {
    if (!IsOpenArrangement(m_arrangement) || m_apply.busy || !IsPlayingFlagSet())
        return;
    StopPlaybackAndSetMarker(m_arrangement, 0);
    // Stop returns to m_previewPosition, the place playback started from. A second press of play
    // instead takes the position over from the marker and goes on there.
    MoveRangeStartMarker(m_arrangement, m_previewPosition, -1, 0);
    DrawPreviewFrame(m_previewPosition);
    ShowStyleWizardPosition(m_previewPosition);
}

void CVideoStyleWizard::OnPlay() {
    if (!IsOpenArrangement(m_arrangement) || m_apply.busy)
        return;
    m_transportBusy = true;
    if (IsPlayingFlagSet()) {
        StopPlaybackAndSetMarker(m_arrangement, 0);
        m_previewPosition = std::max(0, GetRangeStartPos(m_arrangement));
        m_transportBusy = false;
        ShowStyleWizardPosition(m_previewPosition);
    } else {
        m_previewPosition = std::max(0, GetRangeStartPos(m_arrangement));
        StartPlayback(m_arrangement, 0, 0, m_previewPosition);
    }
    m_transportBusy = false;
}

// ---- The apply command --------------------------------------------------------------------

void CVideoStyleWizard::FillRunContext() {
    // Brings the boxes into the members first; the lines below would otherwise copy old values.
    UpdateData(TRUE);
    m_run.arrangement = m_arrangement;
    m_run.host = this;
    m_run.style = GetCurrentStyle();
    // The option counts for the run just when there is a file to use.
    m_run.useAudioFile = m_audioFile != 0 && !m_music.empty();
    m_run.fitToMusic = m_fitLength != 0;
    m_run.customTitle = m_introText != 0;
    m_run.customText = m_intro;
    m_run.betweenMarkers = m_markerRange != 0;
    m_run.recogniseScenes = m_sceneCreation != 0;
    m_run.sceneDetection = m_sceneDetection;
    // The first and last entries count when they are active (the intensity or the tuning).
    if (m_run.style)
        for (auto* e = CountedListFirst<VideoStyleEffect>(m_run.style->vs_Entries); e;
             e = CountedListNext(e)) {
            // An entry flagged as both first and last counts as first alone. A style without such
            // entries leaves the earlier values standing.
            if (e->ve_Flags & STYLE_ENTRY_FIRST)
                m_run.firstActive = (e->ve_Flags & STYLE_ENTRY_ACTIVE) != 0;
            else if (e->ve_Flags & STYLE_ENTRY_LAST)
                m_run.lastActive = (e->ve_Flags & STYLE_ENTRY_ACTIVE) != 0;
        }
    m_run.intensity = m_intensity;
    if (CWOX_Fader* balance = Fader(IDC_VSW_SLIDER_BALANCE))
        m_run.balance = balance->GetCurvedPos();
    // Just these flags pass to the run; the others concern the dialog alone.
    m_run.creation = m_creation & (STYLE_CREATE_NO_QUESTIONS | STYLE_CREATE_REARM | STYLE_CREATE_RANGE |
                                   STYLE_CREATE_NO_INTRO | STYLE_CREATE_NO_EXTRO);
    m_run.audioFiles = m_music;
}

void CVideoStyleWizard::ApplyStyle() {
    if (auto* apply = DYNAMIC_DOWNCAST(
            CWOX_UniButton, CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, IDC_VSW_APPLY_VIDEO_STYLE))))
        apply->StopStateAnimation();
    m_settingsChanged = false;
    StopPreview();
    FillRunContext();
    m_animation.Stop(FALSE);
    // An Escape from an earlier run would otherwise still be set, and EscapePressed would end the
    // new run at once.
    m_run.runFlags &= ~STYLE_RUN_CANCELLED;
    const bool produced = ApplyVideoStyle(m_run, m_apply);
    // A run that produced something may have changed the range, so the markers, the position fader
    // and the frame are set up anew. After a failed or cancelled run the preview stays as it was.
    if (produced) {
        DeselectObjectsInRange(m_arrangement, nullptr, 0, INT32_MAX);
        SetRangeMarkers(m_arrangement, m_run.rangeStart, m_run.rangeEnd);
        InitPreviewRange();
        DrawPreviewFrame(m_previewPosition);
        ShowStyleWizardPosition(m_previewPosition);
        SendDlgItemMessage(IDC_VSW_PROGRESS_BAR, PBM_SETPOS, 0, 0);
    }
    if (m_creation & VSW_CREATE_REARM)
        MarkSettingsChanged();
}

void CVideoStyleWizard::OnApplyClicked() {
    ApplyStyle();
}

void CVideoStyleWizard::OnTestStyle() {
    // The flag is set for this one run and cleared after it, so the next normal apply does not run
    // as a test.
    m_run.runFlags |= STYLE_RUN_TEST;
    ApplyStyle();
    m_run.runFlags &= ~STYLE_RUN_TEST;
}

bool CVideoStyleWizard::EscapePressed() {
    if (m_run.runFlags & STYLE_RUN_CANCELLED)
        return true;
    // The key is also polled directly, because PumpRunMessages leaves key messages in the queue
    // during a run and PreTranslateMessage does not see them then.
    return (::GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

void CVideoStyleWizard::SetStatus(const char* text) {
    SetDlgItemText(IDC_VSW_ACTIVE_PROGRESS, text ? text : "");
}

void CVideoStyleWizard::SetProgressRange(int32_t from, int32_t to) {
    SendDlgItemMessage(IDC_VSW_PROGRESS_BAR, PBM_SETRANGE32, from, to);
}

void CVideoStyleWizard::SetProgress(int32_t position) {
    SendDlgItemMessage(IDC_VSW_PROGRESS_BAR, PBM_SETPOS, position, 0);
}

void CVideoStyleWizard::PumpRunMessages(int32_t overall) {
    SendDlgItemMessage(IDC_VSW_PROGRESS_BAR, PBM_SETRANGE32, 0, 98);
    SendDlgItemMessage(IDC_VSW_PROGRESS_BAR, PBM_SETPOS, overall, 0);
    MSG message;
    // Timer messages alone are taken out. Clicks and keys wait in the queue, so the user cannot
    // start a second action in the middle of a run.
    while (::PeekMessageA(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
        ::DispatchMessageA(&message);
    // The bar and the status line show at once.
    for (UINT id : {IDC_VSW_PROGRESS_BAR, IDC_VSW_ACTIVE_PROGRESS})
        if (HWND c = ::GetDlgItem(m_hWnd, id))
            ::UpdateWindow(c);
}

bool CVideoStyleWizard::Ask(UINT text, const char* defaultText, UINT first, UINT second,
                            const char* rememberKey) {
    // An automatic run has nobody to answer, so each question counts as agreed without being
    // shown.
    if (m_creation & VSW_CREATE_AUTOMATIC)
        return true;
    const CString message = ResourceText(text, defaultText ? defaultText : "");
    // Without a second button it is a plain notice, which cannot be refused. Otherwise true means
    // that the first button was chosen.
    if (!second) {
        reqdlg::ShowMessage(message, MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    if (rememberKey)
        return AskTwoWayRemembered(message, first, second, rememberKey, this, MB_ICONEXCLAMATION) == 1;
    return reqdlg::AskQuestion(message, first, second, MB_ICONQUESTION) == 1;
}

void CVideoStyleWizard::EnableRunControls(bool on) {
    for (UINT id :
         {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), static_cast<UINT>(IDC_VSW_APPLY_VIDEO_STYLE)})
        if (CWnd* c = GetDlgItem(id))
            c->EnableWindow(on);
    // These two also depend on their option, so the end of a run must not enable them when it is
    // off.
    if (CWnd* music = GetDlgItem(IDC_VSW_CHOOSE_MUSIC))
        music->EnableWindow(on && m_audioFile);
    if (CWnd* text = GetDlgItem(IDC_VSW_EDIT_TEXT))
        text->EnableWindow(on && m_introText);
}

// ---- Timers, keys, closing ------------------------------------------------------------------

void CVideoStyleWizard::OnTimer(UINT_PTR id) {
    // PumpRunMessages dispatches timers during a run, so this can be reached while one is working;
    // the busy test keeps a second from starting inside it.
    if (id == TIMER_VSW_AUTOMATIC && !m_apply.busy) {
        // Each tick starts a run until one reports that it finished, which closes with OK, or that
        // there was nothing to do, which closes with 3.
        if (m_run.runFlags & STYLE_RUN_FINISHED) {
            KillTimer(TIMER_VSW_AUTOMATIC);
            OnOK();
            return;
        }
        if (m_run.runFlags & STYLE_RUN_NOTHING) {
            KillTimer(TIMER_VSW_AUTOMATIC);
            EndDialog(3);
            return;
        }
        ApplyStyle();
        return;
    }
    CWOXRuvi_BeautyDialog::OnTimer(id);
}

BOOL CVideoStyleWizard::PreTranslateMessage(MSG* message) {
    // Escape is taken here and marks the run as cancelled. Passed on, it would close the dialog as
    // a cancel does.
    if (message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE) {
        m_run.runFlags |= STYLE_RUN_CANCELLED;
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(message);
}

void CVideoStyleWizard::OnOK() {
    StopPreview();
    m_animation.Stop(FALSE);
    // Must come before the marks are cleared, since the walk recognises the wizard's music objects
    // by them and stops at the first without.
    for (PlayListEntry* o = GetFirstMusicObject(m_arrangement);
         o && (o->ple_WizardFlags & (WIZ_MATERIAL | WIZ_COMBI)); o = modelwalk::NextObject(o))
        DeleteBpmMarkers(o->ple_PI);
    ClearWizardMarks(m_arrangement, 0x33Cu);
    CommitUndoProjekt(m_arrangement, m_undoAtOpening);
    // Once committed, the opening state is no longer there to go back to, and OnCancel tests this
    // pointer.
    m_undoAtOpening = nullptr;
    CString style;
    GetDlgItemText(IDC_VSW_STYLE, style);
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count(style, "REELVANA", 0, 0, 1);
    CWOXRuvi_BeautyDialog::OnOK();
}

void CVideoStyleWizard::OnCancel() {
    StopPreview();
    m_animation.Stop(FALSE);
    // Brings back the state at opening, whatever runs and length changes came after it. The range
    // markers are set separately, after the restore.
    if (m_undoAtOpening)
        RestoreUndoProjekt(m_arrangement, m_undoAtOpening);
    SetRangeMarkers(m_arrangement, m_apply.openingStart, m_apply.openingEnd);
    CWOXRuvi_BeautyDialog::OnCancel();
}

void CVideoStyleWizard::OnCloseButton() {
    SendMessage(WM_CLOSE);
}

void CVideoStyleWizard::OnDestroy() {
    StopPreview();
    KillTimer(TIMER_VSW_PREVIEW);
    // The listeners come off while the controls still exist; left in place, the faders would hold
    // pointers to a dialog that is going away.
    for (UINT id : {IDC_VSW_SLIDER_BALANCE, IDC_VSW_SLIDER_VIP_LENGTH, IDC_VSW_SLIDER_EFFECT_INTENSITY,
                    IDC_IE_POS_SLIDER})
        if (CWOX_Fader* fader = Fader(id))
            fader->GetListeners().RemoveListener(static_cast<CWOX_FaderListener*>(this));
    for (UINT id : {IDC_IE_REWIND, IDC_IE_FFORWARD})
        if (auto* b = DYNAMIC_DOWNCAST(CWOX_UniButton, CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, id))))
            b->GetButtonListeners().RemoveListener(static_cast<CWOX_UniButtonListener*>(this));
    m_animation.Close();
    // OnInitDialog can return before subclassing the panes, so each is released just when it has a
    // window.
    if (m_animation.GetSafeHwnd())
        m_animation.UnsubclassWindow();
    if (m_preview.GetSafeHwnd())
        m_preview.UnsubclassWindow();
    StyleWizardPreview().rect = RECT{};
    m_previewDrawn = false;
    EnableButtonAnimations(m_buttonAnimations);
    CWOXRuvi_BeautyDialog::OnDestroy();
}
