// zirovivizur-tray: the board's state in the desktop's tray.
#include <QApplication>
#include <cstdio>

#include "app/close_on_signal.h"
#include "dspsim/protocol/board_socket.h"
#include "tray/board_tray.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zirovivizur-tray"));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Coravel Equalizer"));
  QGuiApplication::setDesktopFileName(QStringLiteral("com.coravel.zirovivizur"));
  // The tray has no window; closing a message must not end it.
  QApplication::setQuitOnLastWindowClosed(false);

  const std::string socket = dspsim::board::BoardSocketPath();
  if (socket.empty()) {
    std::fprintf(stderr,
                 "zirovivizur-tray: XDG_RUNTIME_DIR is not set, so there is no board to look "
                 "for\n");
    return 1;
  }
  // Only a notice, not an exit: Qt adds a visible icon by itself once a tray appears.
  if (!QSystemTrayIcon::isSystemTrayAvailable())
    std::fprintf(stderr, "zirovivizur-tray: the desktop shows no tray (yet); waiting for one\n");
  // Must come after the QApplication, whose event loop drives its socket and retry timer; as a
  // later local it is also destroyed first.
  BoardTray tray(QString::fromStdString(socket));
  // Quitting makes exec return, so main unwinds and the tray's destructor runs.
  CloseOnSignal closeOnSignal([] { QCoreApplication::quit(); });
  return application.exec();
}
