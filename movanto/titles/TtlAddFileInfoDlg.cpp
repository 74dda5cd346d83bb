// The file-information dialog.
#include "titles/TtlAddFileInfoDlg.h"

#include "titles/TitleFiles.h"
#include "titles/TitleRecord.h"
#include "titles/TitleRender.h"
#include "titles/TitleText.h"
#include "titles/TtlDialogRules.h"
#include "titles/TtlEditAudioInfoDlg.h"
#include "titles/TtlTitleEditor.h"

#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "model/ArrangementEditing.h"
#include "model/EffectPointsServices.h"
#include "model/FileLists.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/ObjectsOnTracksMove.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "preview/VideoMonitor.h"
#include "project/VideoDescriptionFile.h"

#include <win32/commctrl.h>
#include <win32/dialog.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Writes titles from what is known about another object: the tags of a piece of music or the
// programme guide record of a recording. The dialog lists objects on other tracks that overlap the
// title, shows the fields the chosen one holds, and turns the checked ones into a bit mask. That
// mask drives the text building, both for the title itself and for copies made for similar objects
// on the source's track. Afterwards the title's length is fitted, to the music's span or to the
// time its moving text needs. The field bits tie the table, the list rows and the text together.
constexpr char kSkinFile[] = "CTtlAddFileInfoDlg.ini";
constexpr char kSeparator[] = "\n";
constexpr char kSimilarObjectsQuestion[] = "Votre film contient des objets similaires à ceux que vous avez "
                                           "sélectionnés. Voulez-vous créer un titre avec "
                                           "les informations de fichier correspondantes pour tous ces objets "
                                           "ou uniquement pour les objets sélectionnés ?";

// Where the programme guide keeps each field: its text (in the order of the event's chunks
// "EITI" .. "EICH": title, subtitle, description, theme, category, country, actors, director,
// presenter, guests, channel) and, for the episode, the third of its six numbers.
enum GuideText {
    // Counting starts at 1, which leaves 0 free to mark the episode in kProgrammeOrder.
    Subtitle = 1,
    Description,
    Theme,
    Genre,
    CountryYear,
    Actor,
    Director,
    Presenter,
    Guests,
    Station
};
constexpr int kGuideEpisodeWord = 2;

// The order counts: FileInfoFieldsOf takes the first three entries as the audio fields, paired
// with title, artist and album, and the rest as programme fields. It is also the order of the rows
// in the dialog's list, which differs from the order of the parts in the text.
constexpr ttl::FileInfoField kFields[ttl::kFileInfoFieldCount] = {
    {TTL_INFO_TITLE, 6230, "Titre du morceau de musique"},
    {TTL_INFO_ARTIST, 3619, "Artiste"},
    {TTL_INFO_ALBUM, 3620, "Album"},
    {TTL_INFO_STATION, 6219, "Nom de la station"},
    {TTL_INFO_SUBTITLE, 6220, "Sous-titre"},
    {TTL_INFO_DESCRIPTION, 6221, "Description"},
    {TTL_INFO_THEME, 6222, "Thème"},
    {TTL_INFO_GENRE, 6223, "Catégorie / Genre"},
    {TTL_INFO_COUNTRY_YEAR, 6224, "Pays/Année"},
    {TTL_INFO_ACTOR, 6225, "Acteur"},
    {TTL_INFO_DIRECTOR, 6226, "Réalisateur"},
    {TTL_INFO_PRESENTER, 6227, "Présentateur"},
    {TTL_INFO_GUESTS, 6228, "Invités"},
    {TTL_INFO_EPISODE, 6229, "Numéro de l'épisode"},
};

// The guide texts in the order a title joins them after the station name; 0 marks the episode.
constexpr struct {
    uint32_t bit;
    int text;
} kProgrammeOrder[] = {{TTL_INFO_SUBTITLE, Subtitle},
                       {TTL_INFO_THEME, Theme},
                       {TTL_INFO_EPISODE, 0},
                       {TTL_INFO_DESCRIPTION, Description},
                       {TTL_INFO_COUNTRY_YEAR, CountryYear},
                       {TTL_INFO_GENRE, Genre},
                       {TTL_INFO_ACTOR, Actor},
                       {TTL_INFO_DIRECTOR, Director},
                       {TTL_INFO_PRESENTER, Presenter},
                       {TTL_INFO_GUESTS, Guests}};

