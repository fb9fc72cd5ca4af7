/*
 * Turns a job's percent into the next pair of gauge values.
 */
#include "GaugeStep.h"

#include "dvdGenProgress.h"

#include <algorithm>

GaugeValues GaugeStep(int p, GaugeValues before, bool nextDiscMode)
{
    if (p == before.current) return before;
    GaugeValues after{p, before.total};
    if (nextDiscMode) {
        after.total = p;
        return after;
    }
    // From 40 and 70, p = 60 adds trunc(20 x 0.3) = 6, giving 60 and 76.
    int const rise = static_cast<int>((p - before.current) * kBurnShareOfRise);
    if (rise > 0) after.total = std::min(kFullPercent, before.total + rise);
    return after;
}
