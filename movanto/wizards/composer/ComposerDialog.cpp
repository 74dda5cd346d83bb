// The composer's dialog.
#include "wizards/composer/ComposerDialog.h"

#include "ExplorerV3/ExplorerAccess.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "dialogs/TimeFormatting.h"
#include "model/ArrangementLength.h"
#include "model/ModelFileServices.h"
#include "model/ObjectList.h"
#include "model/CursorStepping.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/TimelineColors.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "titles/Transitions.h"
#include "video/CVideoEngineOptionsDialog.h"
#include "views/ArrangerView.h"
#include "views/DocCommands.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "wizards/composer/ComposerBridge.h"
#include "wizards/composer/ComposerEngine.h"
#include "wizards/composer/ComposerRecords.h"
#include "model/ProjektConstruction.h"
#include "wizards/composer/ComposerStyles.h"

#include <win32/dialog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Set by OpenComposer once the window exists, and cleared by CloseComposer or by the destructor.
// While it is set, a second dialog is not made; the free functions at the end of the file reach
// the dialog through it.
CEmotionControlDlg* g_composer = nullptr; // GUI thread only

// Bounds the index into a style's limits and previews: callers test the selected list row against
// it before they use it there.
constexpr int kEmotionMax = 6;
// The catalogue's request for more styles: its size and content kind.
constexpr int32_t kShopRequestSize = 308;
constexpr int32_t kShopRequestKind = 17;

// Video, picture, title or video-effect objects: cuts the music's beats can take.
bool HasVisualObjects(ProjektInfo* a) {
    // Objects without a sample are passed over, and the first hit ends the walk. An empty
    // arrangement answers false, so OnOK leaves its cuts alone.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o->ple_Sample && (o->ple_Sample->si_Flags & 0x16010u))
                return true;
    return false;
}

// Every object deselected, then the first one (tracks in order, objects in order) that ends after
// the position selected and answered; null when none does.
PlayListEntry* SelectFirstObjectEndingAfter(ProjektInfo* a, int32_t position) {
    // The walk goes on after the object is found, because the objects behind it must still lose
    // their selection.
    PlayListEntry* found = nullptr;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            o->ple_Flags &= ~PLE_SELECTED;
            // The end is exclusive here: an object from 0 to 1000 is found for position 999, but
            // for position 1000 the search goes on to the next one.
            if (!found && o->ple_EndZeit > position)
                found = o;
        }
    // Selected only after the loop, since the loop clears the flag on each object it visits, the
    // found one included.
    if (found)
        found->ple_Flags |= PLE_SELECTED;
    return found;
}

// Does nothing when the control is missing, so callers needn't check for it. A string id the
// loader can't find gives an empty text.
void SetText(HWND dialog, int id, UINT stringId) {
    if (HWND item = ::GetDlgItem(dialog, id))
        ::SetWindowTextA(item, LoadResStringDefault(stringId, ""));
}

} // namespace

// OK and Cancel have no entries because MFC routes them to the virtual OnOK and OnCancel. The
// automatic adjustment box has none either: its state is read once, in OnOK.
BEGIN_MESSAGE_MAP(CEmotionControlDlg, CWOXRuvi_BeautyDialog)
ON_CBN_SELCHANGE(IDC_ECA_STYLES, &CEmotionControlDlg::OnStyleChanged)
ON_BN_CLICKED(IDC_ECA_ADD_EMOTION, &CEmotionControlDlg::OnAddEmotion)
ON_BN_CLICKED(IDC_ECA_REMOVE_EMOTION, &CEmotionControlDlg::OnRemoveEmotion)
ON_BN_CLICKED(IDC_ECA_CREATE, &CEmotionControlDlg::OnCreate)
ON_BN_CLICKED(IDC_ECA_PREVIEW, &CEmotionControlDlg::OnPreview)
ON_BN_CLICKED(IDC_ECA_AUTO_PREVIEW, &CEmotionControlDlg::OnAutoPreview)
ON_LBN_SELCHANGE(IDC_ECA_EMOTIONS, &CEmotionControlDlg::OnEmotionChanged)
ON_BN_CLICKED(IDC_ECA_BETWEEN_MARKERS, &CEmotionControlDlg::OnBetweenMarkers)
ON_BN_CLICKED(IDC_ECA_VARY_SELECTED, &CEmotionControlDlg::OnVarySelected)
ON_WM_DESTROY()
ON_WM_PAINT()
ON_MESSAGE(WM_QUERYDRAGICON, &CEmotionControlDlg::OnQueryDragIcon)
END_MESSAGE_MAP()

CEmotionControlDlg::CEmotionControlDlg(ProjektInfo* arrangement, CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_COMPOSER, parent), m_arrangement(arrangement) {
    // Owned by the dialog and deleted in the destructor, after the engine.
    m_bridge = new CECAWrapper(arrangement);
    // The same object is handed over twice because it implements both of the engine's interfaces,
    // the one for the style arrangement and the one for the user's.
    GetComposerEngine()->AttachBridge(m_bridge, m_bridge);
}

CEmotionControlDlg::~CEmotionControlDlg() {
    // The engine first: it closes the style arrangement through the bridge.
    DestroyComposerEngine();
    delete m_bridge;
    m_bridge = nullptr;
    FreeStyles(m_styles);
    // CloseComposer has already cleared the pointer when it comes this way; after OK or Cancel it
    // is cleared here. The comparison keeps a dialog that never became the current one from
    // clearing another's entry.
    if (g_composer == this)
        g_composer = nullptr;
}

