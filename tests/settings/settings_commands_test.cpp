#include "settings/settings_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <stdexcept>

#include "tests/support/fake_platform.h"
#include "tests/support/fake_view.h"
#include "tests/support/recording_dsp_library.h"
#include "tests/support/test_files.h"

namespace {

using band::Channel;
using Calls = std::vector<std::string>;

const char* const kProgramming = "VX_DSPFuncTx 100 128";

QByteArray lines(const std::vector<const char*>& texts) {
  QByteArray text;
  for (const char* line : texts) text += QByteArray(line) + "\r\n";
  return text;
}

// Stands between a command and the sliders: logs every set the command makes
// and whether it moved its slider (the clamped value differs from the
// position before), so that programmings can be matched to the sets.
class ObservedView final : public EqualizerView {
 public:
  ObservedView(FakeView& inner, CallLog& log) : inner_(inner), log_(log) {}

  std::vector<int> setIndices;    // gain-vector index of each set, in order
  std::vector<int> setPositions;  // the position asked for
  std::vector<bool> setMoved;

  int position(Channel channel, int band) const override { return inner_.position(channel, band); }
  void setPosition(Channel channel, int band, int position) override {
    const int clamped = std::clamp(position, band::kTopPosition, band::kMutePosition);
    setIndices.push_back(band::wordIndex(channel, band));
    setPositions.push_back(position);
    setMoved.push_back(clamped != inner_.position(channel, band));
    log_.add("Set");
    inner_.setPosition(channel, band, position);
  }
  bool allEqual() const override { return inner_.allEqual(); }
  bool leftEqualsRight() const override { return inner_.leftEqualsRight(); }
  void setStatusText(const QString& text) override { inner_.setStatusText(text); }
  void paintNow() override { inner_.paintNow(); }

 private:
  FakeView& inner_;
  CallLog& log_;
};

class SettingsCommandsTest : public ::testing::Test {
 protected:
  SettingsCommandsTest() { view.equalizer = &equalizer; }

  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  int programmings() const {
    const Calls calls = log.calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), kProgramming));
  }

  CallLog log;
  RecordingDspLibrary dsp{log};
  FakePlatform platform{log};
  FakeView view;
  Equalizer equalizer{view, dsp, platform};
  QTemporaryDir dir;
};

TEST_F(SettingsCommandsTest, SaveWithAllSlidersAtZeroGives96Bytes) {
  const QString path = dir.filePath("TEMP.HAL");
  platform.savePaths = {path};
  SaveSettings(view, platform);
  const QByteArray text = fileBytes(path);
  EXPECT_EQ(text.size(), 96);
  EXPECT_EQ(text, QByteArray("0\r\n").repeated(32));
  EXPECT_EQ(log.calls(), Calls{"SaveDialog"});
}

TEST_F(SettingsCommandsTest, SaveWritesNegatedPositionsRightBandsFirst) {
  view.at(Channel::Right, 1) = 21;
  view.at(Channel::Right, 16) = 5;
  view.at(Channel::Left, 1) = -3;
  view.at(Channel::Left, 16) = -60;
  const QString path = dir.filePath("gains.HAL");
  platform.savePaths = {path};
  SaveSettings(view, platform);
  std::vector<const char*> expected(32, "0");
  expected[0] = "-21";
  expected[15] = "-5";
  expected[16] = "3";
  expected[31] = "60";
  EXPECT_EQ(fileBytes(path), lines(expected));
  EXPECT_EQ(view.at(Channel::Right, 1), 21);
  EXPECT_EQ(programmings(), 0);
}

TEST_F(SettingsCommandsTest, CancelledDialogsDoNothingAndBothAreSetUpAlike) {
  view.at(Channel::Left, 4) = 9;
  const band::Positions before = view.sliders;
  SaveSettings(view, platform);
  LoadSettings(view, platform);

  EXPECT_EQ(log.calls(), (Calls{"SaveDialog", "OpenDialog"}));
  EXPECT_EQ(view.sliders, before);
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
  ASSERT_EQ(platform.dialogSetups.size(), 2u);
  for (const Platform::FileDialogSetup& setup : platform.dialogSetups) {
    EXPECT_EQ(setup.filter, "*.HAL");
    EXPECT_EQ(setup.defaultSuffix, "HAL");
    EXPECT_EQ(setup.fileName, "TEMP.HAL");
  }
}

