// Writes the alert and order sounds into the folder given on the command line: short tones as
// 16-bit PCM mono wave files at 11,025 samples a second. Rising notes mean up, falling notes
// down, three notes the second ("double") up or down, two quick equal beeps an order. Every
// sample is computed from its index alone, so the files never change; the kept copies beside
// this file are checked against them by a test.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/bytecodec.h"
#include "base/fileio.h"

namespace {

constexpr int kRate = 11025;
constexpr double kPi = 3.14159265358979323846;

struct CNote {
  double hz;  // 0: silence
  int ms;
};

struct CSound {
  const char* name;
  std::vector<CNote> notes;
};

// One note: a sine at 40% of full scale with 6 ms linear fades, so no note clicks.
void AppendNote(const CNote& note, std::vector<int16_t>* samples) {
  const int count = kRate * note.ms / 1000;
  const int fade = kRate * 6 / 1000;
  for (int i = 0; i < count; ++i) {
    double gain = 0.4;
    if (i < fade) gain *= static_cast<double>(i) / fade;
    if (count - 1 - i < fade) gain *= static_cast<double>(count - 1 - i) / fade;
    const double value = note.hz > 0 ? std::sin(2 * kPi * note.hz * i / kRate) * gain : 0.0;
    samples->push_back(static_cast<int16_t>(std::lround(value * 32767.0)));
  }
}

std::string WaveFile(const std::vector<int16_t>& samples) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  CByteWriter out;
  out.Bytes("RIFF", 4);
  out.U32(36 + dataBytes);
  out.Bytes("WAVE", 4);
  out.Bytes("fmt ", 4);
  out.U32(16);         // format block size
  out.U16(1);          // PCM
  out.U16(1);          // mono
  out.U32(kRate);      // samples a second
  out.U32(kRate * 2);  // bytes a second
  out.U16(2);          // bytes a sample frame
  out.U16(16);         // bits a sample
  out.Bytes("data", 4);
  out.U32(dataBytes);
  for (int16_t sample : samples) out.U16(static_cast<uint16_t>(sample));
  return out.TakeString();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const CSound sounds[] = {
      {"up.wav", {{659.26, 90}, {987.77, 140}}},
      {"dn.wav", {{987.77, 90}, {659.26, 140}}},
      {"dup.wav", {{523.25, 70}, {783.99, 70}, {1046.50, 120}}},
      {"ddn.wav", {{1046.50, 70}, {783.99, 70}, {523.25, 120}}},
      {"order.wav", {{1318.51, 60}, {0, 50}, {1318.51, 60}}},
  };
  for (const CSound& sound : sounds) {
    std::vector<int16_t> samples;
    for (const CNote& note : sound.notes) AppendNote(note, &samples);
    const std::string path = folder + "/" + sound.name;
    if (!WriteFileAtomically(path, WaveFile(samples))) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
