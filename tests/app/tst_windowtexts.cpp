// The window's texts are shown whole, and the dialogs' titles are their own.
#include "SeenAsStored.h"
#include "WidgetTestMain.h"

#include "data/Exceptions.h"

#include <QLabel>

using namespace seen;

class TestWindowTexts : public QObject {
    Q_OBJECT
private slots:
    void labelsShowTheirWholeText_data()
    {
        QTest::addColumn<int>("tipo");          // TIPO of the items: 1 a quotation
        QTest::addColumn<QString>("pessoa");
        QTest::newRow("commercial proposal, CNPJ") << 0 << "J";
        QTest::newRow("quotation, CPF") << 1 << "F";
    }
    void labelsShowTheirWholeText()
    {
        QFETCH(int, tipo);
        QFETCH(QString, pessoa);
        Window t;
        QList<QVariantMap> rows = items(fixture::Supplier(pessoa, QString()));
        for (QVariantMap &r : rows)
            r.insert(QStringLiteral("TIPO"), tipo);
        t.folder.comercial(rows);
        t.open();
        int seen = 0;
        for (QWidget *panel : {static_cast<QWidget *>(t.w->Panel1), static_cast<QWidget *>(t.w->Panel2), t.w->tabTecnica})
            for (QLabel *l : panel->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
                if (l == t.w->Label1 || l->wordWrap())
                    continue;
                ++seen;
                const int needed = l->fontMetrics().horizontalAdvance(l->text());
                QVERIFY2(needed <= l->contentsRect().width(),
                         qPrintable(QStringLiteral("%1 \"%2\": %3 px for %4").arg(l->objectName(), l->text())
                                        .arg(l->contentsRect().width()).arg(needed)));
                QVERIFY(l->fontMetrics().height() <= l->contentsRect().height());
            }
        QCOMPARE(seen, 13);
        // A right-aligned label keeps its right edge.
        QCOMPARE(t.w->findChild<QLabel *>("Label13")->geometry().right(), 147 + 85 - 1);
    }

    // The toolkit appends an explicitly set display name to every window title; the
    // program sets none, so "Aviso" or "Frm_Pesquisa" is the whole title on every platform.
    void dialogTitlesAreTheirOwn()
    {
        QCOMPARE(Application::programName(), QStringLiteral("Quiravel"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Quiravel"));
        QCoreApplication::setApplicationName(QStringLiteral("outro"));
        const QString followed = QGuiApplication::applicationDisplayName();
        Application::setProgramName(QStringLiteral("Quiravel"));
        QCOMPARE(followed, QStringLiteral("outro"));  // not set: only the name's fallback
        // The error box still names the program.
        ScriptedMessageBoxes boxes;
        Application::showException(std::make_exception_ptr(Exception(QStringLiteral("falha"))));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().caption, QStringLiteral("Quiravel"));
    }
};

QUIRAVEL_WIDGET_TEST_MAIN(TestWindowTexts)

#include "tst_windowtexts.moc"
