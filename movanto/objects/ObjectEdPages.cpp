// The pages of the object properties dialog.
#include "objects/ObjectEd.h"

#include "Formate/import/FrameFetch.h"
#include "Formate/import/ImportController.h"
#include "Formate/import/ImportInterfaces.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "RuViCore/CoreMemory.h"
#include "audio/VideoClock.h"
#include "core/TextHelpers.h"
#include "dialogs/FileUtilities.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/TimeStretch.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectEdTexts.h"
#include "objects/ObjectOperations.h"
#include "project/MediaTypeDetection.h"
#include "project/VideoDescriptionFile.h"
#include "video/ObjectSizes.h"
#include "video/SampleGeometry.h"
#include "views/DocCommands.h"

#include <objbase.h>
#include <win32/dialog.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace objecttexts;

namespace objected {

// Holds the three pages of the object properties dialog and the helpers that read a source project
// for them. A page registers the templates in its constructor, loads its skin in OnInitDialog and
// then works through UpdateData: FALSE fills the controls from the object, TRUE writes them back.
// The information and interlace pages record changed settings in m_changes for the dialog, then
// redraw and add an undo step. The tempo page instead acts straight from its buttons and remembers
// the factor it found, so that RestoreTempo can return to it. The information page's value fields
// start with template texts, which must be read before the first values replace them.
std::string SourceFilePath(const ProjektInfo* source) {
    if (!source || !source->pi_FileName[0])
        return {};
    // A project opened by a bare name has no folder: the name is the path.
    if (!source->pi_DirName[0])
        return std::string(source->pi_FileName, strnlen(source->pi_FileName, sizeof source->pi_FileName));
    // Room for a folder and a name of MAX_PATH each.
    char joined[2 * MAX_PATH] = {};
    CombinePathBuffer(joined, sizeof joined, source->pi_DirName, source->pi_FileName);
    return joined;
}

namespace {

// Points into the record itself. The text may fill its 512 bytes without a final zero, so readers
// must limit the length, as MediaInfoComment does.
const char* MediaComment(const ProjektInfo* source) {
    if (!source || !source->pi_ReaderDescription)
        return nullptr;
    return reinterpret_cast<const char*>(source->pi_ReaderDescription->rd_Record + OBJED_MEDIA_COMMENT_OFFSET);
}

// The reader's module description; false when the reader does not answer the import interface.
bool ModuleInfoOfReader(const ProjektInfo* source, GUID* module, std::string* name) {
    // The outputs are written only on success, so a caller's preset empty name or zero id survives
    // a failure. The name is copied before the module's strings are freed and before the interface
    // is released.
    if (!source || !source->pi_VideoReader)
        return false;
    IWOXVideoImportPlugIn* plugIn = nullptr;
    if (FAILED(source->pi_VideoReader->QueryInterface(IID_IWOXVideoImportPlugIn, reinterpret_cast<void**>(&plugIn))) ||
        !plugIn)
        return false;
    // Zeroed so that strings the reader does not fill stay null, which CoTaskMemFree accepts.
    ImportModuleInfo info{};
    info.imi_Size = IMPORT_MODULE_INFO_SIZE;
    const bool ok = SUCCEEDED(plugIn->GetModuleInfo(&info));
    if (ok) {
        if (module)
            *module = info.imi_ModuleId;
        if (name && info.imi_Name)
            *name = info.imi_Name;
    }
    // A wrapper keeps its record's strings; a plain reader's are the caller's to free.
    if (!AsReaderWrapper(plugIn)) {
        ::CoTaskMemFree(info.imi_ExcludeExtensions);
        ::CoTaskMemFree(info.imi_IncludeExtensions);
        ::CoTaskMemFree(info.imi_Name);
    }
    // Balances the reference QueryInterface gave; the early returns above hold none.
    plugIn->Release();
    return ok;
}

} // namespace

std::string MediaInfoComment(const ProjektInfo* source) {
    const char* comment = MediaComment(source);
    return comment ? std::string(comment, strnlen(comment, OBJED_MEDIA_COMMENT_SIZE)) : std::string();
}

// The reader's module id is compared byte by byte with a fixed list. A source without a reader, or
// whose reader gives no module description, counts as not editable.
bool IsInterlaceEditable(const ProjektInfo* source) {
    GUID module{};
    if (!ModuleInfoOfReader(source, &module, nullptr))
        return false;
    static const GUID kEditable[] = {
        {0xC1C4EDEA, 0xEFD7, 0x4828, {0xB2, 0xC7, 0xA6, 0xC7, 0x22, 0x33, 0x85, 0xEC}},
        {0x4D50CF6F, 0x1664, 0x46D9, {0xB3, 0xAB, 0xDC, 0x32, 0x67, 0xF3, 0xA0, 0x24}},
        {0xB9C7DA5C, 0x0ADE, 0x459A, {0x87, 0xFB, 0x61, 0x43, 0x8A, 0x8F, 0x67, 0x26}},
        {0xBF8FE8F0, 0x69C0, 0x4DCD, {0xA3, 0x8C, 0xE6, 0xCF, 0x9B, 0x3C, 0x63, 0xCE}},
        {0x56D398DF, 0xF37D, 0x4D6D, {0x94, 0xCC, 0x8B, 0x3E, 0xA3, 0x6C, 0x3A, 0x39}},
        {0x4D8D4C64, 0x87E4, 0x435B, {0xB6, 0x74, 0x13, 0x8F, 0x59, 0xF2, 0xF5, 0xD9}}};
    return std::any_of(std::begin(kEditable), std::end(kEditable),
                       [&](const GUID& g) { return std::memcmp(&g, &module, sizeof g) == 0; });
}

// With a reader, the reader alone answers, even if its name is empty. Otherwise the file type is
// detected from the first path that is not empty, and the module id found is looked up in the
// import controller's list.
std::string ImportModuleName(const ProjektInfo* source) {
    if (!source)
        return {};
    std::string name;
    if (source->pi_VideoReader) {
        ModuleInfoOfReader(source, nullptr, &name);
        return name;
    }
    // Must live as long as path, which may point into it.
    const std::string joined = SourceFilePath(source);
    const char* path = nullptr;
    for (const char* candidate : {source->pi_SourceFileName, source->pi_OriginalFileNameForHDP,
                                  source->pi_ParentVideoFilePath, joined.c_str()})
        if (candidate[0]) {
            path = candidate;
            break;
        }
    if (!path)
        return {};
    // Four DWORDs are 16 bytes, the size of a GUID; the detection's result is copied into one
    // below.
    DWORD info[4] = {};
    if (GetIFITypeAndInfo(path, __FILE__, __LINE__, info) == 0)
        return {};
    GUID module{};
    std::memcpy(&module, info, sizeof module);
    if (CFileImportController* controller = GetImportController())
        for (const ImportModule& row : controller->Modules())
            if (std::memcmp(&row.im_Info.imi_ModuleId, &module, sizeof module) == 0 && row.im_Info.imi_Name)
                return row.im_Info.imi_Name;
    return {};
}

bool GetStreamInfo(const ProjektInfo* source, VideoStreamInfo* info) {
    if (!source || !source->pi_VideoReader || !info)
        return false;
    // The structure is cleared and given its size before the call, so a failing reader's caller
    // does not see stale values from an earlier use.
    std::memset(info, 0, sizeof *info);
    info->vsi_Size = VIDEO_STREAM_INFO_SIZE;
    return SUCCEEDED(source->pi_VideoReader->GetStreamInfo(info));
}

// The field order comes from the two lowest bits and bit 0x1 wins when both are set. Mode 0x12
// gives field order 2 and processing 4; mode 0x13 gives field order 1 and processing 4.
void InterlaceGroupsOfMode(uint8_t mode, int* fieldOrder, int* processing) {
    *fieldOrder = (mode & 0x1) ? 1 : (mode & 0x2) ? 2 : 0;
    *processing = (mode & OBJED_AUTO_DEINTERLACE) ? 4 : 0;
}

// The inverse for the bits the page knows: groups 2 and 4 give 0x12 again. Other stored bits do
// not survive the round trip, and a group value without a meaning here, such as -1 or processing 1
// to 3, adds no bit.
uint8_t InterlaceModeOfGroups(int fieldOrder, int processing) {
    return static_cast<uint8_t>((processing == 4 ? OBJED_AUTO_DEINTERLACE : 0u) |
                                (fieldOrder == 1 ? 1u : fieldOrder == 2 ? 2u : 0u));
}

} // namespace objected

