// Test signals and their measurement for the board's live-audio tests:
//
//   sound_probe noise FILE SECONDS RATE [DBFS]
//     writes stereo white noise at -30 dBFS RMS, or DBFS (float WAV), the
//     two channels independent, always the same noise;
//   sound_probe tones FILE SECONDS RATE DBFS HZ...
//     writes the sum of sines at HZ..., each of peak DBFS, the same in both
//     channels (float WAV);
//   sound_probe distortion RECORDING HZ...
//     for a recording of those tones: over the whole seconds of steady sound
//     (the first half second after the sound starts and the last tenth
//     left out), the best fitting sines at HZ... in the left channel and
//     the rest beside them: "thd+n P %, tones D dB above the rest";
//   sound_probe gains REFERENCE RECORDING
//     prints, for each channel and band, the gain in dB the recording shows
//     against the reference at the band's centre (band k: (k - 0.5) * 750 Hz),
//     one line each: "right|left BAND DB";
//   sound_probe level REFERENCE RECORDING
//     prints the RMS level of the recording over the stretch that plays the
//     reference (as gains takes it), both channels together: "rms DB dBFS";
//   sound_probe peaks RECORDING
//     prints its loudest sample in dBFS and the samples at full scale:
//     "peak DB dBFS, clipped N";
//   sound_probe answers SECONDS [flat]
//     programs the board at $RUDEVOVED_SOCKET (or the session's socket)
//     every 10 ms for SECONDS, the gains alternating between two curves
//     (with "flat", every band at 0 dB each time, so that what plays stays
//     as it is), and prints the slowest answer whenever it grows: "slowest
//     MS ms of N answers", the last line the slowest of all; when SECONDS
//     are over, a last line adds the median and the 99th percentile;
//   sound_probe program [right|left BAND DB|mute]...
//     programs the board at $RUDEVOVED_SOCKET (or the session's socket) with
//     the bands named at their gains (whole dB, or muted) and every other
//     band at 0 dB, in a session of its own;
//   sound_probe sine FILE SECONDS RATE
//     writes a 1 kHz sine at -6 dBFS in both channels (float WAV);
//   sound_probe silence RECORDING
//     prints the milliseconds the recorded sine was missing: "silence MS ms
//     of MS ms";
//   sound_probe flat REFERENCE RECORDING
//     prints the largest gain in dB, either sign, the recording shows against
//     the reference from 100 Hz to 20 kHz, every 100 Hz: "largest N dB at HZ Hz";
//   sound_probe lags REFERENCE RECORDING
//     prints, for each quarter second of the recording that holds sound, how
//     many frames later than in the reference its noise comes: "lag FRAMES";
//     a delay that stays the same gives one number throughout;
//   sound_probe steps RECORDING DEGREES
//     for a recording of the sine whose delay was switched once, moving its
//     phase by DEGREES: where within 30 ms of unbroken sine the phase moved
//     by that much (within 8 degrees, either way), the largest step between
//     two samples there (10 ms around it), the largest a sine of its level
//     and frequency has, its amplitude; then the largest step elsewhere away
//     from where the sine is missing (a busy machine's dropouts and skips),
//     and the milliseconds it was missing: "phase moved P degrees at T s,
//     largest step there S, sine step T, amplitude A; elsewhere largest step
//     E, M ms without the sine"; "no move of DEGREES degrees in the phase"
//     when there is none.
//
// Gains are taken from the power spectra (Hann windows, half overlap) of the
// same stretch of noise in the reference and in the recording, found by
// cross-correlation, so that the noise's own ups and downs cancel out: the
// median over the pieces of the ratio of their powers near each centre.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <random>
#include <ranges>
#include <string>
#include <thread>
#include <vector>

#include "dsp/rudevoved.h"
#include "dspsim/filter/gain_words.h"
#include "dspsim/filter/real_fft.h"
#include "dspsim/protocol/board_protocol.h"
#include "dspsim/protocol/board_socket.h"

