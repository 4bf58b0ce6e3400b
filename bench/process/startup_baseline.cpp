// The start-up baseline: the least a Qt 6 Widgets program does to show one
// window of the equalizer's client size. With ZV_BASELINE_MARK=FILE it
// appends "<ms>\tshown" to FILE from its first show event (the point at
// which the equalizer programs the DSP for the first time) and
// "<ms>\tpainted" from its first paint; <ms> is the monotonic clock.

#include <QApplication>
#include <QFile>
#include <QWidget>
#include <chrono>

namespace {

void mark(const char* what) {
  const QString path = qEnvironmentVariable("ZV_BASELINE_MARK");
  if (path.isEmpty()) return;
  const std::chrono::duration<double, std::milli> now =
      std::chrono::steady_clock::now().time_since_epoch();
  QFile file(path);
  if (file.open(QIODevice::Append))
    file.write(QByteArray::number(now.count(), 'f', 3) + '\t' + what + '\n');
}

class BaselineWindow final : public QWidget {
 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    if (!shown_) mark("shown");
    shown_ = true;
  }
  void paintEvent(QPaintEvent* event) override {
    QWidget::paintEvent(event);
    if (!painted_) mark("painted");
    painted_ = true;
  }

 private:
  bool shown_ = false;
  bool painted_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  BaselineWindow window;
  window.setWindowTitle(QStringLiteral("Start-up baseline"));
  window.resize(792, 392);
  window.show();
  return application.exec();
}