void CEmotionControlDlg::RegisterTemplate() {
    // The template is registered once per process, however often the composer is opened.
    static bool done = false;
    if (done)
        return;
    done = true;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.caption = "Cadenzo";
    t.cx = 300;
    t.cy = 230;
    t.AddItem("Static", "1 Sélectionnez un style", WS_VISIBLE, -1, 8, 6, 140, 10);
    // There is no CBS_SORT: the rows must keep the order of m_styles, because the selected row is
    // used directly as an index into it.
    t.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, IDC_ECA_STYLES, 8, 18,
              140, 120);
    t.AddItem("Static", "2 Ambiances", WS_VISIBLE, -1, 8, 36, 140, 10);
    // LBS_NOTIFY is what makes the list send LBN_SELCHANGE to OnEmotionChanged. LBS_SORT is left
    // out since the row number serves as the emotion's index.
    t.AddItem("ListBox", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | LBS_NOTIFY | WS_VSCROLL, IDC_ECA_EMOTIONS,
              8, 48, 140, 70);
    t.AddItem("Button", "automatique", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IDC_ECA_AUTO_PREVIEW, 8,
              122, 70, 12);
    t.AddItem("Button", "Préécouter", WS_VISIBLE | WS_TABSTOP, IDC_ECA_PREVIEW, 86, 120, 62, 14);
    t.AddItem("Button", "Ajouter une ambiance", WS_VISIBLE | WS_TABSTOP, IDC_ECA_ADD_EMOTION, 156, 18, 136,
              14);
    t.AddItem("Button", "Suppr. une ambiance", WS_VISIBLE | WS_TABSTOP, IDC_ECA_REMOVE_EMOTION, 156, 36, 136,
              14);
    t.AddItem("Button", "Appliquer uniquement entre les marqueurs de début et de fin",
              WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE, IDC_ECA_BETWEEN_MARKERS, 156, 54, 136,
              20);
    // Made without WS_VISIBLE: varying makes sense only once there is a composition, so OnCreate
    // shows the box and OnStyleChanged hides it again.
    t.AddItem("Button", "Varier uniquement l'ambiance sélectionnée", BS_AUTOCHECKBOX | BS_MULTILINE,
              IDC_ECA_VARY_SELECTED, 156, 76, 136, 20);
    t.AddItem("Button", "Ajustement automatiquement des segments",
              WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE, IDC_ECA_AUTO_ADJUST, 156, 98, 136,
              20);
    t.AddItem("Button", "Appliquer style (aperçu)", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
              IDC_ECA_CREATE, 156, 120, 136, 14);
    t.AddItem("Static", "00:00:00:00", WS_VISIBLE, IDC_ECA_POS_TEXT, 8, 140, 80, 10);
    // The position fader (the skin's, or the dialog's own) stands at x 92..292, y 139..151.
    t.AddItem("Static", "", WS_VISIBLE, IDC_ECA_WAITING, 8, 156, 284, 40);
    t.AddItem("Button", "Appliquer", WS_VISIBLE | WS_TABSTOP, IDOK, 128, 208, 50, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 184, 208, 50, 14);
    t.AddItem("Button", "Aide", WS_VISIBLE | WS_DISABLED, 57670, 240, 208, 50, 14);
    win32::RegisterDialogTemplate(IDD_COMPOSER, t);
}

