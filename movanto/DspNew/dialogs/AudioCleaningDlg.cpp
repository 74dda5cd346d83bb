// The audio cleaning dialog: opening, the objects' working chains and their backups, the tabs,
// the hints, the preview and transport, OK and Cancel, and the document command that opens it.
#include "DspNew/dialogs/AudioCleaningDlg.h"
#include "DspNew/dialogs/GaterDlg.h"
#include "DspNew/dialogs/LoopFinderDlg.h"
#include "DspNew/dialogs/BpmWizardDlg.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/SpectralEngine.h"
#include "audio/Playback.h"
#include "audio/TransportCommands.h"
#include "audio/TransportShuttle.h"
#include "audio/VideoClock.h"
#include "audio/samples/PlaybackState.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "dialogs/OrvelPropertyDialog.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "preview/AsyncPreviewPlayer.h"
#include "views/DocCommands.h"

#include "WOXUniButton.h"

#include <win32/dialog.h>

#include <afxcmn.h>
#include <afxdlgs.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unordered_map>

using namespace audiocleaning;

namespace {

// The open dialog: GUI thread only.
CDlgAudioCleaning* g_open = nullptr;

constexpr char kSkinFile[] = "CDlgAudioCleaning.ini";
constexpr char kCaptionFont[] = "woxgui4_0_caption";
// The ids of the placeholder buttons. This array, kTabTexts, kTabFallbacks and the pages made in
// OnInitDialog share one index: entry i belongs to tab i in all of them, so a change of order has
// to be made in all four places.
constexpr int kTabButtons[4] = {4845, 4846, 4847, 4848};
constexpr UINT kTabTexts[4] = {2085, 2086, 2087, 2088};
const char* const kTabFallbacks[4] = {"Noise reduction", "Equalizer", "Compressor", "Stereo FX"};
// Set means the hints are hidden; a word of 0 shows them.
constexpr uint32_t kHintsOption = 0x10000000u;
// Put on the objects the dialog changes or puts back. It is the one bit that the flag restore
// after Cancel takes over from the objects' present state.
constexpr uint32_t kObjectEdited = 0x800u;
// The copy list: the containers stand for the denoiser and the dehisser.
constexpr int32_t kCopyList[] = {kDeclipper, kDenoiserContainer1, kDenoiserContainer2,
                                 kEqualiser, kCompressor,         kStereo};
// Names the denoiser and the dehisser themselves instead of their containers, because
// ApplyToAllObjects picks out the denoiser types to hand over the noise print and the preset
// before it copies the settings.
constexpr int32_t kApplyAllList[] = {kDenoiser, kDehisser, kEqualiser, kCompressor, kStereo, kDeclipper};
constexpr int kSliderUnits = 32000;

// The program-wide option bits (the hints' state).
uint32_t& OptionFlags() {
    // The word outlives each dialog, which is how a newly opened one finds the hints as the last
    // one left them. It starts at 0, so the first dialog shows them.
    static uint32_t flags = 0; // GUI thread only
    return flags;
}

// The fallback is applied a second time here, so a null or empty text from the resource lookup
// still leaves the tab with a label.
std::string TabText(int i) {
    const char* text = LoadResStringDefault(kTabTexts[i], kTabFallbacks[i]);
    return text && *text ? text : kTabFallbacks[i];
}

// Builds the dialog's template in memory, in dialog units, unless one is already found under the
// id; later dialogs then reuse it. The control ids used here have to agree with kSkinNames,
// kTabButtons and the GetDlgItem calls further down.
void RegisterDialogTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_AUDIO_CLEANING)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_CLIPCHILDREN;
    t.caption = "Nettoyage audio";
    t.cx = 430;
    t.cy = 318;
    const DWORD push = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD frame = SS_ETCHEDFRAME;
    t.AddItem("Static", "Nettoyage audio", WS_VISIBLE, 4284, 8, 4, 200, 10);
    t.AddItem("Static", "", WS_VISIBLE | SS_ETCHEDHORZ, 4282, 8, 14, 414, 2);
    t.AddItem("Static", "", WS_VISIBLE | SS_BLACKRECT, IDC_AC_PREVIEW, 8, 22, 200, 150);
    t.AddItem("Static", "", WS_VISIBLE | SS_NOTIFY, IDC_AC_POS_SLIDER, 8, 176, 200, 10);
    const struct {
        int id;
        const char* text;
    } transport[] = {{IDC_AC_HOME, "ACCUEIL"},
                     {IDC_AC_REWIND, "AR"},
                     {IDC_AC_PLAY, "LECTURE"},
                     {IDC_AC_STOP, "STOP"},
                     {IDC_AC_FORWARD, "AV"}};
    // Five buttons of width 28 at a pitch of 30 start at 8, 38, 68, 98 and 128; the last ends at
    // 156, just short of the time display at 160. A sixth would run into it.
    short x = 8;
    for (const auto& b : transport) {
        t.AddItem("Button", b.text, push, b.id, x, 190, 28, 14);
        x += 30;
    }
    t.AddItem("Static", "00:00:00:00", WS_VISIBLE, IDC_AC_TIME_DISPLAY, 160, 192, 48, 10);
    t.AddItem("Static", "Nom de l'objet", WS_VISIBLE | SS_NOTIFY | SS_ENDELLIPSIS, IDC_PREVNEXT_OBJECT_NAME,
              8, 208, 200, 10);
    t.AddItem("Button", "<<", push, IDC_PREVNEXT_PREV, 8, 220, 24, 12);
    t.AddItem("Button", ">>", push, IDC_PREVNEXT_NEXT, 34, 220, 24, 12);
    t.AddItem("Button", "Appliquer à partir du dernier", push, IDC_PREVNEXT_APPLY_FROM_LAST, 62, 220, 146,
              12);
    t.AddItem(WC_TABCONTROLA, "", WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, IDC_AC_TABCTRL, 216, 20, 208,
              208);
    for (int i = 0; i < 4; ++i)
        t.AddItem("Button", "Dummy", BS_PUSHBUTTON, kTabButtons[i], short(216 + 52 * i), 20, 50, 12);
    t.AddItem("Button", "Désactiver tous les effets temporairement",
              WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IDC_AC_BYPASS_ALL, 8, 239, 150, 12);
    t.AddItem("Button", "Appliquer à tous", push, IDC_AC_APPLY_TO_ALL, 160, 238, 66, 14);
    t.AddItem("Button", ">>", push, IDC_AC_SHOW_HINTS, 228, 238, 18, 14);
    t.AddItem("Button", "OK", push | BS_DEFPUSHBUTTON, IDOK, 250, 238, 56, 14);
    t.AddItem("Button", "Annuler", push, IDCANCEL, 308, 238, 56, 14);
    t.AddItem("Button", "Aide", push, 57670, 366, 238, 56, 14);
    t.AddItem("Static", "", WS_VISIBLE, IDC_AC_HINTS_RECT, 4, 258, 422, 56);
    t.AddItem("Static", "Conseils...", WS_VISIBLE, IDC_AC_HINT_TEXT, 8, 260, 414, 40);
    t.AddItem("Button", "Masquer les conseils", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IDC_AC_HIDE_HINTS,
              330, 302, 92, 10);
    t.AddItem("Button", "x", push, IDC_AC_TITLE_X, 414, 2, 12, 10);
    // The frames the layout measures; the skin draws the dialog's looks.
    t.AddItem("Static", "", frame, IDC_AC_PREVIEW_FRAME, 6, 20, 204, 154);
    t.AddItem("Static", "", frame, 1227, 4, 16, 422, 216);
    t.AddItem("Static", "", frame, 4223, 4, 234, 422, 20);
    t.AddItem("Static", "", frame, 4285, 2, 2, 426, 254);
    win32::RegisterDialogTemplate(IDD_AUDIO_CLEANING, t);
}

