// Parametric curves in: files as AutoEq and REW write them, read through
// the whole import and checked against filters worked out here on their
// own (the cookbook's biquads, their response at z = e^jw in complex
// arithmetic, the band means by summing it hertz by hertz); what single
// filters do where their parameters say; and every line the import refuses.
#include "settings/parametric_eq.h"

#include <gtest/gtest.h>

#include <QStringEncoder>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "settings/curve_import.h"
#include "settings/graphic_eq.h"
#include "tests/support/qstring_printer.h"

namespace {

using band::Channel;

// The import works at the same rate: its refusals further down quote 48000 Hz and a limit of 24000
// Hz. A biquad's shape near half the rate depends on the rate, so with another value here the
// references would drift away from the curves they check, most of all at the top.
constexpr double kRate = 48000;

// One biquad of the cookbook, as the test's own reference.
struct Reference {
  enum Kind { Peak, LowShelf, HighShelf, LowPass, HighPass } kind;
  // For a shelf, f0 is the mid-point, where it has half its gain; a shelf written by its corner
  // goes through midOfCorner first. The two pass filters leave gainDb out of their coefficients,
  // so a 0 does for them.
  double f0, gainDb, q;

  // Builds the numerator b and the denominator d, evaluates both at the wanted frequency and turns
  // the size of their quotient into dB. The coefficients stay undivided by d[0], since a factor
  // common to b and d cancels in the quotient.
  double levelDb(double hz) const {
    const double w0 = 2 * std::numbers::pi * f0 / kRate;
    const double alpha = std::sin(w0) / (2 * q);
    const double c = std::cos(w0);
    // The square root of the gain as an amplitude: 6 dB gives 1.413, whose square is 1.995. At f0
    // a peak's quotient comes down to (alpha * a) / (alpha / a) = a * a, which is the whole gain.
    const double a = std::pow(10.0, gainDb / 40);
    const double r = 2 * std::sqrt(a) * alpha;
    double b[3] = {}, d[3] = {};
    switch (kind) {
      case Peak:
        b[0] = 1 + alpha * a, b[1] = -2 * c, b[2] = 1 - alpha * a;
        d[0] = 1 + alpha / a, d[1] = -2 * c, d[2] = 1 - alpha / a;
        break;
      case LowShelf:
        // At 0 Hz the sums of b and d are 4 * a * a * (1 - c) and 4 * (1 - c), so the full gain
        // stands there; at half the rate the quotient is 1, or 0 dB.
        b[0] = a * ((a + 1) - (a - 1) * c + r), b[1] = 2 * a * ((a - 1) - (a + 1) * c);
        b[2] = a * ((a + 1) - (a - 1) * c - r);
        d[0] = (a + 1) + (a - 1) * c + r, d[1] = -2 * ((a - 1) + (a + 1) * c);
        d[2] = (a + 1) + (a - 1) * c - r;
        break;
      case HighShelf:
        // The low shelf with the signs of its cosine terms turned round: 0 dB at 0 Hz and the full
        // gain at half the rate.
        b[0] = a * ((a + 1) + (a - 1) * c + r), b[1] = -2 * a * ((a - 1) + (a + 1) * c);
        b[2] = a * ((a + 1) + (a - 1) * c - r);
        d[0] = (a + 1) - (a - 1) * c + r, d[1] = 2 * ((a - 1) - (a + 1) * c);
        d[2] = (a + 1) - (a - 1) * c - r;
        break;
      case LowPass:
        // The sums of b and d are equal at 0 Hz, which gives 0 dB there. At f0 the quotient has
        // the size q.
        b[0] = (1 - c) / 2, b[1] = 1 - c, b[2] = (1 - c) / 2;
        d[0] = 1 + alpha, d[1] = -2 * c, d[2] = 1 - alpha;
        break;
      case HighPass:
        // b adds up to 0 at 0 Hz, so the level there is minus infinity. Callers have to ask at
        // frequencies above 0.
        b[0] = (1 + c) / 2, b[1] = -(1 + c), b[2] = (1 + c) / 2;
        d[0] = 1 + alpha, d[1] = -2 * c, d[2] = 1 - alpha;
        break;
    }
    // The angle is negative because the coefficients belong to powers of 1/z: k[1] goes with the
    // first power and k[2] with the second. The lambda below nests them so that no power has to be
    // worked out.
    const std::complex<double> zInverse = std::polar(1.0, -2 * std::numbers::pi * hz / kRate);
    const auto poly = [&](const double* k) { return k[0] + zInverse * (k[1] + zInverse * k[2]); };
    return 20 * std::log10(std::abs(poly(b) / poly(d)));
  }
};

// What a whole file should give on one channel. Filters in a row multiply their amplitudes, so
// their levels add up in dB, and the preamp is one more constant term.
struct Chain {
  double preampDb;
  std::vector<Reference> filters;

