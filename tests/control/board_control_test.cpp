// The board's control commands: the command line, the answers' texts, and
// the commands run against a board on a socket of the test.
#include "control/board_control.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "control/board_control_client.h"
#include "dspsim/protocol/control_words.h"
#include "tests/dspsim/board/board_fixture.h"

namespace {

using namespace control;        // NOLINT: the control's names throughout
using namespace dspsim::board;  // NOLINT: and the protocol's

// Gains are held as the bit pattern of a single-precision linear factor, so 1.0f, which is 0 dB,
// becomes 0x3F800000 and Mute is the word 0. Comparing words keeps the tests exact where comparing
// floats would need a tolerance.
uint32_t Word(float gain) { return std::bit_cast<uint32_t>(gain); }

// ParseControl gives either a command or a message. A line that is accepted by mistake yields the
// placeholder, which contains none of the expected fragments, so the searches in the refusal test
// fail visibly instead of throwing.
std::string Error(const std::vector<std::string>& words) {
  const auto parsed = ParseControl(words);
  const auto* error = std::get_if<std::string>(&parsed);
  return error ? *error : "(no error)";
}

TEST(BoardControlTest, CommandLinesBecomeCommands) {
  // Fields other than the kind stay at their defaults. As the cases compare whole commands, they
  // also check that the parser leaves alone the fields a command has no use for.
  const auto command = [](ControlKind kind) {
    ControlCommand c;
    c.kind = kind;
    return c;
  };
  ControlCommand json = command(ControlKind::kStatus);
  json.json = true;
  ControlCommand on = command(ControlKind::kBypass);
  on.bypass = BypassChange::kOn;
  ControlCommand off = command(ControlKind::kBypass);
  off.bypass = BypassChange::kOff;
  // No bypass change is assigned here, so the expected command for "bypass toggle" rests on toggle
  // being the default of that field. The plain phase command below relies on linear being the
  // default in the same way.
  ControlCommand toggle = command(ControlKind::kBypass);
  ControlCommand matched_on = on;
  matched_on.matched = true;
  ControlCommand matched_toggle = toggle;
  matched_toggle.matched = true;
  ControlCommand minimum = command(ControlKind::kPhase);
  minimum.phase = dspsim::PhaseMode::minimum;
  ControlCommand linear = command(ControlKind::kPhase);
  // Bands are numbered right channel first: R1 to R16 are 0 to 15 and L1 to L16 are 16 to 31. So
  // R3 is 2, L9 is 16 + 8 = 24 and L16 is 31. The list keeps the order of the words on the command
  // line, which is why R1 comes last although its index is the lowest.
  ControlCommand set = command(ControlKind::kSet);
  // +12 dB, 10^(12/20) rounded to single; Mute 0; -20 dB 0.1 rounded to single.
  set.bands = {{2, Word(static_cast<float>(3.9810717055349722))},
               {24, 0},
               {31, Word(0.1f)},
               {0, 0x3F800000u}};
  ControlCommand load = command(ControlKind::kLoad);
  load.file = "My Curve.HAL";
  ControlCommand save = command(ControlKind::kSave);
  save.file = "/tmp/out.HAL";
  // A fixed preamp is held in hundredths of a dB as an integer: "-4.5" becomes -450 and "-0.25"
  // becomes -25. That is why two decimals are accepted and "-6.125" is refused in the next test. A
  // value-initialised Preamp stands for off.
  const auto preamp = [&](dspsim::board::Preamp p) {
    ControlCommand c = command(ControlKind::kPreamp);
    c.preamp = p;
    return c;
  };
  using dspsim::board::PreampMode;
  ControlCommand import = command(ControlKind::kImport);
  import.file = "HD 600 ParametricEQ.txt";
  // Besides the plain forms, the table covers what the parser tolerates: band names and "mute" in
  // either case, a gain with or without its plus sign, file names with blanks in them, and -30 as
  // the lowest preamp that is still accepted.
  const std::pair<std::vector<std::string>, ControlCommand> cases[] = {
      {{"status"}, command(ControlKind::kStatus)},
      {{"status", "--json"}, json},
      {{"bypass", "on"}, on},
      {{"bypass", "off"}, off},
      {{"bypass", "toggle"}, toggle},
      {{"bypass", "on", "--matched"}, matched_on},
      {{"bypass", "toggle", "--matched"}, matched_toggle},
      {{"phase", "minimum"}, minimum},
      {{"phase", "linear"}, linear},
      {{"set", "R3=+12", "l9=MUTE", "L16=-20", "r1=0"}, set},
      {{"load", "My Curve.HAL"}, load},
      {{"save", "/tmp/out.HAL"}, save},
      {{"preamp", "-6"}, preamp({PreampMode::kFixed, -600})},
      {{"preamp", "-4.5"}, preamp({PreampMode::kFixed, -450})},
      {{"preamp", "-0.25"}, preamp({PreampMode::kFixed, -25})},
      {{"preamp", "-30"}, preamp({PreampMode::kFixed, -3000})},
      {{"preamp", "0"}, preamp({PreampMode::kFixed, 0})},
      {{"preamp", "auto"}, preamp({PreampMode::kAuto, 0})},
      {{"preamp", "off"}, preamp({})},
      {{"import", "HD 600 ParametricEQ.txt"}, import},
  };
  // The assertion has to stop the test here, because the std::get below it would throw on a parsed
  // message. The message text is fetched in the streamed part, which gtest evaluates just when the
  // assertion fails, so it does not throw for a good command.
  for (const auto& [words, expected] : cases) {
    const auto parsed = ParseControl(words);
    ASSERT_TRUE(std::holds_alternative<ControlCommand>(parsed))
        << words[0] << ": " << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<ControlCommand>(parsed), expected) << words[0];
  }
}

