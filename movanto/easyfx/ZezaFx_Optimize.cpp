#include "easyfx/ZezaFx_Base.h"
