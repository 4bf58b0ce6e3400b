#include "tray/board_tray.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>

#include "dspsim/protocol/board_socket.h"
#include "tray/tray_icons.h"

namespace board = dspsim::board;

namespace {

// The equalizer's window: the program beside this one, built and installed
// alike, never whichever one PATH finds first.
constexpr const char* kEqualizerProgram = "ZiroviVizur";

}  // namespace

BoardTray::BoardTray(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(socketPath), watch_(std::move(socketPath)), menu_(new QMenu) {
  bypass_ = menu_->addAction(tr("Bypass"));
  bypass_->setCheckable(true);
  connect(bypass_, &QAction::triggered, this, &BoardTray::setBypass);
  menu_->addSeparator();
  auto* phase = new QActionGroup(menu_);
  linear_ = phase->addAction(tr("Linear Phase"));
  minimum_ = phase->addAction(tr("Minimum Phase"));
  for (QAction* action : {linear_, minimum_}) {
    action->setCheckable(true);
    menu_->addAction(action);
  }
  connect(linear_, &QAction::triggered, this, [this] { setPhase(false); });
  connect(minimum_, &QAction::triggered, this, [this] { setPhase(true); });
  menu_->addSeparator();
  connect(menu_->addAction(tr("Open the Equalizer")), &QAction::triggered, this,
          &BoardTray::openEqualizer);
  connect(menu_->addAction(tr("Quit")), &QAction::triggered, qApp, &QCoreApplication::quit);
  icon_.setContextMenu(menu_);

  connect(&watch_, &BoardWatch::pathChanged, this,
          [this](const board::PathStatus& path) { show(tray::LookOf(path)); });
  connect(&watch_, &BoardWatch::boardAbsent, this, [this] { show(tray::LookOf(std::nullopt)); });
  show(tray::LookOf(std::nullopt));
  icon_.show();
  watch_.start();
}

BoardTray::~BoardTray() { delete menu_; }

void BoardTray::show(const tray::TrayLook& look) {
  // The watch also answers for a level crossing a step, which changes no
  // look: the desktop is told only of what it shows.
  if (shown_ == look) return;
  if (!shown_ || shown_->icon != look.icon) icon_.setIcon(TrayIconPicture(look.icon));
  icon_.setToolTip(QString::fromStdString(look.tooltip));
  bypass_->setEnabled(look.board);
  linear_->setEnabled(look.board);
  minimum_->setEnabled(look.board);
  bypass_->setChecked(look.bypass);
  (look.minimum_phase ? minimum_ : linear_)->setChecked(true);
  shown_ = look;
}

void BoardTray::setBypass(bool on) {
  // An A/B at the loudness the curve plays at, so that the louder side does
  // not win the comparison. A board from before the matched bypass drops
  // that request: it gets the plain one.
  if (on && call(board::BypassRequest(board::BypassChange::kOn, true), nullptr)) {
    showBoardsState();
    return;
  }
  send(board::BypassRequest(on ? board::BypassChange::kOn : board::BypassChange::kOff), "bypass");
}

void BoardTray::setPhase(bool minimum) { send(board::PhaseRequest(minimum), "phase"); }

bool BoardTray::call(const board::Request& request, std::string* why) {
  auto connection =
      board::BoardConnection::open(socketPath_.toStdString(), board::kReplyTimeout, why);
  return connection && connection->call(request);
}

void BoardTray::send(const board::Request& request, const char* what) {
  std::string why;
  if (!call(request, &why)) {
    if (why.empty()) why = "the board did not answer";
    icon_.showMessage(tr("Coravel Equalizer"),
                      tr("The board did not take the %1: %2")
                          .arg(QLatin1String(what), QString::fromStdString(why)),
                      QSystemTrayIcon::Warning);
  }
  showBoardsState();
}

void BoardTray::showBoardsState() {
  // The menu shows the board's state, not the click: the watch brings the
  // change, and a change that failed puts the check back.
  if (shown_) {
    const tray::TrayLook look = *shown_;
    shown_.reset();
    show(look);
  }
}

void BoardTray::openEqualizer() {
  const QString program = QCoreApplication::applicationDirPath() + '/' + kEqualizerProgram;
  if (!QFileInfo(program).isExecutable() || !QProcess::startDetached(program, {})) {
    icon_.showMessage(tr("Coravel Equalizer"), tr("Could not start %1").arg(program),
                      QSystemTrayIcon::Warning);
  }
}
