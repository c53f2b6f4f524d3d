/*
 * Paints a strip of totals for a grid, with an optional note to the left of them. Cell positions
 * are not stored: painting, hit testing and note placement all derive them from the grid's
 * horizontal header when asked, so a header or scroll change needs only a repaint. The texts come
 * from the grid's model, and a total too wide for its cell gets a smaller font instead of being
 * cut.
 */
#include "DBGridFooter.h"

#include "DBGrid.h"
#include "DBGridModel.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

namespace tavo {

DBGridFooter::DBGridFooter(DBGrid *grid) : QWidget(grid), m_grid(grid)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    QHeaderView *h = grid->horizontalHeader();
    // The header's signals carry arguments, so qOverload<> picks the update() that takes none.
    connect(h, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(h, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
    connect(h, &QHeaderView::sectionCountChanged, this, qOverload<>(&QWidget::update));
    connect(h, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize DBGridFooter::sizeHint() const
{
    return {m_grid->viewport()->width(), fontMetrics().height() + 8};
}

// Both geometries are in the grid's coordinates, so their difference is the viewport's left side
// as the footer sees it.
int DBGridFooter::leftEdge() const { return m_grid->viewport()->geometry().left() - geometry().left(); }

QRect DBGridFooter::cellRect(int column) const
{
    const QHeaderView *h = m_grid->horizontalHeader();
    // The range is checked first, since the header may only be asked about sections it has.
    if (column < 0 || column >= h->count() || h->isSectionHidden(column))
        return {};
    return {leftEdge() + h->sectionViewportPosition(column), 0, h->sectionSize(column), height()};
}

QString DBGridFooter::text(int column) const { return m_grid->gridModel()->footerText(column); }

int DBGridFooter::columnAt(const QPoint &pos) const
{
    // With the grid scrolled, a point left of the viewport could otherwise match a column that is
    // scrolled out of sight.
    if (pos.x() < leftEdge())
        return -1;
    return m_grid->horizontalHeader()->logicalIndexAt(pos.x() - leftEdge());
}

void DBGridFooter::setNote(const QString &note)
{
    if (note == m_note)
        return;
    m_note = note;
    setToolTip(note);
    update();
}

QRect DBGridFooter::noteRect() const
{
    if (m_note.isEmpty())
        return {};
    const QHeaderView *h = m_grid->horizontalHeader();
    const DBGridModel *model = m_grid->gridModel();
    // With a strip 300 wide and the first sum's cell at x 120, right becomes 114 and the box runs
    // from 4 for 110 pixels. Columns are walked in visual order, so a moved column counts where it
    // is shown.
    int right = width() - 4;
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        const QRect r = cellRect(logical);
        if (!r.isEmpty() && !model->footerText(logical).isEmpty()) {
            right = std::min(right, r.left() - 6);
            break;
        }
    }
    const QRect box(4, 0, right - 4, height());
    // Room for fewer than four average characters, or a negative width when the first sum is
    // scrolled to the left, gives no note at all.
    return box.width() < fontMetrics().averageCharWidth() * 4 ? QRect() : box;
}

void DBGridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QHeaderView *h = m_grid->horizontalHeader();
    const DBGridModel *model = m_grid->gridModel();
    const int left = leftEdge();
    const QRect area(left, 0, width() - left, height());
    QColor line = palette().color(QPalette::Mid);
    p.setPen(line);
    p.drawLine(rect().topLeft(), rect().topRight());
    // The note is drawn before the clip is set, because it starts at x 4, which may lie left of
    // the viewport's edge.
    if (const QRect box = noteRect(); !box.isEmpty()) {
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(box, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine,
                   fontMetrics().elidedText(m_note, Qt::ElideRight, box.width()));
        p.setPen(line);
    }
    // From here on a partly scrolled column cannot paint over the space left of the viewport.
    p.setClipRect(area);
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        const QRect r = cellRect(logical);
        if (r.isEmpty() || !r.intersects(area))
            continue;
        const QString t = model->footerText(logical);
        if (t.isEmpty())
            continue;
        const QRect box = r.adjusted(1, 2, -2, -2);
        p.setPen(line);
        p.drawRect(box);
        p.setPen(palette().color(QPalette::ButtonText));
        const Qt::Alignment horizontal = model->alignment(logical) & Qt::AlignHorizontal_Mask;
        p.setFont(textFont(logical));
        p.drawText(textRect(r), int(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine, t);
        // textFont() may have returned a reduced font, which must not carry over to the next cell.
        p.setFont(font());
    }
}

// Leaves 9 pixels less than the cell's width: a 100-pixel cell has 91 for its text. textFont()
// measures against this same rectangle, so both must change together.
QRect DBGridFooter::textRect(const QRect &cell) { return cell.adjusted(4, 2, -5, -2); }

QFont DBGridFooter::textFont(int column) const
{
    const QString t = text(column);
    const int room = textRect(cellRect(column)).width();
    QFont f = font();
    const int wide = fontMetrics().horizontalAdvance(t);
    if (t.isEmpty() || room <= 0 || wide <= room)
        return f;
    // Down in steps to what fits, no smaller than a third of the size.
    const qreal size = f.pointSizeF() > 0 ? f.pointSizeF() : QFontInfo(f).pointSizeF();
    // The first try is the proportional size: 9 points, 80 pixels of text and 60 of room start at
    // 6.75. Widths do not scale exactly, hence the measuring and the quarter-point steps.
    for (qreal s = size * room / wide; s >= size / 3; s -= 0.25) {
        f.setPointSizeF(s);
        if (QFontMetrics(f).horizontalAdvance(t) <= room)
            return f;
    }
    return f;
}

} // namespace tavo