TEST_F(SettingsCommandsTest, LoadingTheFileJustSavedChangesNothing) {
  view.setPosition(Channel::Right, 3, 12);
  view.setPosition(Channel::Left, 1, -40);
  view.setPosition(Channel::Left, 16, 21);
  ASSERT_EQ(programmings(), 3);
  const band::Positions before = view.sliders;
  const QString path = dir.filePath("TEMP.HAL");
  platform.savePaths = {path};
  SaveSettings(view, platform);
  log.clear();

  platform.openPaths = {path};
  LoadSettings(view, platform);
  EXPECT_EQ(view.sliders, before);
  EXPECT_EQ(log.calls(), (Calls{"OpenDialog", "Busy on", "Busy off"}));
}

TEST_F(SettingsCommandsTest, LoadClampsAndSetsMissingValuesToZero) {
  view.sliders.fill(4);
  const QString path = dir.filePath("short.HAL");
  putFile(path, lines({"6", "75", "-30"}));
  platform.openPaths = {path};
  LoadSettings(view, platform);
  band::Positions expected{};
  expected[0] = -6;
  expected[1] = -60;
  expected[2] = 21;
  EXPECT_EQ(view.sliders, expected);
  EXPECT_EQ(programmings(), 32);
  EXPECT_TRUE(platform.boxes.empty());
}

// Loading with each state of the two coupling boxes. The file holds n on line
// n, so slider sets ask for position -n. At the start ER1, ER5 and EL9
// already hold their lines' positions; which sets still move depends on the
// coupling that the earlier sets made.
struct CouplingLoad {
  const char* name;
  bool leftEqualsRight;
  bool allEqual;
  band::Positions expected;
  int movedSets;
};

void PrintTo(const CouplingLoad& c, std::ostream* out) { *out << c.name; }

band::Positions positions(const std::array<int, 16>& right, const std::array<int, 16>& left) {
  band::Positions result{};
  std::copy(right.begin(), right.end(), result.begin());
  std::copy(left.begin(), left.end(), result.begin() + 16);
  return result;
}
std::array<int, 16> bandsFromLine(int firstLine) {
  std::array<int, 16> result{};
  for (int k = 0; k < 16; ++k) result[k] = -(firstLine + k);
  return result;
}
std::array<int, 16> all(int position) {
  std::array<int, 16> result;
  result.fill(position);
  return result;
}

class CouplingLoadTest : public SettingsCommandsTest,
                         public ::testing::WithParamInterface<CouplingLoad> {};

TEST_P(CouplingLoadTest, EachMovingSetProgramsOnceBeforeTheNext) {
  const CouplingLoad& c = GetParam();
  view.at(Channel::Right, 1) = -1;
  view.at(Channel::Right, 5) = -5;
  view.at(Channel::Left, 9) = -25;
  view.leftEqualsRightTicked = c.leftEqualsRight;
  view.allEqualTicked = c.allEqual;
  QByteArray text;
  for (int n = 1; n <= 32; ++n) text += QByteArray::number(n) + "\r\n";
  const QString path = dir.filePath("lines.HAL");
  putFile(path, text);
  platform.openPaths = {path};

  ObservedView observed(view, log);
  LoadSettings(observed, platform);

  EXPECT_EQ(view.sliders, c.expected);
  ASSERT_EQ(observed.setIndices.size(), 32u);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(observed.setIndices[i], i);
    EXPECT_EQ(observed.setPositions[i], -(i + 1));
  }
  EXPECT_EQ(std::count(observed.setMoved.begin(), observed.setMoved.end(), true), c.movedSets);
  EXPECT_EQ(programmings(), c.movedSets);

  // Between one set and the next: one programming exactly when the set moved.
  const Calls calls = log.calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], "OpenDialog");
  EXPECT_EQ(calls[1], "Busy on");
  EXPECT_EQ(calls.back(), "Busy off");
  int set = -1;
  std::vector<int> perSet(32, 0);
  for (const std::string& call : calls) {
    if (call == "Set") ++set;
    if (call == kProgramming) {
      ASSERT_GE(set, 0);
      ++perSet[set];
    }
  }
  for (int i = 0; i < 32; ++i) EXPECT_EQ(perSet[i], observed.setMoved[i] ? 1 : 0) << "set " << i;
}

