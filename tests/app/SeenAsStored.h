#pragma once
// The window of the "seen as stored" suites: what the supplier sees in it is what the
// record sets and the files hold. A proposal folder, the window on it, scripted boxes.
#include "ProposalFixture.h"

#include "app/UPrincipal.h"
#include "platform/Application.h"
#include "platform/DBGrid.h"
#include "platform/DBGridModel.h"
#include "platform/ScriptedMessageBoxes.h"
#include "technical/TechnicalOptions.h"
#include "Poll.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include <memory>

namespace seen {

using namespace tavo;
using fixture::Item;
using fixture::Option;

inline QList<QVariantMap> items(const QVariantMap &first = fixture::Supplier())
{
    QList<QVariantMap> rows = {Item(1, 1, QStringLiteral("Caneta azul")), Item(1, 2, QStringLiteral("Lápis preto")),
                               Item(2, 1, QStringLiteral("Caderno"))};
    rows[0].insert(first);
    return rows;
}

// Technical item 1 has three options, the second marked; technical item 2 one option.
inline QList<QVariantMap> options()
{
    return {Option(1, 1, 1, 1, 1), Option(1, 1, 1, 1, 2, QStringLiteral("S")), Option(1, 1, 1, 1, 3),
            Option(1, 1, 1, 2, 1)};
}

struct Window {
    fixture::Folder folder;
    std::unique_ptr<ScriptedMessageBoxes> boxes = std::make_unique<ScriptedMessageBoxes>();
    std::unique_ptr<TFrm_Principal> w;
    void open()
    {
        w = std::make_unique<TFrm_Principal>(folder.dir.path());
        QVERIFY(poll::started(*w));
    }
    RecordSet &com() { return *w->proposal()->QComercial; }
    RecordSet &cab() { return *w->proposal()->QCabecalho; }
    RecordSet &tec() { return *w->proposal()->QTecnica; }
    QList<QRadioButton *> buttons() const { return w->technical()->optionButtons(); }
    QRadioButton *button(const QString &name) const
    {
        for (QRadioButton *b : buttons())
            if (b->objectName() == name)
                return b;
        return nullptr;
    }
    // Ticks on screen, as "x1:0 x2:1".
    QString screen() const
    {
        QStringList l;
        for (QRadioButton *b : buttons())
            l << b->objectName() + QLatin1Char(':') + QLatin1Char(b->isChecked() ? '1' : '0');
        return l.join(QLatin1Char(' '));
    }
    // MARCADA of the shown options, in the same form.
    QString stored()
    {
        RecordSet &t = tec();
        QStringList l;
        for (t.First(); !t.Eof(); t.Next())
            l << QStringLiteral("x") + t.FieldByName(QStringLiteral("PONTUACAO"))->AsString() + QLatin1Char(':')
                     + QLatin1Char(t.FieldByName(QStringLiteral("MARCADA"))->AsString() == QLatin1String("S") ? '1' : '0');
        return l.join(QLatin1Char(' '));
    }
    void pickTechnicalItem(int index)
    {
        w->ComboBox4->setCurrentIndex(index);
        emit w->ComboBox4->activated(index);
    }
};

// Types into the "Valor Unitário" cell of a row and leaves it with Tab.
inline void typePrice(Window &t, int row, const QString &typed)
{
    DBGrid *g = t.w->Grid;
    const QModelIndex index = g->gridModel()->index(row, g->columnIndex(QStringLiteral("tvVALORPROPOSTA")));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(index).center());
    auto *ed = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(ed);
    ed->selectAll();
    QTest::keyClicks(ed, typed);
    QTest::keyClick(ed, Qt::Key_Tab);
}

// The regional settings of the test, for one test function.
struct Regional {
    explicit Regional(const QLocale &l) { QLocale::setDefault(l); }
    ~Regional() { Application::setTestLocale(); }
};

inline void click(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

} // namespace seen
