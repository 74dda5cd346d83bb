// The skinned faders of the export dialogs: the skin's own fader at a control id, or one made over
// the placeholder control the dialog template keeps at that place, in the look of the skin's
// horizontal fader.
#pragma once

#include "WOXFader.h"

#include <memory>

// The fader at that id, null when the dialog has none there.
CWOX_Fader* FaderAt(const CWnd* dialog, UINT id);
// The fader at that id; when the dialog has a placeholder there instead, a fader of the same
// place, id and visibility replaces it: made by a skinned dialog's designer in the skin's
// horizontal fader look (the designer keeps it), else kept in made. Null without a control at the
// id.
CWOX_Fader* PlaceFader(CWnd* dialog, UINT id, std::unique_ptr<CWOX_Fader>* made);
