// The line below the "Frequency Response" plot that says where the sound
// goes: each state in its words through a fake source, the board's path
// status in those states, and the board's own source over a socket that
// answers as a board does.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <thread>

#include "app/response/board_sound_path.h"
#include "app/response/response_window.h"
#include "dsp/dsp_driver.h"
#include "dspsim/protocol/board_protocol.h"
#include "equalizer/equalizer.h"
#include "tests/support/fake_platform.h"
#include "tests/support/recording_dsp_library.h"

// QTest passes table values around inside QVariant, so each struct used as a column type needs
// this declaration. It specialises a template for the type, so it stands outside any namespace and
// ahead of the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(response::SoundPath)
Q_DECLARE_METATYPE(dspsim::board::PathStatus)

namespace {

using State = response::SoundPath::State;

// Stands in for a real source without ever answering by itself: refresh() is only counted, and a
// state reaches the window when the test calls tell().
class FakeSoundPath final : public SoundPathSource {
 public:
  void listen(Listener listener) override { listener_ = std::move(listener); }
  void refresh() override { ++refreshes; }
  // Runs the stored listener directly, before tell() returns, so a test can check the label on the
  // next line. listen() must have stored a listener first.
  void tell(const response::SoundPath& path) { listener_(path); }
  int refreshes = 0;

