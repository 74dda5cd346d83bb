// Registers every control template class reader with the template cache. Called where a skin is
// loaded, so no class depends on a static initialiser that the linker may drop.
#pragma once

// True when every class registered; repeated calls do no harm.
bool RegisterBuiltInTemplateClasses();