namespace {

// Child style, as the pages sit inside the tab control. WS_VISIBLE is left out, so a page does not
// show by its template; ShowTab does that.
constexpr DWORD kPageStyle = WS_CHILD | DS_SETFONT | DS_CONTROL;
constexpr int kStatic = -1;

void AddLabel(win32::DialogTemplate& t, const char* text, short x, short y, short cx) {
    t.AddItem("Static", text, WS_VISIBLE, kStatic, x, y, cx, 9);
}

// SS_NOPREFIX keeps an ampersand in a file name visible instead of turning it into an underline.
void AddValue(win32::DialogTemplate& t, int id, const char* text, short x, short y, short cx) {
    t.AddItem("Static", text, WS_VISIBLE | SS_NOPREFIX, id, x, y, cx, 9);
}

// The three templates are registered together, so finding the first one means the others are there
// as well.
void RegisterPageTemplates() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_OBJECT_ED_INFORMATION)))
        return;
    win32::DialogTemplate info;
    info.style = kPageStyle;
    info.cx = 300;
    info.cy = 206;
    AddLabel(info, "Nom de l'objet :", 6, 6, 92);
    info.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, IDC_OBJED_NAME, 102, 4, 192, 12);
    AddLabel(info, "Fichier :", 6, 22, 92);
    AddValue(info, IDC_OBJED_FILE_NAME, "", 102, 22, 192);
    AddLabel(info, "Logiciel :", 6, 34, 92);
    AddValue(info, IDC_OBJED_SOFTWARE, "", 102, 34, 192);
    AddLabel(info, "Copyright :", 6, 46, 92);
    AddValue(info, IDC_OBJED_RIGHTS, "", 102, 46, 192);
    info.AddItem("Static", "Résolution :", WS_VISIBLE, IDC_OBJED_RESOLUTION_LABEL, 6, 60, 92, 9);
    // Such a text holds one variant per bracket, chosen by its first character: here 's' for mono,
    // 'S' for several channels, 'a' for width by height and '-' for no value. Variant picks one of
    // them, so the letters have to match those Show asks for.
    AddValue(info, IDC_OBJED_RESOLUTION, "<s%ld bit (Mono)><S%ld bit (%ld canaux)><a%ld x %ld pixel><-Pas d'indication>",
             102, 60, 192);
    info.AddItem("Static", "<vTaux de trame :><sTaux d'échantillonnage :><-Débit :>", WS_VISIBLE,
                 IDC_OBJED_RATE_LABEL, 6, 72, 92, 9);
    AddValue(info, IDC_OBJED_RATE, "<s%ld échantillons/s><bPas d'indication><v%.2f images/s><-Pas d'indication>", 102,
             72, 192);
    AddLabel(info, "Durée du fichier :", 6, 84, 92);
    AddValue(info, IDC_OBJED_FILE_DURATION,
             "<v%Hh %Mmin %Ss %%ld images><a%Hh %Mmin %Ss %%03ldms><-Pas d'indication>", 102, 84, 192);
    AddLabel(info, "Durée de l'objet :", 6, 96, 92);
    AddValue(info, IDC_OBJED_OBJECT_DURATION,
             "<v%Hh %Mmin %Ss %%ld images><a%Hh %Mmin %Ss %%03ldms><-Pas d'indication>", 102, 96, 192);
    AddLabel(info, "Taille du fichier :", 6, 108, 92);
    AddValue(info, IDC_OBJED_SIZE, "<1%ld octet(s)><2%.1f Ko><3%.1f Mo><-Pas d'indication>", 102, 108, 192);
    AddLabel(info, "Date :", 6, 120, 92);
    AddValue(info, IDC_OBJED_DATE, "<a%d.%m.%Y %H:%M:%S><-Pas d'indication>", 102, 120, 192);
    AddLabel(info, "Module d'importation :", 6, 132, 92);
    AddValue(info, IDC_OBJED_MODULE, "", 102, 132, 192);
    // This row is shared by several fields. The bitrate, scene and take controls are created
    // without WS_VISIBLE, and CObjectEd::OnInitDialog hides the aspect or sample rate fields that
    // do not suit the object's kind.
    info.AddItem("Static", "Débit :", 0, IDC_OBJED_BITRATE_LABEL, 6, 144, 92, 9);
    AddValue(info, IDC_OBJED_BITRATE, "<-Pas d'indication>", 102, 144, 100);
    info.AddItem("Static", "Scène :", 0, IDC_OBJED_SCENE_LABEL, 6, 144, 40, 9);
    info.AddItem("Static", "", 0, IDC_OBJED_SCENE, 50, 144, 40, 9);
    info.AddItem("Static", "Prise :", 0, IDC_OBJED_TAKE_LABEL, 100, 144, 40, 9);
    info.AddItem("Static", "", 0, IDC_OBJED_TAKE, 144, 144, 40, 9);
    info.AddItem("Static", "Format d'image :", WS_VISIBLE, IDC_OBJED_ASPECT_LABEL, 6, 146, 92, 9);
    info.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | WS_VSCROLL, IDC_OBJED_ASPECT, 102, 144, 52,
                 80);
    info.AddItem("Static", "Fréquence d'échantillonnage :", WS_VISIBLE, IDC_OBJED_SAMPLE_RATE_LABEL, 102, 146, 140,
                 9);
    info.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, IDC_OBJED_SAMPLE_RATE, 246, 144, 34, 12);
    info.AddItem("Static", "Hz", WS_VISIBLE, IDC_OBJED_SAMPLE_RATE_UNIT, 282, 146, 12, 9);
    AddLabel(info, "Commentaire :", 6, 160, 92);
    info.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL,
                 IDC_OBJED_COMMENT, 102, 158, 192, 26);
    info.AddItem("Button", "Couleur de premier plan...", WS_VISIBLE | WS_TABSTOP, IDC_OBJED_FOREGROUND_COLOUR, 102,
                 188, 94, 14);
    info.AddItem("Button", "Couleur d'arrière-plan...", WS_VISIBLE | WS_TABSTOP, IDC_OBJED_BACKGROUND_COLOUR, 200,
                 188, 94, 14);
    win32::RegisterDialogTemplate(IDD_OBJECT_ED_INFORMATION, info);

    win32::DialogTemplate tempo;
    tempo.style = kPageStyle;
    tempo.cx = 300;
    tempo.cy = 206;
    // Ids 2300 to 2306 at y 6 to 90. The tempo page's exchange fills the first three.
    for (int i = 0; i < 7; ++i)
        tempo.AddItem("Static", "", WS_VISIBLE, 2300 + i, 6, static_cast<short>(6 + 14 * i), 288, 9);
    tempo.AddItem("Button", "Doubler le tempo", WS_VISIBLE | WS_TABSTOP, IDC_OBJED_DOUBLE_TEMPO, 6, 110, 90, 14);
    tempo.AddItem("Button", "Demi-tempo", WS_VISIBLE | WS_TABSTOP, IDC_OBJED_HALF_TEMPO, 102, 110, 90, 14);
    tempo.AddItem("Button", "Réinitialiser tempo et tonalité", WS_VISIBLE | WS_TABSTOP, IDC_OBJED_RESET_TEMPO, 198,
                  110, 96, 14);
    win32::RegisterDialogTemplate(IDD_OBJECT_ED_TEMPO, tempo);

    win32::DialogTemplate interlace;
    interlace.style = kPageStyle;
    interlace.cx = 300;
    interlace.cy = 206;
    interlace.AddItem("Button", "Propriétés d'entrelacement", WS_VISIBLE | BS_GROUPBOX, kStatic, 6, 4, 288, 56);
    // WS_GROUP starts the radio group and the next WS_GROUP ends it. DDX_Radio numbers the buttons
    // in creation order, so progressive is 0, top field 1 and bottom field 2, the values
    // InterlaceModeOfGroups expects. Inserting or reordering buttons changes the stored mode.
    interlace.AddItem("Button", "Plein écran (non entrelacé)", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON,
                      IDC_OBJED_PROGRESSIVE, 14, 16, 270, 10);
    interlace.AddItem("Button", "Trame supérieure en premier", WS_VISIBLE | BS_AUTORADIOBUTTON, IDC_OBJED_TOP_FIELD, 14,
                      30, 270, 10);
    interlace.AddItem("Button", "Trame inférieure en premier", WS_VISIBLE | BS_AUTORADIOBUTTON, IDC_OBJED_BOTTOM_FIELD,
                      14, 44, 270, 10);
    interlace.AddItem("Button", "Options de désentrelacement", WS_VISIBLE | BS_GROUPBOX | WS_GROUP, kStatic, 6, 66,
                      288, 44);
    interlace.AddItem("Button", "Pas de traitement entrelacé", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON,
                      IDC_OBJED_NO_DEINTERLACE, 14, 78, 270, 10);
    // Three invisible buttons hold the indices 1 to 3, which makes the automatic button index 4.
    // Without them it would be 1 and InterlaceModeOfGroups would not recognise it.
    interlace.AddItem("Button", "", BS_AUTORADIOBUTTON, IDC_OBJED_DEINTERLACE_1, 14, 78, 10, 10);
    interlace.AddItem("Button", "", BS_AUTORADIOBUTTON, IDC_OBJED_DEINTERLACE_2, 14, 78, 10, 10);
    interlace.AddItem("Button", "", BS_AUTORADIOBUTTON, IDC_OBJED_DEINTERLACE_3, 14, 78, 10, 10);
    interlace.AddItem("Button", "Traitement entrelacé automatique", WS_VISIBLE | BS_AUTORADIOBUTTON,
                      IDC_OBJED_AUTO_DEINTERLACE, 14, 92, 270, 10);
    win32::RegisterDialogTemplate(IDD_OBJECT_ED_INTERLACE, interlace);
}