// The skin names of the dialog's controls.
struct SkinName {
    const char* name;
    int id;
};
// Pairs each name used by the skin with a control id. OnInitDialog registers all of them before it
// loads the skin description, so the names are known by the time the description is read.
constexpr SkinName kSkinNames[] = {{"IDC_STATIC_TITLE_LINE", 4282},
                                   {"IDC_FRAME_TORVAN2", 1227},
                                   {"IDC_FRAME_SUBLINE", 4223},
                                   {"IDC_PREVIEW_FRAME", IDC_AC_PREVIEW_FRAME},
                                   {"IDC_FRAME_CLIENT", 4285},
                                   {"IDC_RECT_HINTS_FRAME", IDC_AC_HINTS_RECT},
                                   {"IDOK", IDOK},
                                   {"IDCANCEL", IDCANCEL},
                                   {"ID_HELP", 57670},
                                   {"IDC_B_FOR_ALL_OBJECTS", IDC_AC_APPLY_TO_ALL},
                                   {"IDC_BUTTON_PREV_OBJECT", IDC_PREVNEXT_PREV},
                                   {"IDC_BUTTON_NEXT_OBJECT", IDC_PREVNEXT_NEXT},
                                   {"IDC_BUTTON_COPY_FROM_LAST_OBJECT", IDC_PREVNEXT_APPLY_FROM_LAST},
                                   {"IDC_SHOW_HINTS", IDC_AC_SHOW_HINTS},
                                   {"IDC_IE_PLAY", IDC_AC_PLAY},
                                   {"IDC_IE_STOP", IDC_AC_STOP},
                                   {"IDC_IE_FORWARD", IDC_AC_FORWARD},
                                   {"IDC_IE_REWIND", IDC_AC_REWIND},
                                   {"IDC_IE_HOME", IDC_AC_HOME},
                                   {"IDC_TITLE_X", IDC_AC_TITLE_X},
                                   {"IDC_CHK_BYPASS_ALL", IDC_AC_BYPASS_ALL},
                                   {"IDC_IE_TIME_DISPLAY", IDC_AC_TIME_DISPLAY},
                                   {"IDC_OBJECT_NAME", IDC_PREVNEXT_OBJECT_NAME},
                                   {"IDC_IE_POS_SLIDER", IDC_AC_POS_SLIDER},
                                   {"IDC_TAB_AUDIO_CLEANING", IDC_AC_TABCTRL}};

// Null counts as no sound, so callers may hand over an object they have not checked.
bool HasSound(const PlayListEntry* o) {
    return o && modelwalk::IsKind(o, AC_AUDIO_KINDS);
}

// Gives an object its effect chains if it has none and brings their configuration up to date,
// which also happens for chains that were there before. The chains are asked for a second time
// because making them may fail. True means that there is at least one chain to work on.
bool EnsureOrderedChains(PlayListEntry* o, ProjektInfo* a) {
    if (!o)
        return false;
    if (!GetObjectChains(o))
        InitObjectAudioFX(a, o, nullptr, -1);
    if (!GetObjectChains(o))
        return false;
    UpdateObjectChainConfiguration(o, a);
    return GetObjectChainCount(o) > 0;
}

// The transport has stopped (or two seconds passed) while the window messages are pumped.
void WaitForTransportStop(ProjektInfo* a) {
    // A steady clock is used so that a change of the system time can neither stretch nor cut the
    // wait. A null arrangement ends the loop at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (a && IsPlaying(a, 0) && std::chrono::steady_clock::now() < until) {
        MSG msg;
        // The queue is emptied before IsPlaying is asked again, so the windows keep working during
        // the wait. The 10 ms limit on the wait below lets the loop look at the transport again
        // even when no message arrives.
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

} // namespace

// ---- the dialog ----

CDlgAudioCleaning::CDlgAudioCleaning(CWnd* parent) : CObjectPrevNextDialog(IDD_AUDIO_CLEANING, parent) {
    // Done while the object is built, since the template has to be there when DoModal creates the
    // window from its id.
    RegisterDialogTemplate();
    m_hintsHidden = (OptionFlags() & kHintsOption) != 0;
}

// The preview is closed first because it works with the dialog's preview window, slider and time
// display. Each page loses its window before its object is deleted, and its pointer is cleared so
// that nothing can reach it afterwards.
CDlgAudioCleaning::~CDlgAudioCleaning() {
    StopPreview();
    m_tabs.GetListeners().RemoveListener(static_cast<CWOX_TabCtrlListener*>(this));
    for (CACPage*& page : m_pages) {
        if (page && page->GetSafeHwnd())
            page->DestroyWindow();
        delete page;
        page = nullptr;
    }
}

// Empty again once OnOK or OnCancel has settled the chains, as both clear the map.
std::vector<PlayListEntry*> CDlgAudioCleaning::BackedUpObjects() const {
    std::vector<PlayListEntry*> out;
    for (const auto& entry : m_cleaningChains)
        out.push_back(entry.first);
    return out;
}

