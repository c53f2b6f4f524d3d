/*
 * Checks the small 16 by 16 pictures and the flat button that carries them, by reading pixels and
 * by sending the button mouse, key and help events. A table-driven test judges one picture at a
 * time, the next compares them in pairs, and two more follow the greyed copy and the corner-colour
 * transparency from the image into the icon. The remaining tests look at what the button's
 * constructor sets, at the focus after a click and at the tooltip. The tests share no state, so
 * one can be run without the others.
 */
#include "platform/FlatButton.h"
#include "platform/Glyphs.h"
#include "Poll.h"

#include <QtTest>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>
#include <QVBoxLayout>

#include <functional>

using namespace tavo;

using GlyphFn = std::function<QPixmap()>;
// The test table stores its cells by metatype, so the function type must be declared before it can
// be a column.
Q_DECLARE_METATYPE(GlyphFn)

namespace {

// Opaque pixels whose colour is near the given one.
int countNear(const QImage &img, QColor c, int tolerance = 60)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // The distance is the sum of the three channel differences: with the default of 60 a
            // pixel off by 19 in each channel (57) counts, one off by 20 in each (60) does not.
            const QColor p = img.pixelColor(x, y);
            if (p.alpha() > 200 && qAbs(p.red() - c.red()) + qAbs(p.green() - c.green()) + qAbs(p.blue() - c.blue()) < tolerance)
                ++n;
        }
    return n;
}

// Counts a pixel with any alpha at all, a looser rule than the one in countNear: alpha 1 counts
// here but not there.
int opaque(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

} // namespace

class TestFlatButton : public QObject {
    Q_OBJECT
private slots:
    void glyphs_data();
    void glyphs();
    void glyphsDiffer();
    void greyedCopy();
    void bottomLeftColourIsTransparent();
    void button();
    void clickKeepsTheFocus();
    void hintOnHover();
};

// The rows hold functions and not pixmaps, so a picture is drawn when its row runs.
void TestFlatButton::glyphs_data()
{
    QTest::addColumn<GlyphFn>("glyph");
    QTest::addColumn<QColor>("mainColour"); // what makes the picture read as itself
    QTest::newRow("floppy disk, blue") << GlyphFn(Glyphs::floppy) << QColor(0x24, 0x4c, 0xb0);
    QTest::newRow("cancel, red cross") << GlyphFn(Glyphs::cancel) << QColor(0xe0, 0x10, 0x10);
    QTest::newRow("waste bin, metal grey") << GlyphFn(Glyphs::wasteBin) << QColor(0x90, 0x98, 0xa4);
    QTest::newRow("magnifier, glass") << GlyphFn(Glyphs::magnifier) << QColor(0xb8, 0xdc, 0xf8);
    QTest::newRow("printer, white paper") << GlyphFn(Glyphs::printer) << QColor(0xff, 0xff, 0xff);
    QTest::newRow("door, wood") << GlyphFn(Glyphs::door) << QColor(0xb0, 0x6c, 0x30);
}

void TestFlatButton::glyphs()
{
    QFETCH(GlyphFn, glyph);
    QFETCH(QColor, mainColour);
    const QImage img = glyph().toImage();
    QCOMPARE(img.size(), QSize(16, 16));
    QVERIFY(img.hasAlphaChannel());
    // y grows downward, so (0, 15) is the bottom left corner.
    QCOMPARE(qAlpha(img.pixel(0, 15)), 0);
    const int n = opaque(img);
    // Of the 256 pixels, 65 to 229 must be drawn: in integers the bounds are 64 and 230, both
    // excluded. An empty or a solid square fails.
    QVERIFY2(n > 256 / 4 && n < 256 * 9 / 10, qPrintable(QString::number(n)));
    QVERIFY(countNear(img, mainColour) >= 8);
}

void TestFlatButton::glyphsDiffer()
{
    const QList<QImage> all{Glyphs::floppy().toImage(), Glyphs::cancel().toImage(), Glyphs::wasteBin().toImage(),
                            Glyphs::magnifier().toImage(), Glyphs::printer().toImage(), Glyphs::door().toImage()};
    // Starting j after i compares each pair once, 15 pairs for six pictures, and no picture with
    // itself.
    for (int i = 0; i < all.size(); ++i)
        for (int j = i + 1; j < all.size(); ++j)
            QVERIFY2(all[i] != all[j], qPrintable(QStringLiteral("%1 = %2").arg(i).arg(j)));
}

