#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Text in the locale's 8-bit encoding (the C library's LC_CTYPE, which the
// environment chooses), both ways. Qt takes every 8-bit text on Unix as
// UTF-8, so a folder named in Latin-1 under a Latin-1 locale would lose its
// bytes on the way to the library.
//
// A path must come back byte for byte, whatever the locale can decode: a
// byte that does not decode is kept as the lone surrogate U+DC00 + byte, and
// turned back into that byte on the way out.
enum class UndecodableBytes { Escape, Replace };

QString fromLocaleBytes(QByteArrayView bytes, UndecodableBytes undecodable);
// Characters the locale cannot write become "?".
QByteArray toLocaleBytes(const QString& text);