namespace {

struct Sound {
  uint32_t rate = 0;
  std::array<std::vector<double>, 2> channels;  // FL, FR
};

uint32_t U32(const std::string& b, std::size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}
uint16_t U16(const std::string& b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}

// Stereo 32-bit float WAV, plain or extensible; a data chunk whose size was
// never filled in runs to the end of the file.
std::optional<Sound> ReadWav(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    return std::nullopt;
  }
  Sound sound;
  bool float_stereo = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    std::size_t size = U32(bytes, at + 4);
    const std::size_t body = at + 8;
    if (id == "fmt " && body + 16 <= bytes.size()) {
      uint16_t tag = U16(bytes, body);
      if (tag == 0xFFFE && body + 26 <= bytes.size()) tag = U16(bytes, body + 24);
      float_stereo = tag == 3 && U16(bytes, body + 2) == 2 && U16(bytes, body + 14) == 32;
      sound.rate = U32(bytes, body + 4);
    } else if (id == "data") {
      if (!float_stereo) return std::nullopt;
      size = std::min(size, bytes.size() - body);
      for (std::size_t i = 0; i + 8 <= size; i += 8) {
        for (int c = 0; c < 2; ++c) {
          float sample;
          std::memcpy(&sample, bytes.data() + body + i + 4 * c, 4);
          sound.channels[c].push_back(sample);
        }
      }
      return sound;
    }
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

void AppendU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}
void AppendU16(std::string& out, uint16_t v) {
  out += static_cast<char>(v);
  out += static_cast<char>(v >> 8);
}

void AppendFloat(std::string& out, float sample) {
  char raw[4];
  std::memcpy(raw, &sample, 4);
  out.append(raw, 4);
}

// The header of a stereo 32-bit float WAV file of `frames` frames, which
// follow it with their two channels' samples in turn.
std::string StereoFloatWavHeader(std::size_t frames, uint32_t rate) {
  std::string out = "RIFF";
  AppendU32(out, static_cast<uint32_t>(36 + frames * 8));
  out += "WAVEfmt ";
  AppendU32(out, 16);
  AppendU16(out, 3);  // IEEE float
  AppendU16(out, 2);
  AppendU32(out, rate);
  AppendU32(out, rate * 8);
  AppendU16(out, 8);
  AppendU16(out, 32);
  out += "data";
  AppendU32(out, static_cast<uint32_t>(frames * 8));
  return out;
}

bool WriteWhole(const char* path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  return static_cast<bool>(file);
}

bool WriteNoise(const char* path, double seconds, uint32_t rate, double dbfs) {
  const auto frames = static_cast<std::size_t>(seconds * rate);
  std::mt19937 random(20240611);
  std::normal_distribution<float> noise(0.0f, static_cast<float>(std::pow(10.0, dbfs / 20.0)));
  std::string out = StereoFloatWavHeader(frames, rate);
  for (std::size_t i = 0; i < 2 * frames; ++i) AppendFloat(out, noise(random));
  return WriteWhole(path, out);
}

// Where the reference's first sample lies in the recording: the lag at which
// a stretch of the reference's left channel matches the recording best.
std::size_t ReferenceStart(const Sound& reference, const Sound& recording) {
  const auto& heard = recording.channels[0];
  const std::size_t skip = reference.rate / 2, length = 1 << 15;
  const auto& played = reference.channels[0];
  if (played.size() < skip + length) return 0;
  std::size_t size = 2;
  while (size < heard.size() + length) size *= 2;
  dspsim::RealFft fft(size);
  const auto heard_bins = fft.forward(heard);
  std::vector<std::complex<double>> product(heard_bins.begin(), heard_bins.end());
  const std::vector<double> stretch(played.begin() + static_cast<std::ptrdiff_t>(skip),
                                    played.begin() + static_cast<std::ptrdiff_t>(skip + length));
  const auto stretch_bins = fft.forward(stretch);
  for (std::size_t k = 0; k < product.size(); ++k) product[k] *= std::conj(stretch_bins[k]);
  const auto correlation = fft.inverse(product);
  const auto best = std::max_element(correlation.begin(), correlation.begin() + heard.size());
  const auto at = static_cast<std::size_t>(best - correlation.begin());
  return at >= skip ? at - skip : 0;
}

