// Brindlecrest signal-table generator.
//
// Makes the two valve transfer curves and the two reverb impulse responses
// (each at both base rates) and writes them as little-endian float32 files
// that the tables library embeds with the assembler's .incbin:
//
//     signals DATADIR    writes DATADIR/tube_el34.f32, DATADIR/tube_vm2.f32,
//                        DATADIR/sr144100.f32, DATADIR/sr148000.f32,
//                        DATADIR/sr244100.f32, DATADIR/sr248000.f32
//                        and prints the figures of every table
//
// Run it through tools/tablegen/signals.sh, which writes into tables/data.
//
// The work is split by job under tools/tablegen/signals/:
//     ValveCurves      the two valve curves and their figures
//     ReverbRoom       the two rooms and the synthesis of their responses
//     ReverbFigures    the energy decay and the printed figures of a response
//     Numerics         spline, quadrature, linear solve, FFT, Kaiser sinc
//     Random           the seeded generator of the diffuse tails
//     Float32File      the little-endian float32 writer
//
// Everything is deterministic: a seeded xoshiro256** generator, fixed
// iteration counts and no threads, so a second run writes the same bytes.

#include "signals/Float32File.h"
#include "signals/ReverbFigures.h"
#include "signals/ReverbRoom.h"
#include "signals/ValveCurves.h"

#include <cstdio>
#include <string>

using namespace signalgen;

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: signals DATADIR\n");
        return 2;
    }
    const std::string outDir = argv[1];
    bool ok = true;

    const ValveCurve el34 = makeValveCurve (true);
    const ValveCurve vm2 = makeValveCurve (false);
    ok = reportValveCurve ("tube_el34", el34, true) && ok;
    ok = reportValveCurve ("tube_vm2", vm2, false) && ok;
    ok = writeFloats (outDir + "/tube_el34.f32", el34.table) && ok;
    ok = writeFloats (outDir + "/tube_vm2.f32", vm2.table) && ok;

    for (const RoomDesign* d : { &hall, &liveRoom })
    {
        const Reverb r = makeReverb (*d);
        ok = reportReverbPair (*d, r) && ok;
        ok = writeFloats (outDir + "/" + d->name44 + ".f32", r.at44) && ok;
        ok = writeFloats (outDir + "/" + d->name48 + ".f32", r.at48) && ok;
    }

    if (! ok)
    {
        std::fprintf (stderr, "signals: a table failed its checks\n");
        return 1;
    }
    return 0;
}
