// Brindlecrest filter-table generator.
//
// Designs the twelve loudspeaker models and the four preamplifier path filters
// at both base rates as cascades of 25 second-order sections, and writes them
// as C++ sources for the tables library:
//
//     filters OUTDIR     writes OUTDIR/speaker_models.cpp and
//                        OUTDIR/preamp_filters.cpp and prints the figures
//
// Method
//  1. Target: the measured magnitudes (dB at ten frequencies) are joined by a
//     shape-preserving monotone cubic (Fritsch-Carlson PCHIP) of dB over
//     log2 f, so the curve never overshoots between two measured points.
//     Loudspeakers get a second-order high-pass skirt below 50 Hz and keep
//     falling above 12 kHz; the preamplifier filters are held flat outside
//     the measured band.
//  2. Fit: each section is a conjugate zero pair and a conjugate pole pair in
//     polar form; radius and angle go through logistic maps so that every
//     pole stays inside a radius cap and every zero inside the unit circle
//     (minimum phase by construction). The log-magnitude error on a
//     1/48-octave grid is minimised by Levenberg-Marquardt with analytic
//     derivatives (Marquardt 1963 diagonal scaling). A penalty on
//     -ln(1 - r) of every pole pair keeps poles away from the unit circle
//     unless the response needs them there, which keeps the float
//     arithmetic quiet.
//  3. Realisation: rows 1 b1 b2 1 a1 a2, all scaling in the output gain. Each
//     pole pair is paired with its nearest zero pair, sections are ordered by
//     increasing pole radius, and the float cascade (the exact arithmetic of
//     the amplifier's Sos) is run on white noise against a double-precision
//     run of the same coefficients to measure the signal-to-error ratio and
//     the idle tail after the input stops.
//
// Everything is deterministic: fixed starting points, fixed iteration
// counts, a seeded noise generator and no threads, so a second run writes
// the same bytes.
//
// The work is split by job under tools/tablegen/filters/:
//     Targets, Pchip          the measured magnitudes and the target curves
//     Design, FitProblem      the parameters, residuals, grid and start points
//     LevenbergMarquardt      the optimiser
//     SectionPairing          pole-zero pairing, ordering, float rows
//     Cascade                 magnitude response, float and double runs, figures
//     Designer                one design from target to figures
//     SourceWriter            the generated C++ sources
//     Constants               sizes and pi shared by all of them

#include "filters/Designer.h"
#include "filters/SourceWriter.h"
#include "filters/Targets.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace filtergen;

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: filters OUTDIR\n");
        return 2;
    }
    const std::string outDir = argv[1];
    const int rates[2] = { 44100, 48000 };

    std::printf ("design             | worst | peak   | shape | max|p|  | SER   | tail    | offset  | reversed: SER, tail, offset\n");

    // Loudspeaker models.
    {
        const std::string path = outDir + "/speaker_models.cpp";
        FILE* out = std::fopen (path.c_str(), "w");
        if (out == nullptr)
            return 1;
        std::fputs (fileHeader, out);
        std::fprintf (out, "// Twelve loudspeaker models of 25 second-order sections each, rows\n"
                           "// b0 b1 b2 a0 a1 a2, sections in playing order (increasing pole radius);\n"
                           "// gain vectors of 25 ones and the output gain.\n\n");
        for (int fs : rates)
        {
            std::vector<float> sos, gain;
            std::vector<std::string> comments;
            for (int m = 0; m < 12; ++m)
            {
                const Result r = design ("hpsos2_" + std::to_string (fs) + " m" + std::to_string (m), makeSpeakerTarget (m), fs);
                printFigures (r);
                sos.insert (sos.end(), r.cascade.sos.begin(), r.cascade.sos.end());
                for (int k = 0; k < numSections; ++k)
                    gain.push_back (1.0f);
                gain.push_back (r.cascade.outGain);
                comments.push_back ("model " + std::to_string (m));
            }
            writeArray (out, ("hpsos2_" + std::to_string (fs)).c_str(), sos, 6, comments, 6 * numSections);
            writeArray (out, ("hpgain2_" + std::to_string (fs)).c_str(), gain, 13, comments, numSections + 1);
        }
        std::fprintf (out, "} // namespace tables\n");
        std::fclose (out);
    }

    // Preamplifier path filters.
    {
        const std::string path = outDir + "/preamp_filters.cpp";
        FILE* out = std::fopen (path.c_str(), "w");
        if (out == nullptr)
            return 1;
        std::fputs (fileHeader, out);
        std::fprintf (out, "// Preamplifier path filters of 25 second-order sections, rows\n"
                           "// b0 b1 b2 a0 a1 a2 in playing order (increasing pole radius); gain vectors\n"
                           "// of 25 ones, the output gain and two unused zeros.\n\n");
        for (int i = 0; i < 4; ++i)
        {
            for (int fs : rates)
            {
                const std::string base = std::string (preampNames[i]) + "_" + std::to_string (fs);
                const Result r = design (base, makePreampTarget (i), fs);
                printFigures (r);
                std::vector<float> sos (r.cascade.sos.begin(), r.cascade.sos.end());
                std::vector<float> gain ((size_t) numSections, 1.0f);
                gain.push_back (r.cascade.outGain);
                gain.push_back (0.0f);
                gain.push_back (0.0f);
                writeArray (out, (base + "_sos").c_str(), sos, 6, {}, 0);
                writeArray (out, (base + "_gain").c_str(), gain, 13, {}, 0);
            }
        }
        std::fprintf (out, "} // namespace tables\n");
        std::fclose (out);
    }
    return 0;
}
