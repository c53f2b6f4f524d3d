/*
 * Paints the icon from vector shapes and bundles the bitmaps into a QIcon. image() draws back to
 * front, tile, sheet, text bars, disc and tick, so the order of the calls is part of the picture.
 * icon() renders one bitmap per entry of sizes(), so a new size goes into that list alone.
 */
#include "ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tavo::ProgramIcon {

const QList<int> &sizes()
{
    static const QList<int> s = {16, 24, 32, 48, 256};
    return s;
}

QImage image(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 256-unit grid. Below 32 pixels the details would blur into grey,
    // so the small sizes get fewer, bolder lines.
    p.scale(size / 256.0, size / 256.0);
    // Sizes 16 and 24 take the bold set. At 16 pixels a unit is 1/16 of a pixel, so a bar of 22
    // units is about 1.4 pixels high where one of 12 would be 0.75.
    const bool small = size < 32;

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x5f, 0xa8));
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

    // The sheet, its top-right corner folded.
    const qreal left = 60, top = 34, right = 190, bottom = 222, fold = 40;
    QPainterPath sheet;
    sheet.moveTo(left, top);
    sheet.lineTo(right - fold, top);
    sheet.lineTo(right, top + fold);
    sheet.lineTo(right, bottom);
    sheet.lineTo(left, bottom);
    sheet.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    QPainterPath corner;
    corner.moveTo(right - fold, top);
    corner.lineTo(right - fold, top + fold);
    corner.lineTo(right, top + fold);
    corner.closeSubpath();
    p.setBrush(QColor(0xb8, 0xc8, 0xdc));
    p.drawPath(corner);

    // Lines of text.
    p.setBrush(QColor(0x7a, 0x8a, 0x9e));
    const qreal bar = small ? 22 : 12;
    const QList<qreal> rows = small ? QList<qreal>{84, 128} : QList<qreal>{92, 120, 148};
    for (qreal y : rows)
        p.drawRect(QRectF(left + 20, y, right - left - 40, bar));

    // The tick on a green disc.
    const QPointF centre(184, 184);
    const qreal radius = small ? 58 : 50;
    p.setBrush(QColor(0x2e, 0x9e, 0x4f));
    p.setPen(QPen(Qt::white, small ? 14 : 10));
    p.drawEllipse(centre, radius, radius);
    QPen tick(Qt::white, small ? 22 : 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    p.setBrush(Qt::NoBrush);
    const qreal r = radius;
    // For radius 50 the tick runs through (159, 185), (178, 204) and (210, 166); it grows with the
    // disc.
    p.drawPolyline(QList<QPointF>{centre + QPointF(-0.5 * r, 0.02 * r), centre + QPointF(-0.12 * r, 0.4 * r),
                                  centre + QPointF(0.52 * r, -0.36 * r)});
    // Painting has to end before the image is returned, as the painter is destroyed after the
    // return value is made.
    p.end();
    return img;
}

// QPixmap needs a QGuiApplication, so unlike image() this cannot run before one exists.
QIcon icon()
{
    QIcon i;
    for (int size : sizes())
        i.addPixmap(QPixmap::fromImage(image(size)));
    return i;
}

} // namespace tavo::ProgramIcon
