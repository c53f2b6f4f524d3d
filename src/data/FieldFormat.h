#pragma once
// Number formats in the platform's picture language, in the user's regional settings.
#include <QString>

namespace tavo {

// Picture such as ",0.00", "#,####0.0000", "###,###,##0.0000": "0" a required digit,
// "#" an optional one, "," anywhere before the decimal point turns on grouping by threes.
QString FormatFloat(const QString &picture, double value);
// Plain text of a double (up to 15 significant digits, no grouping).
QString FormatFloatPlain(double value);

} // namespace tavo
