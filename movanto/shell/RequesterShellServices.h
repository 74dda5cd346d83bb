// The requesters at start-up: they take over the message services on the GUI thread, show the
// program's short title and take remote-control keys through the remote control's consumers.
#pragma once

struct TRemoteControlRegistry;

// TRUE when the requesters' host window exists.
bool StartRequesterServices();
void StopRequesterServices();

// The remote control's side of the skinned dialogs as the start-up connects it: a dialog's
// receiver becomes one of the remote control's consumers, the dialogs' keys go to its input.
const TRemoteControlRegistry* RequesterRemoteControlRegistry();