// Returns the chain the dialog edits for an object, backing the object up on the first call. Later
// calls find the map entry and leave the chains alone; a second backup would take the edited state
// for the original, and Cancel could no longer get back to the state at opening. With `create`
// false it only looks the object up.
IAudioEffect* CDlgAudioCleaning::WorkingChainOf(PlayListEntry* o, bool create) {
    if (!o)
        return nullptr;
    if (auto it = m_cleaningChains.find(o); it != m_cleaningChains.end())
        return it->second.chain;
    if (!create || !PrepareObject(o))
        return nullptr;
    // PrepareObject has noted this before it could make any chains. Asking GetObjectChains at this
    // point would give true for every object, since PrepareObject succeeds only when chains exist.
    const bool hadChains = m_hadChains[o];
    // Each chain of the object is backed up in its place: the object plays the copy, which keeps
    // the chain it replaced for Cancel.
    IAudioEffect** chains = GetObjectChains(o);
    const int32_t count = GetObjectChainCount(o);
    for (int32_t i = 0; i < count; ++i)
        if (chains[i] && !BackupChainSlot(&chains[i]))
            TraceLog("CDlgAudioCleaning: a chain of \"%s\" could not be backed up.\n", o->ple_Name);
    // Read after the loop, because the backup exchanges what is in the slots: before it, slot 0
    // still held the original chain. All slots are backed up, but only the first is kept as the
    // working chain.
    IAudioEffect* chain = GetObjectChain(o, 0);
    m_cleaningChains[o] = {chain, hadChains};
    return chain;
}

// Notes once per object whether it came with chains, then makes the missing ones. Take an object
// without chains: the first call stores false and creates them. Without the count check a second
// call would find those new chains, store true, and Cancel would leave them on the object.
bool CDlgAudioCleaning::PrepareObject(PlayListEntry* o) {
    if (o && !m_hadChains.count(o))
        m_hadChains[o] = GetObjectChains(o) != nullptr;
    return EnsureOrderedChains(o, m_prevNext.arrangement);
}

// Works on the current object only, and gives null until ShowCurrentObject has set a working
// chain. That keeps the pages and the bypass away from an object whose chains have not been backed
// up yet.
IAudioEffect* CDlgAudioCleaning::ChainEffect(int32_t type, bool create) const {
    PlayListEntry* o = m_prevNext.current;
    if (!o || !m_currentChain)
        return nullptr;
    return GetObjectChainEffect(o, type, create, nullptr, m_prevNext.arrangement);
}

// The order matters: control names and subclassed controls come before the skin, the skin before
// the tab buttons that take their look from it, and pages and slider range before the first object
// is shown.
BOOL CDlgAudioCleaning::OnInitDialog() {
    CObjectPrevNextDialog::OnInitDialog();
    for (const auto& n : kSkinNames)
        RegisterControl(n.name, n.id);
    // The handle checks here and below keep a control that is already attached from being
    // subclassed a second time.
    if (!m_tabs.GetSafeHwnd() && GetDlgItem(IDC_AC_TABCTRL))
        m_tabs.SubclassDlgItem(IDC_AC_TABCTRL, this);
    if (!m_preview.GetSafeHwnd() && GetDlgItem(IDC_AC_PREVIEW))
        m_preview.SubclassDlgItem(IDC_AC_PREVIEW, this);
    if (!m_position.GetSafeHwnd() && GetDlgItem(IDC_AC_POS_SLIDER))
        m_position.SubclassDlgItem(IDC_AC_POS_SLIDER, this);
    // Without the skin the dialog closes with the result of Cancel, so OpenAudioCleaningDialog
    // puts the objects' flags back as it does after a real Cancel.
    if (!LoadDialogDescription(kSkinFile, TRUE, nullptr, TRUE)) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    SetControlSkinFont("IDC_TITLE_CAPTION", kCaptionFont);
    for (int id : {IDC_AC_HOME, IDC_AC_REWIND, IDC_AC_FORWARD})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(TRUE);
    EnableToolTips(TRUE);
    // The tabs: skinned buttons that show the tab texts.
    if (m_tabs.GetSafeHwnd()) {
        m_tabs.SetTabOptions(CWOX_TabCtrl::kOptSkinnedButtons | CWOX_TabCtrl::kOptButtonShowsText);
        CRect strip;
        m_tabs.GetClientRect(&strip);
        m_tabs.ModifyStyle(0, TCS_FIXEDWIDTH);
        // The tab control takes the width given here only with TCS_FIXEDWIDTH, hence the style
        // change first. A strip 400 pixels wide gives tabs of 99; the lower bound of 1 covers a
        // strip too narrow to divide.
        m_tabs.SetItemSize(CSize(std::max<int>(strip.Width() / 4 - 1, 1), 0));
        for (int i = 0; i < 4; ++i) {
            if (CWnd* dummy = GetDlgItem(kTabButtons[i]))
                dummy->ShowWindow(SW_HIDE);
            // The tab itself gets no text, as the button laid over it shows the label. m_tabLook
            // is the look that OnControlAnnounced took from the skin, and stays null if none was
            // announced.
            const int index = m_tabs.InsertTab(i, "");
            if (index >= 0)
                MakeTabButton(m_tabs, index, kTabButtons[i], m_tabLook.get(), TabText(i).c_str());
        }
        m_tabs.GetListeners().AddListenerWithMask(static_cast<CWOX_TabCtrlListener*>(this), 0);
        m_tabs.SetCurSel(0);
        CRect area;
        m_tabs.GetClientRect(&area);
        m_tabs.AdjustRect(FALSE, &area);
        // AdjustRect has cut the client area down to the part below the tabs. The margins then
        // turn an area of (0, 20, 300, 300) into (2, 22, 298, 295): two pixels on three sides and
        // five at the bottom.
        area.DeflateRect(2, 2, 2, 5);
        m_pages[0] = new CACDenoiserDehisser(this);
        m_pages[1] = new CACEqualizer(this);
        m_pages[2] = new CACCompressor(this);
        m_pages[3] = new CACStereoFX(this);
        for (CACPage* page : m_pages) {
            // A page whose window could not be made stays in m_pages. OnTabChanged and the
            // destructor therefore test the handle as well as the pointer.
            if (!page->CreatePage(&m_tabs))
                continue;
            page->SetWindowPos(nullptr, area.left, area.top, area.Width(), area.Height(),
                               SWP_NOZORDER | SWP_NOACTIVATE);
            page->ShowWindow(SW_HIDE);
        }
        // Windows sends no TCN_SELCHANGE for a selection set by code, so the first page has to be
        // shown by this call.
        OnTabChanged();
    }
    // Has to come before MarkVisited: showing an object starts the preview, which places the
    // slider from m_rangeStart and m_rangeEnd.
    SetUpPositionSlider();
    MarkVisited(nullptr);
    // Forced, because the constructor has already set m_hintsHidden from the same bit. Unforced,
    // the call would find nothing to change and return before it fills in the hint text, the check
    // mark and the window height.
    ShowHints(!(OptionFlags() & kHintsOption), true);
    m_bypassAll = false;
    ::CheckDlgButton(m_hWnd, IDC_AC_BYPASS_ALL, BST_UNCHECKED);
    SetBypassAll(false);
    return TRUE;
}

