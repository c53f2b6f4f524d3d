#pragma once
// A flat picture button: raised only under the mouse, never takes the focus,
// shows its hint when the mouse rests on it, greys its picture when disabled.
#include <QPixmap>
#include <QToolButton>

namespace tavo {

class FlatButton : public QToolButton {
    Q_OBJECT
public:
    explicit FlatButton(QWidget *parent = nullptr);
    FlatButton(const QPixmap &glyph, const QString &hint, QWidget *parent = nullptr);

    // 16 x 16 picture; its bottom-left pixel's colour is transparent.
    void setGlyph(const QPixmap &glyph);
    void setHint(const QString &hint) { setToolTip(hint); }
    QString hint() const { return toolTip(); }
};

} // namespace tavo
