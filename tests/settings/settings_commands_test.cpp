/*
 * Runs SaveSettings and LoadSettings against real files in a temporary folder, with the dialogs,
 * the DSP and the display replaced by recorders. A test queues a path as the dialog's answer,
 * calls the command, then compares the file, the slider positions and the calls made. The
 * recorders share one log, which is what lets the order of dialog, busy cursor, moves,
 * programmings and message box be checked. Positions must be put in place, and the log cleared,
 * before the command runs, or earlier calls would be counted with it. A settings file holds 32
 * lines of negated positions, the right channel's 16 bands first.
 */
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
#include "tests/support/recording_dsp_library.h"
#include "tests/support/recording_observer.h"
#include "tests/support/test_files.h"

namespace {

using band::Channel;
using Calls = std::vector<std::string>;

// The last line ends in CR LF too, as in a saved file, so the result can be compared with one byte
// for byte.
QByteArray lines(const std::vector<const char*>& texts) {
  QByteArray text;
  for (const char* line : texts) text += QByteArray(line) + "\r\n";
  return text;
}

class SettingsCommandsTest : public ::testing::Test {
 protected:
  SettingsCommandsTest() { equalizer.addObserver(observer); }

  // ASSERT_TRUE returns from the function it stands in, which a constructor doesn't allow. A fatal
  // failure here also keeps the test's body from running without a folder.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // Puts the bands in place without coupling, then forgets the calls.
  void place(const band::Positions& positions) {
    equalizer.load(positions);
    // The log and the observer's list of moves are separate records. Both have to be emptied, or
    // the moves made by load would count as the command's.
    log.clear();
    observer.moves.clear();
  }
  static band::Positions allAt(int position) {
    band::Positions positions;
    positions.fill(position);
    return positions;
  }

