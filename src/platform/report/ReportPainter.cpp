/*
 * Turns the millimetre geometry of laid-out pages into drawing calls on a printer, a PDF writer or
 * an image. Each output path works out its device's dots per millimetre and passes that to
 * paintPage, which fills the boxes' backgrounds and then sends the items to paintItem. Printer and
 * PDF output take their sheet from the same sheetLayout. Printing and PDF output throw with a
 * message for the user when the device refuses; an image is simply returned.
 */
#include "ReportPainter.h"

#include "ReportText.h"
#include "data/Exceptions.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace tavo::ReportPainter {

namespace {

QRectF toDevice(const QRectF &mm, qreal dpm)
{
    return QRectF(mm.left() * dpm, mm.top() * dpm, mm.width() * dpm, mm.height() * dpm);
}

// QPageSize takes the sheet upright and the orientation turns it: 297 x 210 mm becomes a 210 x 297
// size marked Landscape. Passing the wide size together with Landscape would turn it twice. A
// square sheet counts as Portrait.
QPageLayout sheetLayout(const ReportDocument &doc)
{
    const qreal shortSide = std::min(doc.paperWidthMm, doc.paperHeightMm);
    const qreal longSide = std::max(doc.paperWidthMm, doc.paperHeightMm);
    const QPageSize size(QSizeF(shortSide, longSide), QPageSize::Millimeter);
    const auto orientation = doc.paperWidthMm > doc.paperHeightMm ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void paintItem(QPainter &painter, const ReportItem &item, qreal dpm)
{
    const QRectF box = toDevice(item.rectMm, dpm);
    if (item.kind == ReportItemKind::Line) {
        // At least one device unit wide, so that a hairline stays visible: 0.1 mm at 4 dots per mm
        // would be 0.4 and is drawn as 1. The flat cap keeps the ends inside the box.
        QPen pen(item.color, std::max(item.penWidthMm * dpm, 1.0));
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        // The longer side of the box gives the direction, and the line runs through the middle of
        // the shorter one. A square box gives a horizontal line.
        if (box.width() >= box.height())
            painter.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        else
            painter.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
        return;
    }
    if (item.lines.isEmpty())
        return;
    // Keeps the clip and the scale below from reaching the next item. The clip is set before the
    // scaling because box is in device units.
    painter.save();
    if (item.clip)
        painter.setClipRect(box, Qt::IntersectClip);
    // The lines were broken by widths measured at the layout resolution. At a screen's
    // few dots per millimetre the glyphs' advances round to whole dots and a line grows
    // past its box, so the text is set at the layout resolution and scaled to the device.
    const qreal deviceDpi = painter.device() ? painter.device()->logicalDpiY() : dpm * 25.4;
    const qreal layoutDpm = ReportText::kLayoutDpi / 25.4;
    const qreal scale = dpm / layoutDpm;
    QFont font = item.font;
    // The painter turns points into dots by the device's own dpi, so that dpi is divided out here:
    // 10 pt becomes 10 * kLayoutDpi / 72 layout dots on whatever device.
    font.setPointSizeF(item.font.pointSizeF() * ReportText::kLayoutDpi / deviceDpi);
    painter.scale(scale, scale);
    painter.setFont(font);
    painter.setPen(item.color);
    // Taken from the millimetres again, not from box: the painter now scales, and device units
    // would be scaled a second time.
    const QRectF layoutBox = toDevice(item.rectMm, layoutDpm);
    const qreal lineHeight = item.lineHeightMm * layoutDpm;
    const int flags = int(item.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine
        | Qt::TextDontClip;   // clipping, where wanted, is the clip rectangle's
    for (int i = 0; i < item.lines.size(); ++i) {
        // Lines are spaced by the item's stored height, not by the font: at 4 mm, the third line
        // starts 8 mm below the top of the box.
        const QRectF lineBox(layoutBox.left(), layoutBox.top() + i * lineHeight, layoutBox.width(), lineHeight);
        painter.drawText(lineBox, flags, item.lines.at(i));
    }
    painter.restore();
}

} // namespace

void paintPage(QPainter &painter, const ReportPage &page, qreal dotsPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Every box's background first: a caption grown over its neighbour's box stays seen.
    for (const ReportItem &item : page.items)
        if (item.kind != ReportItemKind::Line && item.background.alpha() > 0)
            painter.fillRect(toDevice(item.rectMm, dotsPerMm), item.background);
    // Items are painted in list order, so a later one covers an earlier one where they overlap.
    for (const ReportItem &item : page.items)
        paintItem(painter, item, dotsPerMm);
    painter.restore();
}

void preparePrinter(QPrinter &printer, const ReportDocument &document)
{
    printer.setFullPage(true);
    printer.setPageLayout(sheetLayout(document));
    printer.setCopyCount(1);
    printer.setDocName(document.title);
}

namespace {

// Why the printer refused a job: the file it could not write, a printer that is not
// installed, or one that did not take the job.
QString printFailure(const QPrinter &printer)
{
    const QString file = printer.outputFileName();
    // "FILE:" is a port name and no path, so it falls through to the messages about the printer.
    if (!file.isEmpty() && file != QLatin1String("FILE:"))
        return QStringLiteral("Não foi possível gravar a impressão no arquivo \"%1\". Verifique se a pasta existe e "
                              "aceita novos arquivos.")
            .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
    const QString name = printer.printerName();
    if (name.isEmpty() || !QPrinterInfo::availablePrinterNames().contains(name))
        return QStringLiteral("A impressora \"%1\" não está instalada neste computador.").arg(name);
    return QStringLiteral("A impressora \"%1\" não aceitou a impressão. Verifique se ela está ligada e conectada ao "
                          "computador, ou use \"Salvar PDF\".")
        .arg(name);
}

} // namespace

void print(const ReportDocument &document, QPrinter &printer, int first, int last)
{
    if (document.pages.isEmpty())
        return;
    // With 5 pages, a last of -1 or 7 becomes 4. A first beyond last is then pulled back to it, so
    // at least one page prints.
    if (last < 0 || last >= document.pageCount())
        last = document.pageCount() - 1;
    first = std::clamp(first, 0, last);
    QPainter painter;
    if (!painter.begin(&printer))
        throw Exception(QStringLiteral("Não foi possível iniciar a impressão. ") + printFailure(printer));
    const qreal dpm = printer.resolution() / 25.4;
    // begin() has already opened the first sheet, so newPage() is called from the second one on.
    for (int p = first; p <= last; ++p) {
        // A job the printer or the user aborted has no further pages.
        if (p > first && (!printer.newPage() || printer.printerState() == QPrinter::Aborted
                          || printer.printerState() == QPrinter::Error)) {
            painter.end();
            throw Exception(QStringLiteral("A impressão parou na página %1. ").arg(p + 1) + printFailure(printer));
        }
        paintPage(painter, document.pages.at(p), dpm);
    }
    // Closing the job can fail too, so the result of end() and the printer's state are checked
    // once more.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw Exception(QStringLiteral("A impressão não terminou. ") + printFailure(printer));
}

namespace {

// Every page onto the writer; false when the writer fails.
bool paintPdf(const ReportDocument &document, QPdfWriter &writer)
{
    // Set before painting begins and before dpm is read: 1200 / 25.4 is about 47.2 units per mm,
    // so 210 mm span about 9921 units.
    writer.setResolution(1200);
    writer.setPageLayout(sheetLayout(document));
    writer.setTitle(document.title);
    writer.setCreator(QStringLiteral("Quiravel"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const qreal dpm = writer.resolution() / 25.4;
    for (int p = 0; p < document.pageCount(); ++p) {
        if (p > 0 && !writer.newPage())
            return false;
        paintPage(painter, document.pages.at(p), dpm);
    }
    return painter.end();
}

} // namespace

void writePdf(const ReportDocument &document, const QString &fileName)
{
    QPdfWriter writer(fileName);
    if (!paintPdf(document, writer))
        throw EFileError(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\".")
                             .arg(QFileInfo(fileName).absoluteFilePath()));
}

QByteArray pdfBytes(const ReportDocument &document)
{
    QBuffer buffer;
    // The inner block destroys the writer before the buffer is read, so whatever it writes while
    // closing is in the returned bytes.
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        if (!paintPdf(document, writer))
            throw Exception(QStringLiteral("Não foi possível preparar o PDF."));
    }
    return buffer.data();
}

QImage renderPage(const ReportPage &page, const QSizeF &paperMm, qreal dotsPerMm)
{
    // At least 1 x 1 pixel, since an image of no size is null and cannot be painted on.
    const QSize size(qMax(1, qRound(paperMm.width() * dotsPerMm)), qMax(1, qRound(paperMm.height() * dotsPerMm)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // paintItem reads this back as the device's dpi when it sizes fonts: 4 dots per mm give 4000
    // per metre, about 102 dpi.
    const int dotsPerMeter = qRound(dotsPerMm * 1000);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    if (!page.items.isEmpty()) {
        QPainter painter(&image);
        paintPage(painter, page, dotsPerMm);
    }
    return image;
}

QImage renderPage(const ReportDocument &document, int page, qreal dotsPerMm)
{
    const QSizeF paper(document.paperWidthMm, document.paperHeightMm);
    // An index outside the document gives a blank sheet of the document's size rather than an
    // error.
    if (page < 0 || page >= document.pageCount())
        return renderPage(ReportPage(), paper, dotsPerMm);
    return renderPage(document.pages.at(page), paper, dotsPerMm);
}

} // namespace tavo::ReportPainter
