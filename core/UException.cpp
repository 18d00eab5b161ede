#include "core/UException.h"
