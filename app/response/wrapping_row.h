#pragma once

#include <QLayout>
#include <QList>

// A row of controls: the first at the left, the others together at the
// right. Where the width cannot hold them all on one line, the others go on
// a line of their own below the first, still at the right, so that a narrow
// window keeps every caption whole rather than cut one. Its least size is
// that of the two lines; on one line it is only as high as the line.
class WrappingRow final : public QLayout {
 public:
  explicit WrappingRow(QWidget* parent = nullptr);
  ~WrappingRow() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;

  QSize sizeHint() const override;
  QSize minimumSize() const override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;

  // Whether all of them fit on one line `width` wide (margins included).
  bool fitsOneLine(int width) const;

 private:
  // Between the items on a line.
  int gap() const;
  // The widths and heights of the first item and of the others as a group,
  // at their size hints, margins left out.
  QSize firstSize() const;
  QSize othersSize() const;
  int oneLineWidth() const;
  // The height of the items, margins left out, on one line or on two.
  int linesHeight(bool oneLine) const;

  QList<QLayoutItem*> items_;
};