// Every wrong command line is refused with a message naming what is wrong.
TEST(BoardControlTest, WrongCommandLinesSayWhichWord) {
  // Each entry pairs a command line with a fragment its message must contain, mostly the offending
  // word in quotes. The gain limits are probed one step outside, +61 and -21. Note that -21 is
  // refused here although a settings file uses that same number for Mute; on the command line Mute
  // is written as a word.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"status", "--yaml"}, "'--yaml'"},
      {{"bypass"}, "on, off or toggle"},
      {{"bypass", "maybe"}, "'maybe'"},
      {{"bypass", "on", "--loud"}, "'--loud'"},
      {{"bypass", "off", "--matched"}, "no --matched"},
      {{"bypass", "maybe", "--matched"}, "'maybe'"},
      {{"bypass", "on", "--matched", "x"}, "on, off or toggle"},
      {{"phase", "mixed"}, "'mixed'"},
      {{"phase"}, "linear or minimum"},
      {{"set"}, "BAND=GAIN"},
      {{"set", "R3=+12", "R17=0"}, "no band 'R17'"},
      {{"set", "R0=0"}, "no band 'R0'"},
      {{"set", "X3=0"}, "no band 'X3'"},
      {{"set", "R+3=0"}, "no band 'R+3'"},
      {{"set", "=3"}, "no band ''"},
      {{"set", "R3=+61"}, "'R3=+61'"},
      {{"set", "R3=-21"}, "'R3=-21'"},
      {{"set", "L9=1.5"}, "'L9=1.5'"},
      {{"set", "L9="}, "'L9='"},
      {{"set", "L9=loud"}, "'L9=loud'"},
      {{"set", "L9"}, "'L9' is not BAND=GAIN"},
      {{"load"}, "one settings file"},
      {{"save", "a", "b"}, "one settings file"},
      {{"preamp"}, "from -30 to 0, auto or off"},
      {{"preamp", "-6", "auto"}, "from -30 to 0, auto or off"},
      {{"preamp", "+6"}, "only lowers the level: '+6'"},
      {{"preamp", "6"}, "only lowers the level: '6'"},
      {{"preamp", "-30.5"}, "at most 30 dB, not '-30.5'"},
      {{"preamp", "-120"}, "not '-120'"},
      {{"preamp", "-6.125"}, "not '-6.125'"},
      {{"preamp", "-6."}, "not '-6.'"},
      {{"preamp", "-.5"}, "not '-.5'"},
      {{"preamp", "-6dB"}, "not '-6dB'"},
      {{"preamp", "Auto"}, "not 'Auto'"},
      {{"import"}, "one curve file"},
      {{"import", ""}, "one curve file"},
  };
  for (const auto& [words, named] : cases) {
    // Searching for a fragment leaves the rest of the wording free to change without breaking this
    // test.
    EXPECT_NE(Error(words).find(named), std::string::npos)
        << words.back() << " gave: " << Error(words);
  }
  // Every word the service hands over is one the tool reads; an option of
  // the service is not.
  for (const std::string_view word : dspsim::board::kControlCommands) {
    // Most of these words need arguments and so still give an error when they stand alone. What
    // matters is that the error is about the arguments and not about an unknown command. A word
    // added to kControlCommands but not to the parser fails here.
    EXPECT_EQ(Error({std::string(word)}).find("no control command"), std::string::npos) << word;
  }
  EXPECT_FALSE(dspsim::board::IsControlCommand("--phase"));
  EXPECT_NE(Error({"--phase"}).find("no control command"), std::string::npos);
}

TEST(BoardControlTest, GainsReadAsPeopleWriteThem) {
  // The text is 20 * log10(factor), shown here with at most one decimal: 1.5 gives 3.52 and reads
  // "+3.5", while 1000 gives exactly "+60". Factors that are zero, negative or not finite read as
  // Mute. The 1e9 case shows the ceiling: it is taken as 10^6, hence 20 * 6 = 120 dB.
  const std::pair<uint32_t, std::string> cases[] = {
      {0x3F800000u, "0"},    {Word(static_cast<float>(3.9810717055349722)), "+12"},
      {Word(0.1f), "-20"},   {Word(1000.0f), "+60"},
      {Word(1.5f), "+3.5"},  {0, "Mute"},
      {0x80000000u, "Mute"},  // -0
      {0xBF800000u, "Mute"},  // -1
      {0x7FC00000u, "Mute"},  // NaN
      {0x7F800000u, "Mute"},  // infinity
      {Word(1e9f), "+120"},   // plays as 10^6
  };
  for (const auto& [word, text] : cases) EXPECT_EQ(GainText(word), text) << std::hex << word;
  EXPECT_EQ(BandName(0), "R1");
  EXPECT_EQ(BandName(15), "R16");
  EXPECT_EQ(BandName(16), "L1");
  EXPECT_EQ(BandName(31), "L16");
}

