#pragma once
// The text of a PDF file as a reader finds it, by poppler's pdftotext (scripts/deps.sh
// installs it): a test of a printed document reads what the printed page says, not what
// the layout meant to put there.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace pdftext {

// Pages separated by form feeds, columns kept apart by blanks ("-layout"). Empty, with
// `error` set, when the text cannot be read.
inline QString Read(const QString &pdfPath, QString *error = nullptr)
{
#ifdef QUIRAVEL_PDFTOTEXT
    QProcess p;
    p.start(QStringLiteral(QUIRAVEL_PDFTOTEXT), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                 pdfPath, QStringLiteral("-")});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("pdftotext failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
#else
    if (error)
        *error = QStringLiteral("pdftotext was not found when the tests were configured: run scripts/deps.sh");
    Q_UNUSED(pdfPath);
    return {};
#endif
}

// Each page's text, blanks runs squeezed to one, so that a line reads as words.
inline QStringList Pages(const QString &text)
{
    QStringList pages = text.split(QChar(12));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString &p : pages) {
        QStringList lines = p.split(QLatin1Char('\n'));
        for (QString &l : lines)
            l = l.simplified();
        p = lines.join(QLatin1Char('\n'));
    }
    return pages;
}

} // namespace pdftext
