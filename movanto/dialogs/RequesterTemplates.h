// The dialog templates of the requester windows, registered once with the dialog manager.
#pragma once

// Templates 168 (message box and requester dialog), 203 (name), 280 (number) and 7492 (count-down).
void RegisterRequesterTemplates();