// The sample for the text and JSON tests: 0 dB everywhere except R3 at +12, L9 at Mute and L16 at
// a factor of 1.5, so a swapped channel or a shifted column shows. The single limiter action
// exercises the singular "1 time", and the quotes in the description exercise the JSON escaping.
BoardStatus Sample() {
  BoardStatus status;
  status.output = "test_output";
  status.output_description = "Test \"output\"";
  status.rate = 48000;
  status.delay_frames = 1070;
  status.limiter_actions = 1;
  status.gains.fill(0x3F800000u);
  status.gains[2] = Word(static_cast<float>(3.9810717055349722));
  status.gains[24] = 0;
  status.gains[31] = Word(1.5f);
  return status;
}

TEST(BoardControlTest, StatusForPeople) {
  // The delay is worked out from frames and rate: 1070 / 48000 s is 22.29 ms, rounded to 22.3 for
  // people, while the JSON keeps 22.29. The description goes first with the sink's name in
  // brackets, and its quotes are printed as they are.
  EXPECT_EQ(StatusText(Sample()),
            "Output:          Test \"output\" (test_output)\n"
            "Rate:            48000 Hz\n"
            "Phase:           linear\n"
            "Declared delay:  1070 frames (22.3 ms)\n"
            "Bypass:          off\n"
            "Preamp:          off\n"
            "Limiter:         acted 1 time since the board started\n"
            "Gains in dB:\n"
            "  Band      1     2     3     4     5     6     7     8     9    10    11    12"
            "    13    14    15    16\n"
            "  Right     0     0   +12     0     0     0     0     0     0     0     0     0"
            "     0     0     0     0\n"
            "  Left      0     0     0     0     0     0     0     0  Mute     0     0     0"
            "     0     0     0  +3.5\n");
  // A status without an output name and with no rate set stands for a board that has no sound
  // connected. Those lines must then say "none" instead of showing an empty name or a zero.
  BoardStatus silent;
  silent.gains.fill(0x3F800000u);
  silent.bypass = true;
  silent.minimum_phase = true;
  const std::string text = StatusText(silent);
  EXPECT_NE(text.find("Output:          none (no sound connected)\n"), std::string::npos);
  EXPECT_NE(text.find("Rate:            none\n"), std::string::npos);
  EXPECT_NE(text.find("Phase:           minimum\n"), std::string::npos);
  EXPECT_NE(text.find("Bypass:          on\n"), std::string::npos);
  EXPECT_NE(text.find("acted 0 times"), std::string::npos);

  struct Case {
    dspsim::board::Preamp preamp;
    int32_t now;
    bool bypass;
    const char* line;
  };
  using dspsim::board::PreampMode;
  // The setting and the level in force are separate values. A fixed preamp prints its setting,
  // with a note when bypass keeps it from playing; an automatic one has no setting of its own and
  // prints the present level, so -350 reads "-3.5 dB now".
  const Case preamps[] = {
      {{PreampMode::kFixed, -600}, -600, false, "Preamp:          -6 dB\n"},
      {{PreampMode::kFixed, -25},
       0,
       true,
       "Preamp:          -0.25 dB, not playing while bypassed\n"},
      {{PreampMode::kAuto, 0}, -1200, false, "Preamp:          auto (-12 dB now)\n"},
      {{PreampMode::kAuto, 0}, -350, false, "Preamp:          auto (-3.5 dB now)\n"},
  };
  for (const Case& c : preamps) {
    BoardStatus with = Sample();
    with.preamp = c.preamp;
    with.preamp_now_centi_db = c.now;
    with.bypass = c.bypass;
    EXPECT_NE(StatusText(with).find(c.line), std::string::npos) << StatusText(with);
  }

  struct Bypass {
    bool on, matched;
    int32_t centi_db;
    const char* line;
  };
  // The matched level is in hundredths of a dB and can go either way: 600 prints as +6 and -425 as
  // -4.25. Zero prints without a sign, and it is still shown, since matching at 0 dB differs from
  // a bypass that is not matched.
  const Bypass bypasses[] = {
      {false, false, 0, "Bypass:          off\n"},
      {true, false, 0, "Bypass:          on\n"},
      {true, true, 600, "Bypass:          on (matched, +6 dB)\n"},
      {true, true, -425, "Bypass:          on (matched, -4.25 dB)\n"},
      {true, true, 0, "Bypass:          on (matched, 0 dB)\n"},
  };
  for (const Bypass& c : bypasses) {
    BoardStatus with = Sample();
    with.bypass = c.on;
    with.bypass_matched = c.matched;
    with.matched_centi_db = c.centi_db;
    EXPECT_NE(StatusText(with).find(c.line), std::string::npos) << StatusText(with);
  }

  // Names anyone may give a sink: shown, never obeyed by the terminal.
  BoardStatus hostile = Sample();
  hostile.output = "sink\x1B[31m";
  // The line feed matters as much as the escape byte: printed raw, it would start a new line that
  // reads like the tool's own answer. Each control byte must come out as visible text, \x1B, \x07
  // and \x0A, so the whole name stays on the Output line.
  hostile.output_description = "\x1B]0;TITLE\a\nzirovivizur-dsp: bypass on";
  EXPECT_TRUE(StatusText(hostile).starts_with(
      "Output:          \\x1B]0;TITLE\\x07\\x0Azirovivizur-dsp: bypass on (sink\\x1B[31m)\n"))
      << StatusText(hostile);
}

