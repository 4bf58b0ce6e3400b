/*
 * Reads equalizer configuration text into a target curve for the left and the right channel, turns
 * such curves into whole-number band gains, and writes gains back as text. readGraphicEq decodes
 * the bytes, feeds the lines in file order to a Reader and stops at the first error. The Reader
 * keeps the channel selection from line to line and collects curves, filters and preamps per
 * channel; they are added up once, after the last line. gainsOf then averages a target over the
 * bands, and graphicEqText goes the other way with text that keeps the reader's rules.
 */
#include "settings/graphic_eq.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "equalizer/band_model.h"
#include "settings/curve_words.h"
#include "settings/parametric_eq.h"

namespace {

using band::Channel;
using band::TargetCurve;

// Both are selected at the start, so lines before the first Channel line apply to both channels.
struct Channels {
  bool left = true;
  bool right = true;
};

// The text of the file, or where it stops being text.
struct DecodedText {
  QString text;
  std::optional<GraphicEqError> error;
};

GraphicEqError notTextAt(QByteArrayView bytes, qsizetype index) {
  const QByteArrayView before = bytes.first(index);
  const int line = static_cast<int>(before.count('\n')) + 1;
  const qsizetype lineStart = before.lastIndexOf('\n') + 1;
  const int position = static_cast<int>(QString::fromUtf8(before.sliced(lineStart)).size()) + 1;
  return {line, position,
          QStringLiteral("not text (byte %1): is it a GraphicEQ file?")
              .arg(static_cast<unsigned char>(bytes[index]), 2, 16, QChar('0'))};
}

// The index of the first byte that is not part of well-formed UTF-8, or -1.
qsizetype firstNonUtf8(QByteArrayView bytes) {
  qsizetype i = 0;
  const qsizetype size = bytes.size();
  const auto at = [&](qsizetype j) { return static_cast<unsigned char>(bytes[j]); };
  while (i < size) {
    const unsigned char lead = at(i);
    int length = 1;
    // low and high bound the second byte alone; later bytes lie between 0x80 and 0xBF. For the
    // euro sign, E2 82 AC, the lead E2 sets length 3 and keeps these bounds, 82 and AC pass, and i
    // moves on by 3. E0 9F fails, as E0 raises low to A0.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return i;
    }
    for (int n = 1; n < length; ++n) {
      // A character cut off by the end of the file counts as bad from its first byte.
      if (i + n >= size) return i;
      const unsigned char next = at(i + n);
      if (next < (n == 1 ? low : 0x80) || next > (n == 1 ? high : 0xBF)) return i;
    }
    i += length;
  }
  return -1;
}

DecodedText decoded(QByteArrayView bytes) {
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    QStringDecoder utf16(QStringDecoder::Utf16, QStringDecoder::Flag::Stateless);
    QString text = utf16(bytes);
    if (utf16.hasError()) return {{}, GraphicEqError{0, 0, QStringLiteral("not UTF-16 text")}};
    // A mark left in the text would join the first key, which would then match none and have its
    // line ignored.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return {text, std::nullopt};
  }
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
  // A zero byte is well-formed UTF-8, so it needs its own test. The byte order mark is cut off
  // before both tests, so positions do not count it.
  if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) return {{}, notTextAt(bytes, nul)};
  if (const qsizetype bad = firstNonUtf8(bytes); bad >= 0) return {{}, notTextAt(bytes, bad)};
  return {QString::fromUtf8(bytes), std::nullopt};
}

