// Pairing and ordering of the sections of a fitted design, and their
// rounding to float coefficients.

#include "SectionPairing.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace filtergen
{
/** Pairs every pole pair with the nearest remaining zero pair, starting from
    the pole closest to the unit circle, and orders the sections by
    increasing pole radius. */
std::vector<PairSection> pairAndOrder (const Design& d)
{
    std::vector<std::pair<double, double>> poles, zeros;
    for (int k = 0; k < numSections; ++k)
    {
        poles.emplace_back (d.pr (k), d.pt (k));
        zeros.emplace_back (d.zr (k), d.zt (k));
    }
    std::vector<int> poleOrder ((size_t) numSections);
    for (int k = 0; k < numSections; ++k)
        poleOrder[(size_t) k] = k;
    std::stable_sort (poleOrder.begin(), poleOrder.end(),
                      [&] (int a, int b) { return poles[(size_t) a].first > poles[(size_t) b].first; });

    std::vector<bool> used ((size_t) numSections, false);
    std::vector<PairSection> out;
    for (int pk : poleOrder)
    {
        const auto& p = poles[(size_t) pk];
        int best = -1;
        double bestDist = 1e300;
        for (int zk = 0; zk < numSections; ++zk)
        {
            if (used[(size_t) zk])
                continue;
            const auto& z = zeros[(size_t) zk];
            const double dx = p.first * std::cos (p.second) - z.first * std::cos (z.second);
            const double dy = p.first * std::sin (p.second) - z.first * std::sin (z.second);
            const double dist = dx * dx + dy * dy;
            if (dist < bestDist)
            {
                bestDist = dist;
                best = zk;
            }
        }
        used[(size_t) best] = true;
        out.push_back ({ zeros[(size_t) best].first, zeros[(size_t) best].second, p.first, p.second });
    }
    std::reverse (out.begin(), out.end()); // increasing pole radius
    return out;
}

Cascade realise (const std::vector<PairSection>& secs, double gainDb)
{
    Cascade c;
    for (int k = 0; k < numSections; ++k)
    {
        const PairSection& s = secs[(size_t) k];
        float* row = c.sos.data() + 6 * k;
        row[0] = 1.0f;
        row[1] = (float) (-2.0 * s.zr * std::cos (s.zt));
        row[2] = (float) (s.zr * s.zr);
        row[3] = 1.0f;
        row[4] = (float) (-2.0 * s.pr * std::cos (s.pt));
        row[5] = (float) (s.pr * s.pr);
    }
    c.outGain = (float) std::pow (10.0, gainDb / 20.0);
    return c;
}
} // namespace filtergen
