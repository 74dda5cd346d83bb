// STAND-IN for the library's shared bitmap list until it exists: one CWOX_DIB per path with a
// use count, so the dialog template's background and the controls' state bitmaps load from the
// skin folder. Remove with the real list; it installs itself through SetTemplateDIBList.
#pragma once

// Makes the template cache load its bitmaps through this list (replacing any other list).
void InstallStandInTemplateDIBList();
// Bitmaps currently held (for tests).
int GetStandInTemplateDIBCount();