TEST(BoardControlTest, StatusForScripts) {
  std::string gains;
  for (int i = 0; i < 32; ++i) {
    // The JSON gains have two decimals where the text has one, so the factor 1.5 on L16 is 3.52
    // here. Mute has no number in dB and is written as a string, which means that a script reading
    // these values has to accept both types.
    const std::string value = i == 2 ? "12" : i == 24 ? "\"Mute\"" : i == 31 ? "3.52" : "0";
    gains += (i ? "," : "") + std::string("\"") + BandName(i) + "\":" + value;
  }
  EXPECT_EQ(StatusJson(Sample()),
            "{\"output\":{\"name\":\"test_output\",\"description\":\"Test \\\"output\\\"\"},"
            "\"rate\":48000,\"phase\":\"linear\",\"delay_frames\":1070,\"delay_ms\":22.29,"
            "\"bypass\":false,\"bypass_matched_db\":null,"
            "\"preamp\":{\"mode\":\"off\",\"cut_db\":null,\"db\":0},"
            "\"limiter_actions\":1,\"settling\":false,\"gains\":{" +
                gains + "}}\n");
  // Without an output the unknown values are null and not 0 or an empty string, so a script can
  // tell "no sound" from a real zero. The delay in frames is null as well, even though the struct
  // holds a plain number.
  BoardStatus silent;
  silent.gains.fill(0x3F800000u);
  EXPECT_TRUE(StatusJson(silent).starts_with(
      "{\"output\":null,\"rate\":null,\"phase\":\"linear\",\"delay_frames\":null,"
      "\"delay_ms\":null,\"bypass\":false,\"bypass_matched_db\":null,"
      "\"preamp\":{\"mode\":\"off\",\"cut_db\":null,"
      "\"db\":0},\"limiter_actions\":0,\"settling\":false,\"gains\":{\"R1\":0,"))
      << StatusJson(silent);
  BoardStatus settling = Sample();
  settling.settling = true;
  EXPECT_NE(StatusJson(settling).find("\"limiter_actions\":1,\"settling\":true,"),
            std::string::npos)
      << StatusJson(settling);
  // The matched level appears as a number while a matched bypass is on, 612 giving 6.12. With
  // bypass off, as in the sample above, the key remains and holds null.
  BoardStatus matched = Sample();
  matched.bypass = matched.bypass_matched = true;
  matched.matched_centi_db = 612;
  EXPECT_NE(StatusJson(matched).find("\"bypass\":true,\"bypass_matched_db\":6.12,"),
            std::string::npos)
      << StatusJson(matched);
  // "cut_db" is the level that was asked for and "db" the one in force. They agree for a fixed
  // preamp that plays; in automatic mode nothing was asked for, so "cut_db" is null and just "db"
  // carries a number, here -12 from -1200.
  BoardStatus fixed = Sample();
  fixed.preamp = {dspsim::board::PreampMode::kFixed, -450};
  fixed.preamp_now_centi_db = -450;
  EXPECT_NE(StatusJson(fixed).find("\"preamp\":{\"mode\":\"fixed\",\"cut_db\":-4.5,\"db\":-4.5}"),
            std::string::npos);
  BoardStatus automatic = Sample();
  automatic.preamp = {dspsim::board::PreampMode::kAuto, 0};
  automatic.preamp_now_centi_db = -1200;
  EXPECT_NE(StatusJson(automatic).find("\"preamp\":{\"mode\":\"auto\",\"cut_db\":null,\"db\":-12}"),
            std::string::npos);

  // JSON is UTF-8 and shown on terminals too: controls escaped, C1 and DEL
  // among them, and a byte of no character given as U+FFFD.
  BoardStatus hostile = Sample();
  hostile.output = "a\x1B[31m\x7F";
  // The literal is split after \x9B because a hexadecimal escape takes in as many hex digits as
  // follow, and the "31" would become part of it. The bytes test four cases: an encoded C1
  // control, a valid two-byte letter that passes unchanged, a lead byte followed by a plain "t",
  // and a lead byte at the very end. The last two each become one U+FFFD, and the "t" survives.
  hostile.output_description =
      "\xC2\x9B"
      "31m K\xC3\xB6pfe \xE9t\xC3";
  EXPECT_TRUE(StatusJson(hostile).starts_with(
      "{\"output\":{\"name\":\"a\\u001b[31m\\u007f\",\"description\":\"\\u009b31m "
      "K\xC3\xB6pfe \\ufffdt\\ufffd\"},"))
      << StatusJson(hostile);
}