class Reader {
 public:
  // Lines without a colon and lines with other keys are passed over without an error, so a file
  // may hold commands this reader does not handle.
  std::optional<GraphicEqError> readLine(const QString& line, int number) {
    const int colon = static_cast<int>(line.indexOf(QChar(':')));
    if (colon < 0) return std::nullopt;
    const QString key = line.left(colon).trimmed();
    const int from = colon + 1;
    const int to = static_cast<int>(line.size());
    if (key.compare(QStringLiteral("Preamp"), Qt::CaseInsensitive) == 0)
      return preamp(line, number, from, to);
    if (key.compare(QStringLiteral("Channel"), Qt::CaseInsensitive) == 0)
      return channel(line, number, from, to);
    if (key.compare(QStringLiteral("GraphicEQ"), Qt::CaseInsensitive) == 0)
      return graphicEq(line, number, from, to);
    static const QRegularExpression filterKey(QStringLiteral("^Filter\\s*\\d*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (filterKey.match(key).hasMatch()) return filter(line, number, from);
    return std::nullopt;
  }

  // The lines that shape a curve (GraphicEQ and filters the reader takes,
  // off or on), all and those for our channels.
  int curves = 0;
  // A line may count in `curves` and not here, which lets readGraphicEq tell a file for other
  // channels from one without curves.
  int curvesOfOurs = 0;
  // Filters of types not read, on our channels, in file order.
  std::vector<UnreadFilter> unread;

  // Everything read, added up per channel. Sums are made only here, once:
  // added line by line, a file of n curves with a point each took n^2.
  GraphicEqTarget target() && {
    // Moves the collected terms out, so it must come last; the && lets it be called only on a
    // reader given up with std::move.
    return {std::move(left_).sum(), std::move(right_).sum(), std::move(unread)};
  }

 private:
  // What the file asks of one channel: its curves and its preamps. Both add
  // up in any order, as equalizers in a row do.
  struct ChannelTerms {
    std::vector<TargetCurve> curves;
    std::vector<ParametricFilter> filters;
    double preampDb = 0;
    bool preamp = false;

    TargetCurve sum() && {
      // All filters of a channel become one curve, which then joins the GraphicEQ curves in the
      // sum. The preamp raises the finished total.
      if (!filters.empty()) curves.push_back(curveOfFilters(filters, kLargestLevelDb));
      TargetCurve total = band::sumOfAll(std::move(curves));
      return preamp ? band::raisedBy(total, preampDb) : total;
    }
  };

  void apply(const TargetCurve& curve) {
    if (selected_.left) left_.curves.push_back(curve);
    if (selected_.right) right_.curves.push_back(curve);
  }

  void raise(double db) {
    const auto raised = [db](ChannelTerms& terms) {
      terms.preampDb += db;
      terms.preamp = true;
    };
    if (selected_.left) raised(left_);
    if (selected_.right) raised(right_);
  }

  std::optional<GraphicEqError> preamp(const QString& line, int number, int from, int to) {
    std::vector<CurveWord> words = curveWordsOf(line, from, to);
    // The unit is optional but must stand apart: "-6" and "-6 dB" are read, while "-6dB" is one
    // word and not a number.
    if (words.size() == 2 && words[1].text.compare(QStringLiteral("dB"), Qt::CaseInsensitive) == 0)
      words.pop_back();
    if (words.size() != 1)
      return GraphicEqError{number, from + 1, QStringLiteral("a preamp is one level in dB")};
    const std::optional<double> db = curveNumberOf(words[0].text);
    if (!db) return notANumber(words[0], number);
    if (!meaningful(*db)) return notALevel(QStringLiteral("a preamp"), words[0], number);
    raise(*db);
    return std::nullopt;
  }

  std::optional<GraphicEqError> channel(const QString& line, int number, int from, int to) {
    // Each Channel line replaces the selection rather than adding to it. Names other than those
    // below are passed over, so "Channel: C" selects neither channel, and the curves after it are
    // checked but not applied.
    selected_ = {false, false};
    const std::vector<CurveWord> words = curveWordsOf(line, from, to);
    if (words.empty()) return GraphicEqError{number, from + 1, QStringLiteral("no channel named")};
    for (const CurveWord& word : words) {
      const QString name = word.text.toUpper();
      if (name == QStringLiteral("ALL")) selected_ = {true, true};
      if (name == QStringLiteral("L") || name == QStringLiteral("1")) selected_.left = true;
      if (name == QStringLiteral("R") || name == QStringLiteral("2")) selected_.right = true;
    }
    return std::nullopt;
  }

  std::optional<GraphicEqError> graphicEq(const QString& line, int number, int from, int to) {
    TargetCurve curve;
    int start = from;
    // Each turn reads one point up to the next ";". In "GraphicEQ: 100 3; 200 -2", from is 10 and
    // the first ";" is at 16, so the next turn starts at 17. An empty stretch between semicolons
    // has no words and adds no point.
    while (start < to) {
      int end = static_cast<int>(line.indexOf(QChar(';'), start));
      if (end < 0) end = to;
      const std::vector<CurveWord> words = curveWordsOf(line, start, end);
      if (words.size() == 1)
        return GraphicEqError{
            number, words[0].at + 1,
            QStringLiteral("a frequency without its gain (\"%1\")").arg(words[0].text)};
      if (words.size() > 2)
        return GraphicEqError{
            number, words[2].at + 1,
            QStringLiteral("\"%1\" after a frequency and its gain; points end in \";\"")
                .arg(words[2].text)};
      if (words.size() == 2) {
        const std::optional<double> hz = curveNumberOf(words[0].text);
        if (!hz) return notANumber(words[0], number);
        const std::optional<double> db = curveNumberOf(words[1].text);
        if (!db) return notANumber(words[1], number);
        if (!(*hz > 0))
          return GraphicEqError{
              number, words[0].at + 1,
              QStringLiteral("a frequency of %1 Hz; it must be above 0").arg(words[0].text)};
        // An equal frequency is refused too, so a curve has one level at each point.
        if (!curve.points.empty() && !(*hz > curve.points.back().hz))
          return GraphicEqError{
              number, words[0].at + 1,
              QStringLiteral("%1 Hz after %2 Hz; the frequencies must rise")
                  .arg(words[0].text, QString::number(curve.points.back().hz, 'g', 12))};
        if (!meaningful(*db)) return notALevel(QStringLiteral("a level"), words[1], number);
        curve.points.push_back({*hz, *db});
      }
      start = end + 1;
    }
    if (curve.points.empty())
      return GraphicEqError{number, from + 1, QStringLiteral("a GraphicEQ line without points")};
    ++curves;
    if (selected_.left || selected_.right) ++curvesOfOurs;
    apply(curve);
    return std::nullopt;
  }

  std::optional<GraphicEqError> filter(const QString& line, int number, int from) {
    const FilterLineRead read = readFilterLine(line, from, kLargestLevelDb);
    const bool ours = selected_.left || selected_.right;
    switch (read.outcome) {
      case FilterLineRead::Outcome::kError:
        return GraphicEqError{number, read.position, read.what};
      case FilterLineRead::Outcome::kUnread:
        // Leaves both counts alone: the filter gives no curve, and it is kept for the report only
        // if it would have shaped L or R.
        if (ours) unread.push_back({number, read.type});
        return std::nullopt;
      // A skipped filter adds nothing to the sums but still counts as a curve, so a file with only
      // such filters for L or R is accepted.
      case FilterLineRead::Outcome::kSkipped:
        break;
      case FilterLineRead::Outcome::kFilter:
        if (selected_.left) left_.filters.push_back(read.filter);
        if (selected_.right) right_.filters.push_back(read.filter);
        break;
    }
    ++curves;
    if (ours) ++curvesOfOurs;
    return std::nullopt;
  }

  static GraphicEqError notANumber(const CurveWord& word, int number) {
    return {number, word.at + 1, QStringLiteral("\"%1\" is not a number").arg(word.text)};
  }

  static bool meaningful(double db) { return std::abs(db) <= kLargestLevelDb; }

  static GraphicEqError notALevel(const QString& what, const CurveWord& word, int number) {
    return {number, word.at + 1,
            QStringLiteral("%1 of %2 dB; it must lie between -%3 and +%3 dB")
                .arg(what, word.text)
                .arg(kLargestLevelDb)};
  }

  Channels selected_;
  ChannelTerms left_;
  ChannelTerms right_;
};

}  // namespace

GraphicEqRead readGraphicEq(QByteArrayView bytes) {
  const DecodedText text = decoded(bytes);
  if (text.error) return {false, {}, *text.error};
  if (text.text.trimmed().isEmpty())
    return {false, {}, {0, 0, QStringLiteral("the file is empty")}};
  const QStringList lines = text.text.split(QChar('\n'));
  Reader reader;
  for (int i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    // Splitting at line feeds leaves the carriage return of a CR LF ending on the line.
    if (line.endsWith(QChar('\r'))) line.chop(1);
    if (line.trimmed().startsWith(QChar('#'))) continue;
    if (const auto error = reader.readLine(line, i + 1)) return {false, {}, *error};
  }
  // A line end closes the last line; nothing follows it.
  const qsizetype lineCount = lines.size() - (text.text.endsWith(QChar('\n')) ? 1 : 0);
  // This test comes first: a file whose only filter is of an unread type has no curves either, and
  // would otherwise be told that it holds no "Filter:" line.
  if (reader.curvesOfOurs == 0 && !reader.unread.empty())
    return {false,
            {},
            {reader.unread.front().line, 1,
             QStringLiteral("a filter of type %1, which the import does not read, and no other "
                            "curve for L or R")
                 .arg(unreadTypeText(reader.unread.front().type))}};
  if (reader.curves == 0)
    return {false,
            {},
            {0, 0,
             QStringLiteral("none of its %1 lines is a \"GraphicEQ:\" or \"Filter:\" line")
                 .arg(lineCount)}};
  if (reader.curvesOfOurs == 0)
    return {false, {}, {0, 0, QStringLiteral("its curves are for other channels than L and R")}};
  return {true, std::move(reader).target(), {}};
}

QString unreadTypeText(const QString& type) {
  constexpr int kLongest = 24;
  QString shown = type.size() > kLongest ? type.left(kLongest) + QStringLiteral("...") : type;
  // Shown in a box and on a terminal: no control character may act there.
  for (QChar& c : shown)
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) c = QChar('?');
  return shown;
}

