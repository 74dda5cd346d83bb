// Start-up of the requesters: their templates, the host window of the GUI thread, and the message
// services of the core (and the model's text prompt) handed to them. Called on the GUI thread.
#pragma once

#include <windows.h>

// TRUE when the host window exists; the message services are taken over either way.
BOOL InitRequesters();
// Gives the message services back to their plain forms and destroys the host window.
void ExitRequesters();