  // Members are built in the order they stand in, and each takes references to earlier ones: the
  // recorders to the log, the driver to dsp and platform, the equalizer to driver and platform.
  // Keep that order when adding to them.
  CallLog log;
  RecordingDspLibrary dsp{log};
  FakePlatform platform{log};
  DspDriver driver{dsp, platform};
  Equalizer equalizer{driver, platform};
  RecordingObserver observer{log};
  QTemporaryDir dir;
};

TEST_F(SettingsCommandsTest, SaveWithAllSlidersAtZeroGives96Bytes) {
  const QString path = dir.filePath("TEMP.HAL");
  platform.savePaths = {path};
  SaveSettings(equalizer, platform);
  const QByteArray text = fileBytes(path);
  // 32 lines of three bytes: the digit, CR and LF.
  EXPECT_EQ(text.size(), 96);
  EXPECT_EQ(text, QByteArray("0\r\n").repeated(32));
  // Saving shows no busy cursor and leaves the DSP alone, so the dialog is the one call.
  EXPECT_EQ(log.calls(), Calls{"SaveDialog"});
}

TEST_F(SettingsCommandsTest, SaveWritesNegatedPositionsRightBandsFirst) {
  band::Positions positions{};
  positions[band::wordIndex(Channel::Right, 1)] = 21;
  positions[band::wordIndex(Channel::Right, 16)] = 5;
  positions[band::wordIndex(Channel::Left, 1)] = -3;
  positions[band::wordIndex(Channel::Left, 16)] = -60;
  place(positions);
  const QString path = dir.filePath("gains.HAL");
  platform.savePaths = {path};
  SaveSettings(equalizer, platform);
  std::vector<const char*> expected(32, "0");
  expected[0] = "-21";
  expected[15] = "-5";
  expected[16] = "3";
  expected[31] = "60";
  EXPECT_EQ(fileBytes(path), lines(expected));
  EXPECT_EQ(equalizer.positions(), positions);
  EXPECT_EQ(log.calls(), Calls{"SaveDialog"});
}

TEST_F(SettingsCommandsTest, CancelledDialogsDoNothingAndBothAreSetUpAlike) {
  // No path has been queued, which the dialogs report as cancelled.
  SaveSettings(equalizer, platform);
  LoadSettings(equalizer, platform);

  // The extra parentheses keep the preprocessor from splitting the macro's argument at the comma
  // inside the braces.
  EXPECT_EQ(log.calls(), (Calls{"SaveDialog", "OpenDialog"}));
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
  // Makes sure that the loop below sees the setups of both dialogs; over an empty list it would
  // pass without checking a thing.
  ASSERT_EQ(platform.dialogSetups.size(), 2u);
  for (const Platform::FileDialogSetup& setup : platform.dialogSetups) {
    EXPECT_EQ(setup.filter, "*.HAL");
    EXPECT_EQ(setup.defaultSuffix, "HAL");
    EXPECT_EQ(setup.fileName, "TEMP.HAL");
  }
}

TEST_F(SettingsCommandsTest, LoadingTheFileJustSavedChangesNothing) {
  equalizer.move(Channel::Right, 3, 12);
  equalizer.move(Channel::Left, 1, -40);
  equalizer.move(Channel::Left, 16, 21);
  // Confirms that the moves reached the DSP, so that the silence expected after loading means
  // something.
  ASSERT_EQ(programmings(log), 3);
  const band::Positions before = equalizer.positions();
  const QString path = dir.filePath("TEMP.HAL");
  platform.savePaths = {path};
  SaveSettings(equalizer, platform);
  log.clear();

  platform.openPaths = {path};
  LoadSettings(equalizer, platform);
  EXPECT_EQ(equalizer.positions(), before);
  // Saving and loading both negate, so each line asks for the position its band already has. Such
  // a set neither moves the band nor programs the DSP, and just the dialog and the cursor are
  // left.
  EXPECT_EQ(log.calls(), (Calls{"OpenDialog", "Busy on", "Busy off"}));
}

TEST_F(SettingsCommandsTest, LoadClampsAndSetsMissingValuesToZero) {
  // Starting from 4 makes the 29 bands without a line move to 0; from 0 there would be nothing to
  // see.
  place(allAt(4));
  const QString path = dir.filePath("short.HAL");
  // 6 becomes -6. 75 would be -75 and stops at -60, the lowest position; -30 would be 30 and stops
  // at 21, the highest.
  putFile(path, lines({"6", "75", "-30"}));
  platform.openPaths = {path};
  LoadSettings(equalizer, platform);
  band::Positions expected{};
  expected[0] = -6;
  expected[1] = -60;
  expected[2] = 21;
  EXPECT_EQ(equalizer.positions(), expected);
  // No band's new position is 4, so all 32 sets move and each programs once.
  EXPECT_EQ(programmings(log), 32);
  EXPECT_TRUE(platform.boxes.empty());
}

// Loading with each state of the two coupling choices. The file holds n on
// line n, so the moves ask for position -n. At the start right bands 1 and 5
// and left band 9 already hold their lines' positions; which sets still move
// depends on the coupling that the earlier sets made.
struct CouplingLoad {
  const char* name;
  bool leftEqualsRight;
  bool allEqual;
  band::Positions expected;
  // Indices from 0 in file order: right band 5 is 4, and left band 9 is 16 + 8 = 24.
  std::vector<int> holding;  // the sets that find their band in place already
};

// GoogleTest finds this through the type's namespace and prints the name instead of the struct's
// bytes.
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
  band::Positions start{};
  start[band::wordIndex(Channel::Right, 1)] = -1;
  start[band::wordIndex(Channel::Right, 5)] = -5;
  start[band::wordIndex(Channel::Left, 9)] = -25;
  place(start);
  // Set after the bands are in place, so that the starting positions stay uncoupled. The first
  // call checked below is the open dialog, so these choices may not log one of their own.
  equalizer.setLeftEqualsRight(c.leftEqualsRight);
  equalizer.setAllEqual(c.allEqual);
  QByteArray text;
  for (int n = 1; n <= 32; ++n) text += QByteArray::number(n) + "\r\n";
  const QString path = dir.filePath("lines.HAL");
  putFile(path, text);
  platform.openPaths = {path};

  LoadSettings(equalizer, platform);

  EXPECT_EQ(equalizer.positions(), c.expected);
  // Every set that moves its band is reported first among the bands of its
  // move; the sets run in file order.
  std::vector<int> moving;
  // What remains after taking out the holding sets: 29 moves without coupling, 30 with left equal
  // to right, 31 in the other two rows.
  for (int i = 0; i < 32; ++i)
    if (std::find(c.holding.begin(), c.holding.end(), i) == c.holding.end()) moving.push_back(i);
  std::vector<int> reported;
  for (const std::vector<int>& move : observer.moves) reported.push_back(move.front());
  EXPECT_EQ(reported, moving);