// `length` samples of a channel from `from` on (fewer at the end).
std::vector<double> Piece(const Sound& sound, int channel, std::size_t from, std::size_t length) {
  const auto& samples = sound.channels[channel];
  if (from >= samples.size()) return {};
  const std::size_t to = std::min(samples.size(), from + length);
  return {samples.begin() + static_cast<std::ptrdiff_t>(from),
          samples.begin() + static_cast<std::ptrdiff_t>(to)};
}

constexpr std::size_t kFftSize = 8192;

// The power per bin of each half-overlapping Hann-windowed piece.
std::vector<std::vector<double>> PieceSpectra(const std::vector<double>& samples) {
  dspsim::RealFft fft(kFftSize);
  std::vector<double> window(kFftSize), piece(kFftSize);
  for (std::size_t i = 0; i < kFftSize; ++i) {
    window[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / kFftSize);
  }
  std::vector<std::vector<double>> spectra;
  for (std::size_t start = 0; start + kFftSize <= samples.size(); start += kFftSize / 2) {
    for (std::size_t i = 0; i < kFftSize; ++i) piece[i] = samples[start + i] * window[i];
    const auto bins = fft.forward(piece);
    std::vector<double> power(kFftSize / 2 + 1);
    for (std::size_t k = 0; k < power.size(); ++k) power[k] = std::norm(bins[k]);
    spectra.push_back(std::move(power));
  }
  return spectra;
}

// Power summed over the bins within 100 Hz of `hz`, where every band's
// response is flat.
double PowerNear(const std::vector<double>& power, uint32_t rate, double hz) {
  const double bin_hz = static_cast<double>(rate) / kFftSize;
  const auto low = static_cast<std::size_t>(std::ceil((hz - 100) / bin_hz));
  const auto high = static_cast<std::size_t>(std::floor((hz + 100) / bin_hz));
  double sum = 0;
  for (std::size_t k = low; k <= high && k < power.size(); ++k) sum += power[k];
  return sum;
}

int Gains(const char* reference_path, const char* recording_path) {
  const auto reference = ReadWav(reference_path);
  const auto recording = ReadWav(recording_path);
  if (!reference || !recording || reference->rate != recording->rate) {
    std::fprintf(stderr, "sound_probe: need two stereo float WAV files of one rate\n");
    return 2;
  }
  const char* names[] = {"left", "right"};
  // The same stretch of noise on both sides, from a quarter second in to a
  // quarter second before the reference's end, where sound may come and go.
  const std::size_t start = ReferenceStart(*reference, *recording);
  const std::size_t margin = reference->rate / 4;
  const std::size_t length = reference->channels[0].size() - 2 * margin;
  for (int channel : {1, 0}) {
    const auto heard = Piece(*recording, channel, start + margin, length);
    if (heard.size() < length) {
      std::fprintf(stderr, "sound_probe: the recording holds too little sound\n");
      return 1;
    }
    // Piece by piece the recording's band power over the reference's; the
    // median of those ratios leaves out the few pieces a dropout or a click
    // of a busy machine may have spoilt.
    const auto played = PieceSpectra(Piece(*reference, channel, margin, length));
    const auto got = PieceSpectra(heard);
    for (int band = 1; band <= 16; ++band) {
      const double hz = (band - 0.5) * 750.0;
      std::vector<double> ratios;
      for (std::size_t i = 0; i < std::min(played.size(), got.size()); ++i) {
        ratios.push_back(PowerNear(got[i], recording->rate, hz) /
                         PowerNear(played[i], reference->rate, hz));
      }
      std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
      const double ratio = ratios[ratios.size() / 2];
      std::printf("%s %d %.2f\n", names[channel], band, 10 * std::log10(std::max(ratio, 1e-30)));
    }
  }
  return 0;
}