 private:
  Listener listener_;
};

// The arguments follow the member order of SoundPath. With the defaults a row names only what
// matters to it: no streams, not bypassed, not limiting.
response::SoundPath pathOf(State state, const QString& output, int streams = 0,
                           bool bypassed = false, bool limiting = false) {
  return {state, output, streams, bypassed, limiting};
}

// Reads one request frame from `fd`; nullopt when the connection ends.
std::optional<dspsim::board::Request> readRequest(int fd) {
  std::vector<uint8_t> bytes;
  uint8_t byte = 0;
  // One byte at a time, so that nothing of a following frame is taken from the stream and lost
  // with this local buffer. recv gives 0 at the end of the connection and -1 on an error; both end
  // the loop.
  while (::recv(fd, &byte, 1, 0) == 1) {
    bytes.push_back(byte);
    // The whole prefix is decoded again after each byte. A status that is neither complete nor
    // malformed means the frame needs more bytes.
    const auto decoded = dspsim::board::DecodeFrame(bytes);
    if (decoded.status == dspsim::board::FrameStatus::kComplete) {
      return dspsim::board::ParseRequest(decoded.frame);
    }
    if (decoded.status == dspsim::board::FrameStatus::kMalformed) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// One object runs all slots and all their data rows, so the log, library and platform below carry
// over from one to the next. What a window test changes, the driver, equalizer and window, it
// makes anew.
class SoundPathTest : public QObject {
  Q_OBJECT

 private:
  // Members are initialised in the order they are declared, so the log has to stay above the two
  // fakes that are built on it.
  CallLog log;
  RecordingDspLibrary library{log};
  FakePlatform platform{log};

  // A window over the recording library with `source`, as the main window
  // makes it.
  std::unique_ptr<ResponseWindow> window(DspDriver& dsp, const Equalizer& equalizer,
                                         std::unique_ptr<SoundPathSource> source) {
    // The first handler runs what it is given at once, the second always answers false.
    ResponseWindow::Handlers handlers{[](const std::function<void()>& run) { run(); },
                                      [] { return false; }};
    return std::make_unique<ResponseWindow>(nullptr, equalizer, dsp, platform, 48000.0,
                                            std::move(handlers), std::move(source));
  }

 private slots:
  void eachStateSaysWhereTheSoundGoes_data() {
    QTest::addColumn<response::SoundPath>("path");
    // The column names must match the variable names in the QFETCH lines, which look the values up
    // by name.
    QTest::addColumn<QString>("line");
    // A default SoundPath stands for the in-process DSP, the state without a board.
    QTest::newRow("no board") << response::SoundPath{}
                              << "In-process DSP: no sound passes through it (start the board: "
                                 "see README, Live audio)";
    QTest::newRow("in the path") << pathOf(State::in_path, "Speakers", 2)
                                 << "Board: playing to Speakers, in the path";
    QTest::newRow("in the path, bypassed, limiting")
        << pathOf(State::in_path, "Speakers", 1, true, true)
        << "Board: playing to Speakers, in the path (bypassed) (limiting)";
    QTest::newRow("nothing plays") << pathOf(State::nothing_plays, "Speakers")
                                   << "Board: in the path to Speakers, nothing plays";
    QTest::newRow("not run") << pathOf(State::no_sound, "Speakers", 1)
                             << "Board: linked to Speakers, but the sound server does not run it";
    QTest::newRow("not linked yet") << pathOf(State::not_linked, "Speakers")
                                    << "Board: not in the path, not linked to Speakers (yet)";
    // Same state as the row above; the empty output name alone selects the other sentence.
    QTest::newRow("no output") << pathOf(State::not_linked, "")
                               << "Board: not in the path, there is no output to play to";
    QTest::newRow("no sound server")
        << pathOf(State::no_sound_server, "")
        << "Board: not in the path, there is no sound server to play through";
  }
  void eachStateSaysWhereTheSoundGoes() {
    QFETCH(response::SoundPath, path);
    QFETCH(QString, line);
    DspDriver dsp(library, platform);
    Equalizer equalizer(dsp, platform);
    auto source = std::make_unique<FakeSoundPath>();
    // Taken before the move below, which hands the object to the window. The reference holds as
    // long as the window keeps its source, so the fake is used only while the window lives.
    FakeSoundPath& fake = *source;
    auto response = window(dsp, equalizer, std::move(source));
    response->open({});
    // Something else first, so that the line shown is this state's.
    fake.tell(pathOf(State::in_path, "Elsewhere", 1));
    fake.tell(path);
    QCOMPARE(response->soundPathLabel()->text(), line);
    QVERIFY(response->soundPathLabel()->isVisible());
  }

  // Asked as the window opens, again each time it opens, not while open.
  void openingAsksAgain() {
    DspDriver dsp(library, platform);
    Equalizer equalizer(dsp, platform);
    auto source = std::make_unique<FakeSoundPath>();
    FakeSoundPath& fake = *source;
    auto response = window(dsp, equalizer, std::move(source));
    QCOMPARE(fake.refreshes, 0);
    response->open({});
    // Opening a window that is already open must not ask again: after two calls the count is still
    // 1. Only the hide below makes the next open count.
    response->open({});
    QCOMPARE(fake.refreshes, 1);
    response->hide();
    response->open({});
    QCOMPARE(fake.refreshes, 2);
  }

  void theBoardsPathInTheWindowsStates_data() {
    QTest::addColumn<dspsim::board::PathStatus>("status");
    QTest::addColumn<response::SoundPath>("path");
    // The base row, with everything in order. The rows below copy it and change only the fields
    // that decide their state.
    dspsim::board::PathStatus playing;
    playing.sound_server = true;
    playing.output = "alsa_output.analog";
    playing.output_description = "Speakers";
    playing.wanted_description = "Speakers";
    playing.streams = 2;
    playing.cycles = true;
    QTest::newRow("playing") << playing << pathOf(State::in_path, "Speakers", 2);
    auto bypassed = playing;
    bypassed.bypass = bypassed.limiting = true;
    QTest::newRow("bypassed") << bypassed << pathOf(State::in_path, "Speakers", 2, true, true);
    // Without a description the output's own name is shown instead.
    auto unnamed = playing;
    unnamed.output_description.clear();
    QTest::newRow("no description") << unnamed << pathOf(State::in_path, "alsa_output.analog", 2);
    auto stalled = playing;
    stalled.cycles = false;
    QTest::newRow("not run") << stalled << pathOf(State::no_sound, "Speakers", 2);
    // Also without cycles, as in the row above, but with 0 streams: having no streams is looked at
    // first and gives nothing_plays, not no_sound.
    auto quiet = playing;
    quiet.streams = 0;
    quiet.cycles = false;
    QTest::newRow("nothing plays") << quiet << pathOf(State::nothing_plays, "Speakers");
    // The cleared output makes this not_linked even though cycles is still true, and the name
    // shown then comes from wanted_description.
    auto unlinked = playing;
    unlinked.output.clear();
    unlinked.output_description.clear();
    unlinked.wanted_description = "Headphones";
    unlinked.streams = 0;
    QTest::newRow("not linked") << unlinked << pathOf(State::not_linked, "Headphones");
    dspsim::board::PathStatus serverless;
    QTest::newRow("no sound server") << serverless << pathOf(State::no_sound_server, "");
  }
  void theBoardsPathInTheWindowsStates() {
    QFETCH(dspsim::board::PathStatus, status);
    QFETCH(response::SoundPath, path);
    QCOMPARE(soundPathOf(status), path);
  }

  // A board's socket that answers the first watch at once and then waits
  // for the generation it gave back before it goes away: the source tells
  // the path, watches on from what it saw, and once the board is gone says
  // the in-process DSP plays.
  void theBoardSourceWatchesAndSeesTheBoardGo() {
    // The process id keeps test runs that go on at the same time from sharing a socket.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sound-path-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string socket_path = (folder / "dsp.socket").string();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed above and the copy stops one byte short of the array, so the path
    // always ends in a null byte.
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    QCOMPARE(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Listening starts before the thread and the source do, so a connection made before accept()
    // is called waits in the queue instead of being refused.
    QCOMPARE(::listen(listener, 1), 0);
    // Written by the board thread without a lock; the test reads it only after join().
    std::vector<uint32_t> seen;
    std::atomic<bool> answered{false};
    std::thread board([&] {
      const int client = ::accept(listener, nullptr, nullptr);
      // Round one answers with generation 7. Round two only records the request that follows and
      // leaves, so 9 is never sent; it just marks the last round.
      for (uint32_t generation : {7u, 9u}) {
        const auto request = readRequest(client);
        if (!request || request->operation != dspsim::board::Operation::kWatch) break;
        seen.push_back(request->generation);
        if (generation == 9u) break;  // the second watch: the board goes away
        dspsim::board::Reply reply;
        reply.operation = dspsim::board::Operation::kWatch;
        reply.path.sound_server = true;
        reply.path.output = "speakers";
        reply.path.output_description = "Speakers";
        reply.path.streams = 1;
        reply.path.cycles = true;
        reply.path.generation = generation;
        const auto bytes = dspsim::board::EncodeReply(reply);
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
        // end the whole test program.
        [[maybe_unused]] const auto sent = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        answered = true;
      }
      ::close(client);
    });
    BoardSoundPath source(socket_path);
    std::vector<response::SoundPath> told;
    source.listen([&](const response::SoundPath& path) { told.push_back(path); });
    source.refresh();
    // Waits with the event loop running until both reports are in: the answered path, then the
    // board's going away.
    QTRY_COMPARE(told.size(), std::size_t{2});
    board.join();
    ::close(listener);
    std::filesystem::remove_all(folder);
    QVERIFY(answered);
    // The first watch starts from generation 0, the second from the 7 that the reply carried.
    QCOMPARE(seen, (std::vector<uint32_t>{0, 7}));
    QCOMPARE(told[0], pathOf(State::in_path, "Speakers", 1));
    QCOMPARE(told[1], response::SoundPath{});
  }

  // No board at the socket: the in-process DSP, said at once.
  void noBoardIsTheInProcessDsp() {
    BoardSoundPath source("/nonexistent/zirovivizur-test/dsp.socket");
    std::vector<response::SoundPath> told;
    source.listen([&](const response::SoundPath& path) { told.push_back(path); });
    source.refresh();
    // Checked without running the event loop, so the report has to arrive within refresh() itself.
    QCOMPARE(told.size(), std::size_t{1});
    QCOMPARE(told[0], response::SoundPath{});
  }
};

// The windows are widgets and need a QApplication before any of them is made. The result of qExec
// becomes the exit code, which is not zero when a test fails.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  SoundPathTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "sound_path_test.moc"
