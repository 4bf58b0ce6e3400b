// The Linux program's texts of the read-back reports, for the Windows
// program's to be compared with: the Linux window on our software DSP, its
// sliders moved by the keys given, then "Read Equalizer Values" and "Read Tx
// Function" clicked. Every box the two show is written, as the program hands
// it to the system, to <out folder>/1, 2 and so on, in the order shown.
//   linux_report_texts <out folder> ["left|right <band> <key>"]...
// Keys: Up, Down, PageUp, PageDown, Home, End. Run in the folder that holds
// the stimulus data file, as the program is.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <map>

#include "app/audio_anc.h"
#include "app/band_slider.h"
#include "app/qt_platform.h"
#include "dsp/linked_dsp_library.h"

namespace {

// The program's own platform, except that a box is written to a file instead
// of waiting for an operator, and "Keep the DSP's Gains at Start" is off, as
// in the fresh Wine prefix of the Windows run.
class WritingPlatform final : public Platform {
 public:
  explicit WritingPlatform(QString folder)
      : real_(QStringLiteral("Zirovivizur"), QString::fromLatin1(QtPlatform::kDspLibraryFileName)),
        folder_(std::move(folder)) {}

  bool failed = false;

  bool loadDspLibrary() override { return real_.loadDspLibrary(); }
  QString currentDirectory() override { return real_.currentDirectory(); }
  QByteArray toLocal8Bit(const QString& text) override { return real_.toLocal8Bit(text); }
  QString fromLocal8Bit(const QByteArray& bytes) override { return real_.fromLocal8Bit(bytes); }
  void sleep(int milliseconds) override { real_.sleep(milliseconds); }
  QTime localTime() override { return real_.localTime(); }
  QString timeSeparator() override { return real_.timeSeparator(); }
  void messageBox(const QString& text, TextPitch) override {
    QFile file(QDir(folder_).filePath(QString::number(++boxes_)));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) != text.toUtf8().size())
      failed = true;
  }
  void showBusy(bool busy) override { real_.showBusy(busy); }
  QString openFileName(const FileDialogSetup&) override { return {}; }
  QString saveFileName(const FileDialogSetup&) override { return {}; }
  bool keepsDspGainsAtStart() override { return false; }
  void setKeepsDspGainsAtStart(bool) override {}

 private:
  QtPlatform real_;
  QString folder_;
  int boxes_ = 0;
};

bool press(TAudioANC& window, const QString& move) {
  static const std::map<QString, Qt::Key> kKeys = {
      {QStringLiteral("Up"), Qt::Key_Up},         {QStringLiteral("Down"), Qt::Key_Down},
      {QStringLiteral("PageUp"), Qt::Key_PageUp}, {QStringLiteral("PageDown"), Qt::Key_PageDown},
      {QStringLiteral("Home"), Qt::Key_Home},     {QStringLiteral("End"), Qt::Key_End}};
  const QStringList parts = move.split(u' ');
  if (parts.size() != 3 || !kKeys.contains(parts[2])) return false;
  bool isNumber = false;
  const int band = parts[1].toInt(&isNumber);
  if (!isNumber || band < 1 || band > band::kBandsPerChannel) return false;
  const QString& channel = parts[0];
  if (channel != u"left" && channel != u"right") return false;
  QTest::keyClick(
      window.slider(channel == u"left" ? band::Channel::Left : band::Channel::Right, band),
      kKeys.at(parts[2]));
  return true;
}

bool click(TAudioANC& window, const QString& caption) {
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    if (button->text() == caption) {
      button->click();
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() < 2) {
    std::fputs("usage: linux_report_texts <out folder> [\"left|right <band> <key>\"]...\n", stderr);
    return 2;
  }
  WritingPlatform platform(arguments[1]);
  LinkedDspLibrary dsp;
  TAudioANC window(platform, dsp);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  for (const QString& move : arguments.mid(2)) {
    if (!press(window, move)) {
      std::fprintf(stderr, "cannot make the move \"%s\"\n", qPrintable(move));
      return 2;
    }
  }
  if (!click(window, QStringLiteral("Read Equalizer Values")) ||
      !click(window, QStringLiteral("Read Tx Function")))
    return 1;
  window.close();
  return platform.failed ? 1 : 0;
}