int Level(const char* reference_path, const char* recording_path) {
  const auto reference = ReadWav(reference_path);
  const auto recording = ReadWav(recording_path);
  if (!reference || !recording || reference->rate != recording->rate) {
    std::fprintf(stderr, "sound_probe: need two stereo float WAV files of one rate\n");
    return 2;
  }
  const std::size_t start = ReferenceStart(*reference, *recording);
  const std::size_t margin = reference->rate / 4;
  const std::size_t length = reference->channels[0].size() - 2 * margin;
  double squares = 0.0;
  for (int channel : {0, 1}) {
    const auto heard = Piece(*recording, channel, start + margin, length);
    if (heard.size() < length) {
      std::fprintf(stderr, "sound_probe: the recording holds too little sound\n");
      return 1;
    }
    for (const double s : heard) squares += s * s;
  }
  const double mean = squares / static_cast<double>(2 * length);
  std::printf("rms %.2f dBFS\n", 10 * std::log10(std::max(mean, 1e-30)));
  return 0;
}

// The loudest sample of a recording in dBFS, and how many samples sit at
// full scale (clipped), both channels together.
int Peaks(const char* path) {
  const auto sound = ReadWav(path);
  if (!sound || sound->channels[0].empty()) return 1;
  double loudest = 0.0;
  std::size_t clipped = 0;
  for (const auto& channel : sound->channels) {
    for (const double s : channel) {
      loudest = std::max(loudest, std::abs(s));
      clipped += std::abs(s) >= 0.99999;
    }
  }
  std::printf("peak %.3f dBFS, clipped %zu\n", 20 * std::log10(std::max(loudest, 1e-30)), clipped);
  return 0;
}

// A 1 kHz sine at -6 dBFS in both channels, as a float WAV.
bool WriteSine(const char* path, double seconds, uint32_t rate) {
  const auto frames = static_cast<std::size_t>(seconds * rate);
  std::string out = StereoFloatWavHeader(frames, rate);
  for (std::size_t n = 0; n < frames; ++n) {
    const auto sample =
        static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * n / rate));
    AppendFloat(out, sample);
    AppendFloat(out, sample);
  }
  return WriteWhole(path, out);
}

bool WriteTones(const char* path, double seconds, uint32_t rate, double dbfs,
                const std::vector<double>& hz) {
  const auto frames = static_cast<std::size_t>(seconds * rate);
  const double amplitude = std::pow(10.0, dbfs / 20.0);
  std::string out = StereoFloatWavHeader(frames, rate);
  for (std::size_t n = 0; n < frames; ++n) {
    double sum = 0.0;
    // Phases spread so that many tones do not all peak together.
    for (std::size_t k = 0; k < hz.size(); ++k) {
      const double phase = std::numbers::pi * static_cast<double>(k * k) / hz.size();
      sum += std::sin(2 * std::numbers::pi * hz[k] * static_cast<double>(n) / rate + phase);
    }
    const auto sample = static_cast<float>(amplitude * sum);
    AppendFloat(out, sample);
    AppendFloat(out, sample);
  }
  return WriteWhole(path, out);
}

// The tones' fit over whole seconds of the steady part of the recording,
// where every tone of a whole number of Hz has whole periods: each tone's
// DFT there is its least-squares fit, and what is left is distortion and
// noise.
int Distortion(const char* path, const std::vector<double>& hz) {
  const auto sound = ReadWav(path);
  if (!sound || sound->rate == 0) return 1;
  const auto& y = sound->channels[0];
  const double quiet = std::pow(10.0, -60.0 / 20.0);
  const auto loud = [&](double v) { return std::abs(v) > quiet; };
  const auto first = std::ranges::find_if(y, loud);
  const auto last = std::ranges::find_if(y | std::views::reverse, loud);
  if (first == y.end()) return 1;
  const auto begin = static_cast<std::size_t>(first - y.begin()) + sound->rate / 2;
  const auto end = y.size() - static_cast<std::size_t>(last - y.rbegin()) - sound->rate / 10;
  if (end < begin + sound->rate) return 1;
  const std::size_t count = (end - begin) / sound->rate * sound->rate;
  std::vector<double> rest(y.begin() + static_cast<std::ptrdiff_t>(begin),
                           y.begin() + static_cast<std::ptrdiff_t>(begin + count));
  double tones = 0.0;
  for (const double f : hz) {
    double c = 0.0, s = 0.0;
    for (std::size_t n = 0; n < count; ++n) {
      const double phase = 2 * std::numbers::pi * f * static_cast<double>(n) / sound->rate;
      c += rest[n] * std::cos(phase);
      s += rest[n] * std::sin(phase);
    }
    c *= 2.0 / static_cast<double>(count);
    s *= 2.0 / static_cast<double>(count);
    for (std::size_t n = 0; n < count; ++n) {
      const double phase = 2 * std::numbers::pi * f * static_cast<double>(n) / sound->rate;
      rest[n] -= c * std::cos(phase) + s * std::sin(phase);
    }
    tones += (c * c + s * s) / 2.0;
  }
  double others = 0.0;
  for (const double v : rest) others += v * v;
  others /= static_cast<double>(count);
  std::printf("thd+n %.4f %%, tones %.1f dB above the rest\n",
              100.0 * std::sqrt(others / std::max(tones, 1e-300)),
              10.0 * std::log10(std::max(tones, 1e-300) / std::max(others, 1e-300)));
  return 0;
}

