// Shutting the computer down once work that asked for it is done (an export, a batch of exports):
// a count-down the person at the computer can cancel comes first.
#pragma once

// Shows the 120-second count-down over the main window; when it runs out, asks the system to
// shut the computer down (a refusal is logged). 0 when the count-down was cancelled, else 1. The
// two arguments are kept for the callers, which pass 0.
int ShutDownComputerAfterCountdown(int reserved = 0, int flags = 0);