// The arrangement's rate, or 0 when the object lies in none.
int32_t ArrangementRate(const ProjektInfo* arrangement) {
    // 0 also stands for an arrangement without a usable rate, so callers that divide must test for
    // it first.
    return arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : 0;
}

// The rate the object effectively plays at: a pitch factor of 0.5 in an arrangement of 44100 gives
// 22050. Show prints this number and Save compares with it, so an untouched field is not taken for
// a change.
long NearestRate(const PlayListEntry* object, const ProjektInfo* arrangement) {
    return std::lround(GetPLETSPSFactor(object, TSPS_FACTOR_PITCH, arrangement) * ArrangementRate(arrangement));
}

// The project's comment text replaced (null or empty: none); false when memory is out.
bool ReplaceInfoComment(ProjektInfo* project, const std::string& text) {
    // CoreFree is told the block's size, computed from the text's length. The comment must
    // therefore be allocated with exactly its length plus one and the same memory type, as done
    // below.
    if (project->pi_InfoComment)
        CoreFree(project->pi_InfoComment, static_cast<int32_t>(std::strlen(project->pi_InfoComment) + 1),
                 PI_INFO_TEXT_MEMTYPE);
    // Cleared before the new allocation: if that fails, the project has no comment rather than a
    // pointer to freed memory.
    project->pi_InfoComment = nullptr;
    if (text.empty())
        return true;
    auto* copy = static_cast<char*>(CoreAlloc(static_cast<int32_t>(text.size() + 1), PI_INFO_TEXT_MEMTYPE));
    if (!copy)
        return false;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    project->pi_InfoComment = copy;
    return true;
}

