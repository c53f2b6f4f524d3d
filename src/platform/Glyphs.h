#pragma once
// The 16 x 16 pictures of the command buttons, drawn here, and the greyed
// copies shown while a button is disabled.
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace tavo::Glyphs {

constexpr int Size = 16;

QPixmap floppy();      // save
QPixmap cancel();      // red cross over an exclamation mark
QPixmap wasteBin();    // delete
QPixmap magnifier();   // search
QPixmap printer();     // save and print
QPixmap door();        // close

// Grey, lighter copy for the disabled state; transparency kept.
QImage greyed(const QImage &picture);
// Pictures made with a background colour: the colour of the bottom-left
// pixel becomes transparent everywhere.
QImage withTransparentBottomLeft(const QImage &picture);
// Normal picture and its greyed copy for the Disabled mode.
QIcon icon(const QPixmap &picture);

} // namespace tavo::Glyphs
