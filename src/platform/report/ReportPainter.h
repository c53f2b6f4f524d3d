#pragma once
// Paints laid-out report pages onto any paint device: a printer, a PDF file or
// an image for the preview. Nothing is measured again here.
#include "ReportDocument.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

class QPainter;
class QPrinter;

namespace tavo {

namespace ReportPainter {

// Paints one page with the painter's origin at the sheet's top-left corner;
// dotsPerMm maps millimetres to device units.
void paintPage(QPainter &painter, const ReportPage &page, qreal dotsPerMm);

// A4-style set-up of the printer for the document's sheet, full page, no margins.
void preparePrinter(QPrinter &printer, const ReportDocument &document);

// Prints pages first..last (0-based, inclusive; -1 for the last page) on a
// printer the caller set up; throws tavo::Exception, saying why, when printing cannot
// start or stops.
void print(const ReportDocument &document, QPrinter &printer, int first = 0, int last = -1);

// Writes every page to a PDF file; throws tavo::EFileError when it cannot.
void writePdf(const ReportDocument &document, const QString &fileName);
// The same PDF into memory (to be signed before it reaches the disk).
QByteArray pdfBytes(const ReportDocument &document);

// One page as an image of dotsPerMm pixels per millimetre, white paper.
QImage renderPage(const ReportDocument &document, int page, qreal dotsPerMm);
QImage renderPage(const ReportPage &page, const QSizeF &paperMm, qreal dotsPerMm);

} // namespace ReportPainter
} // namespace tavo
