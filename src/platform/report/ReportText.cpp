#include "ReportText.h"

#include <QFontDatabase>
#include <QHash>
#include <QImage>

namespace tavo::ReportText {

namespace {

const QPaintDevice *layoutDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = qRound(kLayoutDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

constexpr qreal kMmPerLayoutDot = 25.4 / kLayoutDpi;
constexpr qreal kEpsilonMm = 1e-6;

} // namespace

QString installedFamily(const QString &family)
{
    static QHash<QString, QString> cache;
    const QString key = family.toLower();
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;

    static const QHash<QString, QString> twins = {
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
    };
    QString resolved = family;
    if (!QFontDatabase::hasFamily(family)) {
        const QString twin = twins.value(key);
        if (!twin.isEmpty() && QFontDatabase::hasFamily(twin))
            resolved = twin;
    }
    cache.insert(key, resolved);
    return resolved;
}

QFont makeFont(const ReportFont &spec)
{
    QFont font(installedFamily(spec.family));
    font.setPointSizeF(spec.pointSize);
    font.setBold(spec.bold);
    // Hinting would make advances depend on the device's pixel grid.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

Measurer::Measurer(const QFont &font)
    : m_metrics(font, layoutDevice())
{
}

qreal Measurer::widthMm(const QString &text) const
{
    return m_metrics.horizontalAdvance(text) * kMmPerLayoutDot;
}

qreal Measurer::lineHeightMm() const
{
    return m_metrics.lineSpacing() * kMmPerLayoutDot;
}

QStringList paragraphs(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return t.split(QLatin1Char('\n'));
}

QStringList wrap(const QString &text, qreal widthMm, const Measurer &measurer)
{
    QStringList lines;
    const qreal limit = widthMm + kEpsilonMm;
    for (const QString &para : paragraphs(text)) {
        if (measurer.widthMm(para) <= limit) {
            lines << para;
            continue;
        }
        const int n = para.size();
        int pos = 0;
        while (pos < n && para.at(pos) == QLatin1Char(' '))
            ++pos;
        while (pos < n) {
            const QString rest = para.mid(pos);
            if (measurer.widthMm(rest) <= limit) {
                lines << rest;
                break;
            }
            // Longest run of whole words from pos that fits; widths grow with
            // every word, so the first one that does not fit ends the search.
            int breakAt = -1;
            int firstWordEnd = -1;
            for (int i = pos + 1; i < n; ++i) {
                if (para.at(i) != QLatin1Char(' ') || para.at(i - 1) == QLatin1Char(' '))
                    continue;
                if (firstWordEnd < 0)
                    firstWordEnd = i;
                if (measurer.widthMm(para.mid(pos, i - pos)) <= limit)
                    breakAt = i;
                else
                    break;
            }
            if (breakAt < 0)
                breakAt = firstWordEnd < 0 ? n : firstWordEnd;
            lines << para.mid(pos, breakAt - pos);
            pos = breakAt;
            while (pos < n && para.at(pos) == QLatin1Char(' '))
                ++pos;
        }
    }
    return lines;
}

} // namespace tavo::ReportText
