#pragma once
// A small proposal in the window for the large-lot features: lot 1 with an unpriced
// item and a price above the maximum, lot 2 with a missing brand and a price of 0.
#include "ProposalFixture.h"

#include "app/UPrincipal.h"
#include "platform/DBGrid.h"
#include "platform/DBGridModel.h"
#include "platform/ScriptedMessageBoxes.h"
#include "Poll.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

#include <memory>

namespace largelot {

inline QVariantMap extra(const QVariant &price, const QVariant &brand, double maximum = 100)
{
    QVariantMap m{{QStringLiteral("VALORMAXIMO"), maximum}};
    if (price.isValid())
        m.insert(QStringLiteral("VALORPROPOSTA"), price);
    if (brand.isValid())
        m.insert(QStringLiteral("OBSPROPOSTA"), brand);
    return m;
}

// Rows in the sheet's order: 0 (1,1) 10 "Acme"; 1 (1,2) no price "Beta"; 2 (1,3) 30 above
// the maximum 20, "Gama"; 3 (2,1) 5 without brand; 4 (2,2) 0 "Delta".
inline QList<QVariantMap> problemItems()
{
    using fixture::Item;
    QList<QVariantMap> rows{Item(1, 1, QStringLiteral("Caneta azul"), 2, extra(10.0, QStringLiteral("Acme"))),
                            Item(1, 2, QStringLiteral("Lápis preto"), 3, extra(QVariant(), QStringLiteral("Beta"))),
                            Item(1, 3, QStringLiteral("Borracha"), 1, extra(30.0, QStringLiteral("Gama"), 20)),
                            Item(2, 1, QStringLiteral("Caderno"), 4, extra(5.0, QVariant())),
                            Item(2, 2, QStringLiteral("Régua"), 1, extra(0.0, QStringLiteral("Delta")))};
    rows[0].insert(fixture::Supplier());
    rows[0].insert(QStringLiteral("VALIDAMARCAESP"), true);
    rows[0].insert(QStringLiteral("FORMAAPURACAO"), QStringLiteral("G"));
    return rows;
}

// Every item priced and with a brand.
inline QList<QVariantMap> cleanItems(int count = 4)
{
    QList<QVariantMap> rows;
    for (int i = 0; i < count; ++i)
        rows << fixture::Item(1 + i / 2, 1 + i % 2, QStringLiteral("Item %1").arg(i + 1), 1,
                              extra(1.0 + i, QStringLiteral("Marca %1").arg(i + 1)));
    rows[0].insert(fixture::Supplier());
    rows[0].insert(QStringLiteral("VALIDAMARCAESP"), true);
    rows[0].insert(QStringLiteral("FORMAAPURACAO"), QStringLiteral("G"));
    return rows;
}

struct Window {
    fixture::Folder folder;
    tavo::ScriptedMessageBoxes boxes;
    std::unique_ptr<tavo::TFrm_Principal> w;
    // `options`, when given, are the rows of a technical file beside it.
    explicit Window(const QList<QVariantMap> &rows, const QList<QVariantMap> &options = {})
    {
        folder.comercial(rows);
        if (!options.isEmpty())
            folder.tecnica(options);
        w = std::make_unique<tavo::TFrm_Principal>(folder.dir.path());
        if (!poll::started(*w) || !poll::active(w.get()))
            qWarning("window not active");
        boxes.clear();
    }
    tavo::RecordSet &com() { return *w->proposal()->QComercial; }
    tavo::DBGrid *grid() { return w->Grid; }
    int col(const char *name) { return grid()->columnIndex(QString::fromLatin1(name)); }
    QVariant value(int row, const char *field) { return com().ValueAt(row, com().FieldByName(QString::fromLatin1(field))->Index()); }
    int writes() { return w->proposal()->WriteCount(); }
    QVariant stored(int row, const char *field)
    {
        tavo::Proposal reread(folder.dir.path());
        reread.LoadFile(*reread.QComercial, tavo::files::Comercial);
        return reread.QComercial->ValueAt(row, reread.QComercial->FieldByName(QString::fromLatin1(field))->Index());
    }
    QPoint centre(int row, const char *column)
    {
        return grid()->visualRect(grid()->gridModel()->index(row, col(column))).center();
    }
    void click(int row, const char *column)
    {
        grid()->scrollTo(grid()->gridModel()->index(row, col(column)));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, centre(row, column));
    }
    // Types key by key into a cell of the sheet and leaves it with Tab, as a supplier does.
    void type(int row, const char *column, const QString &text)
    {
        click(row, column);
        auto *ed = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(ed);
        ed->selectAll();
        QTest::keyClicks(ed, text);
        QTest::keyClick(ed, Qt::Key_Tab);
    }
    void trigger(const char *action)
    {
        QAction *a = w->findChild<QAction *>(QString::fromLatin1(action));
        QVERIFY2(a, action);
        a->trigger();
    }
    // Presses the keys of an action where the focus is, as a supplier does.
    void press(const QKeySequence &keys)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
        QTest::keySequence(target, keys);
    }
};

} // namespace largelot
