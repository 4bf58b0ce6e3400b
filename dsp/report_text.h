#pragma once

#include <QString>
#include <cstdint>
#include <span>

#include "dsp/gain_vector.h"

// The texts of the two read-back reports. Each depends on the reply size (or
// the value count taken from it) and the fetched words alone; a word is the
// bit pattern of an IEEE single and may hold any pattern at all.

// The most words a report fetches: the size of its reply buffer.
inline constexpr int32_t kReplyBufferWords = 10000;

// A reply size in bytes divided by 4, rounded to the nearest integer with
// halves going to the even neighbour.
int32_t ValueCount(int32_t replyBytes);

// A value count divided by 2, rounded the same way.
int32_t PairCount(int32_t valueCount);

// How many words the Tx report fetches for a value count: none for a count of
// 0 or less, never more than the reply buffer holds.
int32_t TxWordsToFetch(int32_t valueCount);

// i in decimal, right-aligned with spaces to 3 characters.
QString IndexText(int32_t i);

// The gain v in dB with two decimals, or errorWord when v has no logarithm
// (0 or less, negative zero, not-a-number); "INF" for +infinity.
QString DecibelText(double v, const QString& errorWord);

// The equalizer report: the value count of the reply size as a label, then
// all 32 words, right bands 1 to 16 and left bands 1 to 16.
QString EqualizerReportText(int32_t replyBytes, std::span<const uint32_t, band::kBandCount> words);

// The Tx report for value count n; `words` are the words fetched, normally
// TxWordsToFetch(n) of them. Line i pairs word i with word i + m, m being the
// pair count; a right-hand word beyond those fetched (n leaving 3 on division
// by 4) is left out of its line. A count above the reply buffer is reported
// on a closing line.
QString TxReportText(int32_t n, std::span<const uint32_t> words);
