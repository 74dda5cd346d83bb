// The transport's menu resources: the monitor menu of in and out points and takes, and the
// insert-mode menu of the file-to-arrangement button.
#include "audio/TransportCommands.h"

#include "win32/menutemplate.h"

// Builds both menus in code and registers each under its resource number. The command numbers must
// match those listed in the header.
void RegisterTransportMenus() {
    win32::MenuTemplate monitor;
    win32::MenuItemTemplate& takes = monitor.items.emplace_back();
    takes.text = "Prise";
    // The part after the tab is what a Windows menu shows as the shortcut; it is text only and
    // binds no key, so it has to be kept in step with the accelerators by hand.
    takes.popup = {
        {"Définir point d'entrée\tI     ", 33396, 0, {}},
        {"Définir point de sortie\tO     ", 33397, 0, {}},
        {"Aller au point d'entrée\tMaj+I", 33398, 0, {}},
        {"Aller au point de sortie\tMaj+O", 33399, 0, {}},
        {"Lire du point d'entrée au point de sortie\tCtrl+K", 33400, 0, {}},
        {"Enregistrer la prise\tMaj+T ", 33401, 0, {}},
    };
    win32::RegisterMenuTemplate(IDR_TRANSPORT_MONITOR_MENU, monitor);

    win32::MenuTemplate insert;
    win32::MenuItemTemplate& modes = insert.items.emplace_back();
    modes.text = "Mode d'insertion";
    // Unlike the entries above, these carry no shortcut text.
    modes.popup = {
        {"Ajouter à la fin", 34559, 0, {}},
        {"Insérer", 34560, 0, {}},
        {"Insérer dans la piste", 34561, 0, {}},
        {"Insérer la plage", 34562, 0, {}},
        {"Remplacer", 34563, 0, {}},
        {"Écraser", 34564, 0, {}},
    };
    win32::RegisterMenuTemplate(IDR_TRANSPORT_INSERT_MODE_MENU, insert);
}
