// The dialog templates of the program settings: the tabbed dialog 2447, its pages 2448
// ("Lecture"), 2454 ("Répertoires"), 2450 ("Options") and 5234 ("Affichage"), and the wave-out
// capabilities dialog 230. Registered once with the dialog manager.
#pragma once

#define IDD_SYSTEM_SETTINGS 2447
#define IDD_SETTINGS_PLAYBACK 2448
#define IDD_SETTINGS_OPTIONS 2450
#define IDD_SETTINGS_FOLDERS 2454
#define IDD_SETTINGS_DISPLAY 5234
#define IDD_WAVEOUT_CAPS 230
#define IDC_SETTINGS_TAB 1169

void RegisterSystemSettingsTemplates();