BOOL CEmotionControlDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // The skin places the position fader and dresses the dialog; without its description the
    // dialog makes a fader of its own over the template's place (x 92..292, y 139..151).
    RegisterControl("IDC_ECA_POS_SLIDER", IDC_ECA_POS_SLIDER);
    if (LoadDialogDescription("CEmotionControlDlg.ini", TRUE, "Bitmaps\\woxgui.4.0\\", TRUE)) {
        SetControlSkinFont("IDC_STATIC_TITLE_CAPTION", "woxgui4_0_caption");
        // FromHandlePermanent answers only a window that already has its own MFC object, and the
        // cast only one of the fader class. Anything else gives null, which leads to the dialog's
        // own fader below.
        m_fader =
            DYNAMIC_DOWNCAST(CWOX_Fader, CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, IDC_ECA_POS_SLIDER)));
    }
    if (!m_fader) {
        // These are dialog units, like the template's; MapDialogRect turns them into pixels for
        // the dialog's font before the window is made.
        CRect place(92, 139, 292, 151);
        ::MapDialogRect(m_hWnd, &place);
        m_ownFader = std::make_unique<CWOX_Fader>();
        if (m_ownFader->CreateFader(place, this, IDC_ECA_POS_SLIDER)) {
            m_ownFader->InitControl();
            // m_fader only points at the fader in use, whichever it is; m_ownFader owns one solely
            // in this case. OnDestroy relies on the difference.
            m_fader = m_ownFader.get();
        } else {
            // With neither fader the dialog still works: m_fader stays null, and the code that
            // uses it tests for that.
            m_ownFader.reset();
        }
    }
    if (m_fader) {
        m_fader->GetListeners().AddListener(&m_faderListener);
        // The range runs over sample positions 0 to pi_Size - 1; the max keeps an empty
        // arrangement at the range 0 to 0 instead of ending at -1.
        if (m_arrangement)
            m_fader->SetRange(0, std::max(0, m_arrangement->pi_Size - 1), GetCursorPosition(m_arrangement));
    }
    // The program's icon 101 (shared by every window that shows it).
    m_icon = ::LoadIconA(nullptr, MAKEINTRESOURCEA(101));
    if (m_icon) {
        ::SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
        ::SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    }
    // The skin's emotion marker colours, up to ten (red, green, blue), until the first missing.
    COLORREF colours[10];
    int read = 0;
    // On leaving the loop, read is the number of colours filled without a gap. If the third key is
    // missing, read is 2 and later keys are not looked at.
    for (; read < 10; ++read) {
        char key[32];
        // The keys count from 1 with two digits: the first is EmotionMarkerColor_01, the last
        // EmotionMarkerColor_10.
        std::snprintf(key, sizeof key, "EmotionMarkerColor_%02d", read + 1);
        RECT c{};
        if (!ReadSkinRect("TIMELINE", key, &c))
            break;
        const auto channel = [](LONG v) { return static_cast<COLORREF>(std::clamp<LONG>(v, 0, 255)); };
        // A COLORREF holds red in the low byte, then green, then blue. The rectangle's left, top
        // and right carry them: 255, 128, 0 gives 255 + 128 * 256 = 33023. The clamp keeps a value
        // above 255 from spilling into the next channel.
        colours[read] = channel(c.left) + channel(c.top) * 256 + channel(c.right) * 65536;
    }
    if (read > 0 && m_bridge)
        m_bridge->SetEmotionMarkerColours(colours, read);
    // Must be set before FillStyleList, which passes it to the folder scan.
    m_languageIndex = StyleLanguageIndexOf(1036);
    SetText(m_hWnd, IDC_ECA_CREATE, 6033);
    // The tool tips of seven controls.
    if (m_toolTips.Create(this)) {
        const struct {
            int control;
            UINT text;
        } tips[] = {{IDC_ECA_STYLES, 6026},         {IDC_ECA_EMOTIONS, 6261},
                    {IDC_ECA_CREATE, 6264},         {IDC_ECA_ADD_EMOTION, 6263},
                    {IDC_ECA_REMOVE_EMOTION, 6265}, {IDC_ECA_BETWEEN_MARKERS, 6266},
                    {IDC_ECA_AUTO_ADJUST, 6262}};
        for (const auto& tip : tips)
            if (CWnd* control = GetDlgItem(tip.control))
                m_toolTips.AddTool(control, LoadResStringDefault(tip.text, ""));
        m_toolTips.Activate(TRUE);
    }
    if (HWND box = ::GetDlgItem(m_hWnd, IDC_ECA_AUTO_ADJUST))
        ::SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
    // Comes after the controls are set up because it applies the first style at once, which fills
    // the emotion list and sets button texts.
    FillStyleList();
    PlaceBesideExplorer();
    return TRUE;
}

void CEmotionControlDlg::PlaceBesideExplorer() {
    // Without an explorer window, or when a rectangle can't be read, the dialog stays where it was
    // created.
    IExplorerLayoutWindow* explorer = GetExplorerLayoutWindow();
    HWND window = explorer ? explorer->GetWindowHandle() : nullptr;
    RECT e{}, d{};
    if (!window || !::GetWindowRect(window, &e) || !::GetWindowRect(m_hWnd, &d))
        return;
    // The dialog's bottom right corner goes to the explorer's, when that lies below and right.
    const int dx = e.right - d.right - 1, dy = e.bottom - d.bottom + 2;
    if (dx > 0 && dy > 0)
        ::SetWindowPos(m_hWnd, nullptr, d.left + dx, d.top + dy, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CEmotionControlDlg::FillStyleList() {
    HWND combo = ::GetDlgItem(m_hWnd, IDC_ECA_STYLES);
    if (!combo)
        return;
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // The old records go before the scan refills the vector, so a style pointer got from
    // ChosenStyle must not be kept across this call.
    FreeStyles(m_styles);
    char root[MAX_PATH] = {};
    GetComposerStyleRoot(root, sizeof root);
    ScanStyleFolder(root, m_languageIndex, m_styles);
    if (m_styles.empty())
        std::fprintf(stderr, "Didn't found any Styles in directory %s\n", root);
    for (const SStyleInfo* s : m_styles)
        ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s->name));
    // The last entry buys more styles in the online catalogue.
    if (const char* shop = LoadResStringDefault(6216, ""); shop && *shop)
        ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shop));
    ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the handler is called by hand; otherwise the first
    // style would be shown but not applied to the engine.
    if (!m_styles.empty()) {
        OnStyleChanged();
        return;
    }
    // The loader hands back one buffer: the button's text is copied before the message is read.
    const std::string button = LoadResStringDefault(1633, "Continuer");
    const std::string question = LoadResStringDefault(6572, "%s");
    char text[1024];
    std::snprintf(text, sizeof text, question.c_str(), button.c_str());
    if (HWND waiting = ::GetDlgItem(m_hWnd, IDC_ECA_WAITING))
        ::SetWindowTextA(waiting, text);
    // « Continuer » once the styles are installed looks again (and asks again while there are
    // none); « Annuler » leaves the dialog without styles.
    if (AskQuestion(text, 1633, 1583, MB_ICONEXCLAMATION) == 1)
        FillStyleList();
}