QString graphicEqErrorText(const GraphicEqError& error) {
  if (error.line <= 0) return error.what;
  return QStringLiteral("Line %1, position %2: %3")
      .arg(error.line)
      .arg(error.position)
      .arg(error.what);
}

int importedGain(double meanDb) {
  const double rounded = std::round(meanDb);
  // Written with ! so that NaN also ends here and does not reach the cast. Halves round away from
  // zero: 2.5 gives 3 and -2.5 gives -3.
  if (!(rounded > band::kLowestGainDb)) return band::kLowestGainDb;
  if (rounded > band::kHighestGainDb) return band::kHighestGainDb;
  return static_cast<int>(rounded);
}

std::optional<SettingsGains> gainsOf(const GraphicEqTarget& target) {
  SettingsGains gains{};
  for (Channel channel : {Channel::Right, Channel::Left}) {
    const band::BandLevels means =
        band::bandMeans(channel == Channel::Left ? target.left : target.right);
    for (int k = 1; k <= band::kBandsPerChannel; ++k) {
      // One mean that is not finite rejects the whole target; importedGain alone would turn it
      // into one of the limits.
      if (!std::isfinite(means[k - 1])) return std::nullopt;
      gains[band::wordIndex(channel, k)] = importedGain(means[k - 1]);
    }
  }
  return gains;
}