// The base class goes first, so that `window` is filled in by the time it is read. Controls that
// yield no tab button look are left as they are. For the others the look is kept for the tabs made
// in OnInitDialog, a later one replacing an earlier one, and the placeholder window is hidden.
void CDlgAudioCleaning::OnControlAnnounced(const CWOX_Sender& sender, const char* section, const char* name,
                                           const RECT& placement, DWORD flags, HWND* window, UINT* id,
                                           const void* templateRecord) {
    CObjectPrevNextDialog::OnControlAnnounced(sender, section, name, placement, flags, window, id,
                                              templateRecord);
    std::unique_ptr<WOXUniButtonTemplate> look = TakeTabButtonTemplate(*this, name, templateRecord);
    if (!look)
        return;
    m_tabLook = std::move(look);
    if (window && *window)
        ::ShowWindow(*window, SW_HIDE);
}

// Brings the pages in line with the selected tab. Without a tab control page 0 counts as selected;
// a selection of -1 hides every page. It can be repeated at no cost to the state, which WM_PAINT
// relies on.
void CDlgAudioCleaning::OnTabChanged() {
    const int now = m_tabs.GetSafeHwnd() ? m_tabs.GetCurSel() : 0;
    for (int i = 0; i < 4; ++i)
        if (CACPage* page = Page(i); page && page->GetSafeHwnd())
            page->ShowWindow(i == now ? SW_SHOW : SW_HIDE);
    m_visiblePage = now;
}

// The owner is compared because only the area of the dialog's own tab control is to be painted
// here.
void CDlgAudioCleaning::OnPaintTabArea(const CWOX_Sender& sender, CDC* dc, const CRect& rect) {
    if (sender.GetOwner() == static_cast<void*>(&m_tabs))
        PaintSkinnedTabArea(dc, m_tabs, rect, DialogBackgroundColour(*this));
}

// OnInitDialog and the step buttons both reach ShowCurrentObject through this method. `previous`
// matters to the base class only, and the result is TRUE even if the object could not be shown.
BOOL CDlgAudioCleaning::MarkVisited(PlayListEntry* previous) {
    CObjectPrevNextDialog::MarkVisited(previous);
    ShowCurrentObject();
    return TRUE;
}

// Moves the whole dialog to the current object. Playback stops before the chains are exchanged
// beneath it, and the backup is made before the pages get their effects, so that what the user
// edits is the copy. The object's name is shown even when no chains can be made for it.
bool CDlgAudioCleaning::ShowCurrentObject() {
    PlayListEntry* o = m_prevNext.current;
    ProjektInfo* a = m_prevNext.arrangement;
    if (!o)
        return false;
    StopTransport();
    const bool chains = PrepareObject(o);
    if (HWND name = ::GetDlgItem(m_hWnd, IDC_PREVNEXT_OBJECT_NAME))
        ::SetWindowTextA(name, o->ple_Name);
    if (!chains)
        return false;
    m_currentChain = WorkingChainOf(o, true);
    if (!m_currentChain)
        return false;
    // The play range is the object.
    if (a) {
        // Cursor entry 1 goes to the object's start and entry 2 to its end. Both entries and the
        // range belong to the arrangement, not to the dialog; OpenAudioCleaningDialog notes them
        // beforehand and writes them back afterwards.
        a->RangeInfo.ri_Left = o->ple_StartZeit;
        a->RangeInfo.ri_Right = o->ple_EndZeit;
        for (int i = 0; i < 2; ++i)
            if (MarkerListEntry* m = FindCursorEntry(a, i + 1, nullptr))
                MoveCursorEntry(a, m, i == 0 ? o->ple_StartZeit : o->ple_EndZeit, -1,
                                MCE_NO_FRAME | MCE_NO_LINKED, nullptr);
        TransportMoveCursor(a, o->ple_StartZeit);
    }
    StartPreview();
    HandEffectsToPages();
    // The newly shown object has effects of its own that know nothing of the check box, so a
    // bypass that is on has to be set on them too.
    if (m_bypassAll)
        SetBypassAll(true);
    for (int id : {IDOK, IDC_AC_FORWARD, IDC_PREVNEXT_OBJECT_NAME})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(TRUE);
    return true;
}

// The casts depend on the page order set up in OnInitDialog. The first page is refreshed as soon
// as one of its three effects exists, and is then given null for those that do not.
void CDlgAudioCleaning::HandEffectsToPages() {
    IAudioEffect* declipper = ChainEffect(kDeclipper);
    IAudioEffect* denoiser = ChainEffect(kDenoiser);
    IAudioEffect* dehisser = ChainEffect(kDehisser);
    IAudioEffect* equaliser = ChainEffect(kEqualiser);
    IAudioEffect* compressor = ChainEffect(kCompressor);
    IAudioEffect* stereo = ChainEffect(kStereo);
    // A page whose effect is missing keeps what it had.
    if (auto* p = static_cast<CACDenoiserDehisser*>(Page(0)); p && (denoiser || dehisser || declipper))
        p->SetEffects(denoiser, dehisser, declipper);
    if (auto* p = static_cast<CACEqualizer*>(Page(1)); p && equaliser)
        p->SetEffect(equaliser);
    if (auto* p = static_cast<CACCompressor*>(Page(2)); p && compressor)
        p->SetEffect(compressor);
    if (auto* p = static_cast<CACStereoFX*>(Page(3)); p && stereo)
        p->SetEffect(stereo);
}

// Reaches only the current object, and looks the effects up without creating them, so that ticking
// the box adds nothing to a chain. m_bypassAll carries the state over to the next object shown.
// Returns the state before the call.
bool CDlgAudioCleaning::SetBypassAll(bool on) {
    const bool before = m_bypassAll;
    m_bypassAll = on;
    ::CheckDlgButton(m_hWnd, IDC_AC_BYPASS_ALL, on ? BST_CHECKED : BST_UNCHECKED);
    for (int32_t type : {kDeclipper, kDenoiser, kDehisser, kEqualiser, kCompressor, kStereo})
        if (IAudioEffect* e = ChainEffect(type, false))
            e->SetBypass(on);
    return before;
}

void CDlgAudioCleaning::ApplyFromObject(PlayListEntry* source) {
    // "Appliquer à partir du dernier": the previous object's effects copied into this one's chain.
    auto it = source ? m_cleaningChains.find(source) : m_cleaningChains.end();
    PlayListEntry* o = m_prevNext.current;
    if (it == m_cleaningChains.end() || !o || !m_currentChain)
        return;
    for (int32_t type : kCopyList) {
        IAudioEffect* from = GetObjectChainEffect(source, type, false, nullptr, m_prevNext.arrangement);
        // Effects are not created on either side: a type is copied only where both objects already
        // have it.
        IAudioEffect* to = ChainEffect(type, false);
        if (from && to)
            to->CopyEffectSettings(from, 0);
    }
    o->ple_Flags |= kObjectEdited;
    // The pages are handed their effects again after the copy, so that they do not go on with the
    // settings from before it.
    HandEffectsToPages();
}