void CEmotionControlDlg::OnStyleChanged() {
    HWND combo = ::GetDlgItem(m_hWnd, IDC_ECA_STYLES);
    HWND list = ::GetDlgItem(m_hWnd, IDC_ECA_EMOTIONS);
    if (!combo || !list)
        return;
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    const LRESULT selection = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // A negative selection means none, and a row without text is no choice; in both cases the
    // emotion list stays empty and the engine keeps its style.
    if (selection < 0 || ::SendMessageA(combo, CB_GETLBTEXTLEN, selection, 0) <= 0)
        return;
    // The styles fill rows 0 to size - 1, so the first row past them is the shop entry: with three
    // styles that is row 3.
    if (selection >= static_cast<LRESULT>(m_styles.size())) {
        // The shop entry: the catalogue's suggestion; styles taken from it are listed then.
        // Without the catalogue, or closed without a download, the list stays as it was.
        const auto open = GetDocumentNeighbours().openOnlineSuggestion;
        // FillStyleList selects row 0 and, when there are styles, enters this handler again for
        // it; nothing may follow here but the return.
        if (open && open(kShopRequestSize, kShopRequestKind) != 0)
            FillStyleList();
        return;
    }
    const SStyleInfo* style = m_styles[static_cast<size_t>(selection)];
    for (const auto& emotion : style->emotions)
        if (emotion.local[0])
            ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(emotion.local));
    ApplySelectedStyle();
    // OnPreview is a toggle. The running preview has to stop first, or the call below would only
    // end it and not start the new style's.
    StopPreviewIfPlaying();
    // The refilled list has no selection yet, so OnPreview falls back to emotion 0, the row
    // selected at the end of this handler.
    if (m_autoPreview)
        OnPreview();
    SetText(m_hWnd, IDC_ECA_CREATE, 6033);
    if (HWND vary = ::GetDlgItem(m_hWnd, IDC_ECA_VARY_SELECTED))
        ::ShowWindow(vary, SW_HIDE);
    ::SendMessageA(list, LB_SETCURSEL, 0, 0);
}

// The pointer belongs to m_styles and is valid until FillStyleList runs again. Null means there is
// no style or no selection.
const SStyleInfo* CEmotionControlDlg::ChosenStyle() const {
    HWND combo = ::GetDlgItem(m_hWnd, IDC_ECA_STYLES);
    if (!combo || m_styles.empty())
        return nullptr;
    const LRESULT selection = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (selection < 0)
        return nullptr;
    // The shop entry lies one past the last style and is answered with that last style: with three
    // styles, row 3 becomes min(3, 2) = 2.
    return m_styles[std::min(static_cast<size_t>(selection), m_styles.size() - 1)];
}

// LB_GETCURSEL answers LB_ERR, which is -1, when no row is selected, so a missing list and a
// missing selection look the same to callers.
int CEmotionControlDlg::SelectedEmotion() const {
    HWND list = ::GetDlgItem(m_hWnd, IDC_ECA_EMOTIONS);
    return list ? static_cast<int>(::SendMessageA(list, LB_GETCURSEL, 0, 0)) : -1;
}

// Asks the engine's style, not the list box: it is true only once ApplySelectedStyle has given the
// engine a style with emotions.
bool CEmotionControlDlg::HasEmotions() const {
    CECAEngine* engine = GetComposerEngine();
    return engine && !engine->Style().emotions.IsEmpty();
}

void CEmotionControlDlg::ApplySelectedStyle() {
    const SStyleInfo* info = ChosenStyle();
    CECAEngine* engine = GetComposerEngine();
    if (!info || !engine)
        return;
    SECAStyle record;
    record.tempo = info->tempo;
    CopyField(record.name, info->name);
    // Counts only the emotions that are kept, so the indices have no gaps: if the second of three
    // has no base name, the first and third get 0 and 1.
    int16_t rank = 0;
    for (const auto& emotion : info->emotions) {
        if (!emotion.base[0])
            continue;
        auto* e = new SECAEmotion;
        e->index = rank++;
        CopyField(e->name, emotion.base);
        // An emotion without a name in the dialog's language shows its base name, so the caption
        // is never empty.
        CopyField(e->caption, emotion.local[0] ? emotion.local : emotion.base);
        record.emotions.AddTail(e);
    }
    engine->SelectStyle(&record, info->vipPath);
    // The captions are read back from the engine after SelectStyle, so the names the bridge gets
    // have the order and the number of the engine's own list.
    CStringArray names;
    for (POSITION pos = engine->Style().emotions.GetHeadPosition(); pos;)
        names.Add(CString(engine->Style().emotions.GetNext(pos)->caption));
    if (m_bridge)
        m_bridge->SetEmotionNames(names);
}

void CEmotionControlDlg::StopPreviewIfPlaying() {
    if (!m_previewPlaying)
        return;
    if (m_bridge)
        m_bridge->StopPreview();
    m_previewPlaying = false;
    SetText(m_hWnd, IDC_ECA_PREVIEW, 1974);
}

// The range is a snapshot. OnAddEmotion and AutomaticPlacement take it anew before they use it,
// because the markers and the objects can change while the dialog is open.
void CEmotionControlDlg::UpdateRange() {
    if (!m_arrangement)
        return;
    const bool between = ::IsDlgButtonChecked(m_hWnd, IDC_ECA_BETWEEN_MARKERS) == BST_CHECKED;
    if (between) {
        // A negative position stands for a marker that isn't there and becomes 0.
        m_rangeStart = std::max(0, GetRangeStartPos(m_arrangement));
        m_rangeEnd = std::max(0, GetRangeEndPos(m_arrangement));
    } else {
        m_rangeStart = 0;
        m_rangeEnd = GetEndOfLastObject(m_arrangement, 1);
    }
}

