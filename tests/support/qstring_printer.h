#pragma once

#include <QString>
#include <ostream>

// Lets GoogleTest show a QString as text, with CR written as \r, when an
// expectation fails.
inline void PrintTo(const QString& text, std::ostream* os) {
  QString shown = text;
  shown.replace(u'\r', QStringLiteral("\\r"));
  *os << '"' << shown.toStdString() << '"';
}
