/*
 * Looks names up in folder listings; spellings are matched on their NFC forms, so composed and
 * decomposed accents compare equal.
 */
#include "FolderNames.h"

#include <QDir>
#include <QFileInfo>

namespace tavo {

namespace {

bool isAscii(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

QString NameOnDisk(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    // A plain ASCII name has no other form: no need to read the folder on every write.
    if (isAscii(name) || QFileInfo::exists(dir.filePath(name)))
        return name;
    const QString wanted = name.normalized(QString::NormalizationForm_C);
    // Hidden and system files count too, or a write under the other spelling could leave two
    // files. Sorting keeps the first match stable; a missing folder lists nothing, so the given
    // name comes back.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries)
        if (entry != name && entry.normalized(QString::NormalizationForm_C) == wanted)
            return entry;
    return name;
}

QStringList FilesEndingWith(const QString &folder, const QString &suffix)
{
    QStringList out;
    const QStringList entries = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString &entry : entries)
        if (entry.endsWith(suffix, Qt::CaseInsensitive))
            out << entry;
    return out;
}

} // namespace tavo