// Runs with each dialog constructed; a template already registered is kept.
void RegisterFileInfoTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_TTL_ADD_FILE_INFO)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.caption = "Ajout d'infos de fichier...";
    t.cx = 230;
    t.cy = 150;
    t.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, IDC_TTL_INFO_SOURCES, 8, 8,
              214, 80);
    t.AddItem(WC_LISTVIEWA, "",
              WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL |
                  LVS_SHOWSELALWAYS,
              IDC_TTL_INFO_FIELDS, 8, 26, 214, 76);
    t.AddItem("Button", "Afficher/éditer les infos avancées", WS_VISIBLE | WS_TABSTOP, IDC_TTL_INFO_ADVANCED,
              8, 106, 214, 14);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 90, 128, 64, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 158, 128, 64, 14);
    win32::RegisterDialogTemplate(IDD_TTL_ADD_FILE_INFO, t);
}

bool Held(const char* text) {
    return text && *text;
}

// One non-empty tag among the three is enough; an object without tag texts has none.
bool HasInfo(PlayListEntry* o) {
    char** texts = GetObjectTagTexts(o);
    return texts && (Held(texts[0]) || Held(texts[1]) || Held(texts[2]));
}

// Points into the project's guide record and doesn't copy it; null without a project or record.
const EpgEventInfo* GuideOf(PlayListEntry* o) {
    const ProgrammeGuideRecord* guide = o && o->ple_PI ? ProjectProgrammeGuide(o->ple_PI, false) : nullptr;
    return guide ? &guide->pgr_Event : nullptr;
}

// The resource text serves as the format, so a translation must keep exactly one %d.
std::string EpisodeText(int32_t episode) {
    char text[128];
    std::snprintf(text, sizeof text, LoadResStringDefault(IDS_TTL_INFO_EPISODE, "Épisode %d"), int(episode));
    return text;
}

// The value of a programme field, empty when it holds none.
std::string ProgrammeValue(const EpgEventInfo& e, uint32_t bit) {
    // An episode number of 0 or less counts as not given.
    if (bit == TTL_INFO_EPISODE)
        return e.eei_DateTime[kGuideEpisodeWord] > 0 ? EpisodeText(e.eei_DateTime[kGuideEpisodeWord]) : "";
    if (bit == TTL_INFO_STATION)
        return e.eei_Texts[Station];
    // Bits missing from this table, such as the audio ones, fall through to the empty text.
    for (const auto& part : kProgrammeOrder)
        if (part.bit == bit && part.text)
            return e.eei_Texts[part.text];
    return "";
}

// The other objects on the source's track that are candidates of its kind, at any time.
std::vector<PlayListEntry*> SimilarObjects(ProjektInfo* a, PlayListEntry* source, PlayListEntry* title,
                                           ttl::FileInfoKind kind) {
    std::vector<PlayListEntry*> found;
    // Without an arrangement or a track the walk below doesn't start and the result is empty; the
    // same goes for a source without usable information, as its kind matches neither test.
    SampleInfo* track = a ? FindTrackOfObjectIn(a, source) : nullptr;
    for (PlayListEntry* o = track ? modelwalk::FirstObject(track) : nullptr; o; o = modelwalk::NextObject(o))
        if (o != source &&
            (kind == ttl::FileInfoKind::Audio       ? ttl::IsAudioInfoCandidate(a, title, o, false)
             : kind == ttl::FileInfoKind::Programme ? IsProgrammeInfoCandidate(a, title, o, false)
                                                    : false))
            found.push_back(o);
    return found;
}

