#include "easyfx/NonModalObjectDialog.h"
