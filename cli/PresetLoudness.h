#pragma once

#include "FactoryPresets.h"

#include <vector>

/** How loud each factory preset plays the demo riff: the render the tool
    makes by default (48 kHz, blocks of 512, the tail rung out), measured as
    EBU R 128 integrated loudness and true peak. */
namespace cli
{
struct PresetLevel
{
    double lufs = 0.0, truePeakDb = 0.0;
};

/** The level of every preset, in the list's order; the presets are played
    on as many threads as the machine has cores. */
std::vector<PresetLevel> measurePresetLevels (const std::vector<presets::FactoryPreset>& list);
} // namespace cli