INSTANTIATE_TEST_SUITE_P(Rows, CouplingLoadTest,
                         ::testing::Values(
                             // Only the sets of ER1, ER5 and EL9 find their sliders in place.
                             CouplingLoad{"NoCoupling", false, false,
                                          positions(bandsFromLine(1), bandsFromLine(17)), 29},
                             // ER1 and ER5 hold; ER2's move copies the right channel over EL9.
                             CouplingLoad{"LeftEqualsRight", true, false,
                                          positions(bandsFromLine(17), bandsFromLine(17)), 30},
                             // ER1 holds; every later set differs from its channel's band 1.
                             CouplingLoad{"AllEqual", false, true, positions(all(-1), all(-17)),
                                          31},
                             CouplingLoad{"Both", true, true, positions(all(-17), all(-17)), 31}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be read: one box naming it, nothing moves, the DSP is
// not touched and the busy cursor is down before the box opens.
struct Unreadable {
  const char* name;
  QString (*make)(const QDir& dir);
};

void PrintTo(const Unreadable& c, std::ostream* out) { *out << c.name; }

class UnreadableLoadTest : public SettingsCommandsTest,
                           public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableLoadTest, TellsTheOperatorAndMovesNothing) {
  const QString path = GetParam().make(QDir(dir.path()));
  ASSERT_FALSE(path.isEmpty());
  view.at(Channel::Right, 3) = 7;
  view.at(Channel::Left, 2) = -4;
  const band::Positions before = view.sliders;
  platform.openPaths = {path};

  LoadSettings(view, platform);

  EXPECT_EQ(view.sliders, before);
  EXPECT_EQ(log.calls(), (Calls{"OpenDialog", "Busy on", "Busy off", "MessageBox"}));
  ASSERT_EQ(platform.boxes.size(), 1u);
  const QString prefix = "The settings file could not be read: " + path + "\r";
  EXPECT_TRUE(platform.boxes[0].text.startsWith(prefix)) << platform.boxes[0].text.toStdString();
  EXPECT_GT(platform.boxes[0].text.size(), prefix.size());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnreadableLoadTest,
    ::testing::Values(Unreadable{"Missing", [](const QDir& d) { return d.filePath("none.HAL"); }},
                      Unreadable{"Folder",
                                 [](const QDir& d) {
                                   return d.mkdir("folder.HAL") ? d.filePath("folder.HAL")
                                                                : QString();
                                 }},
                      Unreadable{"Device", [](const QDir&) { return QStringLiteral("/dev/zero"); }},
                      Unreadable{"FifoWithoutWriter",
                                 [](const QDir& d) {
                                   const QString path = d.filePath("fifo.HAL");
                                   return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0
                                              ? path
                                              : QString();
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

struct Unwritable {
  const char* name;
  QString (*make)(const QDir& dir);
};

void PrintTo(const Unwritable& c, std::ostream* out) { *out << c.name; }

class UnwritableSaveTest : public SettingsCommandsTest,
                           public ::testing::WithParamInterface<Unwritable> {};

TEST_P(UnwritableSaveTest, TellsTheOperator) {
  const QString path = GetParam().make(QDir(dir.path()));
  ASSERT_FALSE(path.isEmpty());
  platform.savePaths = {path};

  SaveSettings(view, platform);

  EXPECT_EQ(log.calls(), (Calls{"SaveDialog", "MessageBox"}));
  ASSERT_EQ(platform.boxes.size(), 1u);
  const QString prefix = "The settings were not saved to " + path + ":\r";
  EXPECT_TRUE(platform.boxes[0].text.startsWith(prefix)) << platform.boxes[0].text.toStdString();
  EXPECT_GT(platform.boxes[0].text.size(), prefix.size());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnwritableSaveTest,
    ::testing::Values(Unwritable{"MissingFolder",
                                 [](const QDir& d) { return d.filePath("no/such/TEMP.HAL"); }},
                      Unwritable{"NameIsAFolder",
                                 [](const QDir& d) {
                                   return d.mkdir("TEMP.HAL") ? d.filePath("TEMP.HAL") : QString();
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsCommandsTest, BusyCursorGoesOffWhenALoadThrows) {
  const QString path = dir.filePath("TEMP.HAL");
  putFile(path, lines({"5"}));
  platform.openPaths = {path};
  view.failPaint = true;

  EXPECT_THROW(LoadSettings(view, platform), std::runtime_error);

  const Calls calls = log.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Busy on"), 1);
  EXPECT_EQ(calls.back(), "Busy off");
  EXPECT_EQ(programmings(), 1);
}

}  // namespace