// Whether a slave of the title's link group (same link id, its leader word clear) has another
// object of its own track in [from, to): a like title there would meet it.
bool LinkSlaveMeetsSpan(ProjektInfo* a, const PlayListEntry* title, int32_t from, int32_t to) {
    // A link id of 0 means not linked, so there are no slaves to look at.
    if (!title->ple_LinkId)
        return false;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* slave = modelwalk::FirstObject(t); slave; slave = modelwalk::NextObject(slave)) {
            if (slave == title || slave->ple_LinkId != title->ple_LinkId || slave->ple_LinkWords[0] != 0)
                continue;
            // The slave itself, generated objects and transitions don't stand in the way. The span
            // is half open: an object ending exactly at "from" or starting at "to" doesn't meet
            // it.
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                if (o != slave && !modelwalk::IsGenerated(o) && !modelwalk::IsTransition(o) &&
                    o->ple_StartZeit < to && o->ple_EndZeit > from)
                    return true;
        }
    return false;
}

} // namespace

namespace ttl {

const FileInfoField* FileInfoFields() {
    return kFields;
}

// The arguments come in the order of the tag texts (album, artist, title), but the text puts the
// title first and without a label. With all bits set, "Song", "Ann" and "Blue" give the lines
// "Song", "Artiste: Ann" and "Album: Blue" when the default labels are used. Empty tags are left
// out even if their bit is set.
std::string BuildAudioInfoText(const char* album, const char* artist, const char* title, uint32_t mask) {
    std::string text;
    if ((mask & TTL_INFO_TITLE) && Held(title))
        text = title;
    if ((mask & TTL_INFO_ARTIST) && Held(artist))
        text = text + kSeparator + LoadResStringDefault(3619, "Artiste") + ": " + artist;
    if ((mask & TTL_INFO_ALBUM) && Held(album))
        text = text + kSeparator + LoadResStringDefault(3620, "Album") + ": " + album;
    return text;
}

// A source must lie on another track than the title and outside its link group. Two objects found
// on no track compare as equal and are refused as well.
bool IsInfoSourcePlace(ProjektInfo* a, PlayListEntry* title, PlayListEntry* o, bool overlap) {
    if (!a || !title || !o || o == title || FindTrackOfObjectIn(a, o) == FindTrackOfObjectIn(a, title))
        return false;
    if (title->ple_LinkId && o->ple_LinkId == title->ple_LinkId)
        return false;
    // Touching is not overlapping: for a title at 100..200, an object ending at 100 fails and one
    // ending at 101 passes.
    return !overlap || (o->ple_StartZeit < title->ple_EndZeit && o->ple_EndZeit > title->ple_StartZeit);
}

// The sound that belongs to a video object is left out, even when it has tags of its own.
bool IsAudioInfoCandidate(ProjektInfo* a, PlayListEntry* title, PlayListEntry* o, bool overlap) {
    if (!o || !o->ple_Sample || !(o->ple_Sample->si_Flags & SI_AUDIO_MASK) || !HasInfo(o))
        return false;
    return IsInfoSourcePlace(a, title, o, overlap) && !GetVideoOfAudioObject(a, o);
}

// Audio is tested first, so an object with both tags and a guide record counts as audio. The
// result Audio implies that tag texts exist, which is why the callers use GetObjectTagTexts
// without testing for null after it.
FileInfoKind GetFileInfoKind(PlayListEntry* o) {
    if (!o)
        return FileInfoKind::None;
    if (o->ple_Sample && (o->ple_Sample->si_Flags & SI_AUDIO_MASK) && HasInfo(o))
        return FileInfoKind::Audio;
    if (HasProgrammeInfo(o))
        return FileInfoKind::Programme;
    return FileInfoKind::None;
}

// Gives the candidates track by track and in object order; an object that passes both tests is
// still added once. With "true" for the overlap, only objects meeting the title in time get in.
std::vector<PlayListEntry*> FindFileInfoCandidates(ProjektInfo* a, PlayListEntry* title) {
    std::vector<PlayListEntry*> found;
    if (!a || !title)
        return found;
    const SampleInfo* own = FindTrackOfObjectIn(a, title);
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t)) {
        if (t == own)
            continue;
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (IsAudioInfoCandidate(a, title, o, true) || IsProgrammeInfoCandidate(a, title, o, true))
                found.push_back(o);
    }
    return found;
}

