// Designs the half-band low-passes of the valve oversampling stages and
// writes them as tables/halfband_filters.cpp.
//
// Stage s (1 to 4) doubles the rate 2^(s-1) times the base rate to 2^s times
// it. Only what lands below 20 kHz at the base rate has to be rejected, so
// the transition band, as a fraction of the stage's own high rate, widens
// with each doubling: 0.06, 0.2, 0.35, 0.4. Each filter is a Kaiser-windowed
// sinc cut at a quarter of its rate, which makes it a half-band filter:
// every tap at an even distance from the centre is zero and the centre is
// exactly 1/2, so that H(f) + H(1/2 - f) = 1 and the passband deviates by
// exactly what the stopband lets through. For each stage the generator takes
// the fewest taps (and the window shape for them) whose float coefficients
// reject at least 110 dB over the whole stopband, measured in double
// precision on a fine grid.
//
//   halfband OUTDIR   (writes OUTDIR/halfband_filters.cpp)

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double rejectionDb = 110.0;
constexpr double transitionWidths[] = { 0.06, 0.2, 0.35, 0.4 };

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 200; ++k)
    {
        const double f = x / (2.0 * k);
        term *= f * f;
        sum += term;
        if (term < sum * 1.0e-18)
            break;
    }
    return sum;
}

/** The P distinct taps of a half-band filter of 4P - 1 taps: tap i sits at
    distance 2(P - i) - 1 from the centre, i = 0 nearest the ends. */
std::vector<float> design (int P, double beta)
{
    const int length = 4 * P - 1;
    const double centre = 0.5 * (length - 1), i0Beta = besselI0 (beta);
    std::vector<float> taps ((size_t) P);
    for (int i = 0; i < P; ++i)
    {
        const double d = 2.0 * (P - i) - 1.0; // odd distance from the centre
        const double r = d / centre;
        const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / i0Beta;
        const double sinc = std::sin (0.5 * pi * d) / (pi * d); // 2 fc sinc, fc = 1/4
        taps[(size_t) i] = (float) (sinc * window);
    }
    return taps;
}

/** |H(f)| of the filter, from its distinct taps in double precision. */
double magnitude (const std::vector<float>& taps, double f)
{
    const int P = (int) taps.size();
    double h = 0.5;
    for (int i = 0; i < P; ++i)
        h += 2.0 * (double) taps[(size_t) i] * std::cos (2.0 * pi * f * (2.0 * (P - i) - 1.0));
    return std::abs (h);
}

/** The worst stopband gain in dB from the stopband edge to half the rate. */
double worstStopbandDb (const std::vector<float>& taps, double width)
{
    const double edge = 0.25 + 0.5 * width;
    const int points = 8192;
    double worst = 0.0;
    for (int k = 0; k <= points; ++k)
        worst = std::max (worst, magnitude (taps, edge + (0.5 - edge) * k / points));
    return 20.0 * std::log10 (std::max (worst, 1.0e-300));
}

std::string floatText (float v)
{
    char text[40];
    std::snprintf (text, sizeof text, "%.9g", (double) v);
    std::string s (text);
    if (s.find_first_of (".e") == std::string::npos)
        s += ".0";
    return s + "f";
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: halfband OUTDIR\n");
        return 2;
    }
    std::string code =
        "// Half-band low-passes of the valve oversampling stages, written by\n"
        "// tools/tablegen/halfband.cpp (do not edit). Stage s doubles 2^(s-1)\n"
        "// times the base rate; each table holds the distinct taps of a filter of\n"
        "// 4 P - 1 taps, tap i at distance 2 (P - i) - 1 from the centre (which is\n"
        "// 1/2; the taps at even distances are zero).\n\n"
        "#include \"Tables.h\"\n\nnamespace tables\n{\n";
    for (int s = 0; s < 4; ++s)
    {
        const double width = transitionWidths[s];
        std::vector<float> best;
        double bestBeta = 0.0, bestDb = 0.0;
        for (int P = 2; P <= 64 && best.empty(); ++P)
            for (int b = 700; b <= 1500; b += 2)
            {
                const double beta = b * 0.01;
                auto taps = design (P, beta);
                const double db = worstStopbandDb (taps, width);
                if (db <= -rejectionDb && (best.empty() || db < bestDb))
                {
                    best = taps;
                    bestBeta = beta;
                    bestDb = db;
                }
            }
        if (best.empty())
        {
            std::fprintf (stderr, "stage %d: no design reaches %.0f dB\n", s + 1, rejectionDb);
            return 1;
        }
        const int P = (int) best.size();
        std::printf ("stage %d: transition %.2f, %d taps (%d distinct), beta %.2f, stopband %.1f dB\n",
                     s + 1, width, 4 * P - 1, P, bestBeta, bestDb);
        code += "const float halfBandStage" + std::to_string (s + 1) + "[" + std::to_string (P) + "] = {";
        for (int i = 0; i < P; ++i)
            code += std::string (i % 4 == 0 ? "\n    " : " ") + floatText (best[(size_t) i]) + ",";
        code += "\n};\n\n";
    }
    code += "} // namespace tables\n";
    const std::string path = std::string (argv[1]) + "/halfband_filters.cpp";
    FILE* f = std::fopen (path.c_str(), "wb");
    if (f == nullptr || std::fwrite (code.data(), 1, code.size(), f) != code.size() || std::fclose (f) != 0)
    {
        std::fprintf (stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