// The opposite direction to ApplyFromObject: the current object's settings go to the target. The
// current object itself is refused, as it would be copied onto itself.
void CDlgAudioCleaning::ApplyToObject(PlayListEntry* target) {
    if (!target || target == m_prevNext.current || !PrepareObject(target))
        return;
    // The object is backed up first, so that Cancel puts it back.
    WorkingChainOf(target, true);
    for (int32_t type : kCopyList) {
        IAudioEffect* from = ChainEffect(type, false);
        // The effect is created in the target only if the current object has one to copy from;
        // otherwise the target's chain gains nothing.
        IAudioEffect* to =
            GetObjectChainEffect(target, type, from != nullptr, nullptr, m_prevNext.arrangement);
        if (from && to)
            to->CopyEffectSettings(from, 0);
    }
    target->ple_Flags |= kObjectEdited;
}

// Copies the current object's effects to the other sounding objects on all tracks. False means
// that nothing was changed, either for want of an arrangement or object or because the question
// was not answered with 1. `ask` false leaves the question out.
bool CDlgAudioCleaning::ApplyToAllObjects(bool ask) {
    ProjektInfo* a = m_prevNext.arrangement;
    PlayListEntry* current = m_prevNext.current;
    if (!a || !current)
        return false;
    if (ask && AskQuestion(LoadResString(IDS_AC_CONTINUE_QUESTION), IDS_AC_CONTINUE, IDS_AC_CANCEL,
                           MB_ICONQUESTION) != 1)
        return false;
    BeginWaitCursor();
    auto* noisePage = static_cast<CACDenoiserDehisser*>(Page(0));
    const CDsp_ComboBox* prints = noisePage ? noisePage->List(1206) : nullptr;
    // Read once before the loop, since the same choice is applied to every object. -1 stands for
    // no selection or no list; 0 is a valid preset.
    const int printPreset = prints ? prints->SelectedPreset() : -1;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            // The test for sound comes before PrepareObject, so that objects without sound are not
            // given chains. The current object is left out because it is the source.
            if (o == current || !HasSound(o) || !PrepareObject(o))
                continue;
            // Backed up before it changes: Cancel gives every object touched its chains back.
            WorkingChainOf(o, true);
            for (int32_t type : kApplyAllList) {
                IAudioEffect* source = ChainEffect(type, false);
                // Where the source lacks an effect the target's own is neither created nor
                // altered.
                IAudioEffect* target = source ? GetObjectChainEffect(o, type, true, nullptr, a) : nullptr;
                if (!target)
                    continue;
                if (IsDenoiserType(type)) {
                    // Command 2 fills in the source's name and command 1 hands it to the target.
                    // The buffer starts empty, so a source that writes nothing passes nothing on.
                    // This and the preset come before CopyEffectSettings, which gives the source's
                    // current settings the last word.
                    char name[264] = "";
                    if (source->Command(2, name) == 0 && name[0])
                        target->Command(1, name);
                    if (printPreset >= 0) {
                        target->ApplyPreset(printPreset, 0, 0);
                        target->SetBypass(false);
                    }
                }
                target->CopyEffectSettings(source, 0);
                // Switched off first and on again only if the source is active, so the target ends
                // up in the source's state whatever the copying left behind. The bypass is then
                // cleared, because the source may be bypassed merely by the dialog's temporary
                // check box.
                target->SetActive(false);
                if (source->IsActive(true))
                    target->SetActive(true);
                target->SetBypass(false);
            }
            o->ple_Flags |= kObjectEdited;
        }
    EndWaitCursor();
    RedrawDirtyTrackViews(a);
    return true;
}

void CDlgAudioCleaning::StopTransport() {
    if (CWnd* play = GetDlgItem(IDC_AC_PLAY))
        play->Invalidate();
    if (ProjektInfo* a = m_prevNext.arrangement; a && IsPlaying(a, 0))
        TransportStop(a);
}

void CDlgAudioCleaning::TogglePlay() {
    ProjektInfo* a = m_prevNext.arrangement;
    if (!a)
        return;
    if (IsPlaying(a, 0))
        TransportStop(a);
    else
        TransportPlay(a);
}

// Playback has to stop before the chains are touched. The bypass is lifted while the working chain
// is still known: it sits in the effects themselves, and would otherwise stay on in the chains the
// object keeps.
void CDlgAudioCleaning::OnOK() {
    StopTransport();
    WaitForTransportStop(m_prevNext.arrangement);
    SetBypassAll(false);
    if (PlayListEntry* o = m_prevNext.current)
        o->ple_Flags |= kObjectEdited;
    // The changes stay: the backups go.
    for (const auto& entry : m_cleaningChains) {
        PlayListEntry* object = entry.first;
        IAudioEffect** chains = GetObjectChains(object);
        // The working copies stay in their slots; only the originals held for Cancel are given up.
        for (int32_t i = 0, n = GetObjectChainCount(object); chains && i < n; ++i)
            if (chains[i])
                RemoveEffectBackup(chains[i]);
    }
    if (ProjektInfo* a = m_prevNext.arrangement) {
        // Follows the loop above, so the undo step is taken with the backups already gone.
        PushUndoProjekt(a);
        IncProjektChangeCount(a);
    }
    // With the map empty and no working chain, ChainEffect gives null from here on and
    // BackedUpObjects has nothing to list.
    m_cleaningChains.clear();
    m_currentChain = nullptr;
    CObjectPrevNextDialog::OnOK();
}

void CDlgAudioCleaning::DetachPages() {
    // The pages let go of the effects before the chains holding them are put back or freed.
    if (auto* p = static_cast<CACDenoiserDehisser*>(Page(0)))
        p->SetEffects(nullptr, nullptr, nullptr);
    if (auto* p = static_cast<CACEqualizer*>(Page(1)))
        p->SetEffect(nullptr);
    if (auto* p = static_cast<CACCompressor*>(Page(2)))
        p->SetEffect(nullptr);
    if (auto* p = static_cast<CACStereoFX*>(Page(3)))
        p->SetEffect(nullptr);
}