// An audio object shows its source file, or its own name when none is recorded; others show the
// file of their project, then their own name.
std::string FileInfoSourceName(const PlayListEntry* o) {
    if (!o)
        return "";
    if (o->ple_Sample && (o->ple_Sample->si_Flags & SI_AUDIO_MASK))
        return static_cast<const char*>(
            GetFileNameString(o->ple_SourceFileName[0] ? o->ple_SourceFileName : o->ple_Name));
    if (o->ple_PI && o->ple_PI->pi_FileName[0])
        return static_cast<const char*>(GetFileNameString(o->ple_PI->pi_FileName));
    return o->ple_Name;
}

// The bits of the fields that hold something, in the order of kFields. A null source or one
// without information gives an empty list, on which the dialog relies to clear its rows.
std::vector<uint32_t> FileInfoFieldsOf(PlayListEntry* source) {
    std::vector<uint32_t> bits;
    switch (GetFileInfoKind(source)) {
    case FileInfoKind::Audio: {
        char** texts = GetObjectTagTexts(source);
        // The tag texts are album, artist, title.
        const char* values[3] = {texts[2], texts[1], texts[0]};
        // The values were put in the order of the first three kFields entries, so one index serves
        // both.
        for (int i = 0; i < 3; ++i)
            if (Held(values[i]))
                bits.push_back(kFields[i].bit);
        break;
    }
    case FileInfoKind::Programme: {
        const EpgEventInfo* e = GuideOf(source);
        // Starts behind the three audio fields.
        for (int i = 3; i < kFileInfoFieldCount; ++i)
            if (!ProgrammeValue(*e, kFields[i].bit).empty())
                bits.push_back(kFields[i].bit);
        break;
    }
    case FileInfoKind::None:
        break;
    }
    return bits;
}

// Uses the kind to choose between the tags and the guide, and gives an empty text for a source
// with neither. The pointers fetched in the cases are used unchecked on the strength of that kind.
std::string BuildInfoText(PlayListEntry* source, uint32_t mask) {
    switch (GetFileInfoKind(source)) {
    case FileInfoKind::Audio: {
        char** texts = GetObjectTagTexts(source);
        return BuildAudioInfoText(texts[0], texts[1], texts[2], mask);
    }
    case FileInfoKind::Programme: {
        const EpgEventInfo& e = *GuideOf(source);
        std::string text;
        if (mask & TTL_INFO_STATION)
            text = e.eei_Texts[Station];
        // The parts follow in the order of kProgrammeOrder; a field that is checked but empty adds
        // no separator and so leaves no blank line.
        for (const auto& part : kProgrammeOrder) {
            const std::string value = (mask & part.bit) ? ProgrammeValue(e, part.bit) : "";
            if (!value.empty())
                text = text + kSeparator + value;
        }
        return text;
    }
    case FileInfoKind::None:
        break;
    }
    return "";
}

// Allows seven seconds for text as long as the picture, and at least five: a text of 2160 on a
// picture of 1080 gives 14, one of 540 gives 4 after rounding and is raised to 5. A result of 0
// means that nothing could be measured, and the caller then leaves the length alone.
int32_t FileInfoTitleSeconds(int32_t textExtent, int32_t pictureExtent) {
    if (textExtent <= 0 || pictureExtent <= 0)
        return 0;
    return std::max<int32_t>(5, static_cast<int32_t>(std::lround(7.0 * textExtent / pictureExtent)));
}

