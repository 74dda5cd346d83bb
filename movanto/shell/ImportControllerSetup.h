// The program's file-import controller at start-up and exit: the controller of the media import
// made and registered as the one the project files ask for import types, with what it asks of
// the program (the display mode's hardware renderer, the video options, the tests of the
// program's own files) and the media format key query of the project files.
#pragma once

// Makes the controller and registers it; the controller registered before stays as the source
// of audio channel counts and comes back at exit.
void StartFileImportController();
void StopFileImportController();