// Call this after the change is complete, as it redraws and then pushes the undo step for the
// arrangement's present state. Without an arrangement there is nothing to record.
void RedrawAndRecord(ProjektInfo* arrangement) {
    if (!arrangement)
        return;
    RedrawDirtyTrackViews(arrangement);
    RedrawCurrentFrame(arrangement);
    PushUndoProjekt(arrangement);
}

} // namespace

// ---- CObjectEdPage ----

BEGIN_MESSAGE_MAP(CObjectEdPage, CWOXRuvi_BeautyDialog)
ON_WM_SIZE()
END_MESSAGE_MAP()

CObjectEdPage::CObjectEdPage(UINT templateId, PlayListEntry* object)
    : CWOXRuvi_BeautyDialog(templateId), m_object(object), m_templateId(templateId) {
    RegisterPageTemplates();
}

// The pages return this from OnInitDialog, where it merely decides about the initial focus. A
// failed skin is noticed through m_skinned, which CObjectEd asks for after CreatePage.
BOOL CObjectEdPage::LoadPageSkin(const char* file) {
    m_skinned = LoadDialogDescription(file, TRUE, nullptr, TRUE) != FALSE;
    return m_skinned ? TRUE : FALSE;
}

bool CObjectEdPage::CreatePage(CWnd* parent) {
    return Create(m_templateId, parent) != FALSE;
}