// A settings file's values load as the program loads them, and the gains
// save as the program saves what it reads back.
TEST(BoardControlTest, SettingsFileValuesAndGains) {
  std::array<int, 32> values{};
  values[0] = 12;
  values[1] = -21;   // Mute
  values[2] = 70;    // beyond the top: +60
  values[3] = -300;  // below the bottom: Mute
  values[4] = -20;
  // The result holds an entry for each of the 32 bands, zeros included, so loading a file replaces
  // the whole curve and leaves no earlier gain behind.
  const auto bands = BandsFromSettings(values);
  ASSERT_EQ(bands.size(), 32u);
  dspsim::GainBlock gains{};
  // Storing by the entry's own index keeps the checks below independent of the order in which the
  // bands are listed.
  for (const BandWord& band : bands) gains[band.index] = band.word;
  EXPECT_EQ(GainText(gains[0]), "+12");
  EXPECT_EQ(gains[1], 0u);
  EXPECT_EQ(GainText(gains[2]), "+60");
  EXPECT_EQ(gains[3], 0u);
  EXPECT_EQ(GainText(gains[4]), "-20");
  EXPECT_EQ(GainText(gains[5]), "0");
  // Saving is not the exact reverse of loading. Values outside the range were clamped on the way
  // in, so 70 comes back as 60, and -300 comes back as -21, the one number that is written for
  // Mute.
  std::array<int, 32> saved{};
  saved[0] = 12;
  saved[1] = -21;
  saved[2] = 60;
  saved[3] = -21;
  saved[4] = -20;
  EXPECT_EQ(SettingsFromGains(gains), saved);
}

// What a command printed on one of its two streams.
class Captured {
 public:
  // The temporary file has no name to clean up and disappears when it is closed. Copying is
  // deleted because two owners would close the same stream twice.
  Captured() : file_(std::tmpfile()) {}
  ~Captured() { std::fclose(file_); }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;
  std::FILE* file() { return file_; }
  // Returns everything written since the object was made, not just the last command's output, so
  // tests that run several commands compare an end, a fragment or the joined text. Reading runs to
  // the end of the file, which leaves the position there and lets the next command append.
  std::string text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    // The character is kept in an int so that EOF stays distinct from a 0xFF byte.
    for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
    return out;
  }

 private:
  std::FILE* file_;
};

