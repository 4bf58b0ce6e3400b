#include "app/report_box.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Room on the screen for the box's frame, its margins and the OK button row.
constexpr int kRoomBesideView = 120;

}  // namespace

ReportBox::ReportBox(const QString& title, const QString& text, QWidget* parent) : QDialog(parent) {
  setWindowTitle(title);
  view_ = new QTextEdit(this);
  view_->setReadOnly(true);
  view_->setLineWrapMode(QTextEdit::NoWrap);
  view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  view_->setPlainText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_);
  layout->addWidget(buttons);

  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  // Without a screen there is no edge to stop at.
  const QSize available =
      screen ? screen->availableGeometry().size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  fitViewTo(available);
  adjustSize();
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setDefault(true);
  ok->setFocus();
}

QSize ReportBox::wholeTextSize() const {
  const QSizeF text = view_->document()->size();
  const int frame = 2 * view_->frameWidth();
  return {static_cast<int>(std::ceil(text.width())) + frame,
          static_cast<int>(std::ceil(text.height())) + frame};
}

void ReportBox::fitViewTo(const QSize& available) {
  const QSize whole = wholeTextSize();
  const QSize room = available - QSize(kRoomBesideView, kRoomBesideView);
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_);
  // A scroll bar along one side takes room from the other direction.
  bool down = whole.height() > room.height();
  const bool across = whole.width() + (down ? bar : 0) > room.width();
  down = down || whole.height() + (across ? bar : 0) > room.height();
  // Scroll bars only where the text passes the screen: left to themselves,
  // they may show while the box is still being laid out and then keep each
  // other, each taking the room that the other direction needs.
  view_->setVerticalScrollBarPolicy(down ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  view_->setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  const QSize withBars = whole + QSize(down ? bar : 0, across ? bar : 0);
  view_->setMinimumSize(withBars.boundedTo(room));
}
