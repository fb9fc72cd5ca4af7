// The XML node library: memory pools, string spools and node trees.
#pragma once

#include "libxode/pool.h"
#include "libxode/xmlnode.h"