// Takes back the work on every object in the map, not just the one shown. The bypass is lifted
// first, while ChainEffect still finds the effects, and the pages are detached before the first
// chain is put back.
void CDlgAudioCleaning::OnCancel() {
    StopTransport();
    WaitForTransportStop(m_prevNext.arrangement);
    SetBypassAll(false);
    DetachPages();
    for (const auto& [object, working] : m_cleaningChains) {
        // The mark is set here as well, since giving the chains back is itself a change to the
        // object. OpenAudioCleaningDialog lets this bit through when it restores the flags.
        object->ple_Flags |= kObjectEdited;
        IAudioEffect** chains = GetObjectChains(object);
        // A slot whose backup could not be made has none to return to and keeps its chain;
        // HasBackup tells the two cases apart.
        for (int32_t i = 0, n = GetObjectChainCount(object); chains && i < n; ++i)
            if (chains[i] && chains[i]->HasBackup())
                RestoreChainSlot(&chains[i]);
        // Chains the dialog made for an object without any go again.
        if (!working.hadChains)
            FreeObjectAudioFX(object);
    }
    m_cleaningChains.clear();
    m_currentChain = nullptr;
    CObjectPrevNextDialog::OnCancel();
}

void CDlgAudioCleaning::ShowHints(bool show, bool force) {
    CRect dialog;
    GetWindowRect(&dialog);
    // Measured once, on the first call, while the window still has its full height; a later
    // measurement might take the compact height for the full one. With the dialog's top at 100,
    // the frame's bottom at 500 and an OK button 24 high, the compact height is 400 + 24 + 8 =
    // 432.
    if (m_fullHeight < 0) {
        m_fullHeight = dialog.Height();
        CWnd* frame = GetDlgItem(1227);
        CWnd* ok = GetDlgItem(IDOK);
        if (frame && ok) {
            CRect f, b;
            frame->GetWindowRect(&f);
            ok->GetWindowRect(&b);
            m_compactHeight = f.bottom - dialog.top + b.Height() + 8;
        } else {
            m_compactHeight = m_fullHeight;
        }
        if (CWnd* client = GetDlgItem(4285)) {
            CRect c;
            client->GetWindowRect(&c);
            m_hintFrameHeight = c.Height();
        }
    }
    // Nothing to do when the wanted state is already there: show true with m_hintsHidden false
    // ends here unless forced.
    if (!force && show == !m_hintsHidden)
        return;
    m_hintsHidden = !show;
    ::CheckDlgButton(m_hWnd, IDC_AC_HIDE_HINTS, m_hintsHidden ? BST_CHECKED : BST_UNCHECKED);
    if (show) {
        OptionFlags() &= ~kHintsOption;
        std::string text;
        // Texts that are missing or empty are passed over, so they leave no gap; the others are
        // each followed by a blank line.
        for (UINT id = 2064; id <= 2068; ++id) {
            const std::string line = LoadResText(id);
            if (!line.empty())
                text += line + "\r\n\r\n";
        }
        SetDlgItemText(IDC_AC_HINT_TEXT, text.c_str());
    } else {
        OptionFlags() |= kHintsOption;
    }
    SetDlgItemText(IDC_AC_SHOW_HINTS, show ? "<<" : ">>");
    // Only the height changes. The window is centred again afterwards, as it would otherwise grow
    // and shrink from its top edge.
    SetWindowPos(nullptr, 0, 0, dialog.Width(), show ? m_fullHeight : m_compactHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();
}

// ---- preview and transport ----

void CDlgAudioCleaning::SetUpPositionSlider() {
    ProjektInfo* a = m_prevNext.arrangement;
    if (!m_position.GetSafeHwnd() || !a)
        return;
    m_rangeStart = GetStartOfFirstObject(a);
    // At least one sample long, so that an arrangement without any length still gives a valid
    // range.
    m_rangeEnd = std::max(GetEndOfLastObject(a, 0), m_rangeStart + 1);
    CRect r;
    m_position.GetClientRect(&r);
    const RECT borders{7, 1, 7, 1};
    // One unit per sample up to the limit. A range from 0 to 500 gives 499 units; one from 0 to
    // 320001 has 320000 steps, is held at 32000 units and so moves 10 samples per unit.
    const int units = std::min(std::max(m_rangeEnd - 1 - m_rangeStart, 1), kSliderUnits);
    m_position.InitWithBorders(IDC_AC_POS_SLIDER, units, 0, 0, this, nullptr, QVF_HORIZONTAL, 0, 0, r.Width(),
                               r.Height(), &borders);
}

// May be called with no preview open, which happens when StartPreview, WM_DESTROY and the
// destructor follow one another.
void CDlgAudioCleaning::StopPreview() {
    if (m_video) {
        m_video->Close();
        m_video.reset();
    }
}

// The player is made anew for each object shown, since it is given the current object when it is
// constructed.
void CDlgAudioCleaning::StartPreview() {
    StopPreview();
    ProjektInfo* a = m_prevNext.arrangement;
    if (!a || !m_preview.GetSafeHwnd())
        return;
    HDC dc = ::GetDC(m_preview.GetSafeHwnd());
    if (!dc)
        return;
    RECT client;
    m_preview.GetClientRect(&client);
    m_video = std::make_unique<CVideo>(m_preview.GetSafeHwnd(), dc, client, a, m_prevNext.current,
                                       m_rangeStart, m_rangeEnd);
    if (m_position.GetSafeHwnd())
        m_video->SetPositionFader(&m_position, m_rangeEnd - 1);
    m_video->SetTimeDisplay(::GetDlgItem(m_hWnd, IDC_AC_TIME_DISPLAY));
    m_video->SetSourceKind(PREVIEW_PLAYER_SOURCE_TRANSPORT);
    if (m_prevNext.current) {
        const int32_t at = m_prevNext.current->ple_StartZeit;
        // Places the slider at the object's start. With a range from 0 to 320001 and a maximum of
        // 32000, a start of 160000 gives 16000. The product is formed in double because 160000 *
        // 32000 does not fit in 32 bits. The range check avoids a division by zero.
        if (m_position.GetSafeHwnd() && m_rangeEnd - 1 > m_rangeStart)
            m_position.SetPosSilent(
                int(double(at - m_rangeStart) * m_position.GetMax() / (m_rangeEnd - 1 - m_rangeStart)));
        m_video->ShowFrameAt(at);
    }
}

// Winds for as long as the button is held. m_shuttleMode records who runs the shuttle: 3 for
// rewind, 4 for forward, 5 for a drag of the position slider, 0 for nobody.
void CDlgAudioCleaning::OnHoldButton(int id, bool down) {
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    const int mode = id == IDC_AC_FORWARD ? 4 : 3;
    if (down) {
        shuttle.EndShuttleAction();
        shuttle.Stop();
        if (m_prevNext.arrangement && shuttle.Start(nullptr, 0)) {
            shuttle.SetSpeed(id == IDC_AC_FORWARD ? 2.0 : -2.0);
            m_shuttleMode = mode;
        }
    } else if (m_shuttleMode == mode) {
        // Only the mode this button started ends here.
        shuttle.Stop();
        m_shuttleMode = 0;
    }
}

BOOL CDlgAudioCleaning::PreTranslateMessage(MSG* msg) {
    // A button reports a click only on release, so holding has to be read from the mouse messages.
    // The button captures the mouse while pressed, which is why the release arrives here even if
    // the pointer has left it. The message still goes on to the base class, so the button draws as
    // usual.
    if (msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONUP) {
        const int id = ::GetDlgCtrlID(msg->hwnd);
        if (::GetParent(msg->hwnd) == m_hWnd && (id == IDC_AC_REWIND || id == IDC_AC_FORWARD) &&
            ::IsWindowEnabled(msg->hwnd))
            OnHoldButton(id, msg->message == WM_LBUTTONDOWN);
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_SPACE) {
        // The space bar plays or stops the arrangement, wherever the focus is in the dialog.
        TogglePlay();
        // Not passed on: a focused button or check box would take the space bar as a click too.
        return TRUE;
    }
    return CObjectPrevNextDialog::PreTranslateMessage(msg);
}

BOOL CDlgAudioCleaning::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_AC_PLAY:
            TogglePlay();
            return TRUE;
        case IDC_AC_STOP:
            StopTransport();
            return TRUE;
        case IDC_AC_HOME:
            // Goes to the start of the arrangement's first object, not of the object being edited.
            if (m_prevNext.arrangement && m_prevNext.current)
                TransportMoveCursor(m_prevNext.arrangement, GetStartOfFirstObject(m_prevNext.arrangement));
            return TRUE;
        case IDC_AC_FORWARD:
        case IDC_AC_REWIND:
            // The press and release were dealt with in PreTranslateMessage; the click that follows
            // is merely used up.
            return TRUE;
        case IDC_AC_BYPASS_ALL:
            SetBypassAll(::IsDlgButtonChecked(m_hWnd, IDC_AC_BYPASS_ALL) == BST_CHECKED);
            return TRUE;
        case IDC_AC_APPLY_TO_ALL:
            ApplyToAllObjects(true);
            return TRUE;
        case IDC_AC_HIDE_HINTS:
            ShowHints(false, false);
            return TRUE;
        case IDC_AC_SHOW_HINTS:
            // Acts as a switch: hidden hints are shown and shown ones hidden.
            ShowHints(m_hintsHidden, false);
            return TRUE;
        case IDC_AC_TITLE_X:
            OnCancel();
            return TRUE;
        default:
            break;
        }
    }
    if (code == BN_CLICKED && (id == IDC_PREVNEXT_NEXT || id == IDC_PREVNEXT_PREV)) {
        // The base class does the stepping. The comparison keeps a step that leads nowhere from
        // stopping playback and starting the preview afresh.
        PlayListEntry* before = m_prevNext.current;
        const BOOL handled = CObjectPrevNextDialog::OnCommand(wParam, lParam);
        if (m_prevNext.current != before)
            MarkVisited(before);
        return handled;
    }
    return CObjectPrevNextDialog::OnCommand(wParam, lParam);
}

