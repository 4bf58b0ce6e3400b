#pragma once

#include <QDialog>

class QTextEdit;

// The box of the read-back reports: fixed-pitch tables whose lines must not
// wrap, as a message box wraps any line wider than about half the screen. It
// grows with its longest line and its number of lines, and scrolls only
// where it would pass the screen. One OK button, the default, closes it.
class ReportBox final : public QDialog {
  Q_OBJECT

 public:
  // `text` holds its lines separated by CR.
  ReportBox(const QString& title, const QString& text, QWidget* parent);

  const QTextEdit* view() const { return view_; }

 private:
  // The view's size that shows every line whole, without scrolling.
  QSize wholeTextSize() const;
  // Sizes the view to that, cut to what fits on `available` beside the
  // box's other parts, with scroll bars where it had to be cut.
  void fitViewTo(const QSize& available);

  QTextEdit* view_ = nullptr;
};
