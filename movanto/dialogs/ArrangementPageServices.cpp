#include "dialogs/ArrangementPageServices.h"

#include "dialogs/ProjectPropertiesDialog.h"

#include "RuViCore/CoreLists.h"
#include "model/ModelWalk.h"
#include "model/Tracks.h"
#include "model/records/ProjektInfo.h"

#include "win32/dialog.h"

#include <afxdialog.h>

#include <algorithm>
#include <vector>

const int kArrangementTrackRadioIds[8] = {876, 877, 878, 879, 880, 881, 883, 884};
const int kArrangementLevelRadioIds[2] = {882, 885};

void RegisterArrangementPageTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_ARRANGEMENT_PROPERTIES)))
        return;
    win32::DialogTemplate t;
    t.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    t.cx = 300;
    t.cy = 190;
    t.AddItem("Button", "Projet", WS_VISIBLE | BS_GROUPBOX, 4800, 5, 2, 290, 46);
    t.AddItem("Static", "Nom :", WS_VISIBLE, -1, 10, 14, 40, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, IDC_ARR_NAME, 52, 12, 238,
              12);
    t.AddItem("Static", "Dossier :", WS_VISIBLE, -1, 10, 30, 40, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, IDC_ARR_FOLDER, 52, 28, 238,
              12);
    t.AddItem("Button", "Nombre de pistes", WS_VISIBLE | BS_GROUPBOX, 4803, 5, 50, 140, 60);
    static const char* const kCounts[8] = {"4", "8", "16", "32", "48", "64", "96", "99"};
    for (int i = 0; i < 8; ++i)
        t.AddItem("Button", kCounts[i],
                  WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0),
                  kArrangementTrackRadioIds[i], static_cast<short>(10 + (i % 4) * 33),
                  static_cast<short>(62 + (i / 4) * 14), 30, 10);
    t.AddItem("Button", "Niveau", WS_VISIBLE | BS_GROUPBOX, 4804, 150, 50, 145, 60);
    t.AddItem("Button", "Normal", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON,
              kArrangementLevelRadioIds[0], 155, 62, 130, 10);
    t.AddItem("Button", "Réduit", WS_VISIBLE | BS_AUTORADIOBUTTON, kArrangementLevelRadioIds[1], 155, 76, 130,
              10);
    t.AddItem("Static", "Largeur :", WS_VISIBLE | WS_GROUP, -1, 10, 116, 40, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, IDC_ARR_WIDTH, 52, 114, 40, 12);
    t.AddItem("Static", "Hauteur :", WS_VISIBLE, -1, 100, 116, 40, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, IDC_ARR_HEIGHT, 142, 114, 40, 12);
    t.AddItem("Static", "Images/s :", WS_VISIBLE, -1, 190, 116, 45, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, IDC_ARR_FRAME_RATE, 237, 114, 53, 12);
    t.AddItem("Static", "Format d'image :", WS_VISIBLE, -1, 10, 132, 60, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, IDC_ARR_ASPECT, 72, 130, 40, 12);
    t.AddItem("Button", "16:9", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IDC_ARR_16_9, 120, 130, 60, 12);
    t.AddItem("Button", "Enregistrement automatique", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
              IDC_ARR_AUTOSAVE, 10, 148, 140, 12);
    t.AddItem("Button", "Ne pas lire en boucle", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IDC_ARR_NO_LOOP,
              155, 148, 140, 12);
    t.AddItem("Button", "Utiliser ces paramètres pour les nouveaux projets",
              WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IDC_ARR_USE_AS_DEFAULT, 10, 164, 280, 12);
    win32::RegisterDialogTemplate(IDD_ARRANGEMENT_PROPERTIES, t);
}

IMPLEMENT_DYNAMIC(CArrangementProperties, CWOXRuvi_BeautyDialog)

CArrangementProperties::CArrangementProperties(const char* name, const char* folder, CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_ARRANGEMENT_PROPERTIES, parent), m_strName(name ? name : ""),
      m_strFolder(folder ? folder : "") {
    RegisterArrangementPageTemplate();
}

