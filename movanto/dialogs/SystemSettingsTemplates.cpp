/*
 * Builds the six templates of the settings dialogs in memory and hands them to the dialog manager
 * under the ids of the header. Page gives the four tab pages their common frame, while the tabbed
 * dialog and the wave-out dialog set up their own. Positions and sizes are dialog units, which
 * scale with the font named in the template. The order of the items matters, since the dialog
 * manager takes tab order and radio groups from it. Control ids repeat between pages and, apart
 * from -1, are unique only within one template.
 */
#include "dialogs/SystemSettingsTemplates.h"

#include "win32/commctrl.h"
#include "win32/dialog.h"

#include <mutex>

namespace {

// An item shows only if its style holds WS_VISIBLE; leaving it out creates a hidden control that
// code can show later.
constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kCheck = kTab | BS_AUTOCHECKBOX;
constexpr DWORD kRadio = kTab | BS_AUTORADIOBUTTON;
constexpr DWORD kPush = kTab | BS_PUSHBUTTON;
// ES_AUTOHSCROLL lets a long text such as a path run past the right edge; without it typing would
// stop there.
constexpr DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
// The height given for such a combo box covers the opened list, hence 80 units for a field that is
// one line high when closed.
constexpr DWORD kCombo = kTab | CBS_DROPDOWNLIST | WS_VSCROLL;
constexpr DWORD kGroup = kVisible | BS_GROUPBOX;

// WS_CHILD and DS_CONTROL make the page a window inside another dialog whose controls join the
// parent's keyboard navigation. DS_SETFONT has to be set for the font name and size to count. The
// size is a default that a page may change after this call, as Options does.
win32::DialogTemplate Page() {
    win32::DialogTemplate t;
    t.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    t.cx = 300;
    t.cy = 200;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    return t;
}

win32::DialogTemplate Settings() {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.caption = "Paramètres du programme";
    // The tab area holds the largest page (the options).
    t.cx = 352;
    t.cy = 274;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    // Id 1169 is IDC_SETTINGS_TAB. The control spans 6 to 346 across and 6 to 248 down, so the 330
    // by 226 Options page leaves 16 units of height for the tabs, and the buttons below start at
    // 254. A larger page means moving all of these together.
    t.AddItem(WC_TABCONTROLA, "", kTab, 1169, 6, 6, 340, 242);
    // Ids 1 and 2 are IDOK and IDCANCEL, which the dialog manager also sends for Enter and Escape.
    t.AddItem("Button", "OK", kTab | BS_DEFPUSHBUTTON, 1, 182, 254, 50, 14);
    t.AddItem("Button", "Annuler", kPush, 2, 237, 254, 50, 14);
    t.AddItem("Button", "Aide", kPush, 57670, 292, 254, 50, 14);
    // Ids 4845 to 4848, at x = 6, 66, 126 and 186. Without WS_VISIBLE and without a caption they
    // stay unseen inside the tab area until code gives them a text and shows them.
    for (int i = 0; i < 4; ++i)
        t.AddItem("Button", "", BS_PUSHBUTTON, 4845 + i, short(6 + 60 * i), 230, 55, 12);
    return t;
}

win32::DialogTemplate Playback() {
    win32::DialogTemplate t = Page();
    t.AddItem("Button", "Lecture audio", kGroup, 5078, 5, 2, 290, 70);
    t.AddItem("Static", "Choix du pilote\u00a0:", kVisible, 9129, 12, 14, 80, 9);
    // WS_GROUP opens a radio group that runs up to the next item with WS_GROUP, here 2345. Without
    // the flag on that one, choosing "Rapide" would clear the chosen audio driver, because
    // automatic radio buttons clear the others of their group.
    t.AddItem("Button", "Pilote Wave", kRadio | WS_GROUP, 2320, 95, 13, 70, 10);
    t.AddItem("Button", "Direct Sound", kRadio, 2321, 170, 13, 70, 10);
    t.AddItem("Static", "Équipement de sortie\u00a0:", kVisible, 9130, 12, 30, 80, 9);
    t.AddItem("ComboBox", "", kCombo, 2322, 95, 28, 190, 80);
    t.AddItem("Static", "Taille du tampon audio\u00a0:", kVisible, 9131, 12, 50, 80, 9);
    t.AddItem("Button", "-", kPush, 2326, 95, 48, 14, 12);
    // ES_NUMBER keeps typed characters to digits but sets no range, so limits have to be checked
    // where the value is read.
    t.AddItem("Edit", "", kEdit | ES_NUMBER, 2327, 111, 48, 50, 12);
    t.AddItem("Button", "+", kPush, 2328, 163, 48, 14, 12);
    t.AddItem("Button", "Reproduction vidéo", kGroup, 5079, 5, 76, 290, 26);
    t.AddItem("Button", "Utiliser cache de sortie et de fichier", kCheck, 3927, 12, 88, 270, 10);
    t.AddItem("Button", "Arrangeur", kGroup, 205, 5, 106, 290, 40);
    t.AddItem("Static", "Défilement automatique pendant la lecture\u00a0:", kVisible, 9132, 12, 118, 150, 9);
    t.AddItem("Button", "Défilement automatique", kCheck, 2392, 12, 130, 110, 10);
    // The first button has the higher id, 2345 before 2344, so a choice has to be mapped by id and
    // not by its place.
    t.AddItem("Button", "Rapide", kRadio | WS_GROUP, 2345, 130, 130, 60, 10);
    t.AddItem("Button", "Lent", kRadio, 2344, 195, 130, 60, 10);
    t.AddItem("Button", "Lecture du matériel image", kGroup, 7541, 5, 150, 290, 44);
    t.AddItem("Button", "Changement de taille du matériel image en haute qualité (plus lent)", kCheck, 3984,
              12, 162, 275, 10);
    t.AddItem("Button", "Charger le matériel image en arrière-plan", kCheck, 8244, 12, 176, 275, 10);
    return t;
}

win32::DialogTemplate Folders() {
    win32::DialogTemplate t = Page();
    t.AddItem("Button", "Répertoires", kGroup, 5078, 5, 2, 290, 150);
    // One entry for each folder row: label id and text, then the ids of the edit field and of the
    // button beside it.
    const struct {
        int label;
        const char* text;
        int edit, button;
    } rows[] = {{9129, "Projets\u00a0:", 2346, 2347},           {9130, "Exportations\u00a0:", 2431, 2432},
                {9131, "Enregistrements :", 2383, 2386},        {9132, "Enregistr. TV :", 4859, 4861},
                {9133, "Importation audio\u00a0:", 2379, 2384}, {9134, "Images disque\u00a0:", 2422, 2421}};
    // Rows start at y = 16, 37, 58, 79, 100 and 121. Labels sit 2 units lower to line up with the
    // text inside the 12 unit high fields.
    short y = 16;
    for (const auto& r : rows) {
        t.AddItem("Static", r.text, kVisible, r.label, 12, short(y + 2), 70, 9);
        t.AddItem("Edit", "", kEdit, r.edit, 85, y, 180, 12);
        // BS_ICON with an empty caption leaves the button face blank until an icon is set.
        t.AddItem("Button", "", kPush | BS_ICON, r.button, 268, y, 20, 12);
        y = short(y + 21);
    }
    // The lines at 56 and 119 fall into the gaps after the second row (37 to 49) and the fifth
    // (100 to 112). They are fixed numbers, so a change of the row step or of the number of rows
    // has to move them too.
    t.AddItem("Static", "", SS_ETCHEDHORZ, -1, 12, 56, 270, 1);
    t.AddItem("Static", "", SS_ETCHEDHORZ, -1, 12, 119, 270, 1);
    return t;
}

win32::DialogTemplate Options() {
    win32::DialogTemplate t = Page();
    t.AddItem("Button", "Actualisation en arrière-plan", kCheck, 6507, 160, 2, 135, 10);
    t.AddItem("Button", "Afficher l'arrangeur", kGroup, 7834, 155, 0, 140, 0);
    t.AddItem("Button", "Standard vidéo", kGroup, 5078, 5, 2, 145, 36);
    // Two radio groups follow each other here: 2354 and 2355, then 2356 to 2358. The WS_GROUP on
    // 2356 keeps a preview choice from clearing the video standard.
    t.AddItem("Button", "NTSC (USA, Japon)", kRadio | WS_GROUP, 2354, 12, 13, 130, 10);
    t.AddItem("Button", "PAL (Europe)", kRadio, 2355, 12, 25, 130, 10);
    t.AddItem("Button", "Aperçu", kGroup, 5079, 5, 40, 145, 46);
    t.AddItem("Button", "Pleine résolution (lent)", kRadio | WS_GROUP, 2356, 12, 51, 130, 10);
    t.AddItem("Button", "Demi-résolution (rapide)", kRadio, 2357, 12, 62, 130, 10);
    t.AddItem("Button", "Résolution au quart", kRadio, 2358, 12, 73, 130, 10);
    // This frame, its button and its note are created without WS_VISIBLE and appear only when code
    // shows all three. The frame takes the visible bit out of kGroup, the other two never have it.
    t.AddItem("Button", "Services en ligne", kGroup & ~WS_VISIBLE, 6380, 155, 14, 170, 44);
    t.AddItem("Button", "Configurer", WS_TABSTOP | BS_PUSHBUTTON, 5706, 160, 26, 50, 12);
    t.AddItem("Static",
              "Cliquez sur ce bouton, si vous souhaitez configurer les services en ligne que vous utilisez.",
              0, 5708, 215, 22, 108, 34);
    // BS_MULTILINE wraps the long captions; the heights of 16, 18 and 24 units make room for two
    // or three lines. A longer translation needs a taller item, and the items below it moved down.
    t.AddItem("Button", "Accélération du matériel pour les effets 3D (requiert un redémarrage)",
              kCheck | BS_MULTILINE, 3758, 155, 60, 140, 18);
    t.AddItem(
        "Button",
        "Haute qualité de rendu avec le zoom dynamique et les effets combinés (temps de réaction plus long)",
        kCheck | BS_MULTILINE, 5142, 155, 78, 140, 24);
    t.AddItem("Button", "Options vidéo", kGroup, 205, 5, 88, 145, 44);
    t.AddItem("Button", "Charger les pistes CD via le dialogue d'enregistrement", kCheck | BS_MULTILINE, 2373,
              12, 98, 135, 16);
    t.AddItem("Button", "Visualiser automatiquement vidéo exportée", kCheck | BS_MULTILINE, 2395, 12, 114, 135,
              16);
    t.AddItem("Button", "Système", kGroup, 7540, 5, 134, 145, 30);
    t.AddItem("Button", "Aperçu automatique pendant l'échange de transitions ", kCheck | BS_MULTILINE, 2152, 12,
              144, 135, 16);
    t.AddItem("Button", "Boîtes de dialogue", kGroup, 7542, 5, 166, 145, 58);
    t.AddItem("Button", "Réactiver boîtes de dialogue", kPush, 2382, 12, 176, 130, 12);
    t.AddItem("Static",
              "Cliquez sur ce bouton pour réactiver toutes les boîtes de dialogue pour lesquelles vous aviez "
              "indiqué "
              "« Ne plus afficher ce message ».",
              kVisible, 9131, 12, 190, 135, 32);
    t.AddItem("Button", "Affichage d'informations dans l'interface principale", kGroup, 7832, 155, 104, 170,
              96);
    t.AddItem("Button", "Masquer les actualités", kCheck, 7100, 160, 116, 130, 10);
    t.AddItem("Button", "Assombrir l'interface lors de l'ouverture de boîtes de dialogue",
              kCheck | BS_MULTILINE, 8112, 160, 129, 130, 18);
    t.AddItem("Button", "Diminuer la résolution pour l'aperçu (meilleure performance)", kCheck | BS_MULTILINE,
              5143, 160, 150, 130, 18);
    // Its notes take more room than the other pages: the dialog grows to hold it.
    t.cx = 330;
    t.cy = 226;
    return t;
}

win32::DialogTemplate Display() {
    win32::DialogTemplate t = Page();
    t.AddItem("Button", "Lecture dans l'arrangeur", kGroup, 5079, 5, 2, 290, 100);
    t.AddItem("Static", "Mode vidéo :", kVisible, 9131, 12, 16, 70, 9);
    t.AddItem("ComboBox", "", kCombo, 3763, 85, 14, 200, 80);
    t.AddItem("Static", "Désentrelacement :", kVisible, 4820, 12, 32, 70, 9);
    t.AddItem("ComboBox", "", kCombo, 3764, 85, 30, 200, 80);
    t.AddItem("Button", "Création d'image au cours du Vertical Blank Interval (VBI)", kCheck, 3759, 12, 48,
              270, 10);
    t.AddItem("Button", "Accélération pour les fichiers MPEG haute résolution", kCheck, 7593, 12, 61, 270,
              10);
    // The two field order pairs on this page have the same captions, and their ids interleave:
    // 4809 and 4811 here, 4810 and 4812 for the capture side. A call that works on an id range,
    // such as CheckRadioButton from 4809 to 4811, would also clear 4810 of the other pair.
    t.AddItem("Button", "Champ bas d'abord", kRadio | WS_GROUP, 4809, 12, 76, 120, 10);
    t.AddItem("Button", "Champ haut d'abord", kRadio, 4811, 140, 76, 120, 10);
    t.AddItem("Button", "Aperçu et lecture dans l'enregistrement analogique", kGroup, 205, 5, 106, 290, 70);
    t.AddItem("Static", "Mode vidéo :", kVisible, 9133, 12, 120, 70, 9);
    t.AddItem("ComboBox", "", kCombo, 3765, 85, 118, 200, 80);
    t.AddItem("Static", "Désentrelacement :", kVisible, 9134, 12, 136, 70, 9);
    t.AddItem("ComboBox", "", kCombo, 3766, 85, 134, 200, 80);
    // WS_GROUP separates this pair from the one above, so that both field orders can be chosen
    // independently.
    t.AddItem("Button", "Champ bas d'abord", kRadio | WS_GROUP, 4810, 12, 154, 120, 10);
    t.AddItem("Button", "Champ haut d'abord", kRadio, 4812, 140, 154, 120, 10);
    return t;
}

win32::DialogTemplate WaveOutCaps() {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.caption = "Lecture";
    t.cx = 250;
    t.cy = 200;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    // The boxes only display what a device can do: WS_DISABLED keeps the user from changing them,
    // while code can still set their check marks.
    constexpr DWORD kShow = WS_VISIBLE | WS_DISABLED | BS_AUTOCHECKBOX;
    t.AddItem("Button", "Taux d'échantillonnage", kGroup, -1, 5, 4, 240, 70);
    const char* columns[] = {"11,025 kHz", "22,05 kHz", "44,1 kHz"};
    for (int c = 0; c < 3; ++c)
        t.AddItem("Static", columns[c], kVisible, -1, short(90 + 50 * c), 14, 48, 9);
    const char* rows[] = {"8 bits mono", "8 bits stéréo", "16 bits mono", "16 bits stéréo"};
    // Rows are sample formats, columns are sample rates. ids[2][1] = 215 is 16 bits mono at 22,05
    // kHz and lands at x = 150, y = 50. The ids follow no formula, so the table is the place to
    // look them up.
    const int ids[4][3] = {{209, 213, 232}, {210, 214, 233}, {211, 215, 219}, {212, 216, 220}};
    for (int r = 0; r < 4; ++r) {
        t.AddItem("Static", rows[r], kVisible, -1, 12, short(26 + 12 * r), 70, 9);
        for (int c = 0; c < 3; ++c)
            t.AddItem("Button", "", kShow, ids[r][c], short(100 + 50 * c), short(26 + 12 * r), 10, 10);
    }
    t.AddItem("Button", "Appareil", kGroup, -1, 5, 78, 240, 56);
    const char* labels[] = {"Nom :", "Version :", "Fabricant :", "Produit :"};
    const int values[] = {290, 291, 294, 296};
    for (int i = 0; i < 4; ++i) {
        t.AddItem("Static", labels[i], kVisible, -1, 12, short(88 + 11 * i), 50, 9);
        // The caption is the same start text in all four fields, to be replaced through the ids in
        // values. SS_NOPREFIX shows an ampersand in a device name as it is instead of underlining
        // the next letter.
        t.AddItem("Static", "Nom du pilote :", kVisible | SS_NOPREFIX, values[i], 65, short(88 + 11 * i), 175,
                  9);
    }
    t.AddItem("Button", "Assistance", kGroup, -1, 5, 138, 240, 40);
    const char* features[] = {"Contrôle hauteur", "Vitesse lecture", "Synchronisation", "Contrôle volume",
                              "Contrôle volume L/R"};
    const int featureIds[] = {295, 297, 298, 299, 300};
    for (int i = 0; i < 5; ++i)
        t.AddItem("Button", features[i], kShow, featureIds[i], short(12 + 78 * (i % 3)),
                  short(150 + 12 * (i / 3)), 77, 10);
    t.AddItem("Button", "OK", kTab | BS_DEFPUSHBUTTON, 1, 195, 182, 50, 14);
    return t;
}

} // namespace

// Has to run before one of these dialogs is created by its id. Repeated or simultaneous calls are
// harmless: call_once runs the builders a single time and lets other callers wait until they are
// done. Should a builder throw, the next call starts again with the first template.
void RegisterSystemSettingsTemplates() {
    static std::once_flag once;
    std::call_once(once, [] {
        win32::RegisterDialogTemplate(IDD_SYSTEM_SETTINGS, Settings());
        win32::RegisterDialogTemplate(IDD_SETTINGS_PLAYBACK, Playback());
        win32::RegisterDialogTemplate(IDD_SETTINGS_FOLDERS, Folders());
        win32::RegisterDialogTemplate(IDD_SETTINGS_OPTIONS, Options());
        win32::RegisterDialogTemplate(IDD_SETTINGS_DISPLAY, Display());
        win32::RegisterDialogTemplate(IDD_WAVEOUT_CAPS, WaveOutCaps());
    });
}
