// The object popup menus and the move cursor of the arranger, as resource data.
#include "views/ArrangerMenus.h"

#include "model/ViewServices.h"
#include "shell/MainFrameCommands.h"
#include "views/ArrangerContextMenus.h"
#include "views/ArrangerView.h"

#include <windows.h>

namespace views {

namespace {

using Item = win32::MenuItemTemplate;

// A leaf entry: the text shown, the command id it sends and no sub-items. The id carries the
// meaning, and several menus below use one id under different captions.
Item Command(UINT id, const char* text) {
    return Item{text, id, 0, {}};
}
// A default-built item, with neither text nor id, stands for the dividing line.
Item Separator() {
    return Item{};
}
// Wraps the entries in a single top-level item with id 0, so each template holds exactly one
// drop-down and its entries sit one level below the root. The title is only that item's caption:
// two templates share "Dummy", and the resource id tells them apart.
win32::MenuTemplate Popup(const char* title, std::vector<Item> items) {
    win32::MenuTemplate t;
    t.items.push_back(Item{title, 0, 0, std::move(items)});
    return t;
}

// The item's text with the keys the program binds to its command.
Item KeyedCommand(UINT id, const char* text) {
    // The key text is looked up while the item is built, so the key bindings have to be in place
    // before RegisterArrangerMenus runs.
    return Item{static_cast<const char*>(AppendShortcutText(text, id)), id, 0, {}};
}

} // namespace

// Builds each template and files it under its resource id. A menu added here needs its id in
// UnregisterArrangerMenus as well.
void RegisterArrangerMenus() {
    // The one menu here built with KeyedCommand. The zoom-level menu further down repeats four of
    // its command ids through Command, and so shows no keys.
    win32::RegisterMenuTemplate(
        IDR_MENU_ZOOM,
        Popup("Zoom", {KeyedCommand(33384, "Zoom 1 image"), KeyedCommand(33366, "Zoom 5 images"),
                       KeyedCommand(33367, "Zoom 1 s"), KeyedCommand(33251, "Zoom 10 s"),
                       KeyedCommand(33252, "Zoom 1 min"), KeyedCommand(33253, "Zoom 10 min"),
                       KeyedCommand(33255, "Zoom dans la plage entre les marqueurs de début et de fin"),
                       KeyedCommand(33383, "Zoom de tout le film")}));
    // Ids 50000, 50001 and 50002 are the cut, the cross-fade and the fade through black, and they
    // recur in the other transition menus. What follows a \t is fixed caption text that Windows
    // sets in the shortcut column: it binds no key and does not follow a changed binding.
    win32::RegisterMenuTemplate(
        IDR_MENU_TRANSITIONS,
        Popup("IDR_MENU_TRANSITIONS",
              {Command(50000, "Coupure (pas de fondu)"), Command(50001, "Fondu croisé"),
               Command(50002, "Fondu noir"), Separator(), Command(33507, "Appliquer à tous"),
               Command(34679, "Appliquer à tous les objets de la piste"),
               Command(35238, "Appliquer à tous les objets suivants"),
               Command(35239, "Appliquer à tous les objets suivants de la piste"),
               Command(33508, "Transitions aléatoires\tAlt+Z"),
               Command(34680, "Transitions aléatoires dans la piste\tAlt+Z"), Separator(),
               Command(33510, "Durée de la transition...\tAlt+L")}));
    // No cross-fade (50001) is offered here or in the end menu. Id 50002 stays but is captioned as
    // showing here and as hiding there, so a change to that command reaches both menus and the
    // ordinary transition menus.
    win32::RegisterMenuTemplate(IDR_MENU_TRANSITIONS_INTRO,
                                Popup("IDR_MENU_TRANSITIONS_INTRO", {Command(50000, "Coupure (pas de fondu)"),
                                                                     Command(50002, "Afficher")}));
    win32::RegisterMenuTemplate(IDR_MENU_TRANSITIONS_END,
                                Popup("IDR_MENU_TRANSITIONS_END",
                                      {Command(50000, "Coupure (pas de fondu)"), Command(50002, "Masquer")}));
    // Shares 50000 to 50002, 33508 and 33510 with the object transition menu under partly
    // different captions, and leaves out the "apply to all" commands.
    win32::RegisterMenuTemplate(
        IDR_MENU_TRANSITIONS_ARR,
        Popup("IDR_MENU_TRANSITIONS_ARR",
              {Command(50000, "Coupure (pas de fondu)"), Command(50001, "Fondu croisé"),
               Command(50002, "Transition noire"), Separator(), Command(33508, "Fondus enchaînés aléatoires"),
               Separator(), Command(33510, "Durée transition...")}));
    // The video object menu: its transitions sub-menu starts with 50000 and takes the transitions.
    win32::RegisterMenuTemplate(
        IDR_POPUPMENU_AVI_DISC,
        Popup("IDR_POPUPMENU_AVI_DISC",
              {Command(36787, "Éditer les paramètres..."),
               Item{"Transitions",
                    0,
                    0,
                    {Command(50000, "Coupure (pas de fondu)"), Command(50001, "Fondu croisé"),
                     Command(50002, "Fondu noir")}},
               Command(33346, "Détection de scènes..."), Command(33590, "Recherche de publicités..."),
               Command(33477, "Stabilisation..."), Command(33626, "Décalage audio/vidéo..."),
               Command(33289, "Éditeur de titres..."), Separator(),
               Command(33072, "Propriétés de l'objet...\tCtrl+E")}));
    // Command 33072, the object properties, is also in the video and title object menus; its
    // caption and key text are written out in each and have to be changed together.
    win32::RegisterMenuTemplate(
        IDR_MENU_AUDIO_OBJECT,
        Popup("Dummy",
              {Command(34409, "Créer un affichage sinusoïdal"), Command(33472, "Optimisation du son..."),
               Command(33212, "Édition du son (externe)..."), Command(33284, "Afficher et masquer\tCtrl+F"),
               Command(33072, "Propriétés de l'objet...\tCtrl+E")}));
    win32::RegisterMenuTemplate(IDR_MENU_SETTINGS, Popup("Dummy", {Command(33403, "Paramètres...")}));
    // Objects of a title medium: its editor and the object's properties.
    win32::RegisterMenuTemplate(
        IDR_POPUP_TTL_AVCOMPOSER,
        Popup("POPUP_TTL_AVCOMPOSER",
              {Command(33289, "Éditeur de titres"), Command(33072, "Propriétés de l'objet...\tCtrl+E")}));
    win32::RegisterMenuTemplate(
        IDR_MENU_COMMERCIAL,
        Popup("Coupure publicitaire", {Command(33592, "Supprimer la pause publicité"),
                                       Command(33593, "Supprimer le marqueur de publicité")}));
    win32::RegisterMenuTemplate(
        IDR_POPUP_BKG_WORK, Popup("IDR_POPUP_BKG_WORK", {Command(35006, "Actualisation en arrière-plan")}));
    // The zoom-level button's own menu: the zoom steps a person picks most.
    win32::RegisterMenuTemplate(
        IDR_MENU_ZOOM_LEVEL,
        Popup("Zoom", {Command(33367, "Zoom 1 s"), Command(33251, "Zoom 10 s"), Command(33252, "Zoom 1 min"),
                       Command(33383, "Zoom de tout le film")}));
    // The number is a system cursor's id, so the move cursor needs no image of its own.
    win32::RegisterCursorResource(IDC_MOVE_OBJECT, 32646 /* the four-way arrow */);
}

void UnregisterArrangerMenus() {
    // Holds the id of every template registered above. The order differs from the registration,
    // which does not matter as each is removed by its id alone.
    for (UINT id :
         {IDR_MENU_TRANSITIONS, IDR_MENU_TRANSITIONS_INTRO, IDR_MENU_TRANSITIONS_END, IDR_POPUPMENU_AVI_DISC,
          IDR_MENU_AUDIO_OBJECT, IDR_MENU_TRANSITIONS_ARR, IDR_MENU_SETTINGS, IDR_MENU_ZOOM,
          IDR_MENU_COMMERCIAL, IDR_POPUP_BKG_WORK, IDR_MENU_ZOOM_LEVEL, IDR_POPUP_TTL_AVCOMPOSER})
        win32::UnregisterMenuTemplate(id);
}

} // namespace views
