#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <optional>
#include <string>

#include "dspsim/protocol/board_protocol.h"
#include "tray/board_watch.h"
#include "tray/tray_look.h"

class QAction;
class QMenu;

// The board in the desktop's tray: its state as the icon and the tooltip
// (from the watch), and a menu to bypass it, choose its phase, open the
// equalizer's window or quit. A change made from the menu is sent to the
// board, and shown once the board's watch tells of it, so the icon never
// claims what the board did not do.
class BoardTray final : public QObject {
  Q_OBJECT

 public:
  explicit BoardTray(QString socketPath, QObject* parent = nullptr);
  ~BoardTray() override;

 private:
  void show(const tray::TrayLook& look);
  void setBypass(bool on);
  void setPhase(bool minimum);
  // True when the board took the request; `why` (if given) says why not.
  bool call(const dspsim::board::Request& request, std::string* why);
  void send(const dspsim::board::Request& request, const char* what);
  void showBoardsState();
  void openEqualizer();

  QString socketPath_;
  BoardWatch watch_;
  QMenu* menu_;
  QSystemTrayIcon icon_;
  QAction* bypass_;
  QAction* linear_;
  QAction* minimum_;
  std::optional<tray::TrayLook> shown_;
};
