#include "support/soundfont.h"

#include "support/bytes.h"
#include "support/riff.h"
#include "support/spawn.h"
#include "support/temp_dir.h"

namespace {

// A zero-padded name of 20 bytes.
std::string Name20(const std::string& name) { return (name + std::string(20, '\0')).substr(0, 20); }

// Generators (SoundFont 2.01, 8.1.2): the instrument of a preset zone and the sample of an
// instrument zone, each the last of its zone, and the sample's loop mode.
constexpr uint16_t kGenInstrument = 41;
constexpr uint16_t kGenSampleId = 53;
constexpr uint16_t kGenSampleModes = 54;

// 256 points of a square wave of period 32, its loop the six middle periods; 46 zero points
// follow it, as a sample must have.
constexpr uint32_t kPoints = 256;
constexpr uint32_t kLoopStart = 32;
constexpr uint32_t kLoopEnd = 224;

std::string Samples() {
  ByteWriter w;
  for (uint32_t i = 0; i < kPoints; ++i) w.I16(static_cast<int16_t>((i / 16) % 2 ? -8000 : 8000));
  w.Zeros(46 * 2);
  return w.str();
}

std::string PresetData() {
  // Bank 0 programs 0 to 127, then the drum kit (bank 128, program 0): one zone each, whose one
  // generator names instrument 0.
  constexpr uint16_t kPresets = 129;
  ByteWriter phdr, pbag, pgen;
  for (uint16_t i = 0; i < kPresets; ++i) {
    const uint16_t program = i < 128 ? i : 0;
    const uint16_t bank = i < 128 ? 0 : 128;
    phdr.Bytes(Name20("Preset " + std::to_string(i))).U16(program).U16(bank).U16(i).U32(0).U32(0).U32(0);
    pbag.U16(i).U16(0);
    pgen.U16(kGenInstrument).U16(0);
  }
  phdr.Bytes(Name20("EOP")).U16(0).U16(0).U16(kPresets).U32(0).U32(0).U32(0);
  pbag.U16(kPresets).U16(0);
  pgen.U16(0).U16(0);
  // The instrument: one zone, the sample looped all the time.
  ByteWriter inst, ibag, igen, shdr;
  inst.Bytes(Name20("Square")).U16(0).Bytes(Name20("EOI")).U16(1);
  ibag.U16(0).U16(0).U16(2).U16(0);
  igen.U16(kGenSampleModes).U16(1).U16(kGenSampleId).U16(0).U16(0).U16(0);
  // Start, end, loop start, loop end, rate, original key (the wave's pitch at 22050 Hz is
  // about 689 Hz, key 77), correction, link, type (mono).
  shdr.Bytes(Name20("Square")).U32(0).U32(kPoints).U32(kLoopStart).U32(kLoopEnd).U32(22050).U8(77).I8(0).U16(0).U16(1);
  shdr.Bytes(Name20("EOS")).Zeros(46 - 20);
  const std::string noModulator(10, '\0');
  return RiffChunk("phdr", phdr.str()) + RiffChunk("pbag", pbag.str()) + RiffChunk("pmod", noModulator) +
         RiffChunk("pgen", pgen.str()) + RiffChunk("inst", inst.str()) + RiffChunk("ibag", ibag.str()) +
         RiffChunk("imod", noModulator) + RiffChunk("igen", igen.str()) + RiffChunk("shdr", shdr.str());
}

}  // namespace

std::string SmallSoundfont() {
  const std::string info = RiffChunk("ifil", ByteWriter().U16(2).U16(1).str()) +
                           RiffChunk("isng", std::string("EMU8000\0", 8)) +
                           RiffChunk("INAM", std::string("Small\0", 6));
  return RiffChunk("RIFF", "sfbk" + RiffChunk("LIST", "INFO" + info) +
                               RiffChunk("LIST", "sdta" + RiffChunk("smpl", Samples())) +
                               RiffChunk("LIST", "pdta" + PresetData()));
}

const std::string& SmallSoundfontVariable() {
  static TempDir dir;
  static const std::string variable = [] {
    const std::string path = dir / "small.sf2";
    WriteFileBytes(path, SmallSoundfont());
    return "TW_SOUNDFONT=" + path;
  }();
  return variable;
}

std::vector<std::string> WithSmallSoundfont(std::vector<std::string> env) {
  if (!NamesVariable(env, "TW_SOUNDFONT")) env.push_back(SmallSoundfontVariable());
  return env;
}
