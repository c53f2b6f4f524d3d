#include "FlatButton.h"

#include "Glyphs.h"

namespace tavo {

FlatButton::FlatButton(QWidget *parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    // Clicking a command must leave the focus in the control being edited.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(Glyphs::Size, Glyphs::Size));
}

FlatButton::FlatButton(const QPixmap &glyph, const QString &hint, QWidget *parent)
    : FlatButton(parent)
{
    setGlyph(glyph);
    setHint(hint);
}

void FlatButton::setGlyph(const QPixmap &glyph)
{
    setIcon(Glyphs::icon(glyph));
}

} // namespace tavo
