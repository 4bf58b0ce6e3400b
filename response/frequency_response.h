#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dsp/dsp_driver.h"
#include "equalizer/band_model.h"
#include "equalizer/target_curve.h"

// The frequency response of both channels: what the DSP measured (its
// transfer function, function 201) beside what the sliders ask. Levels are in
// dB; -infinity stands for a gain of 0 or less (a muted band, a DSP that
// answers 0), not-a-number for a value there is none of.
namespace response {

struct MeasuredPoint {
  double hz = 0;
  double leftDb = 0;
  double rightDb = 0;
};

// How the frequency axis is drawn: linear from 0 Hz, or logarithmic from
// kLogLowestHz, as headphone curves are drawn.
enum class FrequencyScale { Linear, Logarithmic };
inline constexpr double kLogLowestHz = 20;

// A curve the operator imported, drawn beside the response as "Target",
// with the figures of how closely the bands follow it.
struct Target {
  band::TargetCurve left;
  band::TargetCurve right;
  QString fit;
};

struct FrequencyResponse {
  double samplingRate = 0;
  FrequencyScale scale = FrequencyScale::Linear;
  std::optional<Target> target;
  // Empty when the DSP gave no transfer function.
  std::vector<MeasuredPoint> measured;
  // The slider positions in gain-vector order.
  band::Positions asked{};
};

// The transfer function as the DSP hands it over: the value count of its
// reply size and the words fetched.
struct TransferFunctionReply {
  int32_t valueCount = 0;
  std::vector<uint32_t> words;
};

// Asks the board for its transfer function with the calls and waits of
// "Read Tx Function" (function 201, 100 ms, the reply size, the words), and
// shows nothing: no count box, no report.
TransferFunctionReply measureTransferFunction(DspDriver& dsp);

// A measured level this low is silence: a muted band, whose filter leaves a
// residue near -180 dB. Every sounding band measures far above it: the lowest
// slider level is -20 dB, and the board in minimum phase holds a muted band
// 61 dB under its neighbours, so at -81 dB at the least.
inline constexpr double kSilentDb = -120;

// The level of a reply word in dB: 20 log10 of its single value; -infinity
// for 0 or less and for a level at or below kSilentDb, not-a-number for a
// word that is no finite number.
double wordDecibels(uint32_t word);

// The level a slider position asks for: its gain in dB, -infinity for Mute.
double askedDecibels(int position);

// The reply's value pairs as points: word i (the right channel, as the gain
// vector orders them) and word i + m (the left one), m being the pair count,
// at i times the Nyquist frequency / m (i x 375 Hz for the 32 pairs at 24000
// Hz). A left word beyond those fetched has no level. No points for fewer
// than two values.
std::vector<MeasuredPoint> measuredPoints(const TransferFunctionReply& reply, double samplingRate);

// The band 1..16 whose range ((k - 1) x spacing, k x spacing] holds `hz`;
// band 1 below it, band 16 above.
int bandAt(double hz, double samplingRate);

// What the sliders ask at `hz`, in dB.
double askedAt(const FrequencyResponse& response, band::Channel channel, double hz);
// The target's level at `hz`, in dB; not-a-number without a target.
double targetAt(const FrequencyResponse& response, band::Channel channel, double hz);

}  // namespace response
