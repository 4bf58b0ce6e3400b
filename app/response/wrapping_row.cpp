/*
 * Lays out a row on one line or two from the items' size hints alone. The first item's size and
 * the others' combined size give the one-line width and the line heights, from which the hints,
 * heightForWidth and setGeometry follow. The last two both decide through fitsOneLine, so the
 * height asked for a width matches the lines placed in it.
 */
#include "app/response/wrapping_row.h"

#include <QStyle>
#include <QWidget>
#include <algorithm>

WrappingRow::WrappingRow(QWidget* parent) : QLayout(parent) {}

// The row owns its items; takeAt(0) returns null once the list is empty, which ends the loop.
WrappingRow::~WrappingRow() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrappingRow::addItem(QLayoutItem* item) { items_.append(item); }
int WrappingRow::count() const { return static_cast<int>(items_.size()); }
// An index out of range gives null, which is how callers walking a QLayout find its end.
QLayoutItem* WrappingRow::itemAt(int index) const { return items_.value(index); }
QLayoutItem* WrappingRow::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int WrappingRow::gap() const {
  // Unset, it is the parent layout's spacing or the style's; a style that
  // leaves it to the kinds of control gets the one between push buttons.
  if (const int set = spacing(); set >= 0) return set;
  const QWidget* widget = parentWidget();
  if (!widget) return 0;
  return std::max(0,
                  widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                                 Qt::Horizontal, nullptr, widget));
}

QSize WrappingRow::firstSize() const {
  return items_.isEmpty() ? QSize(0, 0) : items_.first()->sizeHint();
}

QSize WrappingRow::othersSize() const {
  QSize size(0, 0);
  for (int i = 1; i < items_.size(); ++i) {
    const QSize item = items_[i]->sizeHint();
    // A gap goes only between these items: widths 80 and 90 with a gap of 6 make 176.
    size.rwidth() += (i > 1 ? gap() : 0) + item.width();
    size.rheight() = std::max(size.height(), item.height());
  }
  return size;
}

// The second line goes right under the first: a check box's height already
// holds room around its box, and the window's least height grows no more
// than it must.
int WrappingRow::linesHeight(bool oneLine) const {
  const int first = firstSize().height();
  const int others = othersSize().height();
  // Heights 20 and 30 make 30 on one line and 50 on two; fewer than two items never need a second
  // line.
  if (oneLine || items_.size() < 2) return std::max(first, others);
  return first + others;
}

int WrappingRow::oneLineWidth() const {
  const int others = othersSize().width();
  return firstSize().width() + (others > 0 ? gap() + others : 0);
}

bool WrappingRow::fitsOneLine(int width) const {
  const QMargins margins = contentsMargins();
  return oneLineWidth() <= width - margins.left() - margins.right();
}

QSize WrappingRow::sizeHint() const {
  return QSize(oneLineWidth(), linesHeight(true)).grownBy(contentsMargins());
}

QSize WrappingRow::minimumSize() const {
  const QMargins margins = contentsMargins();
  // As wide as the wider of the two lines, and high enough for both, since so narrow a row may
  // have to wrap.
  return QSize(std::max(firstSize().width(), othersSize().width()), linesHeight(false))
      .grownBy(margins);
}

Qt::Orientations WrappingRow::expandingDirections() const { return {}; }

bool WrappingRow::hasHeightForWidth() const { return true; }

int WrappingRow::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  return linesHeight(fitsOneLine(width)) + margins.top() + margins.bottom();
}

void WrappingRow::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  // first() must not be called on an empty list.
  if (items_.isEmpty()) return;
  const QRect area = rect.marginsRemoved(contentsMargins());
  const bool oneLine = fitsOneLine(rect.width());
  const int lineHeight = linesHeight(true);
  const QSize first = firstSize();
  const int firstLine = oneLine ? lineHeight : first.height();
  items_.first()->setGeometry(QRect(area.left(), area.top() + (firstLine - first.height()) / 2,
                                    first.width(), first.height()));
  // The others from the right edge leftwards, each centred on its line.
  const int othersTop = oneLine ? area.top() : area.top() + first.height();
  const int othersLine = oneLine ? lineHeight : othersSize().height();
  // QRect::right() is the last column inside, so one more gives the edge: in an area from 0 and
  // 200 wide, a last item 90 wide starts at 110.
  int right = area.right() + 1;
  for (qsizetype i = items_.size() - 1; i >= 1; --i) {
    const QSize size = items_[i]->sizeHint();
    right -= size.width();
    items_[i]->setGeometry(
        QRect(right, othersTop + (othersLine - size.height()) / 2, size.width(), size.height()));
    right -= gap();
  }
}
