/*
 * Resolves font families, measures text in millimetres and breaks it into lines. Measuring goes
 * through one in-memory device of fixed resolution, so the results do not depend on a screen or
 * printer. Wrapping first tries the cached width of a whole paragraph and shapes it into
 * per-position offsets only when it is too wide. Resolved families are cached for the whole
 * process, widths per measurer.
 */
#include "ReportText.h"

#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace tavo::ReportText {

namespace {

// The image serves only for its resolution: 1200 / 0.0254 = 47244.09, set as 47244 dots per metre.
// It is static so that the returned pointer stays valid.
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

// Answers are kept under the lower-case name for the life of the process, so a font has to be
// registered before its family is first asked for.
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
    : m_font(font), m_metrics(font, layoutDevice())
{
}

qreal Measurer::widthMm(const QString &text) const
{
    auto it = m_widths.constFind(text);
    if (it != m_widths.constEnd())
        return *it;
    const qreal w = m_metrics.horizontalAdvance(text) * kMmPerLayoutDot;
    // Emptying the cache bounds its memory; a dropped width is simply measured again.
    if (m_widths.size() > 50000)
        m_widths.clear();
    m_widths.insert(text, w);
    return w;
}

qreal Measurer::lineHeightMm() const
{
    return m_metrics.lineSpacing() * kMmPerLayoutDot;
}

// Lays the paragraph out as one unbroken line, so all positions share one origin. The line refers
// into the layout, whose heap address does not change when an Offsets is moved.
Measurer::Offsets::Offsets(const QFont &font, const QString &paragraph)
    : m_layout(std::make_unique<QTextLayout>(paragraph, font, const_cast<QPaintDevice *>(layoutDevice()))),
      m_x(paragraph.size() + 1, std::numeric_limits<qreal>::quiet_NaN())
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    m_layout->setTextOption(option);
    m_layout->beginLayout();
    m_line = m_layout->createLine();
    if (m_line.isValid())
        m_line.setLineWidth(1e9);
    m_layout->endLayout();
}

Measurer::Offsets::Offsets(Offsets &&) noexcept = default;
Measurer::Offsets::~Offsets() = default;

qreal Measurer::Offsets::at(int position)
{
    // position runs from 0 to the paragraph's size, both included. The reference stores the result
    // in the list; NaN marks a gap because 0 is a real offset.
    qreal &x = m_x[position];
    if (std::isnan(x))
        x = m_line.isValid() ? m_line.cursorToX(position) * kMmPerLayoutDot : 0.0;
    return x;
}

Measurer::Offsets Measurer::offsets(const QString &paragraph) const { return Offsets(m_font, paragraph); }

QList<qreal> Measurer::offsetsMm(const QString &paragraph) const
{
    Offsets x = offsets(paragraph);
    QList<qreal> all;
    all.reserve(paragraph.size() + 1);
    for (int i = 0; i <= paragraph.size(); ++i)
        all.append(x.at(i));
    return all;
}

QStringList paragraphs(const QString &text)
{
    QString t = text;
    // Pairs go first, or "a\r\nb" would gain an empty paragraph in the middle. Empty text yields
    // one empty paragraph.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return t.split(QLatin1Char('\n'));
}

QStringList wrap(const QString &text, qreal widthMm, const Measurer &measurer, QList<qreal> *widths)
{
    QStringList lines;
    if (widths)
        widths->clear();
    auto addLine = [&](const QString &line, qreal w) {
        lines << line;
        if (widths)
            widths->append(w);
    };
    // The tolerance keeps rounding from wrapping a text exactly as wide as the box.
    const qreal limit = widthMm + kEpsilonMm;
    for (const QString &para : paragraphs(text)) {
        const qreal whole = measurer.widthMm(para);
        if (whole <= limit) {
            addLine(para, whole);
            continue;
        }
        // Only where a line may begin or end is measured.
        Measurer::Offsets x = measurer.offsets(para);
        const int n = para.size();
        auto span = [&](int from, int to) { return x.at(to) - x.at(from); };
        int pos = 0;
        // Leading spaces go only when a paragraph has to wrap; an overwide one made of spaces adds
        // no line.
        while (pos < n && para.at(pos) == QLatin1Char(' '))
            ++pos;
        while (pos < n) {
            if (span(pos, n) <= limit) {
                addLine(para.mid(pos), span(pos, n));
                break;
            }
            // Longest run of whole words from pos that fits; widths grow with
            // every word, so the first one that does not fit ends the search.
            int breakAt = -1;
            int firstWordEnd = -1;
            for (int i = pos + 1; i < n; ++i) {
                // Only the first space after a word is a candidate. At 2 mm a character in an 11
                // mm box, "aa bb cc" has word ends at 2 (4 mm) and 5 (10 mm): "aa bb" is taken,
                // then "cc" fits as the rest.
                if (para.at(i) != QLatin1Char(' ') || para.at(i - 1) == QLatin1Char(' '))
                    continue;
                if (firstWordEnd < 0)
                    firstWordEnd = i;
                if (span(pos, i) <= limit)
                    breakAt = i;
                else
                    break;
            }
            // Not even one word fits: it goes out whole, up to the paragraph's end if no space
            // follows. breakAt is past pos either way, so the loop advances.
            if (breakAt < 0)
                breakAt = firstWordEnd < 0 ? n : firstWordEnd;
            addLine(para.mid(pos, breakAt - pos), span(pos, breakAt));
            pos = breakAt;
            while (pos < n && para.at(pos) == QLatin1Char(' '))
                ++pos;
        }
    }
    return lines;
}

} // namespace tavo::ReportText
