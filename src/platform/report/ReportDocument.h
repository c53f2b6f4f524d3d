#pragma once
// The laid-out pages of a report: what prints where, in millimetres from the
// top-left corner of the sheet. Painting reads nothing else.
#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace tavo {

enum class ReportItemKind { Text, Line };

struct ReportItem {
    ReportItemKind kind = ReportItemKind::Text;
    QString controlName;
    QString bandName;
    QRectF rectMm;
    QString text;          // the whole text the control had to print
    QStringList lines;     // the lines that print, after wrapping and clipping
    QFont font;            // installed family, size in points
    QColor color = Qt::black;
    QColor background = Qt::white;   // transparent: nothing filled
    Qt::Alignment align = Qt::AlignLeft;
    qreal lineHeightMm = 0;
    bool wrap = false;
    bool clip = false;      // painted clipped to rectMm
    bool truncated = false; // lines dropped or a line wider than the box
    qreal penWidthMm = 0;   // lines only

    bool operator==(const ReportItem &other) const;
    bool operator!=(const ReportItem &other) const { return !(*this == other); }
};

// Where a band landed; its height includes any growth.
struct ReportPlacedBand {
    QString bandName;
    QRectF rectMm;
    bool operator==(const ReportPlacedBand &o) const { return bandName == o.bandName && rectMm == o.rectMm; }
};

struct ReportPage {
    QList<ReportItem> items;
    QList<ReportPlacedBand> bands;
    bool operator==(const ReportPage &o) const { return items == o.items && bands == o.bands; }
    bool operator!=(const ReportPage &o) const { return !(*this == o); }
};

struct ReportDocument {
    qreal paperWidthMm = 297;
    qreal paperHeightMm = 210;
    QString title;
    QList<ReportPage> pages;

    int pageCount() const { return pages.size(); }

    struct Hit {
        int page = -1;   // 0-based
        ReportItem item;
    };
    // Every printed item of the control, in page order.
    QList<Hit> find(const QString &controlName) const;
    // Every placement of the band, in page order.
    QList<QPair<int, ReportPlacedBand>> placements(const QString &bandName) const;

    bool operator==(const ReportDocument &o) const;
    bool operator!=(const ReportDocument &o) const { return !(*this == o); }
};

} // namespace tavo