  // Between one move and the next: exactly one programming.
  const Calls calls = log.calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], "OpenDialog");
  EXPECT_EQ(calls[1], "Busy on");
  EXPECT_EQ(calls.back(), "Busy off");
  // One counter for each move, raised by the programmings that follow it until the next move. A
  // move left unprogrammed shows as 0 and one programmed twice as 2.
  std::vector<int> perMove;
  for (const std::string& call : calls) {
    if (call.rfind("Moved", 0) == 0) perMove.push_back(0);
    if (call == kProgramming) {
      // A programming before the first move would have no counter to raise, and back() on an empty
      // vector is undefined.
      ASSERT_FALSE(perMove.empty());
      ++perMove.back();
    }
  }
  EXPECT_EQ(perMove, std::vector<int>(moving.size(), 1));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CouplingLoadTest,
    ::testing::Values(
        // Only the sets of right bands 1 and 5 and left band 9 find
        // their bands in place.
        CouplingLoad{
            "NoCoupling", false, false, positions(bandsFromLine(1), bandsFromLine(17)), {0, 4, 24}},
        // Right bands 1 and 5 hold; right band 2's move copies the
        // right channel over left band 9.
        CouplingLoad{"LeftEqualsRight",
                     true,
                     false,
                     positions(bandsFromLine(17), bandsFromLine(17)),
                     {0, 4}},
        // Right band 1 holds; every later set differs from its
        // channel's band 1.
        CouplingLoad{"AllEqual", false, true, positions(all(-1), all(-17)), {0}},
        CouplingLoad{"Both", true, true, positions(all(-17), all(-17)), {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be read: one box naming it, nothing moves, the DSP is
// not touched and the busy cursor is down before the box opens.
struct Unreadable {
  const char* name;
  // Called inside the test, because the parameters are set up before the fixture's folder exists.
  // An empty path means that the obstacle couldn't be made, and the test stops there.
  QString (*make)(const QDir& dir);
};

void PrintTo(const Unreadable& c, std::ostream* out) { *out << c.name; }

class UnreadableLoadTest : public SettingsCommandsTest,
                           public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableLoadTest, TellsTheOperatorAndMovesNothing) {
  const QString path = GetParam().make(QDir(dir.path()));
  ASSERT_FALSE(path.isEmpty());
  // Positions other than 0, so that a failed read taken for an empty file, which would set the
  // bands to 0, gets noticed.
  band::Positions before{};
  before[band::wordIndex(Channel::Right, 3)] = 7;
  before[band::wordIndex(Channel::Left, 2)] = -4;
  place(before);
  platform.openPaths = {path};

  LoadSettings(equalizer, platform);

  EXPECT_EQ(equalizer.positions(), before);
  EXPECT_EQ(log.calls(), (Calls{"OpenDialog", "Busy on", "Busy off", "MessageBox"}));
  ASSERT_EQ(platform.boxes.size(), 1u);
  const QString prefix = "The settings file could not be read: " + path + "\r";
  EXPECT_TRUE(platform.boxes[0].text.startsWith(prefix)) << platform.boxes[0].text.toStdString();
  // Some reason has to follow the prefix. Its wording isn't compared, as it differs with the kind
  // of failure.
  EXPECT_GT(platform.boxes[0].text.size(), prefix.size());
}

// Two of these would hang a plain read instead of failing it: /dev/zero never comes to an end, and
// opening a FIFO for reading waits until somebody opens it for writing.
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

  SaveSettings(equalizer, platform);

  // The box follows the dialog directly; saving has no busy cursor to take down first.
  EXPECT_EQ(log.calls(), (Calls{"SaveDialog", "MessageBox"}));
  ASSERT_EQ(platform.boxes.size(), 1u);
  const QString prefix = "The settings were not saved to " + path + ":\r";
  EXPECT_TRUE(platform.boxes[0].text.startsWith(prefix)) << platform.boxes[0].text.toStdString();
  EXPECT_GT(platform.boxes[0].text.size(), prefix.size());
}

// Neither obstacle rests on file permissions, which wouldn't stop a test run as root.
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
  observer.failShowing = true;

  EXPECT_THROW(LoadSettings(equalizer, platform), std::runtime_error);

  const Calls calls = log.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Busy on"), 1);
  // The cursor has to come down while the exception is on its way out of LoadSettings, with no box
  // or other call after it.
  EXPECT_EQ(calls.back(), "Busy off");
  // The band's move still reaches the DSP, once, although showing it failed.
  EXPECT_EQ(programmings(log), 1);
}

}  // namespace