BOOL CArrangementProperties::CreatePage(CWnd* parent) {
    return CreateModeless(IDD_ARRANGEMENT_PROPERTIES, parent);
}

BOOL CArrangementProperties::OnInitDialog() {
    m_bNoLoop = m_pArrangement && (m_pArrangement->pi_ViewFlags & PI_VIEW_NO_PLAYLOOP) ? 1 : 0;
    return CWOXRuvi_BeautyDialog::OnInitDialog();
}

void CArrangementProperties::DoDataExchange(CDataExchange* dx) {
    CWOXRuvi_BeautyDialog::DoDataExchange(dx);
    DDX_Radio(dx, IDC_ARR_TRACKS_FIRST, m_nTrackChoice);
    DDX_Radio(dx, IDC_ARR_LEVEL_FIRST, m_nLevelChoice);
    DDX_Text(dx, IDC_ARR_NAME, m_strName);
    DDX_Text(dx, IDC_ARR_FOLDER, m_strFolder);
    DDX_Check(dx, IDC_ARR_USE_AS_DEFAULT, m_bUseAsDefault);
    DDX_Check(dx, IDC_ARR_AUTOSAVE, m_bAutoSave);
    DDX_Text(dx, IDC_ARR_FRAME_RATE, m_strFrameRate);
    DDX_Text(dx, IDC_ARR_HEIGHT, m_strHeight);
    DDX_Text(dx, IDC_ARR_WIDTH, m_strWidth);
    DDX_Text(dx, IDC_ARR_ASPECT, m_strAspect);
    DDX_Check(dx, IDC_ARR_16_9, m_b16to9);
    DDX_Check(dx, IDC_ARR_NO_LOOP, m_bNoLoop);
    if (dx->m_bSaveAndValidate && m_pArrangement) {
        if (m_bNoLoop)
            m_pArrangement->pi_ViewFlags |= PI_VIEW_NO_PLAYLOOP;
        else
            m_pArrangement->pi_ViewFlags &= ~PI_VIEW_NO_PLAYLOOP;
    }
}

void CArrangementProperties::OnOK() {
    ForwardPageOK(this);
}

void CArrangementProperties::OnCancel() {
    ForwardPageCancel(this);
}

int32_t RemoveTracks(ProjektInfo* a, int mode, int, int, int) {
    (void)mode;
    if (!a || a->pi_Type != PI_TYPE_ARRANGEMENT)
        return 0;
    const int32_t count = a->pi_SampleInfoList.count;
    const int32_t first = std::max<int32_t>(a->RangeInfo.ri_FirstTrack, 1);
    const int32_t last = std::min<int32_t>(a->RangeInfo.ri_LastTrack, count - 1);
    if (first > last || first >= count)
        return 0;
    std::vector<SampleInfo*> gone;
    int32_t n = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++n)
        if (n >= first && n <= last)
            gone.push_back(t);
    ListAccessEnter();
    for (SampleInfo* t : gone)
        ListRemove(&t->si_Node, &a->pi_SampleInfoList.count, 0);
    ListAccessLeave();
    for (SampleInfo* t : gone)
        DeleteSample(a, t);
    const int32_t remaining = a->pi_SampleInfoList.count;
    for (int v = 0; v < MAX_TRACK_VIEWS; ++v) {
        a->pi_ViewFirstTrack[v] = std::min(a->pi_ViewFirstTrack[v], remaining - 1);
        a->pi_ViewLastTrack[v] = std::min(a->pi_ViewLastTrack[v], remaining);
    }
    a->RangeInfo.ri_FirstTrack = std::min(a->RangeInfo.ri_FirstTrack, remaining - 1);
    a->RangeInfo.ri_LastTrack = std::min(a->RangeInfo.ri_LastTrack, remaining - 1);
    return static_cast<int32_t>(gone.size());
}