// The RMS level of each whole millisecond of `samples`.
std::vector<double> MillisecondLevels(const std::vector<double>& samples, uint32_t rate) {
  const std::size_t ms = rate / 1000;
  std::vector<double> levels;
  for (std::size_t at = 0; at + ms <= samples.size(); at += ms) {
    double sum = 0;
    for (std::size_t i = at; i < at + ms; ++i) sum += samples[i] * samples[i];
    levels.push_back(std::sqrt(sum / static_cast<double>(ms)));
  }
  return levels;
}

// The milliseconds of silence inside a recording of the sine: 1 ms windows
// far below the sine's level between the first and the last that hold it.
int Silence(const char* path) {
  const auto sound = ReadWav(path);
  if (!sound || sound->rate < 1000) return 1;
  std::vector<bool> quiet;
  for (double level : MillisecondLevels(sound->channels[0], sound->rate)) {
    quiet.push_back(level < 0.01);
  }
  const auto first = std::ranges::find(quiet, false);
  const auto last = std::ranges::find(quiet | std::views::reverse, false);
  if (first == quiet.end()) return 1;
  const auto end = last.base();
  std::printf("silence %td ms of %td ms\n", std::count(first, end, true), end - first);
  return 0;
}

// The recording's power over the reference's near `hz`, in dB, for each
// channel: the median over the pieces (see Gains).
struct Aligned {
  std::array<std::vector<std::vector<double>>, 2> played, got;
  uint32_t rate = 0;
};

std::optional<Aligned> AlignedSpectra(const Sound& reference, const Sound& recording) {
  const std::size_t start = ReferenceStart(reference, recording);
  const std::size_t margin = reference.rate / 4;
  const std::size_t length = reference.channels[0].size() - 2 * margin;
  Aligned aligned;
  aligned.rate = reference.rate;
  for (int channel : {0, 1}) {
    const auto heard = Piece(recording, channel, start + margin, length);
    if (heard.size() < length) return std::nullopt;
    aligned.played[channel] = PieceSpectra(Piece(reference, channel, margin, length));
    aligned.got[channel] = PieceSpectra(heard);
  }
  return aligned;
}

double MedianDb(const Aligned& aligned, int channel, double hz) {
  std::vector<double> ratios;
  const auto& played = aligned.played[channel];
  const auto& got = aligned.got[channel];
  for (std::size_t i = 0; i < std::min(played.size(), got.size()); ++i) {
    ratios.push_back(PowerNear(got[i], aligned.rate, hz) / PowerNear(played[i], aligned.rate, hz));
  }
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  return 10 * std::log10(std::max(ratios[ratios.size() / 2], 1e-30));
}

