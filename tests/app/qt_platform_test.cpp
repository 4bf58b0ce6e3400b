// The real platform's boxes and dialogs on the offscreen platform: while one
// is open, a timer finds it as the active modal widget, reads what the
// operator would see and closes it.
#include "app/qt_platform.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>

#include "app/report_box.h"

// The platform and the temporary folder are shared by all tests here. The tests that open a box go
// through whileOpen(), since the call that opens it does not return until the box is closed.
class QtPlatformTest : public QObject {
  Q_OBJECT

 private:
  QtPlatform platform{QStringLiteral("Zirovivizur"), QStringLiteral("libRUDEVOVED-absent.so")};
  // QTemporaryDir deletes the folder when the test object is destroyed, so it has to be a member
  // and not a local of initTestCase().
  QTemporaryDir folder;

  // Runs `inspect` on the modal widget that `open` shows, then lets `open`
  // return; fails when none appears.
  template <typename Widget>
  void whileOpen(const std::function<void()>& open, const std::function<void(Widget*)>& inspect) {
    bool seen = false;
    // The timer has to be set before open(), which blocks in the dialog's own event loop. That
    // loop fires the timer once the dialog is up.
    QTimer::singleShot(0, this, [&] {
      auto* widget = qobject_cast<Widget*>(QApplication::activeModalWidget());
      if (widget) {
        seen = true;
        // A failed check inside `inspect` returns from that function only, so the close below
        // still runs and open() can return.
        inspect(widget);
      }
      // The modal widget is asked for again, because `inspect` may already have ended the dialog.
      // A modal widget of another type is closed here too; it leaves `seen` false, so the test
      // fails instead of hanging.
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    open();
    QVERIFY(seen);
  }

 private slots:
  void initTestCase() {
    QVERIFY(folder.isValid());
    // The file dialogs are expected to start in the current directory, so it is set to a folder
    // known to the test.
    QVERIFY(QDir::setCurrent(folder.path()));
  }

  // A message shows in a message box; a report, a fixed-pitch table, in the
  // report box that never wraps its lines. Both under the application title,
  // as plain text, with one OK button.
  void messageShowsPlainTextUnderTheApplicationTitle() {
    // The markup is there on purpose: as rich text the tags would vanish and the x turn bold.
    const QString text = QStringLiteral("The settings file could not be read: <b>x</b>");
    whileOpen<QMessageBox>([&] { platform.messageBox(text, Platform::TextPitch::Proportional); },
                           [&](QMessageBox* box) {
                             QCOMPARE(box->windowTitle(), QStringLiteral("Zirovivizur"));
                             QCOMPARE(box->text(), text);
                             QCOMPARE(box->textFormat(), Qt::PlainText);
                             QCOMPARE(box->standardButtons(), QMessageBox::Ok);
                             // The text is painted by an inner label that Qt names
                             // qt_msgbox_label; its font is the one the operator sees.
                             auto* label =
                                 box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                             QVERIFY(label);
                             // QFontInfo tells about the font actually found, while QFont would
                             // only tell what was asked for.
                             QVERIFY(!QFontInfo(label->font()).fixedPitch());
                           });
  }

  void reportShowsFixedPitchLinesUnderTheApplicationTitle() {
    // Report lines are separated by \r, and the view must give them back as separate lines, which
    // toPlainText() joins with \n. The tags must again survive as text.
    const QString text = QStringLiteral("  1:  <b>0.00</b>dB\r  2:  6.02dB");
    whileOpen<ReportBox>([&] { platform.messageBox(text, Platform::TextPitch::Fixed); },
                         [&](ReportBox* box) {
                           QCOMPARE(box->windowTitle(), QStringLiteral("Zirovivizur"));
                           QCOMPARE(box->view()->toPlainText(),
                                    QStringLiteral("  1:  <b>0.00</b>dB\n  2:  6.02dB"));
                           QVERIFY(QFontInfo(box->view()->font()).fixedPitch());
                           const auto buttons = box->findChildren<QPushButton*>();
                           QCOMPARE(buttons.size(), 1);
                           QVERIFY(buttons.front()->isDefault());
                         });
  }

  void fileDialogsProposeTheNameAndAppendTheSuffix_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
  }
  void fileDialogsProposeTheNameAndAppendTheSuffix() {
    QFETCH(bool, save);
    const Platform::FileDialogSetup setup{QStringLiteral("*.HAL"), QStringLiteral("HAL"),
                                          QStringLiteral("TEMP.HAL")};
    QString chosen;
    whileOpen<QFileDialog>(
        [&] { chosen = save ? platform.saveFileName(setup) : platform.openFileName(setup); },
        [&](QFileDialog* dialog) {
          QCOMPARE(dialog->acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
          // AnyFile also accepts a name that does not exist yet, and that is expected for opening
          // as well as for saving.
          QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
          QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("*.HAL (*.HAL)")});
          QCOMPARE(dialog->defaultSuffix(), QStringLiteral("HAL"));
          QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
          // Both paths are made canonical first, since the temporary folder may be reached through
          // a symbolic link and the plain strings could then differ.
          QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
          // value(0) gives an empty string when nothing is selected, so the comparison fails
          // cleanly where an index would be out of range.
          QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(),
                   QStringLiteral("TEMP.HAL"));
          // A name typed without an extension gets the suffix.
          dialog->selectFile(QStringLiteral("curve"));
          // accept() is protected in QFileDialog, so it is invoked by name. The direct connection
          // runs it before `inspect` returns, ahead of the close in whileOpen(), which would
          // otherwise cancel the dialog.
          QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        });
    QCOMPARE(QFileInfo(chosen).fileName(), QStringLiteral("curve.HAL"));
  }

  void cancelledDialogGivesNoPath() {
    const Platform::FileDialogSetup setup{QStringLiteral("*.HAL"), QStringLiteral("HAL"),
                                          QStringLiteral("TEMP.HAL")};
    // The starting text is not empty, so the check below passes only if the cancelled dialog
    // really returned an empty path.
    QString chosen = QStringLiteral("unset");
    whileOpen<QFileDialog>([&] { chosen = platform.openFileName(setup); },
                           [](QFileDialog* dialog) { dialog->reject(); });
    QVERIFY(chosen.isEmpty());
  }

  void explicitLoadOfAMissingLibraryFails() {
    QVERIFY(!platform.loadDspLibrary());
    // An empty library name must fail to load just as the absent one does.
    QVERIFY(!QtPlatform(QStringLiteral("Zirovivizur"), QString()).loadDspLibrary());
  }
};

QTEST_MAIN(QtPlatformTest)
#include "qt_platform_test.moc"
