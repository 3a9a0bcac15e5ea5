// A small General MIDI soundfont built by hand, for the players the window tests start: every
// program of bank 0 and the drum kit of bank 128 play one looped square wave. The installed
// soundfont (6 MB of samples) took a fifth of the processor time of each start of the sanitizer
// player. The player runs of tests/app keep the installed one: their wait for the program to
// settle into its frames reads its threads' work, and a start there loads what a player's does.
#pragma once

#include <string>
#include <vector>

// The soundfont's bytes (SoundFont 2.01: 128 melodic presets and one drum preset, one
// instrument, one sample).
std::string SmallSoundfont();

// "TW_SOUNDFONT=PATH", the variable that has the player load the small soundfont, written once
// for this process into a folder of its own (removed at the process's exit).
const std::string& SmallSoundfontVariable();

// The variables of a player the tests start (SpawnSpec::env): env, with the small soundfont's
// unless env names TW_SOUNDFONT itself.
std::vector<std::string> WithSmallSoundfont(std::vector<std::string> env);