int Flat(const char* reference_path, const char* recording_path) {
  const auto reference = ReadWav(reference_path);
  const auto recording = ReadWav(recording_path);
  if (!reference || !recording || reference->rate != recording->rate) return 2;
  const auto aligned = AlignedSpectra(*reference, *recording);
  if (!aligned) {
    std::fprintf(stderr, "sound_probe: the recording holds too little sound\n");
    return 1;
  }
  double largest = 0, where = 0;
  for (double hz = 100; hz <= 20000; hz += 100) {
    for (int channel : {0, 1}) {
      const double db = MedianDb(*aligned, channel, hz);
      if (std::abs(db) > std::abs(largest) || where == 0) {
        largest = db;
        where = hz;
      }
    }
  }
  std::printf("largest %.4f dB at %.0f Hz\n", largest, where);
  return 0;
}

int Lags(const char* reference_path, const char* recording_path) {
  const auto reference = ReadWav(reference_path);
  const auto recording = ReadWav(recording_path);
  if (!reference || !recording || reference->rate != recording->rate) return 2;
  const auto& played = reference->channels[0];
  const auto& heard = recording->channels[0];
  const std::size_t piece = reference->rate / 4;
  std::size_t size = 2;
  while (size < played.size() + piece) size *= 2;
  dspsim::RealFft fft(size);
  // A copy: the transform's view is overwritten by its next call.
  const auto played_view = fft.forward(played);
  const std::vector<std::complex<double>> played_bins(played_view.begin(), played_view.end());
  for (std::size_t from = 0; from + piece <= heard.size(); from += piece) {
    const std::vector<double> stretch(heard.begin() + static_cast<std::ptrdiff_t>(from),
                                      heard.begin() + static_cast<std::ptrdiff_t>(from + piece));
    // Only pieces wholly in the sound, every 10 ms of them (the noise is at
    // -30 dBFS RMS): where the sound starts or ends, what the piece matches
    // best may lie anywhere.
    const std::size_t window = reference->rate / 100;
    bool sounding = true;
    for (std::size_t at = 0; at + window <= piece && sounding; at += window) {
      double energy = 0;
      for (std::size_t i = at; i < at + window; ++i) energy += stretch[i] * stretch[i];
      sounding = energy > 1e-5 * static_cast<double>(window);
    }
    if (!sounding) continue;
    const auto bins = fft.forward(stretch);
    std::vector<std::complex<double>> product(played_bins.begin(), played_bins.end());
    for (std::size_t k = 0; k < product.size(); ++k) product[k] *= std::conj(bins[k]);
    const auto correlation = fft.inverse(product);
    const auto best = std::max_element(
        correlation.begin(), correlation.begin() + static_cast<std::ptrdiff_t>(played.size()));
    const auto at = static_cast<std::ptrdiff_t>(best - correlation.begin());
    std::printf("lag %td\n", static_cast<std::ptrdiff_t>(from) - at);
  }
  return 0;
}