// A title for music takes over the source's start and length. A title for a recording stays where
// it starts and gets a length from its measured text, so the edit must already hold the final text
// when this is called.
void FitTitleToSource(ProjektInfo* a, PlayListEntry* source, PlayListEntry* title, HWND edit) {
    if (!a || !source || !title)
        return;
    const FileInfoKind kind = GetFileInfoKind(source);
    if (kind == FileInfoKind::Audio) {
        // A title at 500 and a source at 2000 make a move of 1500. The length is set afterwards
        // from the source's span.
        MoveObjectBy(a, source->ple_StartZeit - title->ple_StartZeit, 0, title, 0);
        SetTitleLengthKeepingTemplate(a, title).Apply(source->ple_EndZeit - source->ple_StartZeit);
        return;
    }
    // A title that doesn't move keeps its length, since there is no scrolling to allow time for.
    if (kind != FileInfoKind::Programme || !edit || !title->ple_TitleMotion)
        return;
    const int width = GetVideoMonitorWidth(), height = GetVideoMonitorHeight();
    if (width <= 0 || height <= 0)
        return;
    HDC dc = ::GetDC(edit);
    if (!dc)
        return;
    // Held to at least 1 because the next step divides by it.
    const int dpi = std::max(1, ::GetDeviceCaps(dc, LOGPIXELSY));
    // The reference height is 180 pixels at 96 dpi and less, 216 above.
    const double reference = (dpi <= 96 ? 259200.0 / dpi : 311040.0 / dpi) * dpi / 1440.0;
    // The layout has the monitor's proportions at the reference height: 1920 by 1080 at a height
    // of 180 gives 320 by 180.
    const RECT layout{0, 0, static_cast<LONG>(std::lround(double(width) / height * reference)),
                      static_cast<LONG>(std::lround(reference))};
    SIZE text{};
    MeasureTitleLayout(&text, edit, dc, layout, title);
    ::ReleaseDC(edit, dc);
    // Brings the measured text from layout size to monitor pixels: with 1080 over 180, a text 60
    // high counts as 360.
    const double scale = height / reference;
    // Text moving sideways is measured by its width against the picture's width, other moving text
    // by its height against the height.
    const bool ticker = (title->ple_TitleMotion & kMoveHorizontalBit) != 0;
    const int32_t extent = static_cast<int32_t>(std::lround((ticker ? text.cx : text.cy) * scale));
    const int32_t seconds = FileInfoTitleSeconds(extent, ticker ? width : height);
    if (seconds <= 0)
        return;
    // Seconds become samples here: 7 seconds at 44100 give 308700.
    const double rate = a->pi_Periods > 0 ? a->pi_Periods : GetCurrentSampleRate();
    SetTitleLengthKeepingTemplate(a, title).Apply(static_cast<int32_t>(std::lround(seconds * rate)));
}

// Makes one copy of the title for each similar object whose place is free, and returns how many
// were made. An object that can't be served is skipped and the others still get their titles.
int32_t CreateLikeTitles(ProjektInfo* a, PlayListEntry* source, PlayListEntry* title, uint32_t mask) {
    const FileInfoKind kind = GetFileInfoKind(source);
    SampleInfo* titleTrack = a ? FindTrackOfObjectIn(a, title) : nullptr;
    // The copies get their texts in the hidden title edit: without it none is made.
    if (kind == FileInfoKind::None || !titleTrack || !GetTitleWorkEdit())
        return 0;
    int32_t made = 0;
    for (PlayListEntry* o : SimilarObjects(a, source, title, kind)) {
        // Tested against the track as it now stands, so copies inserted earlier in this loop also
        // block a place.
        if (FindObjectInSpan(titleTrack, o->ple_StartZeit, o->ple_EndZeit) ||
            LinkSlaveMeetsSpan(a, title, o->ple_StartZeit, o->ple_EndZeit))
            continue;
        PlayListEntry* copy = DuplicatePlayListEntry(title);
        if (!copy)
            continue;
        // Each copy needs a title record of its own to take its text. Until it is inserted into
        // the track the copy belongs to this loop, which therefore has to free it on failure.
        if (!GetTitleRecord(copy) && !DuplicateTitleRecord(copy, title)) {
            FreePlayListEntry(copy);
            continue;
        }
        // Takes the copy out of the title's link group; with the same id it would count as linked
        // to the original.
        copy->ple_LinkId = 0;
        copy->ple_LinkWords[0] = 0;
        copy->ple_LinkWords[3] = 0;
        // The copy starts where the object does before it goes into the track: moved along the
        // track it would stop at the title it was copied from.
        const int32_t length = copy->ple_EndZeit - copy->ple_StartZeit;
        // Start and end are set together so that the copied length is kept until FitTitleToSource
        // decides on a new one.
        copy->ple_StartZeit = o->ple_StartZeit;
        copy->ple_EndZeit = o->ple_StartZeit + length;
        InsertObjectSorted(copy, titleTrack, false);
        DeselectObjectsInRange(a, nullptr, 0, INT32_MAX);
        // The steps from here depend on their order: the edit is fetched for this copy, gets the
        // new text, the text is stored in the copy, and only then is the length measured from it.
        HWND edit = GetSharedTitleEdit(copy);
        ReplaceTitleText(edit, BuildInfoText(o, mask).c_str(), true);
        StoreTitleText(copy, edit);
        InvalidatePLEBitmapCache(copy, 1);
        FitTitleToSource(a, o, copy, edit);
        // Marks the title as one made from file information.
        if (TitleRecord* r = GetTitleRecord(copy))
            r->flags |= TTL_MADE_BY_FILE_INFO;
        ++made;
    }
    return made;
}

} // namespace ttl

