/*
 * Paints the button pictures with QPainter and turns pictures into icons with a normal and a
 * greyed form. Each drawing function starts from a transparent canvas, lays its shapes over one
 * another from back to front and returns a pixmap. None of them touches pixel (0, 15), so icon()
 * finds their background already transparent; a picture with an opaque pixel in that corner has
 * its colour removed.
 */
#include "Glyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace tavo::Glyphs {

namespace {

QImage canvas()
{
    // A new QImage has undefined pixels; the fill below is what makes the background transparent.
    QImage img(Size, Size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Pixel-exact rectangle from (x1,y1) to (x2,y2), both included.
void box(QPainter &p, int x1, int y1, int x2, int y2, const QColor &c)
{
    p.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), c);
}

void hline(QPainter &p, int x1, int x2, int y, const QColor &c) { box(p, x1, y, x2, y, c); }
void vline(QPainter &p, int x, int y1, int y2, const QColor &c) { box(p, x, y1, x, y2, c); }

} // namespace

QPixmap floppy()
{
    QImage img = canvas();
    QPainter p(&img);
    const QColor outline(0x10, 0x20, 0x60), body(0x24, 0x4c, 0xb0), metal(0xc8, 0xcc, 0xd4),
        label(0xff, 0xff, 0xff), ink(0x70, 0x80, 0xa0);
    // body with the top-right corner cut off
    box(p, 1, 1, 13, 14, body);
    // Column 14 starts one row lower than the rest, so pixel (14, 1) stays clear.
    box(p, 14, 2, 14, 14, body);
    hline(p, 1, 13, 1, outline);
    hline(p, 1, 14, 14, outline);
    vline(p, 1, 1, 14, outline);
    vline(p, 14, 2, 14, outline);
    // metal shutter with its window
    box(p, 4, 2, 11, 5, metal);
    box(p, 9, 3, 10, 4, outline);
    // paper label
    box(p, 3, 8, 12, 13, label);
    hline(p, 4, 11, 10, ink);
    hline(p, 4, 9, 12, ink);
    p.end();
    return QPixmap::fromImage(img);
}

QPixmap cancel()
{
    QImage img = canvas();
    QPainter p(&img);
    const QColor mark(0x10, 0x10, 0x10), sign(0xff, 0xd8, 0x30), rim(0x90, 0x70, 0x00);
    // the exclamation mark on a yellow round sign
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(rim, 1.0));
    p.setBrush(sign);
    p.drawEllipse(QPointF(7.0, 6.5), 6.0, 6.0);
    p.setRenderHint(QPainter::Antialiasing, false);
    box(p, 6, 2, 7, 8, mark);
    box(p, 6, 10, 7, 11, mark);
    // the red cross over its lower right
    p.setRenderHint(QPainter::Antialiasing);
    QPen edge(QColor(0xff, 0xff, 0xff), 4.4, Qt::SolidLine, Qt::RoundCap);
    QPen cross(QColor(0xe0, 0x10, 0x10), 2.4, Qt::SolidLine, Qt::RoundCap);
    // Both white strokes come first, then both red ones; drawn line by line, the white edge of the
    // second would cut through the red of the first.
    for (const QPen &pen : {edge, cross}) {
        p.setPen(pen);
        p.drawLine(QPointF(9.5, 9.5), QPointF(14.3, 14.3));
        p.drawLine(QPointF(14.3, 9.5), QPointF(9.5, 14.3));
    }
    p.end();
    return QPixmap::fromImage(img);
}

QPixmap wasteBin()
{
    QImage img = canvas();
    QPainter p(&img);
    const QColor outline(0x30, 0x30, 0x38), body(0x90, 0x98, 0xa4), light(0xc8, 0xd0, 0xd8),
        rib(0x58, 0x60, 0x6c);
    // handle and lid
    box(p, 6, 1, 9, 1, outline);
    vline(p, 6, 1, 2, outline);
    vline(p, 9, 1, 2, outline);
    box(p, 2, 3, 13, 4, outline);
    hline(p, 3, 12, 3, light);
    // can, narrowing towards the bottom
    for (int y = 5; y <= 14; ++y) {
        // Rows 5 to 10 run from column 3 to 12, rows 11 to 14 from 4 to 11.
        const int inset = y >= 11 ? 1 : 0;
        box(p, 3 + inset, y, 12 - inset, y, body);
        box(p, 3 + inset, y, 3 + inset, y, outline);
        box(p, 12 - inset, y, 12 - inset, y, outline);
    }
    hline(p, 4, 11, 14, outline);
    for (int x : {6, 9})
        vline(p, x, 6, 12, rib);
    vline(p, 5, 6, 10, light);
    p.end();
    return QPixmap::fromImage(img);
}