int Steps(const char* path, double expected) {
  const auto sound = ReadWav(path);
  if (!sound || sound->rate < 1000) return 1;
  const auto& left = sound->channels[0];
  // 1 ms windows: where the sine is, and where it is missing (a dropout of
  // a busy machine, or the stream's start and end).
  const std::size_t ms = sound->rate / 1000;
  std::vector<bool> sounding;
  for (double level : MillisecondLevels(left, sound->rate)) sounding.push_back(level > 0.1);
  // A sample is judged when the sine is there for 3 ms on either side: the
  // steps into and out of a dropout are not the board's.
  const auto judged = [&](std::size_t i) {
    const std::size_t window = i / ms;
    if (window < 3 || window + 3 >= sounding.size()) return false;
    for (std::size_t w = window - 3; w <= window + 3; ++w) {
      if (!sounding[w]) return false;
    }
    return true;
  };
  double largest = 0, peak = 0;
  std::size_t count = 0;
  for (std::size_t i = 1; i < left.size(); ++i) {
    if (!judged(i)) continue;
    ++count;
    largest = std::max(largest, std::abs(left[i] - left[i - 1]));
    peak = std::max(peak, std::abs(left[i]));
  }
  if (count < sound->rate) {
    std::fprintf(stderr, "sound_probe: less than a second of the sine recorded\n");
    return 1;
  }
  // The phase of each 10 ms piece against the recording's own clock; the
  // largest change across 30 ms of sine without a gap shows a switch of
  // delay (a dropout moves the phase too, but never inside such a stretch).
  const double step = 2 * std::numbers::pi * 1000.0 / sound->rate;
  const std::size_t piece = 10 * ms;
  std::vector<std::optional<double>> phases;
  for (std::size_t at = 0; at + piece <= left.size(); at += piece) {
    bool whole = true;
    double s = 0, c = 0;
    for (std::size_t i = at; i < at + piece; ++i) {
      whole = whole && judged(i);
      s += left[i] * std::sin(step * static_cast<double>(i));
      c += left[i] * std::cos(step * static_cast<double>(i));
    }
    phases.push_back(whole ? std::optional(std::atan2(c, s)) : std::nullopt);
  }
  // The stretch whose phase moved nearest to the expected move, either way.
  std::optional<std::size_t> found;
  double moved_there = 0;
  for (std::size_t k = 0; k + 3 < phases.size(); ++k) {
    if (!phases[k] || !phases[k + 1] || !phases[k + 2] || !phases[k + 3]) continue;
    double moved = (*phases[k + 3] - *phases[k]) * 180 / std::numbers::pi;
    while (moved > 180) moved -= 360;
    while (moved <= -180) moved += 360;
    if (std::abs(std::abs(moved) - expected) > 8) continue;
    if (!found ||
        std::abs(std::abs(moved) - expected) < std::abs(std::abs(moved_there) - expected)) {
      found = k;
      moved_there = moved;
    }
  }
  if (!found) {
    std::printf("no move of %.0f degrees in the phase\n", expected);
    return 0;
  }
  // Its steps, with 10 ms of sine on either side.
  const std::size_t from = *found * piece, to = (*found + 4) * piece;
  double there = 0;
  for (std::size_t i = from - std::min(from, piece) + 1; i < std::min(left.size(), to + piece);
       ++i) {
    if (judged(i)) there = std::max(there, std::abs(left[i] - left[i - 1]));
  }
  const auto missing = static_cast<long>(std::count(sounding.begin(), sounding.end(), false));
  std::printf(
      "phase moved %.1f degrees at %.3f s, largest step there %.5f, sine step %.5f, amplitude "
      "%.5f; elsewhere largest step %.5f, %ld ms without the sine\n",
      moved_there, static_cast<double>(from) / sound->rate, there, 2 * peak * std::sin(step / 2),
      peak, largest, missing);
  return 0;
}