// Turns the chosen emotion's shortest and longest length from beats into samples at the
// arrangement's rate. Either stays -1 when it is unknown: no style, no valid selection, or no
// beats given.
void CEmotionControlDlg::EmotionLimits(int32_t* minimum, int32_t* maximum) const {
    *minimum = *maximum = -1;
    const SStyleInfo* info = ChosenStyle();
    const int e = SelectedEmotion();
    if (!info || e < 0 || e >= kEmotionMax)
        return;
    const double rate = m_arrangement ? m_arrangement->pi_Periods : 44100;
    const double tempo = info->tempo > 0 ? info->tempo : 90;
    auto samples = [&](int beats) {
        // Beats times seconds per beat times rate, rounded to the nearest sample: 16 beats at
        // tempo 120 and 44100 Hz are 0.5 * 16 * 44100 = 352800.
        return beats > 0 ? static_cast<int32_t>(std::floor(60.0 / tempo * beats * rate + 0.5)) : -1;
    };
    *minimum = samples(info->limits[e].minBeats);
    *maximum = samples(info->limits[e].maxBeats);
}

void CEmotionControlDlg::OnAddEmotion() {
    m_emotionAdded = true;
    // Taken first because the length check, the marker and the move of START below all work with
    // this range.
    UpdateRange();
    if (!HasEmotions()) {
        ShowMessageByID(6029, MB_OK);
        return;
    }
    const int e = SelectedEmotion();
    if (e < 0) {
        AskQuestion(LoadResStringDefault(6032, ""), 2719, 1583, MB_ICONEXCLAMATION);
        return;
    }
    CECAEngine* engine = GetComposerEngine();
    CECAEmotionList& emotions = engine->Style().emotions;
    POSITION at = emotions.FindIndex(e);
    if (e < kEmotionMax && at && m_bridge) {
        SECAEmotion* emotion = emotions.GetAt(at);
        // CheckEmotionLength takes this by reference and can set the place; AddEmotionMarker and
        // MoveStartToNextEmotion then use the same value. If it is still -1, the latter starts
        // from the cursor.
        int32_t position = -1;
        m_bridge->CheckEmotionLength(ChosenStyle(), emotion, m_rangeStart, m_rangeEnd, position);
        m_bridge->AddEmotionMarker(emotion, m_rangeStart, m_rangeEnd, position);
        MoveStartToNextEmotion(position);
    }
    HWND list = ::GetDlgItem(m_hWnd, IDC_ECA_EMOTIONS);
    const LRESULT count = list ? ::SendMessageA(list, LB_GETCOUNT, 0, 0) : 0;
    // Moves on to the next emotion and wraps round, so repeated calls go through the list in turn:
    // of four rows, row 3 is followed by (3 + 1) % 4 = 0. LB_SETCURSEL sends no notification, so
    // this starts no preview.
    if (count > 0)
        ::SendMessageA(list, LB_SETCURSEL, (e + 1) % count, 0);
    if (HWND vary = ::GetDlgItem(m_hWnd, IDC_ECA_VARY_SELECTED))
        ::EnableWindow(vary, TRUE);
}

// Prepares the next click on the add button: START jumps to an object far enough behind the
// emotion just placed. When no object fits, START stays where it is.
void CEmotionControlDlg::MoveStartToNextEmotion(int32_t position) {
    // The call also changes the selection: the object it selects is the one the loop below finds,
    // and its track is the one searched for the next start.
    if (!m_arrangement || !SelectFirstObjectEndingAfter(m_arrangement, GetRangeStartPos(m_arrangement)))
        return;
    PlayListEntry* selected = nullptr;
    for (SampleInfo* t = modelwalk::FirstTrack(m_arrangement); t && !selected; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o && !selected; o = modelwalk::NextObject(o))
            if (o->ple_Flags & PLE_SELECTED)
                selected = o;
    int32_t minimum, maximum;
    EmotionLimits(&minimum, &maximum);
    // The next emotion about a minute on, where a picture starts.
    int64_t d = int64_t{64} * m_arrangement->pi_Periods;
    // Both limits must be known, as -1 means unknown. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp requires.
    if (minimum >= 0 && maximum >= 0)
        d = std::clamp<int64_t>(d, minimum, std::max(minimum, maximum));
    const int64_t p = position >= 0 ? position : GetCursorPosition(m_arrangement);
    PlayListEntry* next = selected;
    // Stays on the selected object's track and takes the first object that starts at or after p +
    // d. At 44100 Hz without limits, d is 64 * 44100 = 2822400 samples.
    while (next && next->ple_StartZeit < p + d)
        next = modelwalk::NextObject(next);
    // The object must not lie beyond the longest emotion, and the shortest must still fit before
    // the end of the range. With limits of 60 and 90 seconds at 44100 Hz, it must start between
    // 2822400 and 3969000 samples after p, and at least 2646000 before m_rangeEnd.
    if (!next || (maximum >= 0 && next->ple_StartZeit > p + maximum) ||
        int64_t{m_rangeEnd} < int64_t{next->ple_StartZeit} + minimum)
        return;
    // No end position can exceed INT32_MAX, so this call finds nothing and simply deselects every
    // object, leaving the next one as the only selection.
    SelectFirstObjectEndingAfter(m_arrangement, INT32_MAX);
    next->ple_Flags |= PLE_SELECTED;
    SetActiveObject(m_arrangement, next, false);
    RedrawArrangement(m_arrangement, 0);
    MoveRangeStartMarker(m_arrangement, next->ple_StartZeit, 10, MCE_NO_LINKED);
}

