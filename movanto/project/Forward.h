// Declarations of the project files' records, with the model's.
#pragma once

#include "model/Forward.h"

class CFileRecord;
class CVideoEffects;
struct DiscProjectInfo;
struct ObjectFileContext;
struct PlaceholderIdMap;
