// The two reverb rooms and their synthesis: each room is made at 48 kHz and
// resampled to 44.1 kHz. See ReverbRoom.cpp for the method.

#pragma once

#include <cstdint>
#include <vector>

namespace signalgen
{
/** The rate every room is synthesised at. */
inline constexpr double masterRate = 48000.0;

/** Everything that defines one room. */
struct RoomDesign
{
    const char* name44;
    const char* name48;
    int length44, length48;
    double directSeconds;       // arrival of the direct sound
    double edc60Seconds;        // the backward-integrated energy is down 60 dB here
    double dims[3];             // room size (m), x y z, z up
    double source[3];           // loudspeaker position (m)
    double towardsMic[3];       // direction from loudspeaker to microphone
    double reflection[6];       // amplitude reflection factors: x=0, x=Lx, y=0, y=Ly, floor, ceiling
    double bounceBandwidth[6];  // bandwidth (Hz) of one bounce off each surface
    int maxOrder;               // highest order of the image sources
    double tailToDirectDb;      // tail energy below 5 kHz relative to the direct sound
    double rampSeconds;         // fade-in of the diffuse tail after the direct sound
    double t60Ratio8k;          // reverberation time at 8 kHz over that at 500 Hz
    double bassLift;            // relative lengthening of the reverberation time in the bass
    double colourHighHz;        // the tail's initial spectrum falls by 3 dB/octave above this
    double colourLowHz;         // and by 12 dB/octave below this
    uint64_t seed;
};

/** Response 1 (sr144100, sr148000). */
extern const RoomDesign hall;

/** Response 2 (sr244100, sr248000). */
extern const RoomDesign liveRoom;

/** A finished room at both base rates, with the tuned mid-band
    reverberation time and the number of image sources. */
struct Reverb
{
    std::vector<float> at44, at48;
    double t60Mid = 0.0;
    int reflections = 0;
};

/** Synthesises one room at 48 kHz, tunes its decay and resamples it. */
Reverb makeReverb (const RoomDesign& d);
} // namespace signalgen
