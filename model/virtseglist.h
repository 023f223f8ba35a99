#pragma once

#include "model/description.h"

#include <vector>

// The distinct virtual segment numbers k of all placements whose wire field is -k, over the
// attached types 2..6 and, withSources, type 1; ascending without repeats. mode 0 keeps all,
// 1 those not above limit, 2 those above limit, given as k - limit.
std::vector<int> ListVirtualSegs(const VArray<float, 4>& placements, const DescRec& record,
                                 int mode, int limit, bool withSources);