// Runs commands through the real parser and client against a socket in a temporary folder, and
// captures both output streams. gtest builds a new fixture for each test, so the streams start
// empty. A board that is a local variable of the test body is destroyed before the folder its
// socket lies in.
class BoardControlRunTest : public ::testing::Test {
 protected:
  std::string SocketPath() const { return (folder_.path() / "board" / "dsp.socket").string(); }
  // Returns the exit status that the tests check: 0 for success, 1 when the board or a file cannot
  // be reached, read or written, and 2 when a file was read but its content is refused. The words
  // must form a valid command; wrong command lines are tested through Error instead.
  int Run(const std::vector<std::string>& words,
          std::chrono::milliseconds timeout = kReplyTimeout) {
    const auto parsed = ParseControl(words);
    EXPECT_TRUE(std::holds_alternative<ControlCommand>(parsed));
    return RunControl(std::get<ControlCommand>(parsed), SocketPath(), out_.file(), err_.file(),
                      timeout);
  }
  // A socket at SocketPath() that takes connections and never answers, as
  // a board stopped with SIGSTOP; its descriptor.
  int Listen() {
    // The socket lies one folder below the temporary one, and bind does not create folders.
    std::filesystem::create_directories(std::filesystem::path(SocketPath()).parent_path());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zero-initialised and the copy leaves the last byte alone, so the path is
    // always terminated.
    std::strncpy(address.sun_path, SocketPath().c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Listening is enough for a client to connect: the kernel completes the connection and queues
    // it without an accept. That lets a test play a silent board with no thread at all. The caller
    // closes the returned descriptor.
    EXPECT_EQ(::listen(listener, 1), 0);
    return listener;
  }
  std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  TempFolder folder_;
  Captured out_, err_;
};

TEST_F(BoardControlRunTest, CommandsChangeTheBoardAndSayWhatItIs) {
  RunningBoard board(SocketPath());
  EXPECT_EQ(Run({"set", "R3=+12", "L9=mute"}), 0);
  EXPECT_EQ(GainText(board.saved().gains[2]), "+12");
  EXPECT_EQ(board.saved().gains[24], 0u);
  EXPECT_EQ(Run({"bypass", "toggle"}), 0);
  EXPECT_EQ(Run({"bypass", "toggle"}), 0);
  EXPECT_EQ(Run({"bypass", "on"}), 0);
  // The text is complete although a set ran first, so a successful set prints nothing. Each bypass
  // command reports the state it led to, which makes the two toggles read "on" and then "off".
  EXPECT_EQ(out_.text(), "bypass on\nbypass off\nbypass on\n");
  EXPECT_TRUE(board.saved().bypass);

  EXPECT_EQ(Run({"status", "--json"}), 0);
  const std::string json = out_.text();
  EXPECT_NE(json.find("\"bypass\":true"), std::string::npos) << json;
  EXPECT_NE(json.find("\"R3\":12,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"L9\":\"Mute\""), std::string::npos) << json;
  // Without sound the board has heard no programme: matched at 0 dB.
  EXPECT_EQ(Run({"bypass", "on", "--matched"}), 0);
  EXPECT_TRUE(out_.text().ends_with("\nbypass on (matched, 0 dB)\n")) << out_.text();
  EXPECT_EQ(Run({"status"}), 0);
  EXPECT_NE(out_.text().find("Bypass:          on (matched, 0 dB)\n"), std::string::npos);
  // A plain "on" while a matched bypass is active drops the matching, so the answer no longer
  // carries a level.
  EXPECT_EQ(Run({"bypass", "on"}), 0);
  EXPECT_TRUE(out_.text().ends_with("\nbypass on\n"));
  EXPECT_EQ(err_.text(), "");
}

TEST_F(BoardControlRunTest, ThePreampIsSetAndSaysWhatItPlaysAt) {
  RunningBoard board(SocketPath());
  EXPECT_EQ(Run({"set", "R3=+12", "L9=mute"}), 0);
  EXPECT_EQ(Run({"preamp", "-6"}), 0);
  EXPECT_EQ(Run({"preamp", "auto"}), 0);
  // Automatic mode follows the gains. The highest band was R3 at +12, which gave -12 dB; raising
  // L2 to +15 must move the preamp to -15 dB without another preamp command. The status that
  // follows shows it.
  EXPECT_EQ(Run({"set", "L2=+15"}), 0);
  EXPECT_EQ(Run({"status"}), 0);
  EXPECT_EQ(Run({"preamp", "off"}), 0);
  const std::string text = out_.text();
  EXPECT_TRUE(text.starts_with("preamp -6 dB\npreamp auto (-12 dB now)\n")) << text;
  EXPECT_NE(text.find("Preamp:          auto (-15 dB now)\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("preamp off\n")) << text;
  EXPECT_EQ(board.saved().preamp, dspsim::board::Preamp{});
  EXPECT_EQ(err_.text(), "");
}

TEST_F(BoardControlRunTest, LoadAndSaveSettingsFiles) {
  RunningBoard board(SocketPath());
  const auto file = folder_.path() / "curve.HAL";
  // The program's reading rules: blanks skipped, hexadecimal, the rest of a
  // line dropped, missing values 0.
  std::ofstream(file, std::ios::binary) << "  12 dB\r\n-21\r\n$A\r\n-5\r\n";
  // Four lines are given, so the bands from index 4 on are filled with 0 dB. "$A" is hexadecimal
  // 10 and -21 is Mute, while " dB" after the 12 is ignored.
  EXPECT_EQ(Run({"load", file.string()}), 0);
  const auto gains = board.saved().gains;
  EXPECT_EQ(GainText(gains[0]), "+12");
  EXPECT_EQ(GainText(gains[1]), "Mute");
  EXPECT_EQ(GainText(gains[2]), "+10");
  EXPECT_EQ(GainText(gains[3]), "-5");
  EXPECT_EQ(GainText(gains[31]), "0");

  const auto saved = folder_.path() / "saved.HAL";
  EXPECT_EQ(Run({"save", saved.string()}), 0);
  // The saved file is written afresh from the gains, not copied from the loaded one: "$A" comes
  // back as 10, the blanks and units are gone, and all 32 values are present, each line ended with
  // CR LF, the last one too.
  std::string expected = "12\r\n-21\r\n10\r\n-5\r\n";
  for (int i = 4; i < 32; ++i) expected += "0\r\n";
  EXPECT_EQ(FileText(saved), expected);
  EXPECT_EQ(err_.text(), "");
}

TEST_F(BoardControlRunTest, FailuresSayWhatWasWrong) {
  // No board: where it looked.
  EXPECT_EQ(Run({"status"}), 1);
  EXPECT_EQ(err_.text(),
            "zirovivizur-dsp: no board is running: nothing answers at " + SocketPath() + "\n");

  RunningBoard board(SocketPath());
  // A snapshot of the board's state, so that the failed load can be shown to have changed nothing
  // at all and not just the gains.
  const auto before = board.saved();
  const auto missing = folder_.path() / "missing.HAL";
  EXPECT_EQ(Run({"load", missing.string()}), 1);
  EXPECT_NE(err_.text().find("cannot read " + missing.string() + ": No such file or directory"),
            std::string::npos);
  EXPECT_EQ(board.saved(), before);
  const auto nowhere = folder_.path() / "no-folder" / "x.HAL";
  EXPECT_EQ(Run({"save", nowhere.string()}), 1);
  EXPECT_NE(err_.text().find("cannot write " + nowhere.string()), std::string::npos);
  // What is not a regular file is named and stays as it is.
  const auto fifo = folder_.path() / "fifo.HAL";
  // Opening a FIFO for writing normally blocks until a reader comes, and there is none here. The
  // command must therefore find out what the path is and give up, or this test would hang. The
  // type check below shows that it was not replaced by a regular file either.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Run({"save", fifo.string()}), 1);
  EXPECT_NE(err_.text().find("cannot write " + fifo.string() + ": Is a FIFO, not a regular file\n"),
            std::string::npos)
      << err_.text();
  EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(fifo)));
  // A file name that would speak to the terminal is shown escaped.
  EXPECT_EQ(Run({"load", (folder_.path() / "\x1B]0;TITLE\a.HAL").string()}), 1);
  EXPECT_NE(err_.text().find("cannot read " + folder_.path().string() + "/\\x1B]0;TITLE\\x07.HAL"),
            std::string::npos)
      << err_.text();
  // The captured text covers all the failures of this test, so no message so far may hold a raw
  // escape byte.
  EXPECT_EQ(err_.text().find('\x1B'), std::string::npos);
}

// A file without a single number, a GraphicEQ file handed to load by
// mistake say, is refused by name and sets nothing: the program's rules
// would read it as 32 zeros and flatten the board.
TEST_F(BoardControlRunTest, ALoadWithoutANumberSetsNothing) {
  RunningBoard board(SocketPath());
  // The board starts from a curve that is not flat. On a flat board, a load that wrongly set 32
  // zeros would look the same as one that set nothing.
  ASSERT_EQ(Run({"set", "R3=+12", "L9=mute"}), 0);
  const auto before = board.saved();
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"empty.HAL", ""},
      {"abc.HAL", "abc\r\ndef\r\n"},
      {"GraphicEQ.txt", "# AutoEq\nPreamp: -6.2 dB\nGraphicEQ: 20 -5.1; 21 -5.0; 22 -4.9\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = folder_.path() / c.name;
    std::ofstream(file, std::ios::binary) << c.text;
    // Status 2 tells a file with unsuitable content apart from one that could not be read, which
    // gives 1. The GraphicEQ text does contain numbers, but none of its lines begins with one.
    EXPECT_EQ(Run({"load", file.string()}), 2);
    const std::string said = "zirovivizur-dsp: cannot load " + file.string() +
                             ": not one line of it begins with a number; is it a settings file?\n";
    EXPECT_NE(err_.text().find(said), std::string::npos) << err_.text();
    EXPECT_EQ(board.saved(), before);
  }
  // One number among words makes a settings file, read by the program's
  // rules; so do 32 zeros, the file of a flat curve.
  const auto one = folder_.path() / "one.HAL";
  std::ofstream(one, std::ios::binary) << "abc\r\n-7dB\r\n";
  EXPECT_EQ(Run({"load", one.string()}), 0);
  // A line without a number still takes its place as a value of 0: "abc" is R1, so -7 lands on R2
  // at index 1 and not on R1.
  EXPECT_EQ(GainText(board.saved().gains[1]), "-7");
  EXPECT_EQ(GainText(board.saved().gains[2]), "0");
  const auto flat = folder_.path() / "flat.HAL";
  std::string zeros;
  for (int i = 0; i < 32; ++i) zeros += "0\r\n";
  std::ofstream(flat, std::ios::binary) << zeros;
  EXPECT_EQ(Run({"load", flat.string()}), 0);
  // This band stood at -7 dB from the load before, so 0 proves that the zeros were really applied
  // and not refused like the files above.
  EXPECT_EQ(GainText(board.saved().gains[1]), "0");
  EXPECT_EQ(GainText(board.saved().gains[24]), "0");
}

