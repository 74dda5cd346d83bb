// The catalogue's connections to the program's screens.
#pragma once

#include <string>

// The document's commands 34408 (the catalogue) and 35094 ("Importer la sauvegarde des
// médias..."), the effect pages' catalogue suggestion; the entries set before keep the other
// ids. From the program's start-up, after the online services.
void RegisterCatalogueServices();
// The picture of a task package for the media explorer (none: false).
bool TaskPackagePicture(const char* package, std::string* picture);