QByteArray graphicEqText(const SettingsGains& gainsDbInFileOrder) {
  const auto level = [](int db) { return db <= -21 ? kMutedBandDb : db; };
  int loudest = kMutedBandDb;
  for (int db : gainsDbInFileOrder) loudest = std::max(loudest, level(db));
  QString text = QStringLiteral("# Coravel Equalizer: 16 bands of 750 Hz a channel\r\n");
  // Takes the loudest band down to 0 dB: with a loudest gain of 6 the line reads "Preamp: -6 dB".
  // It stands before the first Channel line and so applies to both channels.
  if (loudest > 0) text += QStringLiteral("Preamp: %1 dB\r\n").arg(-loudest);
  for (Channel channel : {Channel::Left, Channel::Right}) {
    text += channel == Channel::Left ? QStringLiteral("Channel: L\r\n")
                                     : QStringLiteral("Channel: R\r\n");
    QStringList points;
    for (int k = 1; k <= band::kBandsPerChannel; ++k) {
      const int db = level(gainsDbInFileOrder[band::wordIndex(channel, k)]);
      // Two points at one level keep a band flat, and the next band starts 1 Hz higher. With a
      // width of 750 Hz, band 1 runs from 1 to 750 and band 2 from 751 to 1500, which meets the
      // reader's demand for rising frequencies above 0.
      const int low = (k - 1) * static_cast<int>(band::kBandWidthHz) + 1;
      const int high = k * static_cast<int>(band::kBandWidthHz);
      points << QStringLiteral("%1 %2").arg(low).arg(db)
             << QStringLiteral("%1 %2").arg(high).arg(db);
    }
    text +=
        QStringLiteral("GraphicEQ: ") + points.join(QStringLiteral("; ")) + QStringLiteral("\r\n");
  }
  return text.toUtf8();
}
