#include "control/board_control_client.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <optional>
#include <variant>

#include "control/path_text.h"
#include "dspsim/board/printable_text.h"
#include "dspsim/protocol/board_socket.h"
#include "settings/curve_import.h"
#include "settings/graphic_eq.h"
#include "settings/settings_file.h"
#include "settings/settings_text.h"

namespace control {

using dspsim::board::BoardConnection;
using dspsim::board::BypassRequest;
using dspsim::board::PathStatusRequest;
using dspsim::board::PhaseRequest;
using dspsim::board::PreampRequest;
using dspsim::board::PrintableText;
using dspsim::board::Request;
using dspsim::board::SetGainsRequest;
using dspsim::board::StatusRequest;

namespace {

const char* CommandName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kStatus:
      return "status";
    case ControlKind::kBypass:
      return "bypass";
    case ControlKind::kSet:
      return "set";
    case ControlKind::kLoad:
      return "load";
    case ControlKind::kSave:
      return "save";
    case ControlKind::kPhase:
      return "phase";
    case ControlKind::kPreamp:
      return "preamp";
    case ControlKind::kImport:
      return "import";
  }
  return "";
}

// A file to load that is no settings file ends the command as a wrong word
// of its command line does.
constexpr int kWrongFile = 2;

// The reason names files and the socket as they were given, which may hold
// anything.
int Fail(std::FILE* err, const std::string& why) {
  std::fprintf(err, "zirovivizur-dsp: %s\n", PrintableText(why).c_str());
  return 1;
}

// Why the board gave no reply to `command`.
std::string NoReply(const BoardConnection& connection, const std::string& socket_path,
                    const char* command, std::chrono::milliseconds timeout) {
  const std::string board = "the board at " + socket_path;
  if (connection.fault() == BoardConnection::Fault::kNoAnswer) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(timeout.count()) / 1000.0);
    return board + " did not answer '" + command + "' within " + seconds +
           " s (is it stopped, or stuck?)";
  }
  return board + " did not answer '" + command +
         "' (a board older than this command does not know it: restart it)";
}

// The request a command sends; load has read its file into `bands` before.
Request RequestOf(const ControlCommand& command, std::vector<BandWord> bands) {
  switch (command.kind) {
    case ControlKind::kBypass:
      return BypassRequest(command.bypass, command.matched);
    case ControlKind::kPhase:
      return PhaseRequest(command.phase == PhaseMode::minimum);
    case ControlKind::kSet:
      return SetGainsRequest(command.bands);
    case ControlKind::kLoad:
    case ControlKind::kImport:
      return SetGainsRequest(std::move(bands));
    case ControlKind::kPreamp:
      return PreampRequest(command.preamp);
    case ControlKind::kStatus:
    case ControlKind::kSave:
      break;
  }
  return StatusRequest();
}

// The first line of `status`: whether the board is in the sound's path.
std::string PathLine(const std::optional<dspsim::board::Reply>& path) {
  if (!path) return "the board does not say whether it is in the path (restart it: it is older)\n";
  return PathText(path->path) + "\n";
}

// `status --json` with the path beside the rest: "path" is null from a
// board too old to tell it.
std::string WithPath(std::string json, const std::optional<dspsim::board::Reply>& path) {
  const std::size_t end = json.rfind('}');
  json.insert(end, ",\"path\":" + (path ? PathJson(path->path) : std::string("null")));
  return json;
}

// The curve of a file to import, turned into the gains "Import Curve..."
// gives; or why there is none: 1 when the file cannot be read, kWrongFile
// when it holds no usable curve.
std::variant<GraphicEqImport, int> CurveToImport(const ControlCommand& command, const QString& file,
                                                 std::FILE* err) {
  const SettingsFileRead read = readSettingsFile(file);
  if (!read.ok) return Fail(err, "cannot read " + command.file + ": " + read.error.toStdString());
  const auto refuse = [&](const QString& why) {
    Fail(err, "cannot import " + command.file + ": " + why.toStdString());
    return kWrongFile;
  };
  // Nothing beyond the read limit is looked at: a file that large is no curve.
  if (read.text.size() >= kSettingsReadLimit)
    return refuse(QStringLiteral("the file is larger than 1 MiB"));
  const GraphicEqRead curve = readGraphicEq(read.text);
  if (!curve.ok) return refuse(graphicEqErrorText(curve.error));
  std::optional<GraphicEqImport> imported = importOf(curve.target);
  if (!imported) return refuse(QStringLiteral("its levels add up to more than a number holds"));
  return std::move(*imported);
}

}  // namespace

int RunControl(const ControlCommand& command, const std::string& socket_path, std::FILE* out,
               std::FILE* err, std::chrono::milliseconds timeout) {
  const QString file = QFile::decodeName(command.file.c_str());
  std::vector<BandWord> bands;
  if (command.kind == ControlKind::kLoad) {
    // Read before the board is asked anything: a file that cannot be read
    // changes nothing.
    const SettingsFileRead read = readSettingsFile(file);
    if (!read.ok) {
      return Fail(err, "cannot read " + command.file + ": " + read.error.toStdString());
    }
    // The program's load reads such a file as 32 zeros; a command that was
    // handed a GraphicEQ file or a log by mistake had better not flatten
    // the board.
    const SettingsValues values = readSettingsValues(read.text);
    if (values.numbers == 0) {
      Fail(err, "cannot load " + command.file +
                    ": not one line of it begins with a number; is it a settings file?");
      return kWrongFile;
    }
    bands = BandsFromSettings(values.gains);
  }
  std::optional<GraphicEqImport> imported;
  if (command.kind == ControlKind::kImport) {
    auto curve = CurveToImport(command, file, err);
    if (const int* status = std::get_if<int>(&curve)) return *status;
    imported = std::move(std::get<GraphicEqImport>(curve));
    bands = BandsFromSettings(imported->gains);
  }

  std::string why;
  const auto connection = BoardConnection::open(socket_path, timeout, &why);
  if (!connection) return Fail(err, why);
  const auto reply = connection->call(RequestOf(command, std::move(bands)));
  if (!reply) {
    return Fail(err, NoReply(*connection, socket_path, CommandName(command.kind), timeout));
  }
  const BoardStatus& status = reply->status;

  switch (command.kind) {
    case ControlKind::kStatus: {
      // A board older than the path status drops the connection at the
      // question: everything else of the status is still worth printing.
      const auto path = connection->call(PathStatusRequest());
      std::fputs(command.json ? WithPath(StatusJson(status), path).c_str()
                              : (PathLine(path) + StatusText(status)).c_str(),
                 out);
      break;
    }
    case ControlKind::kBypass:
      std::fprintf(out, "bypass %s\n", BypassText(status).c_str());
      break;
    case ControlKind::kPreamp:
      std::fprintf(out, "preamp %s\n", PreampText(status).c_str());
      break;
    case ControlKind::kSave: {
      const SettingsFileWrite written =
          writeSettingsFile(file, settingsFileText(SettingsFromGains(status.gains)));
      if (!written.ok) {
        return Fail(err, "cannot write " + command.file + ": " + written.error.toStdString());
      }
      break;
    }
    case ControlKind::kImport: {
      // The report of the program's box, its lines ended as a terminal's;
      // the filter types it names come from the file.
      for (const QString& line : fitReportText(*imported).split(QChar('\r')))
        std::fprintf(out, "%s\n", PrintableText(line.toStdString()).c_str());
      break;
    }
    case ControlKind::kSet:
    case ControlKind::kLoad:
    case ControlKind::kPhase:
      break;
  }
  return std::fflush(out) == 0 ? 0 : 1;
}

}  // namespace control
