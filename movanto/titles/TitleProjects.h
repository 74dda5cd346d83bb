// Title projects: the media project behind every title object. A title project is a one-track
// project without samples whose track carries the title kind (0x10000) and whose length is the
// default title length; it holds the generated picture (frames/PhotoCache.h) that the title code
// renders for each output. The project loader asks the title code for one whenever a title file
// or title template is opened as media (a ".tfx" named in a "phys" list, for instance).
#pragma once

#include "model/Forward.h"

// A new title project named after the path (without a path: the object's source name), at the
// sample rate of the object's project (the default rate without one), with the default title
// length. Null for a missing or overlong name; nothing is left behind.
ProjektInfo* CreateTitleProject(const char* path, const PlayListEntry* object);
// The title project of a title file or title template, at the parent arrangement's sample rate
// (the current rate without one): null when the file does not exist or no project can be made.
ProjektInfo* LoadTitleProjekt(const char* path, ProjektInfo* parent);
// Gives the project its generated picture unless it has a picture already.
void AttachGeneratedTitlePicture(ProjektInfo* project);
// A new title project like the given one (name, rate, length, tempo) with a generated picture of
// its own: null (traced) for a project without picture, or when none can be made.
ProjektInfo* DuplicateTTLProject(ProjektInfo* project);
// Gives the title object a fresh copy of its title project, so that what it renders is its own
// (objects copied from one title share the first one's): false when no copy was made.
bool GiveTitleItsOwnProject(PlayListEntry* object);

// The project loader's title builder (LoadTitleProjekt). Unregister removes it.
void RegisterTitleProjectBuilder();
void UnregisterTitleProjectBuilder();