// The base class gets just the template's id; the template itself is registered here, before the
// dialog is opened.
CTtlAddFileInfoDlg::CTtlAddFileInfoDlg(ProjektInfo* arrangement, PlayListEntry* title, HWND edit)
    : CWOXRuvi_BeautyDialog(IDD_TTL_ADD_FILE_INFO, nullptr), m_arrangement(arrangement), m_title(title), m_edit(edit) {
    RegisterFileInfoTemplate();
}

BOOL CTtlAddFileInfoDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    RegisterControl("IDC_TTL_FILE_LIST", IDC_TTL_INFO_SOURCES);
    if (!LoadDialogDescription(kSkinFile, TRUE, nullptr, TRUE) || !SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption"))
        return TRUE;
    // Init may find the list already attached; attaching it again is avoided.
    if (!m_fields.GetSafeHwnd())
        m_fields.SubclassDlgItem(IDC_TTL_INFO_FIELDS, this);
    if (!m_arrangement || !m_title || !m_edit || !m_fields.GetSafeHwnd())
        return TRUE;
    m_fields.SetExtendedStyle(m_fields.GetExtendedStyle() | LVS_EX_CHECKBOXES);
    CRect client;
    m_fields.GetClientRect(&client);
    m_fields.InsertColumn(0, "", LVCFMT_LEFT, client.Width());
    // The combo box is filled in the order of this vector without sorting by the code here, and
    // OnCommand uses the selected row as an index into it.
    m_candidates = ttl::FindFileInfoCandidates(m_arrangement, m_title);
    for (PlayListEntry* o : m_candidates)
        SendDlgItemMessage(IDC_TTL_INFO_SOURCES, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(ttl::FileInfoSourceName(o).c_str()));
    if (!m_candidates.empty()) {
        // Setting the selection by message sends no CBN_SELCHANGE, so m_source is set by hand next
        // to it.
        SendDlgItemMessage(IDC_TTL_INFO_SOURCES, CB_SETCURSEL, 0, 0);
        m_source = m_candidates[0];
    }
    UpdateControls();
    return TRUE;
}

// Rebuilds the field rows for the current source, with each one checked; check marks the user had
// changed are lost. Without a source the list ends up empty and disabled.
void CTtlAddFileInfoDlg::UpdateControls() {
    if (CWnd* advanced = GetDlgItem(IDC_TTL_INFO_ADVANCED))
        advanced->EnableWindow(m_source != nullptr);
    if (!m_fields.GetSafeHwnd())
        return;
    m_fields.EnableWindow(m_source != nullptr);
    m_fields.DeleteAllItems();
    int at = 0;
    for (const uint32_t bit : ttl::FileInfoFieldsOf(m_source)) {
        // The bits come from kFields itself, so the search finds an entry and the result is used
        // without a test.
        const ttl::FileInfoField* field = std::find_if(kFields, kFields + ttl::kFileInfoFieldCount,
                                                       [bit](const auto& f) { return f.bit == bit; });
        const int item = m_fields.InsertItem(at++, LoadResStringDefault(field->textId, field->text));
        if (item < 0)
            continue;
        // The row carries its bit, from which OnOK puts the mask together without looking at row
        // numbers or texts.
        m_fields.SetItemData(item, bit);
        m_fields.SetCheck(item, TRUE);
    }
}

