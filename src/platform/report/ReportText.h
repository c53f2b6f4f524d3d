#pragma once
// Font resolution and text measuring for report layout. Measuring happens at a
// fixed virtual resolution, never on the output device, so that the same data
// lays out the same on screen, printer and PDF.
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <memory>

namespace tavo {

struct ReportFont {
    QString family = QStringLiteral("Arial");
    qreal pointSize = 10;
    bool bold = false;

    bool operator==(const ReportFont &o) const
    {
        return family == o.family && pointSize == o.pointSize && bold == o.bold;
    }
};

namespace ReportText {

// The family itself when installed, else its metric twin when that is
// installed ("Times New Roman" -> "Liberation Serif", "Arial" -> "Liberation
// Sans", "Courier New" -> "Liberation Mono"), else the family unchanged.
QString installedFamily(const QString &family);

QFont makeFont(const ReportFont &font);

// Resolution at which text is measured.
constexpr qreal kLayoutDpi = 1200;

class Measurer {
public:
    explicit Measurer(const QFont &font);
    // Remembers what it measured: values such as units and prices repeat
    // from record to record.
    qreal widthMm(const QString &text) const;
    qreal lineHeightMm() const;
    // Distances from a paragraph's start to its positions 0..size, from one shaping
    // of the whole paragraph, each measured when first asked for.
    class Offsets {
    public:
        Offsets(const QFont &font, const QString &paragraph);
        Offsets(Offsets &&) noexcept;
        ~Offsets();
        qreal at(int position);

    private:
        std::unique_ptr<QTextLayout> m_layout;
        QTextLine m_line;
        QList<qreal> m_x;   // NaN: not measured yet
    };
    Offsets offsets(const QString &paragraph) const;
    // Every one of them.
    QList<qreal> offsetsMm(const QString &paragraph) const;

private:
    QFont m_font;
    QFontMetricsF m_metrics;
    mutable QHash<QString, qreal> m_widths;
};

// Splits at line breaks, then wraps each paragraph at spaces so that every
// line fits widthMm; a word wider than the box stays whole on its own line.
// A paragraph that fits is kept as it is, inner spaces included. widths, when
// given, receives each line's width.
QStringList wrap(const QString &text, qreal widthMm, const Measurer &measurer, QList<qreal> *widths = nullptr);

// Splits at line breaks only.
QStringList paragraphs(const QString &text);

} // namespace ReportText
} // namespace tavo