void CEmotionControlDlg::OnPositionFader(long position) {
    // The arrangement is checked again because this dialog is modeless and the user can work in
    // other windows meanwhile.
    if (!m_fader || !m_arrangement || !IsOpenArrangement(m_arrangement))
        return;
    const long maximum = m_fader->GetRangeMax();
    // Reaching the right end also stops the playback; the marker then goes to the last position of
    // the range.
    if (position >= maximum) {
        position = maximum;
        StopPlaybackAndSetMarker(m_arrangement, 0);
    }
    position = std::clamp(position, m_fader->GetRangeMin(), maximum);
    MoveRangeStartMarker(m_arrangement, static_cast<int32_t>(position), 10, MCE_NO_LINKED);
}

void CEmotionControlDlg::ShowPosition(int32_t position) {
    if (position < 0 || !m_arrangement)
        return;
    if (m_fader) {
        const long maximum = std::max(0, m_arrangement->pi_Size - 1);
        // The arrangement's length can have changed since the last call, so the range is set again
        // before the position, with the fader's old position clamped into it.
        m_fader->SetRange(0, maximum, std::clamp(m_fader->GetPos(), 0L, maximum));
        m_fader->SetPosEx(position, false, false);
    }
    int32_t h = 0, m = 0, sec = 0, f = 0;
    SplitVipTimecode(m_arrangement, position, &h, &m, &sec, &f);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", h, m, sec, f);
    if (HWND item = ::GetDlgItem(m_hWnd, IDC_ECA_POS_TEXT))
        ::SetWindowTextA(item, text);
}

BOOL CEmotionControlDlg::PreTranslateMessage(MSG* msg) {
    if (msg && m_toolTips.GetSafeHwnd())
        m_toolTips.RelayEvent(msg);
    // The space key belongs to the arranger: it starts and stops the playback there. Only the
    // key's own messages go; others that happen to carry 0x20 are the dialog's.
    if (msg && msg->wParam == VK_SPACE &&
        (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR)) {
        // The active arranger view has precedence; the window of the dialog's own arrangement is
        // used only when there is none.
        HWND view = QueryActiveArrangerView();
        if (!view && m_arrangement)
            view = views::ArrangerWindowOf(m_arrangement);
        if (view && ::IsWindow(view)) {
            m_previewPlaying = false;
            SetText(m_hWnd, IDC_ECA_PREVIEW, 1974);
            ::PostMessageA(view, msg->message, msg->wParam, msg->lParam);
        }
        // The key is swallowed even without a view to send it to; otherwise it would press the
        // focused button or toggle a check box.
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
}

void CEmotionControlDlg::OnRemoveEmotion() {
    if (m_bridge)
        m_bridge->RemoveEmotionMarker(-1);
}

// Stands in for the user who placed no emotions: it walks the range in equal steps and adds one at
// each. OnAddEmotion moves the list on each time, so consecutive places get consecutive emotions.
void CEmotionControlDlg::AutomaticPlacement() {
    if (!m_arrangement)
        return;
    UpdateRange();
    int32_t minimum, maximum;
    EmotionLimits(&minimum, &maximum);
    // 90 seconds, held within the limits of the emotion selected at the start and then kept for
    // the whole range. At 44100 Hz it is 3969000 samples, so a range of five minutes (13230000) is
    // visited at 0, 3969000, 7938000 and 11907000.
    int64_t step = static_cast<int64_t>(90) * m_arrangement->pi_Periods;
    if (minimum > 0 && maximum > 0)
        step = std::clamp<int64_t>(step, minimum, std::max(minimum, maximum));
    // A step of zero would keep the loop below from ever ending.
    if (step <= 0)
        return;
    // The loop keeps its own position because OnAddEmotion can move START and refreshes
    // m_rangeStart; 64-bit arithmetic keeps the last addition from overflowing.
    for (int64_t p = m_rangeStart; p < m_rangeEnd; p += step) {
        // OnAddEmotion works from the START marker, so the marker has to stand at the new place
        // before the call.
        MoveRangeStartMarker(m_arrangement, static_cast<int32_t>(p), -1, MCE_NO_LINKED);
        OnAddEmotion();
    }
}

void CEmotionControlDlg::OnCreate() {
    if (!HasEmotions()) {
        ShowMessageByID(6029, MB_OK);
        return;
    }
    if (!m_emotionAdded)
        AutomaticPlacement();
    // The music of an earlier run is cleared before composing, so pressing the button again
    // replaces it instead of adding to it.
    if (m_bridge)
        m_bridge->ClearComposerTrack();
    CECAEngine* engine = GetComposerEngine();
    if (!engine || !engine->Compose())
        return;
    // Reached only when Compose succeeded. OnOK reads it to decide whether it still has to compose
    // and whether cuts can be fitted to the music.
    m_composed = true;
    SetText(m_hWnd, IDC_ECA_CREATE, 6034);
    if (HWND vary = ::GetDlgItem(m_hWnd, IDC_ECA_VARY_SELECTED))
        ::ShowWindow(vary, SW_SHOW);
}

void CEmotionControlDlg::OnPreview() {
    // The button is a toggle: a press during a preview only stops it. Callers that want a
    // different preview must call StopPreviewIfPlaying first.
    if (m_previewPlaying) {
        StopPreviewIfPlaying();
        return;
    }
    const SStyleInfo* info = ChosenStyle();
    int e = SelectedEmotion();
    if (!info || !m_bridge)
        return;
    // Without a usable selection the style's first emotion is played.
    if (e < 0 || e >= kEmotionMax)
        e = 0;
    const char* path = info->previews[e];
    if (!path[0])
        return;
    if (::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "File %s didn't found for preview\n", path);
        return;
    }
    m_bridge->StartPreview(path);
    m_previewPlaying = true;
    SetText(m_hWnd, IDC_ECA_PREVIEW, 1975);
}