BOOL CDlgAudioCleaning::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
    if (nm && m_tabs.GetSafeHwnd() && nm->hwndFrom == m_tabs.GetSafeHwnd() &&
        nm->code == static_cast<UINT>(TCN_SELCHANGE)) {
        OnTabChanged();
        return TRUE;
    }
    if (nm && nm->code == static_cast<UINT>(TTN_NEEDTEXT)) {
        auto* tip = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        const HWND name = ::GetDlgItem(m_hWnd, IDC_PREVNEXT_OBJECT_NAME);
        // A tooltip names its tool either by window handle or by control id, depending on the
        // flag; both are brought to a handle for the comparison.
        const HWND tool = (tip->uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tip->hdr.idFrom)
                                                       : ::GetDlgItem(m_hWnd, int(tip->hdr.idFrom));
        if (name && tool == name) {
            const std::string text = ObjectNameTip(m_prevNext.current ? m_prevNext.current->ple_Name : "");
            // szText holds 80 characters, hence 79 and the terminator. The text is copied there
            // because the local string is gone by the time the tooltip draws.
            std::snprintf(tip->szText, sizeof tip->szText, "%.79s", text.c_str());
            tip->lpszText = tip->szText;
            return TRUE;
        }
    }
    return CObjectPrevNextDialog::OnNotify(wParam, lParam, result);
}

LRESULT CDlgAudioCleaning::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    ProjektInfo* a = m_prevNext.arrangement;
    switch (message) {
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) == m_position.GetSafeHwnd() && a) {
            CTransportShuttleButtons& shuttle = GetTransportShuttle();
            const int code = LOWORD(wParam);
            // The first message of a drag takes over the shuttle and holds it at speed 0. The test
            // for mode 5 lets this happen once per drag; a repeat would save the 0.0 just set and
            // lose the speed to return to.
            if (code != SB_THUMBPOSITION && m_position.IsDragging() && m_shuttleMode != 5) {
                shuttle.EndShuttleAction();
                shuttle.Stop();
                m_savedSpeed = shuttle.GetSpeed();
                shuttle.SetSpeed(0.0);
                m_shuttleMode = 5;
            } else if ((code == SB_ENDSCROLL || code == SB_THUMBPOSITION) && m_shuttleMode == 5) {
                shuttle.SetSpeed(m_savedSpeed);
                shuttle.Stop();
                m_shuttleMode = 0;
            }
            const int64_t at = SliderToPosition(m_position.GetPos(), m_position.GetMin(), m_position.GetMax(),
                                                m_rangeStart, m_rangeEnd, m_prevNext.current != nullptr);
            // A negative result means there is no position to go to. Otherwise the shuttle and the
            // cursor both follow at every message, so the picture keeps up with the drag.
            if (at >= 0) {
                GetTransportShuttle().SetPosition(static_cast<int32_t>(at));
                TransportMoveCursor(a, static_cast<int32_t>(at));
            }
            return 0;
        }
        break;
    case WM_PAINT:
        // Sets the visibility of the pages right on each repaint, before the base class paints.
        OnTabChanged();
        break;
    case WM_MOVE:
        // Windows sends no WM_MOVE to a child when its parent moves, so the preview is told here.
        if (m_preview.GetSafeHwnd())
            m_preview.SendMessage(WM_MOVE, wParam, lParam);
        break;
    case WM_DESTROY:
        // The preview's window still exists at this point, as children are destroyed after the
        // parent has received WM_DESTROY.
        StopPreview();
        break;
    default:
        break;
    }
    return CObjectPrevNextDialog::WindowProc(message, wParam, lParam);
}

// ---- opening ----

