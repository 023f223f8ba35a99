/*
 * Collects the virtual segment numbers that the placements use. A negative wire field marks a
 * virtual segment, so zero and positive fields are passed over.
 */
#include "model/virtseglist.h"

#include "common/vbconv.h"

#include <algorithm>

std::vector<int> ListVirtualSegs(const VArray<float, 4>& placements, const DescRec& record,
                                 int mode, int limit, bool withSources) {
    std::vector<int> found;
    for (int t = withSources ? 1 : 2; t <= 6; ++t) {
        const int count = ObjectCount(t, record);
        for (int item = 1; item <= count; ++item) {
            for (int end = 1; end <= 2; ++end) {
                const int wire = CLng(placements(t, objfield::Wire, end, item));
                if (wire >= 0) {
                    continue;
                }
                const int k = -wire;
                if (mode == 1 && k > limit) {
                    continue;
                }
                // With limit 10 in mode 2, a wire field of -7 is dropped and -13 is listed as 3.
                if (mode == 2) {
                    if (k <= limit) {
                        continue;
                    }
                    found.push_back(k - limit);
                } else {
                    found.push_back(k);
                }
            }
        }
    }
    // std::unique removes only neighbouring repeats, so the numbers must be sorted first.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}
