// A digest of the state of the play objects: two runs that agree on it agree on every position,
// velocity, hit point, flag and link of the hero, the characters, the items and the shots, on
// the drawing lists, the scrolls, the time and the random generator.
#pragma once

#include <cstdint>
#include <string>

#include "core/fnv_hash.h"

class cPlayScene;

// The state of the scene and its objects as text, one line per object (the hero, the characters
// in list order with their flow runs, the count of removed ones not yet freed, the items, the
// shots), every double written exactly (hexadecimal floating point), then the drawing lists by
// id, the scrolls, the scene's counters and the random generator's state.
std::string DescribePlayState(const cPlayScene& scene);
// The same text in three parts, each into a text that keeps its storage for the next call: the
// heroes and the characters stored before position `split` of the character list (removed ones
// count as stored); the characters from there on; the rest. Their concatenation is
// DescribePlayState. The parts change nothing, and the middle one reads only the characters (no
// state of the thread that writes it), so it may be written on another thread while this one
// writes the others and nothing changes the play objects.
size_t StoredCharaCount(const cPlayScene& scene);
void WritePlayStateHead(std::string& text, const cPlayScene& scene, size_t split);
void WritePlayStateMiddle(std::string& text, const cPlayScene& scene, size_t split);
void WritePlayStateTail(std::string& text, const cPlayScene& scene);
// The digests' starting value: the published 64-bit FNV-1a offset basis with its last digit
// dropped. Every recorded digest was made from it, so it stays.
constexpr uint64_t kDigestBasis = kFnv1a64Basis / 10;
static_assert(kDigestBasis == 1469598103934665603ULL);
// The 64-bit FNV-1a hash of DescribePlayState from kDigestBasis, made by the same writer without
// making the text. Digests of more than one text (a run's frames, its events) continue it with
// Fnv1a64.
uint64_t PlayStateDigest(const cPlayScene& scene);