CDlgAudioCleaning* GetOpenAudioCleaningDialog() {
    // Null except while DoModal runs. The dialog lives on the stack of OpenAudioCleaningDialog, so
    // the pointer must not be kept.
    return g_open;
}

// Runs the dialog from start to finish and puts cursors and range back whatever the outcome. True
// tells only that the dialog was run, with OK or Cancel alike; false means no arrangement or no
// usable object.
bool OpenAudioCleaningDialog(ProjektInfo* a, PlayListEntry* object) {
    if (!a) {
        ShowMessageByID(IDS_AC_NO_ARRANGEMENT, MB_ICONEXCLAMATION);
        return false;
    }
    PlayListEntry* o = HasSound(object) ? object : nullptr;
    if (!o) {
        SampleInfo* first = modelwalk::FirstTrack(a);
        PlayListEntry* x = first ? modelwalk::FirstObject(first) : nullptr;
        // Only the very first object is tried as a substitute. Its flag is set before the flag
        // words are noted below, so it survives a Cancel.
        if (x && !modelwalk::IsKind(x, 0x4000u) && HasSound(x)) {
            x->ple_Flags |= 0x1u;
            o = x;
        }
    }
    if (!o) {
        ShowMessageByID(IDS_AC_NO_OBJECT, MB_ICONEXCLAMATION);
        return false;
    }
    StopPlayback();
    MarkerListEntry* start = FindCursorEntry(a, 1, nullptr);
    MarkerListEntry* end = FindCursorEntry(a, 2, nullptr);
    // Where a cursor entry is missing the edge of the range stands in for it. All four values are
    // needed later because ShowCurrentObject overwrites them for each object shown.
    const int32_t startAt = start ? start->mle_StartSample : a->RangeInfo.ri_Left;
    const int32_t endAt = end ? end->mle_StartSample : a->RangeInfo.ri_Right;
    const int32_t left = a->RangeInfo.ri_Left, right = a->RangeInfo.ri_Right;
    // The cursor stays only if it lies inside the object. For one from 1000 to 5000 a cursor at
    // 3000 is kept, while 500, 5000 or 6000 sends it to 1000.
    TransportMoveCursor(a, o->ple_StartZeit >= startAt || startAt >= o->ple_EndZeit ? o->ple_StartZeit
                                                                                    : startAt);
    // What Cancel gives back beside the effect chains: the objects' flag words as the dialog found
    // them (stepping, playing and selecting leave their marks there), the redraw mark excepted.
    std::unordered_map<PlayListEntry*, uint32_t> flags;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* x = modelwalk::FirstObject(t); x; x = modelwalk::NextObject(x))
            flags.emplace(x, x->ple_Flags);
    CDlgAudioCleaning dialog(AfxGetMainWnd());
    g_open = &dialog;
    dialog.InitPrevNext(a, o, AC_STEP_MASK, PREVNEXT_MULTI_MODE, nullptr);
    const INT_PTR result = dialog.DoModal();
    g_open = nullptr;
    // A word noted as 0x1 that now reads 0x803 becomes 0x801: the old bits return and only the
    // redraw mark is taken over. Objects that were not there at opening have no entry and are left
    // alone.
    if (result == IDCANCEL)
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* x = modelwalk::FirstObject(t); x; x = modelwalk::NextObject(x))
                if (const auto kept = flags.find(x); kept != flags.end())
                    x->ple_Flags = kept->second | (x->ple_Flags & kObjectEdited);
    // The entries are looked up again instead of using the earlier pointers, as the marker list
    // may have changed while the dialog was open.
    if ((start = FindCursorEntry(a, 1, nullptr)) != nullptr)
        MoveCursorEntry(a, start, startAt, -1, MCE_NO_LINKED, nullptr);
    if ((end = FindCursorEntry(a, 2, nullptr)) != nullptr)
        MoveCursorEntry(a, end, endAt, -1, MCE_NO_END_LINK, nullptr);
    // Written after the cursors, so that moving them cannot leave its own values in the range.
    a->RangeInfo.ri_Left = left;
    a->RangeInfo.ri_Right = right;
    RedrawDirtyTrackViews(a);
    RedrawCurrentFrame(a);
    return true;
}

// ---- the document's command ----

namespace {

CDocumentNeighbourTakeover g_neighbours; // set at start-up

// Sends a tool command to its dialog. The wizard commands need an object with a source; without
// one they fall through to the last line like any unknown id and are passed on.
void AudioTool(ProjektInfo* arrangement, PlayListEntry* object, UINT id) {
    if (id == 33472) {
        OpenAudioCleaningDialog(arrangement, object);
        return;
    }
    if (id == 33147) {
        OpenGaterDialog(arrangement);
        return;
    }
    if (id == 33427) {
        OpenLoopFinder(arrangement);
        return;
    }
    // The BPM and bar wizard on the object's source: 34177 works on its beat markers.
    if ((id == 33625 || id == 34177) && object && object->ple_PI) {
        bpm::OpenBPMWizzard(object->ple_PI, arrangement, id == 34177, 0);
        return;
    }
    CallDocNeighbour(g_neighbours.Before().audioTool, "tempo, beat and cleaning tools", id, arrangement, object, id);
}

// A null name is turned into an empty one before the lookup.
bool LoadPrintOfTheFolder(IAudioEffect* denoiser, const char* name) {
    return audiocleaning::LoadStoredNoisePrint(denoiser, audiocleaning::NoisePrintFolder(), name ? name : "");
}

// The system's colour box, fully open, from the colour given.
bool ChooseColourInBox(COLORREF* colour) {
    if (!colour)
        return false;
    // CC_RGBINIT is what makes the box open on the given colour. If the user cancels, the caller's
    // colour is left untouched.
    CColorDialog box(*colour, CC_FULLOPEN | CC_RGBINIT, AfxGetMainWnd());
    if (box.DoModal() != IDOK)
        return false;
    *colour = box.GetColor();
    return true;
}

} // namespace

void RegisterAudioCleaningServices() {
    RegisterFreehandModeChooserTemplate();
    // A colour requester another part gave stays; else the colour box answers.
    const auto colour = GetDocumentNeighbours().chooseColour;
    // The noise print loader is set only when the handlers were taken, and
    // UnregisterAudioCleaningServices clears it only when they were given back, so the two stay
    // paired.
    if (g_neighbours.Take(&DocumentNeighbours::audioTool, &AudioTool, &DocumentNeighbours::chooseColour,
                          colour ? colour : &ChooseColourInBox))
        SetNoisePrintLoader(&LoadPrintOfTheFolder);
}

void UnregisterAudioCleaningServices() {
    if (g_neighbours.GiveBack())
        SetNoisePrintLoader(nullptr);
}
