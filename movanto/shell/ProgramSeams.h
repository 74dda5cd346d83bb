// The seams of the layers below that the shell fills from what they already provide one
// another: the offline commands' new projects, the audio objects' playback, the clipboard
// projects' folder, the frame cache windows' questions, the album import's insert flags and the
// program settings dialog's work.
#pragma once

void RegisterProgramSeams();
