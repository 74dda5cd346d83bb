// Described scroll bars: the control factory's class "CWOX_ScrollBar" for the dialogs that hold
// them (tool bars, scroll views), the platform's bar in the description's style (SBS_VERT makes a
// vertical bar, else horizontal).
#pragma once

// Registers the class unless the program registered one already.
void EnsureScrollBarControlFactory();