  double levelDb(double hz) const {
    double db = preampDb;
    for (const Reference& f : filters) db += f.levelDb(hz);
    return db;
  }
  // Band k's mean over its 750 Hz, each hertz alike: the mean of 7500
  // levels at the middles of tenths of a hertz.
  double bandMean(int k) const {
    double sum = 0;
    constexpr int kSteps = 7500;
    // Bands count from 1, so band 1 starts at 0 Hz and band 2 covers 750 to 1500 Hz with its first
    // level at 750.05 Hz. Taking the middles puts the lowest level of band 1 at 0.05 Hz, which
    // keeps a high-pass away from its infinite cut at 0 Hz.
    for (int i = 0; i < kSteps; ++i) sum += levelDb((k - 1) * 750.0 + (i + 0.5) * 750.0 / kSteps);
    return sum / kSteps;
  }
};

// A shelf given by its corner has its mid-point |gain| / 80 decades further
// in: above the corner for a low shelf, below it for a high one.
double midOfCorner(double corner, double gainDb, bool low) {
  // A low shelf of 3 dB cornered at 80 Hz gives 80 * 10^(3/80) = 87.2 Hz, a high one of -2 dB at
  // 8000 Hz gives 7552 Hz. The absolute value makes a cut shift as far, and the same way, as a
  // boost of that size.
  return corner * std::pow(10.0, (low ? 1 : -1) * std::abs(gainDb) / 80);
}

// AutoEq's ParametricEQ.txt: the preamp, then ten filters, shelves at both
// ends with Q 0.70. LF line ends as on Linux.
const char kAutoEq[] =
    "Preamp: -6.2 dB\n"
    "Filter 1: ON LSC Fc 105 Hz Gain 5.5 dB Q 0.70\n"
    "Filter 2: ON PK Fc 180 Hz Gain -3.1 dB Q 0.95\n"
    "Filter 3: ON PK Fc 740 Hz Gain 2.4 dB Q 1.20\n"
    "Filter 4: ON PK Fc 1800 Hz Gain 4.4 dB Q 1.60\n"
    "Filter 5: ON PK Fc 3300 Hz Gain -2.7 dB Q 3.20\n"
    "Filter 6: ON PK Fc 4600 Hz Gain 3.8 dB Q 2.10\n"
    "Filter 7: ON PK Fc 6200 Hz Gain 6.0 dB Q 4.50\n"
    "Filter 8: ON PK Fc 7900 Hz Gain -5.2 dB Q 3.00\n"
    "Filter 9: ON PK Fc 10500 Hz Gain 1.5 dB Q 0.80\n"
    "Filter 10: ON HSC Fc 10000 Hz Gain -4.0 dB Q 0.70\n";

// The same filters in the order of the text above; a change to one has to be made in both. LSC and
// HSC with a Q give their mid-point as Fc, so 105 and 10000 Hz go in as they are.
const Chain kAutoEqChain{-6.2,
                         {{Reference::LowShelf, 105, 5.5, 0.70},
                          {Reference::Peak, 180, -3.1, 0.95},
                          {Reference::Peak, 740, 2.4, 1.20},
                          {Reference::Peak, 1800, 4.4, 1.60},
                          {Reference::Peak, 3300, -2.7, 3.20},
                          {Reference::Peak, 4600, 3.8, 2.10},
                          {Reference::Peak, 6200, 6.0, 4.50},
                          {Reference::Peak, 7900, -5.2, 3.00},
                          {Reference::Peak, 10500, 1.5, 0.80},
                          {Reference::HighShelf, 10000, -4.0, 0.70}}};

// REW's filter settings export, with its header, aligned columns, CR LF,
// shelves by their corner without a Q, a high-pass, an empty slot and a
// filter that is off.
const char kRew[] =
    "Filter Settings file\r\n\r\nRoom EQ V5.20\r\nDated: 2 Jan 2027 10:04:12\r\n\r\n"
    "Notes:Living room, left speaker\r\n\r\nEqualiser: Generic\r\nJan 2 10:04:12 AM\r\n"
    "Filter  1: ON  PK       Fc   63.0 Hz  Gain  -3.0 dB  Q  2.00\r\n"
    "Filter  2: ON  PK       Fc   1250 Hz  Gain   4.5 dB  Q  1.41\r\n"
    "Filter  3: ON  LS       Fc   80.0 Hz  Gain   3.0 dB\r\n"
    "Filter  4: ON  HS       Fc   8000 Hz  Gain  -2.0 dB\r\n"
    "Filter  5: ON  HP       Fc   20.0 Hz\r\n"
    "Filter  6: ON  PK       Fc   5200 Hz  Gain  -6.5 dB  Q  5.00\r\n"
    "Filter  7: ON  None\r\n"
    "Filter  8: OFF PK       Fc   3000 Hz  Gain  12.0 dB  Q  1.00\r\n";

// The preamp is 0 because the file has no such line. LS and HS pass through midOfCorner, and each
// filter without a Q gets 1 / sqrt(2). The empty slot and the one that is off have no entry: read
// by mistake, filter 8 would lift the curve by 12 dB at 3000 Hz.
const Chain kRewChain{
    0,
    {{Reference::Peak, 63, -3, 2},
     {Reference::Peak, 1250, 4.5, 1.41},
     {Reference::LowShelf, midOfCorner(80, 3, true), 3, 1 / std::numbers::sqrt2},
     {Reference::HighShelf, midOfCorner(8000, -2, false), -2, 1 / std::numbers::sqrt2},
     {Reference::HighPass, 20, 0, 1 / std::numbers::sqrt2},
     {Reference::Peak, 5200, -6.5, 5}}};

// Compares each file with its chain at three stages: the curve as read, the mean of each band, and
// the whole gains. The expected gains are rounded from the reference's own means, so an error in
// the import's means can't hide itself in the rounding.
TEST(ParametricEq, FilesAsAutoEqAndRewWriteThemFollowTheirFilters) {
  const struct {
    const char* what;
    QByteArray text;
    // A reference is enough, since both chains live at file scope and outlast this table.
    const Chain& chain;
  } cases[] = {{"AutoEq", kAutoEq, kAutoEqChain}, {"REW", kRew, kRewChain}};
  for (const auto& c : cases) {
    const GraphicEqRead read = readGraphicEq(c.text);
    ASSERT_TRUE(read.ok) << c.what << ": " << graphicEqErrorText(read.error).toStdString();
    // The REW text has an empty slot and a filter that is off, and neither may count as unread.
    EXPECT_TRUE(read.target.unread.empty()) << c.what;
    // The curve, both channels alike, from 20 Hz to 20 kHz.
    for (int i = 0; i <= 300; ++i) {
      // Steps of equal ratio, 100 to a decade: i = 0 is 20 Hz, i = 100 is 200 Hz and i = 300 is
      // 20000 Hz. The narrow filters at the bottom thus get as many points as those at the top.
      const double hz = 20 * std::pow(1000.0, i / 300.0);
      EXPECT_NEAR(read.target.left.at(hz), c.chain.levelDb(hz), 0.01) << c.what << " " << hz;
      EXPECT_NEAR(read.target.right.at(hz), c.chain.levelDb(hz), 0.01) << c.what << " " << hz;
    }
    // The bands' means, and the gains they round to.
    const band::BandLevels means = band::bandMeans(read.target.left);
    const SettingsGains gains = gainsOf(read.target).value();
    for (int k = 1; k <= band::kBandsPerChannel; ++k) {
      const double mean = c.chain.bandMean(k);
      // k counts from 1 while the array counts from 0; the gains below go through wordIndex, which
      // takes k itself.
      EXPECT_NEAR(means[k - 1], mean, 0.01) << c.what << " band " << k;
      // A mean this close to a half could round either way.
      if (std::abs(std::abs(mean - std::trunc(mean)) - 0.5) < 0.06) continue;
      // Means that get here lie clear of a half by at least 0.06, more than the 0.01 allowed
      // above. A mean of -3.40 is 0.10 away and must give -3; one of 2.47 is 0.03 away and was
      // passed over.
      EXPECT_EQ(gains[band::wordIndex(Channel::Left, k)], std::lround(mean))
          << c.what << " band " << k;
      EXPECT_EQ(gains[band::wordIndex(Channel::Right, k)], std::lround(mean))
          << c.what << " band " << k;
    }
  }
}

// APO applies everything of a channel in a row: filters, GraphicEQ curves
// and preamps add up in dB, each on the channels named before it.
TEST(ParametricEq, AddsUpWithGraphicEqLinesOfItsChannel) {
  // The preamp and filter 1 stand before the first Channel line and so reach both channels. The
  // curve and filter 2 belong to the left, filter 3 to the right, and filter 4 to neither: its 20
  // dB at 1000 Hz would show plainly at 900 Hz if it leaked.
  const QByteArray text =
      "Preamp: -3 dB\n"
      "Filter 1: ON PK Fc 2000 Hz Gain 6 dB Q 1.5\n"
      "Channel: L\n"
      "GraphicEQ: 20 2; 1000 2; 4000 -4; 20000 -4\n"
      "Filter 2: ON LSC Fc 300 Hz Gain 4 dB Q 0.7\n"
      "Channel: R\n"
      "Filter 3: ON HSC Fc 6000 Hz Gain -5 dB Q 0.7\n"
      "Channel: C\n"
      "Filter 4: ON PK Fc 1000 Hz Gain 20 dB Q 1\n";
  const GraphicEqRead read = readGraphicEq(text);
  ASSERT_TRUE(read.ok) << graphicEqErrorText(read.error).toStdString();
  const Reference common{Reference::Peak, 2000, 6, 1.5};
  const Reference lowShelf{Reference::LowShelf, 300, 4, 0.7};
  const Reference highShelf{Reference::HighShelf, 6000, -5, 0.7};
  // The GraphicEQ line of the text: flat up to 1000 Hz and from 4000 Hz on, and between them
  // straight over the logarithm of the frequency. The fall of 6 dB takes two octaves, so 2000 Hz
  // gives 2 - 6 * 1 / 2 = -1 dB.
  const auto graphicEq = [](double hz) {
    if (hz <= 1000) return 2.0;
    if (hz >= 4000) return -4.0;
    return 2 - 6 * std::log2(hz / 1000) / 2;
  };
  for (double hz : {25.0, 150.0, 300.0, 900.0, 1500.0, 2000.0, 3000.0, 6000.0, 11000.0}) {
    EXPECT_NEAR(read.target.left.at(hz),
                -3 + common.levelDb(hz) + graphicEq(hz) + lowShelf.levelDb(hz), 0.05)
        << hz;
    // Without graphicEq and the low shelf, which came under Channel: L.
    EXPECT_NEAR(read.target.right.at(hz), -3 + common.levelDb(hz) + highShelf.levelDb(hz), 0.05)
        << hz;
  }
}

// What a single filter does where its parameters say it does something
// plain: a peak has its gain at Fc, a shelf half its gain at its mid-point
// and 3 dB short of it at its corner, a pass filter of Q q the level q at
// Fc (-3 dB for the Butterworth one taken without a Q).
TEST(ParametricEq, EachTypeDoesWhatItsParametersSay) {
  const struct {
    const char* line;
    // The peak given by its bandwidth is checked at 1231 Hz, off its centre: at Fc a peak has its
    // full gain whatever its Q, so a wrong conversion would go unnoticed there.
    double hz;
    double db;
    // Tight where the formula meets the level exactly, looser where a shelf is still approaching
    // its full gain or where the corner is only nearly 3 dB short. For 24 dB cornered at 100 Hz
    // the mid-point is 199.5 Hz, and 100 Hz itself should have about 21 dB.
    double tolerance;
  } cases[] = {
      {"ON PK Fc 1000 Hz Gain 6 dB Q 1.41", 1000, 6, 1e-9},
      {"on pk fc 250 hz gain -12.5 db q 8", 250, -12.5, 1e-9},
      // One octave wide is a Q of sqrt(2) / (2 - 1).
      {"ON PK Fc 1000 Hz Gain 6 dB BW Oct 1", 1000 * std::pow(2, 0.3),
       Reference{Reference::Peak, 1000, 6, std::sqrt(2.0)}.levelDb(1000 * std::pow(2, 0.3)), 1e-9},
      {"ON LSC Fc 105 Hz Gain 5.5 dB Q 0.70", 105, 2.75, 1e-9},
      {"ON HSC Fc 9000 Hz Gain -4 dB", 9000, -2, 1e-9},
      {"ON LSC Fc 105 Hz Gain 5.5 dB", 10, 5.5, 0.01},
      {"ON HSC Fc 2000 Hz Gain 8 dB Q 0.7", 20000, 8, 0.05},
      {"ON LS Fc 100 Hz Gain 24 dB", 100, 21, 0.05},
      {"ON HS Fc 2000 Hz Gain -24 dB", 2000, -21, 0.05},
      {"ON LS Fc 100 Hz Gain 24 dB", 5, 24, 0.01},
      {"ON LP Fc 5000 Hz", 5000, -10 * std::log10(2.0), 1e-9},
      {"ON HP Fc 40 Hz", 40, -10 * std::log10(2.0), 1e-9},
      {"ON LPQ Fc 3000 Hz Q 2", 3000, 20 * std::log10(2.0), 1e-9},
      {"ON HPQ Fc 80 Hz Q 0.5", 80, 20 * std::log10(0.5), 1e-9},
      // A gain given to a pass filter means nothing to it.
      {"ON HP Fc 40 Hz Gain 6 dB", 40, -10 * std::log10(2.0), 1e-9},
  };
  for (const auto& c : cases) {
    // The filter goes without a number, which the reader has to accept. Calling readFilterLine and
    // filterLevelDb directly leaves out the curve's points, so the level is worked out at the very
    // frequency asked for.
    const QString line = QStringLiteral("Filter: ") + QLatin1String(c.line);
    const FilterLineRead read = readFilterLine(line, 7, kLargestLevelDb);
    ASSERT_EQ(read.outcome, FilterLineRead::Outcome::kFilter)
        << c.line << ": " << read.what.toStdString();
    EXPECT_NEAR(filterLevelDb(read.filter, c.hz, kLargestLevelDb), c.db, c.tolerance) << c.line;
  }
}

TEST(ParametricEq, OffAndEmptyFiltersAreSkippedUnreadOnesNamed) {
  // Filter and line numbers agree here, so the report can be checked by either. Filter 2 has an
  // unread type but is off, and filter 6 belongs to channel C; neither may be named.
  const QByteArray text =
      "Filter 1: ON PK Fc 1000 Hz Gain 6 dB Q 1\n"
      "Filter 2: OFF BP Fc 500 Hz Q 2\n"
      "Filter 3: ON None\n"
      "Filter 4: ON BP Fc 500 Hz Q 2\n"
      "Filter 5: ON LS 6dB Fc 100 Hz Gain 3 dB\n"
      "Channel: C\n"
      "Filter 6: ON NO Fc 50 Hz\n";
  const GraphicEqRead read = readGraphicEq(text);
  ASSERT_TRUE(read.ok) << graphicEqErrorText(read.error).toStdString();
  const Reference peak{Reference::Peak, 1000, 6, 1};
  // 100 and 500 Hz are where filters 5 and 4 would bend the curve if they were taken for a type
  // the import knows.
  for (double hz : {100.0, 500.0, 1000.0, 5000.0})
    EXPECT_NEAR(read.target.left.at(hz), peak.levelDb(hz), 0.05) << hz;
  // Ends the test on a wrong count, because the lines below index both entries.
  ASSERT_EQ(read.target.unread.size(), 2u);  // not the one for channel C
  EXPECT_EQ(read.target.unread[0].line, 4);
  EXPECT_EQ(read.target.unread[0].type, QStringLiteral("BP"));
  EXPECT_EQ(read.target.unread[1].line, 5);
  // The type takes in its second word, so that the report tells it from the plain LS, which the
  // import does read.
  EXPECT_EQ(read.target.unread[1].type, QStringLiteral("LS 6dB"));

  const QString report = fitReportText(importOf(read.target).value());
  // The report's beginning isn't checked here, just the sentence about unread filters that closes
  // it.
  EXPECT_TRUE(report.endsWith(
      "\r\rThe import does not read filters of the types BP (line 4) and LS 6dB (line 5): the "
      "curve is the file without them."))
      << report.toStdString();
}

TEST(ParametricEq, TheReportNamesAFewUnreadFiltersOfMany) {
  QByteArray text = "Filter 1: ON PK Fc 1000 Hz Gain 6 dB Q 1\n";
  for (int i = 2; i <= 9; ++i) text += "Filter " + QByteArray::number(i) + ": ON AP Fc 500 Hz\n";
  // The wording for a single filter, in the singular. The peak has to be there, since a file with
  // nothing but unread filters is refused. The number in the report is the line's, as this filter
  // has none of its own.
  const QString one =
      fitReportText(importOf(readGraphicEq("Filter: ON AP Fc 50 Hz\nFilter: ON PK Fc 1000 Hz "
                                           "Gain 1 dB Q 1")
                                 .target)
                        .value());
  EXPECT_TRUE(one.endsWith("filters of the type AP (line 1): the curve is the file without it."))
      << one.toStdString();
  const QString many = fitReportText(importOf(readGraphicEq(text).target).value());
  EXPECT_TRUE(
      many.endsWith("types AP (line 2), AP (line 3), AP (line 4), AP (line 5), AP (line 6) "
                    "and 3 more: the curve is the file without them."))
      << many.toStdString();
}

// Positions count from 1 and point at the word at fault: in the second case "63,5" starts at
// character 20. Where something is missing from the end of a line, the position is one past its
// last character, so "Filter 1:" with its nine characters gives 10.
TEST(ParametricEq, TellsWhatIsWrongAndWhere) {
  const struct {
    const char* what;
    QByteArray text;
    // Compared as a whole, position included. The shelf's 39905.2 Hz is 20000 * 10^(24/80). The Q
    // of a bandwidth of 0 octaves is 1 / 0, hence inf, and that of 1e300 octaves is inf / inf,
    // hence nan; a nan fails every comparison, so a range check catches it by asking whether the Q
    // lies inside.
    QString error;
  } cases[] = {
      {"unread filters alone", "Preamp: -2 dB\nFilter 1: ON BP Fc 500 Hz Q 2\n",
       "Line 2, position 1: a filter of type BP, which the import does not read, and no other "
       "curve for L or R"},
      {"a comma for the point", "Filter 1: ON PK Fc 63,5 Hz Gain -3 dB Q 2",
       "Line 1, position 20: \"63,5\" is not a number"},
      {"not a number", "Filter 1: ON PK Fc 100 Hz Gain nan dB Q 2",
       "Line 1, position 32: \"nan\" is not a number"},
      {"beyond a double", "Filter 1: ON PK Fc 100 Hz Gain 3 dB Q 1e999",
       "Line 1, position 39: \"1e999\" is not a number"},
      {"no ON", "Filter 1:", "Line 1, position 10: a filter line without ON or OFF"},
      {"neither ON nor OFF", "Filter 1: YES PK Fc 100 Hz Gain 3 dB Q 1",
       "Line 1, position 11: \"YES\" where ON or OFF belongs"},
      {"no type", "Filter 1: ON Fc 100 Hz Gain 3 dB Q 1",
       "Line 1, position 14: a filter without its type"},
      {"no frequency", "Filter 1: ON PK Gain 3 dB Q 1",
       "Line 1, position 30: a filter of type PK without its frequency (Fc)"},
      {"no gain", "Filter 1: ON LSC Fc 100 Hz Q 0.7",
       "Line 1, position 33: a filter of type LSC without its gain"},
      {"no Q", "Filter 1: ON PK Fc 100 Hz Gain 3 dB",
       "Line 1, position 36: a filter of type PK without its Q (or BW)"},
      {"a value missing", "Filter 1: ON PK Fc 100 Hz Gain 3 dB Q",
       "Line 1, position 37: Q without its value"},
      {"an unknown parameter", "Filter 1: ON PK Fc 100 Hz Gain 3 dB Q 1 T60 300",
       "Line 1, position 41: \"T60\" where Fc, Gain, Q or BW belongs"},
      {"above half the rate", "Filter 1: ON PK Fc 30000 Hz Gain 3 dB Q 1",
       "Line 1, position 20: a filter at 30000 Hz; it must lie above 0 and below 24000 Hz, "
       "half the rate of 48000 Hz the filters are worked out at"},
      {"at 0 Hz", "Filter 1: ON HP Fc 0 Hz",
       "Line 1, position 20: a filter at 0 Hz; it must lie above 0 and below 24000 Hz, half "
       "the rate of 48000 Hz the filters are worked out at"},
      {"a shelf's mid-point beyond", "Filter 1: ON LS Fc 20000 Hz Gain 24 dB",
       "Line 1, position 20: a shelf cornered at 20000 Hz with 24 dB has its mid-point at "
       "39905.2 Hz; it must lie above 0 and below 24000 Hz, half the rate of 48000 Hz the "
       "filters are worked out at"},
      {"a gain beyond any curve", "Filter 1: ON PK Fc 100 Hz Gain 1e308 dB Q 1",
       "Line 1, position 32: a gain of 1e308 dB; it must lie between -1000 and +1000 dB"},
      {"Q of 0", "Filter 1: ON PK Fc 100 Hz Gain 3 dB Q 0",
       "Line 1, position 39: a Q of 0; the Q must lie between 0.001 and 1000"},
      {"Q negative", "Filter 1: ON LPQ Fc 100 Hz Q -2",
       "Line 1, position 30: a Q of -2; the Q must lie between 0.001 and 1000"},
      {"a bandwidth of nothing", "Filter 1: ON PK Fc 100 Hz Gain 3 dB BW Oct 0",
       "Line 1, position 44: a bandwidth of 0 octaves (a Q of inf); the Q must lie between "
       "0.001 and 1000"},
      {"a bandwidth of everything", "Filter 1: ON PK Fc 100 Hz Gain 3 dB BW Oct 1e300",
       "Line 1, position 44: a bandwidth of 1e300 octaves (a Q of nan); the Q must lie between "
       "0.001 and 1000"},
  };
  for (const auto& c : cases) {
    const GraphicEqRead read = readGraphicEq(c.text);
    EXPECT_FALSE(read.ok) << c.what;
    EXPECT_EQ(graphicEqErrorText(read.error), c.error) << c.what;
  }
}

// The most any file can ask of a filter stays finite, and so does the sum.
TEST(ParametricEq, ExtremeFiltersGiveFiniteLevels) {
  // Five shapes, three frequencies, two gains and two Qs make 60 filters. 1e-300 Hz makes the
  // cosine round to 1, and 23999.999 Hz lies just under the limit of 24000 Hz.
  std::vector<ParametricFilter> filters;
  for (FilterShape shape : {FilterShape::kPeak, FilterShape::kLowShelf, FilterShape::kHighShelf,
                            FilterShape::kLowPass, FilterShape::kHighPass})
    for (double hz : {1e-300, 1.0, 23999.999})
      for (double gain : {-1000.0, 1000.0})
        for (double q : {kLowestFilterQ, kHighestFilterQ}) filters.push_back({shape, hz, gain, q});
  const band::TargetCurve curve = curveOfFilters(filters, kLargestLevelDb);
  for (const band::CurvePoint& point : curve.points) {
    ASSERT_TRUE(std::isfinite(point.db)) << point.hz;
    // A single filter may give up to kLargestLevelDb either way, so the sum of all 60 may reach 60
    // times that.
    EXPECT_LE(std::abs(point.db), kLargestLevelDb * filters.size()) << point.hz;
  }
  // Checks the filters one at a time as well, since in the sum two levels beyond the bound could
  // cancel out.
  for (const ParametricFilter& f : filters)
    for (double hz : {0.0, 1.0, 1000.0, 24000.0}) {
      // At 0 Hz a high-pass and at 24000 Hz a low-pass let nothing through, and the logarithm of 0
      // is minus infinity. The level has to come back held within the bound given as the last
      // argument.
      const double db = filterLevelDb(f, hz, kLargestLevelDb);
      EXPECT_TRUE(std::isfinite(db) && std::abs(db) <= kLargestLevelDb) << f.hz << " " << hz;
    }
}

TEST(ParametricEq, ReadsUtf16WithAByteOrderMark) {
  const QString text = QString::fromLatin1(kAutoEq);
  // The encoder writes the byte order mark ahead of the text because of the flag. Its call
  // operator returns a helper object, and the conversion to QByteArray is what does the encoding.
  QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
  const GraphicEqRead read = readGraphicEq(QByteArray(utf16(text)));
  ASSERT_TRUE(read.ok) << graphicEqErrorText(read.error).toStdString();
  // One frequency will do, as the first test follows this curve throughout. 6200 Hz is the centre
  // of the 6 dB peak, which text read in the wrong encoding would lose.
  EXPECT_NEAR(read.target.left.at(6200), kAutoEqChain.levelDb(6200), 0.05);
}

}  // namespace
