// The requesters at start-up: they take over the message services on the GUI thread, show the
// program's short title and take remote-control keys through the remote control's consumers.
#pragma once

// TRUE when the requesters' host window exists.
bool StartRequesterServices();
void StopRequesterServices();
