/*
 * Turns a double into text in the default QLocale: one function follows a digit picture, rounding
 * first and then trimming what the picture leaves optional, the other keeps up to 15 significant
 * digits.
 */
#include "FieldFormat.h"

#include <QLocale>

#include <cmath>

namespace tavo {

QString FormatFloat(const QString &picture, double value)
{
    // Only the first section counts; the program uses single-section pictures.
    QString pic = picture.section(QLatin1Char(';'), 0, 0);
    const int dot = pic.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? pic : pic.left(dot);
    const QString fracPart = dot < 0 ? QString() : pic.mid(dot + 1);
    const bool grouping = intPart.contains(QLatin1Char(','));
    int minInt = int(intPart.count(QLatin1Char('0')));
    int requiredDecimals = 0, optionalDecimals = 0;
    for (QChar c : fracPart) {
        if (c == QLatin1Char('0'))
            ++requiredDecimals;
        else if (c == QLatin1Char('#'))
            ++optionalDecimals;
    }
    const int decimals = requiredDecimals + optionalDecimals;
    QLocale loc;
    if (!grouping)
        loc.setNumberOptions(loc.numberOptions() | QLocale::OmitGroupSeparator);
    // Round as the text will show it, so that -0.00004 does not print "-0,0000".
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    // Negative zero compares equal to 0.0, so this assignment drops its sign.
    if (rounded == 0.0)
        rounded = 0.0;
    QString text = loc.toString(rounded, 'f', decimals);
    // The text has the full count of decimals here and is cut back to the required ones: with
    // "0.0#" and a comma as separator, 1.5 goes from "1,50" to "1,5".
    if (optionalDecimals > 0) {
        const QString sep = loc.decimalPoint();
        const int at = text.indexOf(sep);
        if (at >= 0) {
            int keep = text.size();
            const int minEnd = at + 1 + requiredDecimals;
            while (keep > minEnd && text[keep - 1] == QLatin1Char('0'))
                --keep;
            // No decimals are left, so the separator goes too: "#.##" shows 2 as "2".
            if (keep == at + 1)
                keep = at;
            text.truncate(keep);
        }
    }
    // With "#.##", 0.5 becomes ",5" and zero becomes an empty text.
    if (minInt == 0) {
        // "#.##" drops a lone leading zero.
        const QString zeroSep = QStringLiteral("0") + loc.decimalPoint();
        if (text.startsWith(zeroSep))
            text.remove(0, 1);
        else if (text == QLatin1String("0"))
            text.clear();
    }
    return text;
}

QString FormatFloatPlain(double value)
{
    QLocale loc;
    loc.setNumberOptions(loc.numberOptions() | QLocale::OmitGroupSeparator);
    return loc.toString(value, 'g', 15);
}

} // namespace tavo