void CObjectEdPage::OnSize(UINT type, int cx, int cy) {
    CWOXRuvi_BeautyDialog::OnSize(type, cx, cy);
    // The first size is just remembered, as there is nothing to compare it with. Afterwards the
    // controls move by half the difference and so keep their place relative to the middle: from
    // 300 to 340 wide they go 20 to the right. A size of zero counts as a fresh start.
    if (m_lastSize.cx != 0 && m_lastSize.cy != 0 && (cx != m_lastSize.cx || cy != m_lastSize.cy)) {
        const int dx = (cx - m_lastSize.cx) / 2, dy = (cy - m_lastSize.cy) / 2;
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            RECT r;
            ::GetWindowRect(child, &r);
            // GetWindowRect answers in screen coordinates, while a child window is placed in its
            // parent's client coordinates.
            POINT p{r.left, r.top};
            ::ScreenToClient(m_hWnd, &p);
            ::SetWindowPos(child, nullptr, p.x + dx, p.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    m_lastSize = SIZE{cx, cy};
}

// ---- the information page ----

BEGIN_MESSAGE_MAP(CObjectEdPage1, CObjectEdPage)
ON_BN_CLICKED(IDC_OBJED_FOREGROUND_COLOUR, &CObjectEdPage1::OnForegroundColour)
ON_BN_CLICKED(IDC_OBJED_BACKGROUND_COLOUR, &CObjectEdPage1::OnBackgroundColour)
ON_EN_KILLFOCUS(IDC_OBJED_SAMPLE_RATE, &CObjectEdPage1::OnSampleRateKillFocus)
END_MESSAGE_MAP()

CObjectEdPage1::CObjectEdPage1(PlayListEntry* object) : CObjectEdPage(IDD_OBJECT_ED_INFORMATION, object) {}

BOOL CObjectEdPage1::OnInitDialog() {
    // The base class comes first because the dialog's first exchange reads the template texts and
    // fills the fields.
    CObjectEdPage::OnInitDialog();
    if (m_object && modelwalk::IsKind(m_object, 0x08u)) {
        if (CWnd* w = GetDlgItem(IDC_OBJED_FOREGROUND_COLOUR))
            w->EnableWindow(FALSE);
        for (int id : {IDC_OBJED_RESOLUTION_LABEL, IDC_OBJED_RESOLUTION, IDC_OBJED_RATE_LABEL, IDC_OBJED_RATE})
            if (CWnd* w = GetDlgItem(id))
                w->ShowWindow(SW_HIDE);
    }
    for (int id : {IDC_OBJED_BITRATE_LABEL, IDC_OBJED_BITRATE, IDC_OBJED_SCENE, IDC_OBJED_SCENE_LABEL,
                   IDC_OBJED_TAKE_LABEL, IDC_OBJED_TAKE})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(SW_HIDE);
    // Limits typing, not the text set by the program. Save keeps at most 511 characters in a
    // reader description, since its last byte stays zero.
    if (CWnd* comment = GetDlgItem(IDC_OBJED_COMMENT))
        comment->SendMessage(EM_LIMITTEXT, OBJED_MEDIA_COMMENT_SIZE, 0);
    // The colour requester is not part of the program yet: its buttons stay off until it is.
    if (!GetDocumentNeighbours().chooseColour)
        for (int id : {IDC_OBJED_FOREGROUND_COLOUR, IDC_OBJED_BACKGROUND_COLOUR})
            if (CWnd* w = GetDlgItem(id))
                w->EnableWindow(FALSE);
    return LoadPageSkin("ObjectedInformationDlg.ini");
}

// A control whose template was not read gives an empty text, so SetText clears that field.
std::string CObjectEdPage1::Variant(int controlId, char key) const {
    const auto it = m_templates.find(controlId);
    return it == m_templates.end() ? std::string() : TemplateVariant(it->second, key);
}

void CObjectEdPage1::SetText(int id, const std::string& text) {
    if (HWND w = ::GetDlgItem(m_hWnd, id))
        ::SetWindowTextA(w, text.c_str());
}

std::string CObjectEdPage1::Text(int id) const {
    HWND w = ::GetDlgItem(m_hWnd, id);
    if (!w)
        return {};
    const int n = ::GetWindowTextLengthA(w);
    // One more character for the final zero GetWindowText writes.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    ::GetWindowTextA(w, text.data(), n + 1);
    // Windows may report a greater length than it delivers, so the text is cut at the first zero.
    text.resize(std::strlen(text.c_str()));
    return text;
}

void CObjectEdPage1::DoDataExchange(CDataExchange* dx) {
    CObjectEdPage::DoDataExchange(dx);
    // Show overwrites these controls with finished values, so their template texts have to be
    // saved before it runs for the first time. Reading them again later would yield displayed
    // values instead of variants.
    if (m_firstTime) {
        for (int id : {IDC_OBJED_RESOLUTION, IDC_OBJED_RATE, IDC_OBJED_RATE_LABEL, IDC_OBJED_FILE_DURATION,
                       IDC_OBJED_OBJECT_DURATION, IDC_OBJED_SIZE, IDC_OBJED_DATE})
            m_templates[id] = Text(id);
        m_firstTime = false;
    }
    if (dx->m_bSaveAndValidate) {
        // Fail aborts the exchange by an exception. UpdateData then returns FALSE and
        // CObjectEd::OnOK keeps the dialog open.
        if (!Save(dx))
            dx->Fail();
    } else {
        Show();
    }
}

void CObjectEdPage1::Show() {
    PlayListEntry* o = m_object;
    const char kind = ObjectKindLetter(o);
    SetText(IDC_OBJED_RATE_LABEL, Variant(IDC_OBJED_RATE_LABEL, kind));
    SetText(IDC_OBJED_NAME, o ? std::string(o->ple_Name, strnlen(o->ple_Name, sizeof o->ple_Name)) : std::string());
    // Each value starts with its "no indication" variant and is replaced below as soon as it is
    // known. An object without a source project or a file that cannot be read keeps these texts.
    for (int id : {IDC_OBJED_RESOLUTION, IDC_OBJED_RATE, IDC_OBJED_FILE_DURATION, IDC_OBJED_OBJECT_DURATION,
                   IDC_OBJED_SIZE, IDC_OBJED_DATE, IDC_OBJED_BITRATE})
        SetText(id, Variant(id, '-'));
    ProjektInfo* source = o ? o->ple_PI : nullptr;
    if (!source)
        return;
    // The file.
    CString file;
    // Objects of these kinds carry their file name themselves; the others take it from the source
    // project.
    if (modelwalk::IsKind(o, 0x14000u)) {
        file = CString(o->ple_SourceFileName, static_cast<int>(strnlen(o->ple_SourceFileName, 2046)));
    } else {
        file = objected::SourceFilePath(source).c_str();
    }
    // The full path is kept for the file lookup, because the text shown may be shortened to the
    // width of the field.
    const std::string path = file.GetString();
    if (HWND w = ::GetDlgItem(m_hWnd, IDC_OBJED_FILE_NAME)) {
        CString shown = file;
        ShortenPathForWindow(w, shown, 0);
        ::SetWindowTextA(w, shown.GetString());
    }
    if (source->pi_InfoSoftware)
        SetText(IDC_OBJED_SOFTWARE, source->pi_InfoSoftware);
    if (source->pi_InfoCopyright)
        SetText(IDC_OBJED_RIGHTS, source->pi_InfoCopyright);
    // The comment.
    if (source->pi_InfoComment)
        SetText(IDC_OBJED_COMMENT, source->pi_InfoComment);
    else if (source->pi_ReaderDescription)
        SetText(IDC_OBJED_COMMENT, objected::MediaInfoComment(source));
    else if (o->ple_Label)
        SetText(IDC_OBJED_COMMENT, o->ple_Label);
    // Size and date.
    uint64_t size = 0;
    std::string date;
    if (FileSizeAndDate(path.c_str(), &size, &date, Variant(IDC_OBJED_DATE, 'a'))) {
        // The whole template is passed instead of one variant, since the unit depends on the size.
        SetText(IDC_OBJED_SIZE, FormatFileSize(m_templates[IDC_OBJED_SIZE], size));
        if (!date.empty())
            SetText(IDC_OBJED_DATE, date);
    }
    // The object's duration.
    ProjektInfo* arrangement = FindArrangementOfObject(o);
    const int32_t rate = arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : 0;
    VideoStreamInfo stream{};
    const bool hasStream = kind == 'v' && objected::GetStreamInfo(source, &stream);
    const bool byFrames = hasStream && stream.vsi_FrameRate > 0.0;
    // Widened before subtracting, so that distant positions cannot overflow 32 bits. The length
    // counts in the arrangement's rate: 132300 at 44100 is three seconds.
    const int64_t length = int64_t{o->ple_EndZeit} - o->ple_StartZeit;
    if (rate > 0) {
        const DurationParts d = SplitDuration(length, rate, byFrames ? stream.vsi_FrameRate : 0.0);
        SetText(IDC_OBJED_OBJECT_DURATION,
                FormatTimeSpan(Variant(IDC_OBJED_OBJECT_DURATION, byFrames ? 'v' : kind), d.seconds, d.rest));
    }
    // Resolution, rate and the file's duration.
    const SampleInfo* sample = o->ple_Sample;
    if (kind == 'b') {
        SIZE media{};
        GetPLEMediaSize(&media, o);
        if (media.cx > 0 && media.cy > 0)
            SetText(IDC_OBJED_RESOLUTION, FormatValues(Variant(IDC_OBJED_RESOLUTION, 'b'),
                                                       {double(media.cx), double(media.cy)}));
    } else if (kind == 's' && sample) {
        // At least 1, as the sample's size is divided by it below.
        const int channels = std::max(1, sample->si_Channels);
        if (sample->si_Bits != 0)
            SetText(IDC_OBJED_RESOLUTION, FormatValues(Variant(IDC_OBJED_RESOLUTION, channels < 2 ? 's' : 'S'),
                                                       {double(sample->si_Bits), double(channels)}));
        if (sample->si_SampleRate != 0) {
            SetText(IDC_OBJED_RATE, FormatValues(Variant(IDC_OBJED_RATE, 's'), {double(sample->si_SampleRate)}));
            // si_Size counts the values of all channels together: 882000 in stereo is 441000 per
            // channel, ten seconds at 44100.
            const DurationParts d = SplitDuration(sample->si_Size / channels, sample->si_SampleRate, 0.0);
            SetText(IDC_OBJED_FILE_DURATION,
                    FormatTimeSpan(Variant(IDC_OBJED_FILE_DURATION, 's'), d.seconds, d.rest));
        }
        // The rate depends on the arrangement the object lies in; without one the field is left
        // alone, and Save then skips it as well.
        if (arrangement)
            SetText(IDC_OBJED_SAMPLE_RATE, std::to_string(NearestRate(o, arrangement)));
    } else if (hasStream) {
        SetText(IDC_OBJED_RESOLUTION,
                FormatValues(Variant(IDC_OBJED_RESOLUTION, 'v'),
                             {double(stream.vsi_Source.right - stream.vsi_Source.left),
                              double(stream.vsi_Source.bottom - stream.vsi_Source.top)}));
        SetText(IDC_OBJED_RATE, FormatValues(Variant(IDC_OBJED_RATE, 'v'), {stream.vsi_FrameRate}));
        // The length comes from the sample and the frame rate from the stream. Unless both rates
        // are positive the file duration keeps its "no indication" text.
        if (sample && sample->si_SampleRate > 0 && stream.vsi_FrameRate > 0.0) {
            const int64_t perChannel = sample->si_Size / std::max(1, sample->si_Channels);
            const DurationParts d = SplitDuration(perChannel, sample->si_SampleRate, stream.vsi_FrameRate);
            SetText(IDC_OBJED_FILE_DURATION,
                    FormatTimeSpan(Variant(IDC_OBJED_FILE_DURATION, 'v'), d.seconds, d.rest));
        }
    }
    // The import module.
    const std::string module = objected::ImportModuleName(source);
    if (!module.empty())
        SetText(IDC_OBJED_MODULE, module);
}

// Writes each changed field straight to the object or its source and remembers whether anything
// changed. One undo step at the end covers the whole page. False is returned just for a sample
// rate out of range, which stops the OK.
bool CObjectEdPage1::Save(CDataExchange* dx) {
    PlayListEntry* o = m_object;
    if (!o)
        return true;
    bool changed = false;
    bool nameChanged = false;
    const std::string name = Text(IDC_OBJED_NAME);
    if (std::strncmp(name.c_str(), o->ple_Name, sizeof o->ple_Name) != 0) {
        // The 30 bytes are cleared and at most 29 copied, so the name always ends with a zero. A
        // name of 40 characters is cut to its first 29.
        std::memset(o->ple_Name, 0, 30);
        std::memcpy(o->ple_Name, name.c_str(), std::min<size_t>(name.size(), OBJED_NAME_CHARS));
        o->ple_Flags |= PLE_CHANGED;
        changed = nameChanged = true;
    }
    ProjektInfo* arrangement = FindArrangementOfObject(o);
    ProjektInfo* source = o->ple_PI;
    const char kind = ObjectKindLetter(o);
    // Without a source project the name is all that can be stored.
    if (source) {
        bool aspectChanged = false;
        if ((kind == 'b' || kind == 'v') && ::GetDlgItem(m_hWnd, IDC_OBJED_ASPECT)) {
            const double aspect = ParseRatioText(Text(IDC_OBJED_ASPECT).c_str());
            // Values outside 0.1 .. 10 and unreadable texts are refused without a word.
            if (SetPLEAspectRatio(o, aspect) == S_OK) {
                m_changes |= OBJED_CHANGED_ASPECT;
                changed = aspectChanged = true;
            }
        }
        const std::string comment = Text(IDC_OBJED_COMMENT);
        // The comment has three possible homes: the reader description if there is one, else the
        // source project's own comment for sound, else the object's label.
        if (source->pi_ReaderDescription) {
            char* stored = reinterpret_cast<char*>(source->pi_ReaderDescription->rd_Record + OBJED_MEDIA_COMMENT_OFFSET);
            const bool commentChanged = comment != objected::MediaInfoComment(source);
            if (commentChanged) {
                std::memset(stored, 0, OBJED_MEDIA_COMMENT_SIZE);
                // One byte less than the field, so the cleared last byte remains as terminator.
                std::memcpy(stored, comment.c_str(), std::min<size_t>(comment.size(), OBJED_MEDIA_COMMENT_SIZE - 1));
                // The description file keeps the reader description's bytes.
                if (VideoDescription* d = ProjectVideoDescription(source, true))
                    std::memcpy(d->vd_Record + OBJED_MEDIA_COMMENT_OFFSET, stored, OBJED_MEDIA_COMMENT_SIZE);
            }
            // A new name or aspect ratio also saves the description file, even if the comment is
            // the same. The change count raised is that of the source project, not of the
            // arrangement.
            if (commentChanged || nameChanged || aspectChanged) {
                SaveVideoDescriptionFile(source, nullptr, nullptr);
                IncProjektChangeCount(source);
                changed = true;
            }
        } else if (kind == 's') {
            // A missing comment equals an empty field, so leaving it empty changes nothing.
            if (comment != (source->pi_InfoComment ? source->pi_InfoComment : "")) {
                ReplaceInfoComment(source, comment);
                IncProjektChangeCount(source);
                changed = true;
            }
        } else if (comment != (o->ple_Label ? o->ple_Label : "")) {
            SetObjectLabel(o, comment.c_str());
            if (arrangement)
                IncProjektChangeCount(arrangement);
            changed = true;
        }
        // The rate must be positive because the new factor is divided by it.
        if (kind == 's' && arrangement && ArrangementRate(arrangement) > 0 &&
            ::GetDlgItem(m_hWnd, IDC_OBJED_SAMPLE_RATE)) {
            const long value = std::atol(Text(IDC_OBJED_SAMPLE_RATE).c_str());
            // 0 stands for an empty or unreadable field and is ignored. A value equal to the
            // rounded rate shown is skipped too, so a factor that is not a whole rate does not get
            // rounded by a mere OK.
            if (value != 0 && value != NearestRate(o, arrangement)) {
                // Leaving the field already clamps the value, but pressing Enter can start the OK
                // while the field still has the focus.
                if (value < OBJED_MIN_SAMPLE_RATE || value > OBJED_MAX_SAMPLE_RATE) {
                    // Names the control before the check, so that a failed DDV call can put the
                    // focus back on it. DDV_MinMaxInt shows the message and raises the exception
                    // itself.
                    dx->PrepareEditCtrl(IDC_OBJED_SAMPLE_RATE);
                    int shown = static_cast<int>(value);
                    DDV_MinMaxInt(dx, shown, OBJED_MIN_SAMPLE_RATE, OBJED_MAX_SAMPLE_RATE);
                    return false;
                }
                // 22050 in an arrangement of 44100 becomes factor 0.5. The object's time factor is
                // updated after this, since it has to follow the new parameters.
                SetPlayListEntryTSPSResParams(o, static_cast<float>(double(value) / ArrangementRate(arrangement)), 0.0f,
                                              TSPS_SET_ALL, arrangement);
                UpdateObjectTimeFactor(arrangement, o, false);
                o->ple_Flags |= PLE_CHANGED;
                changed = true;
            }
        }
    }
    if (changed && arrangement)
        RedrawAndRecord(arrangement);
    return true;
}

// Corrects the text alone; the object changes on OK. 500 becomes 6000 and 96000 becomes 48000,
// while an empty field or 0 stays, as Save ignores it.
void CObjectEdPage1::OnSampleRateKillFocus() {
    const std::string text = Text(IDC_OBJED_SAMPLE_RATE);
    if (text.empty())
        return;
    const long value = std::atol(text.c_str());
    if (value == 0)
        return;
    const long clamped = std::clamp<long>(value, OBJED_MIN_SAMPLE_RATE, OBJED_MAX_SAMPLE_RATE);
    if (clamped != value)
        SetText(IDC_OBJED_SAMPLE_RATE, std::to_string(clamped));
}

// The requester starts with the shown object's text colour and returns the choice in the same
// variable. The choice goes at once to the selected objects of the arrangement, without waiting
// for OK.
void CObjectEdPage1::OnForegroundColour() {
    ProjektInfo* arrangement = FindArrangementOfObject(m_object);
    COLORREF colour = m_object ? m_object->ple_TextColour : 0;
    if (arrangement && CallDocNeighbour(GetDocumentNeighbours().chooseColour, "colour requester",
                                        IDC_OBJED_FOREGROUND_COLOUR, &colour))
        SetColour2OfSelectedObjects(arrangement, colour);
}

// Works like the foreground colour, but with ple_Colour as the starting value.
void CObjectEdPage1::OnBackgroundColour() {
    ProjektInfo* arrangement = FindArrangementOfObject(m_object);
    COLORREF colour = m_object ? m_object->ple_Colour : 0;
    if (arrangement && CallDocNeighbour(GetDocumentNeighbours().chooseColour, "colour requester",
                                        IDC_OBJED_BACKGROUND_COLOUR, &colour))
        SetColourOfSelectedObjects(arrangement, colour);
}

// ---- the tempo page ----

BEGIN_MESSAGE_MAP(CObjectEdPage2, CObjectEdPage)
ON_BN_CLICKED(IDC_OBJED_DOUBLE_TEMPO, &CObjectEdPage2::OnDoubleTempo)
ON_BN_CLICKED(IDC_OBJED_HALF_TEMPO, &CObjectEdPage2::OnHalfTempo)
ON_BN_CLICKED(IDC_OBJED_RESET_TEMPO, &CObjectEdPage2::OnResetTempo)
END_MESSAGE_MAP()

CObjectEdPage2::CObjectEdPage2(PlayListEntry* object) : CObjectEdPage(IDD_OBJECT_ED_TEMPO, object) {}

BOOL CObjectEdPage2::OnInitDialog() {
    // Taken before any button can change the factor. Without an object it stays -1, which
    // RestoreTempo treats as nothing to restore.
    if (m_object)
        m_factorAtOpen = GetPLETSPSFactor(m_object, TSPS_FACTOR_TEMPO, FindArrangementOfObject(m_object));
    CObjectEdPage::OnInitDialog();
    return LoadPageSkin("ObjectedAudioDlg.ini");
}

void CObjectEdPage2::RestoreTempo() {
    if (!m_object || m_factorAtOpen < 0.0f)
        return;
    ProjektInfo* arrangement = FindArrangementOfObject(m_object);
    // Writes only if the buttons left another factor behind, so cancelling an untouched page does
    // not alter the object.
    if (GetPLETSPSFactor(m_object, TSPS_FACTOR_TEMPO, arrangement) != m_factorAtOpen)
        SetPlayListEntryTSPSResParams(m_object, m_factorAtOpen, 0.0f, 5, arrangement);
}

void CObjectEdPage2::DoDataExchange(CDataExchange* dx) {
    CObjectEdPage::DoDataExchange(dx);
    // The page only displays here: its buttons have already applied their changes, so saving has
    // nothing to do.
    if (dx->m_bSaveAndValidate || !m_object)
        return;
    ProjektInfo* arrangement = FindArrangementOfObject(m_object);
    const double tempo = m_object->ple_BPM;
    const double factor = GetPLETSPSFactor(m_object, TSPS_FACTOR_TEMPO, arrangement);
    m_tempoValues[0] = tempo;
    // An object of 120 with factor 1.5 plays at 180, shown as an adaptation of +50.0 %.
    m_tempoValues[1] = tempo * factor;
    const double change = (factor - 1.0) * 100.0;
    m_texts[0].Format("%6.2f", tempo);
    // Tiny deviations of the stored factor would otherwise appear as "+0.0" or "-0.0".
    if (std::fabs(change) < 0.001)
        m_texts[1] = "0.0";
    else
        m_texts[1].Format("%+5.1f", change);
    m_texts[2].Format("%6.2f", m_tempoValues[1]);
    static const char* const kLabels[3] = {"Tempo de l'objet : %s", "Adaptation du tempo : %s %%",
                                           "Tempo joué : %s"};
    for (int i = 0; i < 3; ++i)
        if (HWND w = ::GetDlgItem(m_hWnd, 2300 + i)) {
            CString line;
            line.Format(kLabels[i], m_texts[i].GetString());
            ::SetWindowTextA(w, line.GetString());
        }
}

void CObjectEdPage2::ScaleTempo(double by) {
    if (!m_object)
        return;
    ProjektInfo* arrangement = FindArrangementOfObject(m_object);
    const double factor = GetPLETSPSFactor(m_object, TSPS_FACTOR_TEMPO, arrangement) * by;
    // The factor may run from 0.25 up to, but not including, 4. Starting at 1, doubling works once
    // (2) and the next step to 4 is ignored; halving works twice (0.5, 0.25) and 0.125 is ignored.
    if (factor < 0.25 || factor >= 4.0)
        return;
    SetPlayListEntryTSPSResParams(m_object, static_cast<float>(factor), 0.0f, 5, arrangement);
    // Shows the new factor, as the exchange reads it back from the object.
    UpdateData(FALSE);
}

void CObjectEdPage2::OnDoubleTempo() {
    ScaleTempo(2.0);
}

void CObjectEdPage2::OnHalfTempo() {
    ScaleTempo(0.5);
}

void CObjectEdPage2::OnResetTempo() {
    if (!m_object)
        return;
    // Needs no range check, as 1 is the neutral factor.
    SetPlayListEntryTSPSResParams(m_object, 1.0f, 0.0f, 5, FindArrangementOfObject(m_object));
    UpdateData(FALSE);
}

// ---- the interlace page ----

CObjectEdPage3::CObjectEdPage3(PlayListEntry* object) : CObjectEdPage(IDD_OBJECT_ED_INTERLACE, object) {}

BOOL CObjectEdPage3::OnInitDialog() {
    CObjectEdPage::OnInitDialog();
    return LoadPageSkin("ObjectedVideoDlg.ini");
}

void CObjectEdPage3::DoDataExchange(CDataExchange* dx) {
    CObjectEdPage::DoDataExchange(dx);
    if (!m_object)
        return;
    if (!dx->m_bSaveAndValidate) {
        // Decided anew at each display and kept in m_editable, on which the later save depends.
        m_editable = objected::IsInterlaceEditable(m_object->ple_PI);
        // A source that cannot be edited shows the first button of each group, whatever mode is
        // stored.
        m_fieldOrder = m_processing = 0;
        if (m_editable)
            objected::InterlaceGroupsOfMode(m_object->ple_InterlaceMode, &m_fieldOrder, &m_processing);
        // The first button of each group is not in this list and stays enabled.
        for (int id : {IDC_OBJED_TOP_FIELD, IDC_OBJED_BOTTOM_FIELD, IDC_OBJED_DEINTERLACE_1, IDC_OBJED_DEINTERLACE_3,
                       IDC_OBJED_DEINTERLACE_2, IDC_OBJED_AUTO_DEINTERLACE})
            if (HWND w = ::GetDlgItem(m_hWnd, id))
                ::EnableWindow(w, m_editable ? TRUE : FALSE);
    }
    // DDX_Radio needs an existing control, and a page may lack it. When saving, a group without a
    // checked button gives -1, which InterlaceModeOfGroups turns into no bit.
    if (::GetDlgItem(m_hWnd, IDC_OBJED_PROGRESSIVE))
        DDX_Radio(dx, IDC_OBJED_PROGRESSIVE, m_fieldOrder);
    if (::GetDlgItem(m_hWnd, IDC_OBJED_NO_DEINTERLACE))
        DDX_Radio(dx, IDC_OBJED_NO_DEINTERLACE, m_processing);
    // A mode the page could not show stays as it is stored.
    if (!dx->m_bSaveAndValidate || !m_editable)
        return;
    const uint8_t before = m_object->ple_InterlaceMode;
    const uint8_t after = objected::InterlaceModeOfGroups(m_fieldOrder, m_processing);
    m_object->ple_InterlaceMode = after;
    // The low and the high four bits together cover the whole byte, so the change bit, the redraw
    // and the undo step happen when the stored mode differs at all. From 0x01 to 0x11 just the
    // second comparison is true.
    if ((before & 0x0F) != (after & 0x0F) || (before & 0xF0) != (after & 0xF0)) {
        m_changes |= OBJED_CHANGED_INTERLACE;
        RedrawAndRecord(FindArrangementOfObject(m_object));
    }
}
