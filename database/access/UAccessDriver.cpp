#include "database/access/UAccessDriver.h"