BOOL CTtlAddFileInfoDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (id == IDC_TTL_INFO_SOURCES && HIWORD(wParam) == CBN_SELCHANGE) {
        // No selection gives a negative index, which becomes a null source and disables the
        // controls.
        const LRESULT at = SendDlgItemMessage(IDC_TTL_INFO_SOURCES, CB_GETCURSEL, 0, 0);
        m_source = at >= 0 && static_cast<size_t>(at) < m_candidates.size() ? m_candidates[static_cast<size_t>(at)]
                                                                          : nullptr;
        UpdateControls();
        return TRUE;
    }
    if (id == IDC_TTL_INFO_ADVANCED && HIWORD(wParam) == BN_CLICKED) {
        // A recording's programme information has no editor of its own yet: the button does
        // nothing for it.
        if (ttl::GetFileInfoKind(m_source) != ttl::FileInfoKind::Audio)
            return TRUE;
        char** texts = GetObjectTagTexts(m_source);
        const auto text = [](const char* t) { return std::string(t ? t : ""); };
        // The dialog takes title, album, artist, while the tag texts are stored as album, artist,
        // title; ReplaceObjectTagTexts below uses the stored order again. Null tags are turned
        // into empty strings first.
        CEditAudioInfoDlg dialog(text(texts[2]), text(texts[0]), text(texts[1]));
        if (dialog.DoModal() == IDOK) {
            ReplaceObjectTagTexts(m_source, dialog.m_album.c_str(), dialog.m_artist.c_str(), dialog.m_title.c_str());
            // An edited tag may have become empty or been filled in, so the rows are built anew.
            UpdateControls();
        }
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

// Writes the checked fields into the title and closes. With no source or no field checked the
// title stays as it was.
void CTtlAddFileInfoDlg::OnOK() {
    uint32_t mask = 0;
    if (m_source && m_fields.GetSafeHwnd())
        for (int i = 0; i < m_fields.GetItemCount(); ++i)
            if (m_fields.GetCheck(i))
                mask |= static_cast<uint32_t>(m_fields.GetItemData(i));
    if (m_source && mask && m_title && m_edit) {
        const ttl::FileInfoKind kind = ttl::GetFileInfoKind(m_source);
        if (kind == ttl::FileInfoKind::Audio) {
            // The music's span doesn't depend on the text, so the fitting may come first here.
            ttl::FitTitleToSource(m_arrangement, m_source, m_title, m_edit);
            ReplaceTitleText(m_edit, ttl::BuildInfoText(m_source, mask).c_str(), true);
        } else if (kind == ttl::FileInfoKind::Programme) {
            // For a recording the order is fixed: the text goes into the edit and is stored in the
            // title before the fitting measures it.
            ReplaceTitleText(m_edit, ttl::BuildInfoText(m_source, mask).c_str(), true);
            StoreTitleText(m_title, m_edit);
            ttl::FitTitleToSource(m_arrangement, m_source, m_title, m_edit);
        }
        // The question is asked only when the source's track holds further objects of the same
        // kind; answer 1 is the button for all of them.
        const bool similar = !SimilarObjects(m_arrangement, m_source, m_title, kind).empty();
        if (similar &&
            AskQuestion(LoadResStringDefault(IDS_TTL_INFO_SIMILAR_OBJECTS, kSimilarObjectsQuestion),
                        IDS_TTL_INFO_FOR_ALL, IDS_TTL_INFO_SELECTED_ONLY, MB_ICONQUESTION) == 1)
            ttl::CreateLikeTitles(m_arrangement, m_source, m_title, mask);
    }
    // Done even when nothing was checked, because the tags may have been edited while the dialog
    // was open.
    if (m_arrangement)
        RedrawDirtyTrackViews(m_arrangement);
    CWOXRuvi_BeautyDialog::OnOK();
}