QPixmap magnifier()
{
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // handle first, the rim covers its end
    p.setPen(QPen(QColor(0x50, 0x30, 0x18), 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.0, 10.0), QPointF(13.8, 13.8));
    p.setPen(QPen(QColor(0x30, 0x30, 0x38), 1.6));
    p.setBrush(QColor(0xb8, 0xdc, 0xf8));
    p.drawEllipse(QPointF(6.5, 6.5), 4.8, 4.8);
    // glint
    p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap));
    // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock: this runs from
    // 100 to 170 degrees, at the upper left of the lens.
    p.drawArc(QRectF(3.6, 3.6, 5.8, 5.8), 100 * 16, 70 * 16);
    p.end();
    return QPixmap::fromImage(img);
}

QPixmap printer()
{
    QImage img = canvas();
    QPainter p(&img);
    const QColor outline(0x30, 0x30, 0x38), body(0xa8, 0xac, 0xb4), top(0xd0, 0xd4, 0xdc),
        paper(0xff, 0xff, 0xff), ink(0x40, 0x60, 0xb0), lamp(0x20, 0xd0, 0x30);
    // sheet going in at the back
    box(p, 4, 1, 11, 5, paper);
    hline(p, 4, 11, 1, outline);
    vline(p, 4, 1, 5, outline);
    vline(p, 11, 1, 5, outline);
    // body
    box(p, 1, 6, 14, 11, body);
    hline(p, 2, 13, 6, top);
    // Drawn after the sheet at the back, so it covers the sheet's lowest row and the paper seems
    // to go in behind the body.
    hline(p, 1, 14, 5, outline);
    hline(p, 1, 14, 11, outline);
    vline(p, 1, 5, 11, outline);
    vline(p, 14, 5, 11, outline);
    box(p, 12, 8, 12, 8, lamp);
    // printed sheet coming out in front
    box(p, 4, 10, 11, 14, paper);
    hline(p, 3, 12, 10, outline);
    vline(p, 4, 11, 14, outline);
    vline(p, 11, 11, 14, outline);
    hline(p, 4, 11, 14, outline);
    hline(p, 6, 9, 12, ink);
    p.end();
    return QPixmap::fromImage(img);
}

QPixmap door()
{
    QImage img = canvas();
    QPainter p(&img);
    const QColor frame(0x40, 0x28, 0x10), wood(0xb0, 0x6c, 0x30), panel(0x8c, 0x50, 0x20),
        knob(0xf0, 0xc8, 0x30);
    // frame
    box(p, 3, 0, 12, 14, frame);
    // leaf and its two panels
    box(p, 4, 1, 11, 14, wood);
    box(p, 5, 2, 10, 6, panel);
    box(p, 5, 8, 10, 13, panel);
    // knob
    box(p, 9, 7, 10, 8, knob);
    // threshold
    hline(p, 2, 13, 15, frame);
    p.end();
    return QPixmap::fromImage(img);
}

QImage greyed(const QImage &picture)
{
    // The loop reads each line as QRgb and sets the grey without regard to alpha, which needs
    // 32-bit pixels that are not premultiplied.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Black becomes 128, a grey of 100 becomes 178 and white 255, so the result stays in
            // the upper half and cannot overflow.
            const int g = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return out;
}

QImage withTransparentBottomLeft(const QImage &picture)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    // A null image has no bottom-left pixel to read.
    if (out.isNull())
        return out;
    const QRgb key = out.pixel(0, out.height() - 1);
    // The corner is clear already, so the picture carries its own transparency and stays as it is.
    if (qAlpha(key) == 0)
        return out;
    // The whole pixel must match, alpha included: shades close to the key stay, while equal pixels
    // inside the drawing go too.
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    return out;
}

QIcon icon(const QPixmap &picture)
{
    QIcon i;
    const QImage img = withTransparentBottomLeft(picture.toImage());
    i.addPixmap(QPixmap::fromImage(img), QIcon::Normal);
    // The grey copy is made from the image already cleared; greyed keeps alpha, so the removed
    // background stays invisible when disabled.
    i.addPixmap(QPixmap::fromImage(greyed(img)), QIcon::Disabled);
    return i;
}

} // namespace tavo::Glyphs