int Answers(double seconds, bool flat) {
  namespace board = dspsim::board;
  using Clock = std::chrono::steady_clock;
  auto connection = board::BoardConnection::open(board::BoardSocketPath());
  if (!connection || !connection->call(board::InitializeRequest(""))) return 1;
  const auto unity = dspsim::FilledGains(dspsim::kUnityWord);
  const auto muted = dspsim::FilledGains(flat ? dspsim::kUnityWord : dspsim::kMuteWord);
  double slowest = 0;
  int answers = 0;
  std::vector<double> times;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  for (bool mute = false; Clock::now() < end; mute = !mute) {
    const auto& gains = mute ? muted : unity;
    const auto start = Clock::now();
    if (!connection->call(board::PutRequest({gains.begin(), gains.end()})) ||
        !connection->call(board::TransmitRequest(VX_FUNC_PROGRAM, 128))) {
      return 1;
    }
    ++answers;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    times.push_back(ms);
    // Each new slowest at once: whoever stops the probe sees the latest.
    if (ms > slowest || answers == 1) {
      slowest = std::max(slowest, ms);
      std::printf("slowest %.1f ms of %d answers\n", slowest, answers);
      std::fflush(stdout);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // At the end, the spread as well (the slowest first, as in every line).
  std::ranges::sort(times);
  const auto at = [&](double share) {
    return times.empty() ? 0.0 : times[static_cast<std::size_t>(share * (times.size() - 1))];
  };
  std::printf("slowest %.1f ms of %d answers, median %.1f ms, 99th percentile %.1f ms\n", slowest,
              answers, at(0.5), at(0.99));
  return 0;
}

// "right|left BAND DB|mute" triples to the 32 words, the others at 0 dB.
std::optional<dspsim::GainBlock> CurveWords(int count, char** triples) {
  dspsim::GainBlock words = dspsim::FilledGains(dspsim::kUnityWord);
  if (count % 3 != 0) return std::nullopt;
  for (int i = 0; i < count; i += 3) {
    const std::string channel = triples[i];
    const int band = std::atoi(triples[i + 1]);
    const std::string gain = triples[i + 2];
    if ((channel != "right" && channel != "left") || band < 1 || band > dspsim::kBandsPerChannel) {
      return std::nullopt;
    }
    const int word = (channel == "left" ? dspsim::kBandsPerChannel : 0) + band - 1;
    words[static_cast<std::size_t>(word)] =
        gain == "mute" ? dspsim::kMuteWord : dspsim::GainWordFromDb(std::atoi(gain.c_str()));
  }
  return words;
}

int program(int count, char** triples) {
  namespace board = dspsim::board;
  const auto words = CurveWords(count, triples);
  if (!words) return 2;
  auto connection = board::BoardConnection::open(board::BoardSocketPath());
  const bool programmed = connection && connection->call(board::InitializeRequest("")) &&
                          connection->call(board::PutRequest({words->begin(), words->end()})) &&
                          connection->call(board::TransmitRequest(VX_FUNC_PROGRAM, 128)) &&
                          connection->call(board::CloseRequest());
  return programmed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "noise") == 0) {
    const double dbfs = argc == 6 ? std::atof(argv[5]) : -30.0;
    return WriteNoise(argv[2], std::atof(argv[3]), static_cast<uint32_t>(std::atoi(argv[4])), dbfs)
               ? 0
               : 1;
  }
  if (argc >= 7 && std::strcmp(argv[1], "tones") == 0) {
    std::vector<double> hz;
    for (int i = 6; i < argc; ++i) hz.push_back(std::atof(argv[i]));
    return WriteTones(argv[2], std::atof(argv[3]), static_cast<uint32_t>(std::atoi(argv[4])),
                      std::atof(argv[5]), hz)
               ? 0
               : 1;
  }
  if (argc >= 4 && std::strcmp(argv[1], "distortion") == 0) {
    std::vector<double> hz;
    for (int i = 3; i < argc; ++i) hz.push_back(std::atof(argv[i]));
    return Distortion(argv[2], hz);
  }
  if (argc == 4 && std::strcmp(argv[1], "gains") == 0) return Gains(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "peaks") == 0) return Peaks(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "level") == 0) return Level(argv[2], argv[3]);
  if ((argc == 3 || (argc == 4 && std::strcmp(argv[3], "flat") == 0)) &&
      std::strcmp(argv[1], "answers") == 0) {
    return Answers(std::atof(argv[2]), argc == 4);
  }
  if (argc == 5 && std::strcmp(argv[1], "sine") == 0) {
    return WriteSine(argv[2], std::atof(argv[3]), static_cast<uint32_t>(std::atoi(argv[4]))) ? 0
                                                                                             : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "silence") == 0) return Silence(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "flat") == 0) return Flat(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "lags") == 0) return Lags(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "steps") == 0) return Steps(argv[2], std::atof(argv[3]));
  if (argc >= 2 && std::strcmp(argv[1], "program") == 0) return program(argc - 2, argv + 2);
  std::fputs(
      "usage: sound_probe noise FILE SECONDS RATE [DBFS] | gains REFERENCE RECORDING |\n"
      "       tones FILE SECONDS RATE DBFS HZ... | distortion RECORDING HZ... |\n"
      "       level REFERENCE RECORDING | peaks RECORDING | answers SECONDS [flat] |\n"
      "       sine FILE SECONDS RATE |\n"
      "       silence RECORDING | flat REFERENCE RECORDING | lags REFERENCE RECORDING |\n"
      "       steps RECORDING DEGREES | program [right|left BAND DB|mute]...\n",
      stderr);
  return 2;
}
