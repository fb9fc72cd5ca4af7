// The overall gauge of a run during its final burn or image job: the job's percent moves the
// current-step gauge, and the overall gauge takes 30 % of each rise.
#pragma once

// Share of a rise of the job's percent that the overall gauge gains.
inline constexpr double kBurnShareOfRise = 0.3;

struct GaugeValues {
    int current; // the current-step gauge, 0 to 100
    int total;   // the overall gauge, 0 to 100
};

// The gauges after a job percent p (0 to 100) with the gauges at `before`. p equal to the current
// value changes nothing. Otherwise the current gauge becomes p and the overall one p in next-disc
// mode, else min(100, total + d) with d = trunc((p - current) x 0.3), added only when above 0.
GaugeValues GaugeStep(int p, GaugeValues before, bool nextDiscMode);