// A curve file sets the gains "Import Curve..." gives and prints the same
// fit report, filters it does not read named; a file without a usable curve
// is named with the fault's place and sets nothing.
TEST_F(BoardControlRunTest, ImportSetsTheGainsOfACurveAndTellsTheFit) {
  RunningBoard board(SocketPath());
  const auto curve = folder_.path() / "HD 600 ParametricEQ.txt";
  // A preamp of -2 dB for both channels, left a flat +6 dB curve, right a
  // shelf of -1 dB from the lowest bass up and a filter of a type not read.
  std::ofstream(curve, std::ios::binary)
      << "Preamp: -2 dB\r\nChannel: L\r\nGraphicEQ: 20 6; 20000 6\r\n"
         "Channel: R\r\nFilter 1: ON HSC Fc 12 Hz Gain -1 dB Q 0.7\r\n"
         "Filter 2: ON BP Fc 500 Hz Q 2\r\n";
  // Both results can be worked out by hand. Left is the preamp plus the flat curve, -2 + 6 = +4.
  // Right is the preamp plus a shelf whose corner at 12 Hz lies below the bands, -2 - 1 = -3. The
  // preamp counts for both sides because it stands before the first "Channel:" line.
  EXPECT_EQ(Run({"import", curve.string()}), 0);
  const auto gains = board.saved().gains;
  EXPECT_EQ(GainText(gains[0]), "-3");   // R1
  EXPECT_EQ(GainText(gains[15]), "-3");  // R16
  EXPECT_EQ(GainText(gains[16]), "+4");  // L1
  EXPECT_EQ(GainText(gains[31]), "+4");  // L16
  const std::string report = out_.text();
  EXPECT_EQ(report.rfind("The bands now follow the imported curve", 0), 0u) << report;
  // A flat curve can be met exactly, while the shelf is still bending slightly near its corner, so
  // the right side reports an error figure. Just the start of that line is compared, as the figure
  // itself depends on the fit.
  EXPECT_NE(report.find("\nLeft: exact\nRight: RMS "), std::string::npos) << report;
  EXPECT_NE(report.find("\n\nThe import does not read filters of the type BP (line 6): the curve "
                        "is the file without it.\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find('\r'), std::string::npos);
  EXPECT_EQ(err_.text(), "");

  const auto before = board.saved();
  // The place in a message counts from 1: in the broken line, "63,5" starts at the 20th character.
  // The second file is a proper settings file, which load would take, but it holds no curve for
  // import.
  const struct {
    const char* name;
    const char* text;
    const char* said;
  } refused[] = {
      {"broken.txt", "Filter 1: ON PK Fc 63,5 Hz Gain -3 dB Q 2\n",
       "Line 1, position 20: \"63,5\" is not a number"},
      {"settings.HAL", "12\r\n-21\r\n",
       "none of its 2 lines is a \"GraphicEQ:\" or \"Filter:\" line"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const auto file = folder_.path() / c.name;
    std::ofstream(file, std::ios::binary) << c.text;
    EXPECT_EQ(Run({"import", file.string()}), 2);
    EXPECT_NE(
        err_.text().find("zirovivizur-dsp: cannot import " + file.string() + ": " + c.said + "\n"),
        std::string::npos)
        << err_.text();
    EXPECT_EQ(board.saved(), before);
  }
  const auto missing = folder_.path() / "missing.txt";
  EXPECT_EQ(Run({"import", missing.string()}), 1);
  EXPECT_NE(err_.text().find("cannot read " + missing.string() + ": No such file or directory"),
            std::string::npos);
  EXPECT_EQ(board.saved(), before);
}

// A board of the previous version drops the control's frames: the command
// says the board did not answer instead of waiting or misreading.
TEST_F(BoardControlRunTest, ABoardThatDropsTheCommandIsReported) {
  // The socket must be listening before the thread starts and the command runs; otherwise the
  // command could find nothing there and report that no board is running.
  const int listener = Listen();
  std::thread old_board([listener] {
    const int client = ::accept(listener, nullptr, nullptr);
    char header[12];
    // MSG_WAITALL waits for all 12 bytes, so the connection is closed after the command has sent
    // its header. The client then sees the connection end without an answer, which is the sign it
    // takes for an older board.
    [[maybe_unused]] const auto n = ::recv(client, header, sizeof header, MSG_WAITALL);
    ::close(client);  // version 2: not for a board of version 1
  });
  EXPECT_EQ(Run({"bypass", "on"}), 1);
  old_board.join();
  ::close(listener);
  EXPECT_NE(err_.text().find("the board at " + SocketPath() +
                             " did not answer 'bypass' (a board older than this command"),
            std::string::npos)
      << err_.text();
}

// A board that takes the command and says nothing (stopped, or stuck) is
// not taken for an older one.
TEST_F(BoardControlRunTest, ABoardThatDoesNotAnswerIsToldApartFromAnOlderOne) {
  const int listener = Listen();
  // The short timeout keeps the test quick and reappears in the message as 0.05 s. The connection
  // stays open in the queue, so the client runs into its time limit and not into a closed
  // connection, and the message must differ from the one above.
  EXPECT_EQ(Run({"status"}, std::chrono::milliseconds(50)), 1);
  ::close(listener);
  EXPECT_EQ(err_.text(), "zirovivizur-dsp: the board at " + SocketPath() +
                             " did not answer 'status' within 0.05 s (is it stopped, or stuck?)\n");
}

}  // namespace

namespace {

// `status` begins with whether the board is in the sound's path; a board
// too old to tell it still has the rest of its status printed.
TEST_F(BoardControlRunTest, StatusBeginsWithThePath) {
  {
    // The inner scope ends this board before Listen() binds the same path, since bind fails on a
    // path that still exists.
    RunningBoard board(SocketPath());
    EXPECT_EQ(Run({"status"}), 0);
    EXPECT_TRUE(out_.text().starts_with(
        "not linked to any output: no sound server to play through\nOutput:          none"))
        << out_.text();
    EXPECT_EQ(Run({"status", "--json"}), 0);
    EXPECT_NE(out_.text().find(",\"path\":{\"state\":\"not_linked\","), std::string::npos)
        << out_.text();
  }
  const int listener = Listen();
  std::thread old_board([listener] {
    const int client = ::accept(listener, nullptr, nullptr);
    char header[12];
    [[maybe_unused]] const auto n = ::recv(client, header, sizeof header, MSG_WAITALL);
    Reply status;
    status.operation = Operation::kStatus;
    const auto bytes = EncodeReply(status);
    [[maybe_unused]] const auto sent = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // The path status is of a later version: dropped.
    [[maybe_unused]] const auto m = ::recv(client, header, sizeof header, MSG_WAITALL);
    ::close(client);
  });
  // A missing answer about the path is not a failure: the command still returns 0 and prints the
  // status it did receive.
  EXPECT_EQ(Run({"status"}), 0);
  old_board.join();
  ::close(listener);
  // What this status printed follows the two before.
  const std::string text = out_.text();
  // The leading "}\n" is the end of the JSON printed by the command before. It pins the note to
  // the very start of this status, which starts_with cannot do on the accumulated text.
  EXPECT_NE(text.find("}\nthe board does not say whether it is in the path (restart it: it is "
                      "older)\nOutput:          none"),
            std::string::npos)
      << text;
}

}  // namespace
