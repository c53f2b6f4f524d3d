#pragma once
// Names of files in a folder as the disk spells them.
#include <QString>
#include <QStringList>

namespace tavo {

// The name under which `name` is in `folder`: `name` itself when a file has that
// exact name, else the first entry whose name is the same text in another Unicode
// form ("Cotação.xml" with its "ç" and "ã" decomposed, as some systems copy it),
// else `name`. Writes go back under the name found, so the body finds its file.
QString NameOnDisk(const QString &folder, const QString &name);

// The names of the files of `folder` that end in `suffix` (letter case aside), sorted.
QStringList FilesEndingWith(const QString &folder, const QString &suffix);

} // namespace tavo
