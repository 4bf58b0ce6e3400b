// The start-up baseline: the least a Qt 6 Widgets program does to show one
// window of the equalizer's client size. With ZV_BASELINE_MARK=FILE it
// appends "shown" to FILE from its first show event (the point at which the
// equalizer has programmed the DSP for the first time) and "painted" from
// its first paint.

#include <QApplication>
#include <QFile>
#include <QWidget>

namespace {

void mark(const char* line) {
  const QString path = qEnvironmentVariable("ZV_BASELINE_MARK");
  if (path.isEmpty()) return;
  QFile file(path);
  if (file.open(QIODevice::Append)) file.write(line);
}

class BaselineWindow final : public QWidget {
 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    if (!shown_) mark("shown\n");
    shown_ = true;
  }
  void paintEvent(QPaintEvent* event) override {
    QWidget::paintEvent(event);
    if (!painted_) mark("painted\n");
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
