// Half-band low-passes of the valve oversampling stages, written by
// tools/tablegen/halfband.cpp (do not edit). Stage s doubles 2^(s-1)
// times the base rate; each table holds the distinct taps of a filter of
// 4 P - 1 taps, tap i at distance 2 (P - i) - 1 from the centre (which is
// 1/2; the taps at even distances are zero).

#include "Tables.h"

namespace tables
{
const float halfBandStage1[31] = {
    4.52818256e-07f, -2.13449539e-06f, 5.91360867e-06f, -1.3259013e-05f,
    2.62712274e-05f, -4.78352595e-05f, 8.17820182e-05f, -0.000133053531f,
    0.000207867153f, -0.000313875265f, 0.000460319221f, -0.000658180041f,
    0.000920335413f, -0.00126174069f, 0.00169966626f, -0.00225404371f,
    0.00294800312f, -0.00380873727f, 0.00486890459f, -0.00616893359f,
    0.00776085118f, -0.00971477106f, 0.0121302279f, -0.0151568605f,
    0.0190344565f, -0.0241769124f, 0.0313683078f, -0.0422951058f,
    0.0613554157f, -0.104704417f, 0.317841083f,
};

const float halfBandStage2[10] = {
    -9.54486268e-07f, 3.88380649e-05f, -0.000273307232f, 0.00114265212f,
    -0.00355721219f, 0.00910455268f, -0.0204093643f, 0.0425978377f,
    -0.0919592902f, 0.313316464f,
};

const float halfBandStage3[6] = {
    -1.41450664e-06f, 0.000277142099f, -0.00328278355f, 0.0180435535f,
    -0.0684598684f, 0.30342254f,
};

const float halfBandStage4[5] = {
    3.85960402e-06f, -0.000888339011f, 0.0105297947f, -0.0574997179f,
    0.297855765f,
};

} // namespace tables
