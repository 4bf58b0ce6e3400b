#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a close request, handled by the event
// loop like the "Exit" command. The signal handler only writes a byte to a
// socket; the loop reads it and calls `requestClose`.
class CloseOnSignal final : public QObject {
 public:
  explicit CloseOnSignal(std::function<void()> requestClose);
  ~CloseOnSignal() override;

 private:
  std::function<void()> requestClose_;
  QSocketNotifier* notifier_ = nullptr;
};
