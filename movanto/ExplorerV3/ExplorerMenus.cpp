/*
 * Builds the explorer's four menus as templates and registers them under fixed numbers. Each
 * template holds one unnumbered top entry whose children carry the command ids. Those ids tie the
 * texts to ExplorerMenuItemState, which decides for some of them whether they are enabled or
 * checked, so an id changed here must be changed there too.
 */
#include "ExplorerV3/ExplorerMenus.h"

#include <windows.h>
#include <win32/menutemplate.h>

void RegisterExplorerMenus() {
    using win32::MenuItemTemplate;
    using win32::MenuTemplate;
    MenuTemplate button;
    // Links have their own ids for deleting (33414) and renaming (33413), so the rules for 33621
    // and 33622 do not touch them. Only 33623, the properties, shares its rule with the file list.
    button.items.push_back(MenuItemTemplate{"Explorer_Normal_Dir",
                                            0,
                                            0,
                                            {{"Déplacer le lien vers le haut", 34232, 0, {}},
                                             {"Déplacer le lien vers le bas", 34233, 0, {}},
                                             {"Créer lien", 33418, 0, {}},
                                             {"Supprimer lien", 33414, 0, {}},
                                             {"Renommer lien", 33413, 0, {}},
                                             {"", 0, 0, {}},
                                             {"Propriétés...", 33623, 0, {}}}});
    win32::RegisterMenuTemplate(949, button);
    MenuTemplate database;
    // ExplorerMenuItemState has no case for these three ids and answers 0, which leaves them as
    // they are.
    database.items.push_back(
        MenuItemTemplate{"Explorer_Database_Tab",
                         0,
                         0,
                         {{"Recherche dans la base de données...", 6372, 0, {}},
                          {"Démarrer le programme de gestion des médias pour les photos", 6373, 0, {}},
                          {"Démarrer le programme de gestion des médias pour la musique", 6374, 0, {}}}});
    win32::RegisterMenuTemplate(6371, database);
    MenuTemplate views;
    // The text after the tab is only the shortcut shown beside the item; changing it changes no
    // key. The ids 33288, 33286 and 33285 return in the list menu below, so both menus follow the
    // same rule and are greyed together in list mode 4.
    views.items.push_back(MenuItemTemplate{"Explorer_View",
                                           0,
                                           0,
                                           {{"Liste\tCtrl+Alt+L     ", 33288, 0, {}},
                                            {"Détails\tCtrl+Alt+D     ", 33286, 0, {}},
                                            {"Grandes icônes\tCtrl+Alt+I     ", 33285, 0, {}},
                                            {"Affichage des médias DVD", 36843, 0, {}}}});
    win32::RegisterMenuTemplate(8855, views);
    MenuTemplate list;
    // The last id, 36931, must equal kArrangementPreviewCommand, or the item loses its check mark.
    // 35192 has no case in ExplorerMenuItemState and is left as it is, while the other numbered
    // commands here are set by their rules.
    list.items.push_back(
        MenuItemTemplate{"Explorer_Normal_List",
                         0,
                         0,
                         {{"Liste", 33288, 0, {}},
                          {"Détails", 33286, 0, {}},
                          {"Grandes icônes", 33285, 0, {}},
                          {"", 0, 0, {}},
                          {"Copier", 33293, 0, {}},
                          {"Coller", 33408, 0, {}},
                          {"Supprimer", 33621, 0, {}},
                          {"", 0, 0, {}},
                          {"Nouveau dossier", 33421, 0, {}},
                          {"Dossier comme raccourci", 33415, 0, {}},
                          {"Sélectionner tout", 35192, 0, {}},
                          {"", 0, 0, {}},
                          {"Charger les médias sélectionnés dans le Média Pool...", 34280, 0, {}},
                          {"", 0, 0, {}},
                          {"Aperçu dans l'arrangement", 36931, 0, {}}}});
    win32::RegisterMenuTemplate(882, list);
}
