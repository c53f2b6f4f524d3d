#pragma once
// The footer strip of a data-aware grid: one cell under each shown column,
// kept under its column through resizing, moving, hiding and scrolling.
#include <QWidget>

namespace tavo {

class DBGrid;

class DBGridFooter : public QWidget {
    Q_OBJECT
public:
    explicit DBGridFooter(DBGrid *grid);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Where the cell of a model column is drawn, in footer coordinates; empty when hidden.
    QRect cellRect(int column) const;
    QString text(int column) const;
    // The font a sum is drawn in: the footer's, made smaller where the sum is wider than its
    // cell, since a number cut at one side would read as another number.
    QFont textFont(int column) const;
    // The model column whose footer cell holds `pos`; -1 when none.
    int columnAt(const QPoint &pos) const;

    // A line of free text on the left of the strip, up to the first sum; cut with an
    // ellipsis where the sums leave less room (the whole text is the tool tip).
    const QString &note() const { return m_note; }
    void setNote(const QString &note);
    // Where the note is drawn; empty when there is no room.
    QRect noteRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QRect textRect(const QRect &cell);  // inside the frame of a cell
    int leftEdge() const;   // x of the viewport's left side in footer coordinates
    DBGrid *m_grid;
    QString m_note;
};

} // namespace tavo
