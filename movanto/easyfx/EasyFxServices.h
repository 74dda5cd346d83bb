// What the effect pages give the document's commands: the interlace interpolation switch of the
// current object (36867) and the explorer's sub-pages (36871, 36872), shown by the effect page
// host in a window of their own until the media explorer exists, and the effect curves dialog
// (33438). The program calls it at start-up.
#pragma once

void RegisterEasyFxServices();
// Also ends the effect page host with its pages.
void UnregisterEasyFxServices();

// The layout name of the page an explorer sub-page button stands for
// ("IDC_BUTTON_SM_BRIGHTNESS_SUB_PAGE" -> "IDC_DIALOG_SM_BRIGHTNESS_SUB_PAGE"); empty for none.
const char* EffectPageForExplorerButton(const char* button);
