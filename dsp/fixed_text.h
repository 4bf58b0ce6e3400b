#pragma once

#include <QString>

// x in fixed-point notation with `decimals` decimals (a negative count reads
// as 0), rounded on the exact binary value of x with halves going away from
// zero, "." as the point and no point when there are no decimals. A negative
// value keeps its "-" even when it rounds to zero; negative zero gets none.
// The text is right-aligned with spaces to `width` and never cut, and never
// switches to exponents however large x is. Infinities and not-a-number give
// "INF", "-INF" and "NAN", aligned the same way.
QString FixedText(double x, int width, int decimals);
