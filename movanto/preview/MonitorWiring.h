// The video monitor window joined to the code that sizes it and to its mouse tools: the size,
// aspect and tool code reaches the window through its hooks, the window's mouse events reach the
// tools. Made by the preview services' registration.
#pragma once

void ConnectMonitorToolsAndSizes();
void DisconnectMonitorToolsAndSizes();