void TestFlatButton::greyedCopy()
{
    // QImage equality also compares the pixel format, so the images are brought to one format
    // first.
    const QImage normal = Glyphs::cancel().toImage().convertToFormat(QImage::Format_ARGB32);
    const QIcon icon = Glyphs::icon(Glyphs::cancel());
    const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(icon.pixmap(QSize(16, 16), QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32), normal);
    QCOMPARE(disabled.size(), normal.size());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb n = normal.pixel(x, y), d = disabled.pixel(x, y);
            QCOMPARE(qAlpha(d), qAlpha(n));
            if (qAlpha(d) == 0)
                continue;
            // Equal channels make a grey. It may be lighter than the source's own grey value but
            // not darker: for the red (224, 16, 16) qGray gives 87, so the grey must be 87 or
            // more.
            QVERIFY(qRed(d) == qGreen(d) && qGreen(d) == qBlue(d));
            QVERIFY(qRed(d) >= qGray(n));
        }
    QCOMPARE(countNear(disabled, QColor(0xe0, 0x10, 0x10)), 0);
}

void TestFlatButton::bottomLeftColourIsTransparent()
{
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(QColor(Qt::magenta));
    img.setPixelColor(1, 1, Qt::blue);
    const QImage out = Glyphs::withTransparentBottomLeft(img);
    // Row 3 is the last of the four, so this is the corner that names the colour. The far corner
    // had the same magenta and must vanish too, while the blue pixel stays.
    QCOMPARE(qAlpha(out.pixel(0, 3)), 0);
    QCOMPARE(qAlpha(out.pixel(3, 0)), 0);
    QCOMPARE(out.pixelColor(1, 1), QColor(Qt::blue));

    // through the button too
    FlatButton b(QPixmap::fromImage(img), QStringLiteral("x"));
    // The button was handed the opaque picture, so it has to apply the transparency itself.
    const QImage shown = b.icon().pixmap(QSize(4, 4)).toImage();
    QCOMPARE(qAlpha(shown.pixel(2, 2)), 0);
}

void TestFlatButton::button()
{
    FlatButton b(Glyphs::floppy(), QStringLiteral("Gravar (Ctrl + G)"));
    QVERIFY(b.autoRaise());
    QCOMPARE(b.focusPolicy(), Qt::NoFocus);
    QCOMPARE(b.toolTip(), QStringLiteral("Gravar (Ctrl + G)"));
    QCOMPARE(b.hint(), b.toolTip());
    QCOMPARE(b.iconSize(), QSize(16, 16));
    QCOMPARE(b.toolButtonStyle(), Qt::ToolButtonIconOnly);
    QVERIFY(b.text().isEmpty());
    QVERIFY(!b.icon().pixmap(QSize(16, 16), QIcon::Disabled).isNull());
}

void TestFlatButton::clickKeepsTheFocus()
{
    QWidget w;
    auto *edit = new QLineEdit(&w);
    auto *b = new FlatButton(Glyphs::printer(), QStringLiteral("Gravar e Emitir"), &w);
    auto *l = new QVBoxLayout(&w);
    l->addWidget(edit);
    l->addWidget(b);
    int clicks = 0;
    connect(b, &QToolButton::clicked, [&] { ++clicks; });
    w.show();
    // Without an active window setFocus() would give no focus widget to compare with.
    QVERIFY(poll::active(&w));
    edit->setFocus();
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    QCOMPARE(QApplication::focusWidget(), edit);

    // Tab order skips it as well.
    QTest::keyClick(edit, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != b);
}

void TestFlatButton::hintOnHover()
{
    FlatButton b(Glyphs::door(), QStringLiteral("Fechar (F4)"));
    b.show();
    QVERIFY(poll::exposed(&b));
    // Built by hand, the help event asks for the tip at once, with no wait for the hover delay.
    QHelpEvent e(QEvent::ToolTip, QPoint(5, 5), b.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&b, &e);
    POLL_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Fechar (F4)"));
    // The tip belongs to the application and not to the button, so it is taken down here.
    QToolTip::hideText();
}

QTEST_MAIN(TestFlatButton)
#include "tst_flatbutton.moc"