void CEmotionControlDlg::OnAutoPreview() {
    m_autoPreview = ::IsDlgButtonChecked(m_hWnd, IDC_ECA_AUTO_PREVIEW) == BST_CHECKED;
    if (m_autoPreview)
        OnPreview();
}

void CEmotionControlDlg::OnEmotionChanged() {
    const int e = SelectedEmotion();
    if (!m_bridge || e < 0 || e > kEmotionMax)
        return;
    if (m_previewPlaying) {
        // Stopping clears m_previewPlaying, so the OnPreview that follows starts the newly
        // selected emotion.
        StopPreviewIfPlaying();
        OnPreview();
    } else if (m_autoPreview) {
        OnPreview();
    }
}

void CEmotionControlDlg::OnBetweenMarkers() {
    UpdateRange();
}

void CEmotionControlDlg::OnVarySelected() {
    // The argument is inverted: the bridge stores whether all emotions may vary, so a checked box
    // passes false.
    if (m_bridge)
        m_bridge->SetVaryOnlySelected(::IsDlgButtonChecked(m_hWnd, IDC_ECA_VARY_SELECTED) != BST_CHECKED);
}

void CEmotionControlDlg::OnOK() {
    if (HasEmotions()) {
        if (!m_emotionAdded)
            AutomaticPlacement();
        // Composes now if the user never pressed the create button; an existing composition is
        // kept as it is.
        if (!m_composed)
            OnCreate();
        // The picture cuts move onto the music's beats.
        if (m_composed && m_arrangement && HasVisualObjects(m_arrangement) &&
            ::IsDlgButtonChecked(m_hWnd, IDC_ECA_AUTO_ADJUST) == BST_CHECKED)
            transitions::AdaptCutsToBeats(m_arrangement);
        ImportCountUsage("MODULES", "CadenzorOK");
    } else {
        ShowMessageByID(6029, MB_OK);
    }
    // Has to come before DestroyWindow, which leads to the deletion of the bridge. True keeps the
    // composition; OnCancel passes false.
    if (m_bridge)
        m_bridge->RevertComposition(true);
    // A modeless dialog is closed with DestroyWindow, not with the EndDialog of the base class.
    // PostNcDestroy deletes the object during this call, so no member may be touched afterwards.
    DestroyWindow();
}

void CEmotionControlDlg::OnCancel() {
    if (m_bridge)
        m_bridge->RevertComposition(false);
    DestroyWindow();
}

// Sets a flag on the arrangement's current draw mode while the composer is open and remembers
// which mode it was. A remembered mode of 0 or more means the mark is already set, so a second
// call does nothing.
void CEmotionControlDlg::MarkDrawMode() {
    if (!m_arrangement || m_markedDrawMode >= 0)
        return;
    m_markedDrawMode = m_arrangement->pi_DrawMode;
    SetDrawModeProperties(m_markedDrawMode, GetDrawModeProperties(m_markedDrawMode) | DRAWMODE_COMPOSER_OPEN);
    RedrawArrangement(m_arrangement, 0);
}

void CEmotionControlDlg::OnPaint() {
    // Made even when nothing is drawn: CPaintDC validates the update region, and without it
    // Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    if (!IsIconic() || !m_icon)
        return;
    // The icon's background first, then the icon in the middle of the client area.
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    CRect client;
    GetClientRect(&client);
    // Half of what the icon leaves free, rounded up: a client width of 101 and an icon 32 wide
    // give (101 - 32 + 1) / 2 = 35.
    const int x = (client.Width() - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.Height() - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc.GetSafeHdc(), x, y, m_icon);
}

LRESULT CEmotionControlDlg::OnQueryDragIcon(WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>(m_icon);
}

void CEmotionControlDlg::OnDestroy() {
    // Done while the window and its button still exist, as it also sets the button's text back.
    StopPreviewIfPlaying();
    // The mark goes from the mode it was set on, even when the arrangement shows another now.
    if (m_markedDrawMode >= 0)
        SetDrawModeProperties(m_markedDrawMode,
                              GetDrawModeProperties(m_markedDrawMode) & ~DRAWMODE_COMPOSER_OPEN);
    m_markedDrawMode = -1;
    // The listener is a member of the dialog, so it must be taken off while both it and the fader
    // are alive; a skin's fader is not owned here.
    if (m_fader)
        m_fader->GetListeners().RemoveListener(&m_faderListener);
    m_fader = nullptr;
    // The window goes before its C++ object does, and m_fader was cleared above because it may
    // point to this one.
    if (m_ownFader && m_ownFader->GetSafeHwnd())
        m_ownFader->DestroyWindow();
    m_ownFader.reset();
    // Tested because the dialog can also be closed by the freeing of its project, when there is
    // nothing left to redraw.
    if (m_arrangement && IsOpenArrangement(m_arrangement))
        RedrawArrangement(m_arrangement, 0);
    CWOXRuvi_BeautyDialog::OnDestroy();
}

