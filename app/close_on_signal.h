#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

// Turns SIGTERM, SIGINT and SIGHUP into a close request of the window, handled
// by the event loop like the "Exit" command. The signal handler only writes a
// byte to a socket; the loop reads it and closes the window.
class CloseOnSignal final : public QObject {
 public:
  explicit CloseOnSignal(QWidget& window);
  ~CloseOnSignal() override;

 private:
  QWidget& window_;
  QSocketNotifier* notifier_ = nullptr;
};