void CEmotionControlDlg::PostNcDestroy() {
    CWOXRuvi_BeautyDialog::PostNcDestroy();
    // The last call the window makes, so the dialog must live on the heap and nobody may use its
    // pointer after DestroyWindow.
    delete this;
}

// A project freed while the composer is open on it takes the dialog with it.
static void ForgetComposerProject(ProjektInfo* project) {
    CloseComposerForProject(project);
}

bool OpenComposer(ProjektInfo* arrangement) {
    if (!arrangement)
        return false;
    AddProjektFreedHook(&ForgetComposerProject);
    // Negative positions mean missing markers; the range counts as set only when both are there.
    // Read before the length is taken anew below.
    const bool hadRange = GetRangeStartPos(arrangement) >= 0 && GetRangeEndPos(arrangement) >= 0;
    const int32_t start = GetRangeStartPos(arrangement), end = GetRangeEndPos(arrangement);
    // The arrangement's length is that of its objects, at least a minute: its length is taken
    // again with a beat of a sixteenth of a minute's bar, then its own beat length goes back.
    const double beatLength = arrangement->pi_GridStep;
    const int32_t division = arrangement->pi_RasterDivision > 0 ? arrangement->pi_RasterDivision : 4;
    // One sixteenth of a minute with a division of 4: at 44100 Hz it is 44100 * 60 / 16 = 165375
    // samples, or 3.75 seconds. A division of 0 or less was replaced by 4 above, which avoids
    // dividing by zero.
    arrangement->pi_GridStep = arrangement->pi_Periods * 60.0 / (4.0 * division);
    UpdateArrangementLengthAndRedraw(arrangement, 1);
    arrangement->pi_GridStep = beatLength;
    // Emotions are placed at the START marker: an arrangement without its range gets the whole.
    if (!hadRange)
        SetRangeMarkers(arrangement, 0, std::max(1, arrangement->pi_Size));
    // The range stays inside the arrangement: a START beyond its end goes back to 0, the END to
    // the end at most. The first object the START marker meets is selected.
    if (MarkerListEntry* s = GetRangeStartMarker(arrangement))
        MoveCursorEntry(arrangement, s, start > arrangement->pi_Size ? 0 : start, 10, MCE_NO_LINKED, nullptr);
    if (MarkerListEntry* e = FindCursorEntry(arrangement, MT_END, nullptr))
        MoveCursorEntry(arrangement, e, std::min(end, arrangement->pi_Size), 10, MCE_NO_END_LINK, nullptr);
    SelectFirstObjectEndingAfter(arrangement, GetRangeStartPos(arrangement));
    RedrawArrangement(arrangement, 0);
    if (IsComposerOpen()) {
        if (g_composer->GetSafeHwnd())
            g_composer->SetForegroundWindow();
        return false;
    }
    CEmotionControlDlg::RegisterTemplate();
    ImportCountUsage("MODULES", "Cadenzor");
    auto* dialog = new CEmotionControlDlg(arrangement, AfxGetMainWnd());
    if (!dialog->CreateModeless(IDD_COMPOSER, AfxGetMainWnd())) {
        if (dialog->GetSafeHwnd())
            dialog->DestroyWindow();
        else
            delete dialog;
        return false;
    }
    // Published only after the window was made, so during OnInitDialog IsComposerOpen still
    // answers false and UpdateComposerPosition does nothing.
    g_composer = dialog;
    dialog->ShowWindow(SW_SHOW);
    dialog->ShowPosition(GetRangeStartPos(arrangement));
    dialog->MarkDrawMode();
    return false;
}

// Can be called for any arrangement at any time: positions of others than the dialog's own are
// ignored, as are calls without a dialog or window.
void UpdateComposerPosition(ProjektInfo* arrangement, int32_t position) {
    if (g_composer && arrangement && g_composer->Arrangement() == arrangement && g_composer->GetSafeHwnd())
        g_composer->ShowPosition(position);
}

bool IsComposerOpen() {
    return g_composer != nullptr;
}

CEmotionControlDlg* GetComposerDialog() {
    return g_composer;
}

void CloseComposer() {
    if (CEmotionControlDlg* dialog = g_composer) {
        // Cleared first, so that calls arriving during the teardown find no open composer and a
        // nested close does nothing.
        g_composer = nullptr;
        if (dialog->Bridge())
            dialog->Bridge()->RevertComposition(false);
        // With a window, DestroyWindow ends in PostNcDestroy, which deletes the dialog; without
        // one that never comes, so it is deleted here. Doing both would free it twice.
        if (dialog->GetSafeHwnd())
            dialog->DestroyWindow();
        else
            delete dialog;
    }
}

// True only when the composer was open on this project and has been closed; a composer on another
// project stays open.
bool CloseComposerForProject(ProjektInfo* project) {
    const CEmotionControlDlg* open = GetComposerDialog();
    if (!open || open->Arrangement() != project)
        return false;
    // The arrangement goes: nothing is restored into it.
    if (open->Bridge())
        open->Bridge()->ForgetUser();
    // ForgetUser had to come before this, because CloseComposer asks the bridge to revert. The
    // open pointer is dangling from here on.
    CloseComposer();
    return true;
}
