/*
 * Drives the real message boxes and their scripted replacement through the calls a program makes.
 * For a real box a test first queues a zero timer and then opens the box, which blocks in its own
 * event loop; that loop runs the callback, which finds the active modal box, copies what it shows
 * into locals and answers it. The checks come after the call has returned. The scripted test swaps
 * the shared instance for the length of a block, feeds it queued answers and reads back the list
 * of boxes it recorded.
 */
#include "platform/MessageBoxes.h"
#include "platform/ScriptedMessageBoxes.h"

#include <QtTest>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace tavo;

namespace {
// Names the call a table row makes. The three Confirm values lead to the same confirm() call and
// differ only in how the row answers it.
enum Call { Warning, Notice, Information, ConfirmYes, ConfirmNo, ConfirmEscape, Error };
}
Q_DECLARE_METATYPE(Call)

class TestMessageBoxes : public QObject {
    Q_OBJECT
private slots:
    void realBoxes_data();
    void realBoxes();
    void realChoice_data();
    void realChoice();
    void scripted();
    void aCarriageReturnBreaksTheLine_data();
    void aCarriageReturnBreaksTheLine();
};

// An empty press means Escape: no button has an empty label, so realBoxes finds no target and
// sends the key. For the calls that return nothing, answer is false, the value got starts with.
void TestMessageBoxes::realBoxes_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("answer");

    const QStringList ok{QStringLiteral("OK")};
    const QStringList yesNo{QStringLiteral("Sim"), QStringLiteral("Não")};
    QTest::newRow("warning") << Warning << "Atenção" << int(QMessageBox::Warning) << ok << "OK" << false;
    QTest::newRow("notice") << Notice << "Aviso" << int(QMessageBox::NoIcon) << ok << "OK" << false;
    QTest::newRow("information") << Information << "Informação" << int(QMessageBox::Information) << ok << "OK" << false;
    QTest::newRow("confirm yes") << ConfirmYes << "Confirmação" << int(QMessageBox::Question) << yesNo << "Sim" << true;
    QTest::newRow("confirm no") << ConfirmNo << "Confirmação" << int(QMessageBox::Question) << yesNo << "Não" << false;
    QTest::newRow("confirm escape") << ConfirmEscape << "Confirmação" << int(QMessageBox::Question) << yesNo << "" << false;
    QTest::newRow("error") << Error << "Quiravel" << int(QMessageBox::Critical) << ok << "OK" << false;
}

// The real boxes, looked at while they are up, then answered.
void TestMessageBoxes::realBoxes()
{
    QFETCH(Call, call);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(QString, press);
    QFETCH(bool, answer);

    // The markup is there to see that text() gives it back unchanged.
    const QString text = QStringLiteral("Preencha <b>o nome</b> do fornecedor.");
    QString seenCaption, seenText;
    // NoIcon is 0, so the start value has to be something else, or a box that was not found could
    // pass the notice row.
    int seenIcon = -1;
    QStringList seenButtons;
    // Must be queued before the call below, which does not return until the box is answered. The
    // captured locals outlive the callback, as it runs inside that call.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seenCaption = box->windowTitle();
        seenText = box->text();
        seenIcon = box->icon();
        QPushButton *target = nullptr;
        for (QAbstractButton *b : box->buttons()) {
            seenButtons << b->text();
            if (b->text() == press)
                target = qobject_cast<QPushButton *>(b);
        }
        if (target)
            target->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });

    QtMessageBoxes real;
    bool got = false;
    switch (call) {
    // warning() takes no caption, so the expected one has to come from the box itself; the other
    // calls are handed theirs.
    case Warning: real.warning(nullptr, text); break;
    case Notice: real.notice(nullptr, caption, text); break;
    case Information: real.information(nullptr, caption, text); break;
    case ConfirmYes:
    case ConfirmNo:
    case ConfirmEscape: got = real.confirm(nullptr, caption, text); break;
    case Error: real.error(nullptr, caption, text); break;
    }

    // Compared here and not in the callback: a failed QCOMPARE only returns from the function it
    // stands in, which there would leave the box up and the call blocked.
    QCOMPARE(seenCaption, caption);
    QCOMPARE(seenText, text);
    QCOMPARE(seenIcon, icon);
    // Only the set of labels counts here, so both lists are sorted. realChoice does compare the
    // order.
    std::sort(seenButtons.begin(), seenButtons.end());
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(seenButtons, buttons);
    QCOMPARE(got, answer);
}

// The keys go to the open box one after the other; answer is the position in the list of choices,
// or -1 when the user gives up.
void TestMessageBoxes::realChoice_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("answer");
    QTest::newRow("enter takes the first") << QList<int>{Qt::Key_Return} << 0;
    QTest::newRow("tab to the second, space") << QList<int>{Qt::Key_Tab, Qt::Key_Space} << 1;
    QTest::newRow("tab to the second, enter") << QList<int>{Qt::Key_Tab, Qt::Key_Return} << 1;
    QTest::newRow("escape gives up") << QList<int>{Qt::Key_Escape} << -1;
}

// A choice among named buttons, made with the keyboard alone.
void TestMessageBoxes::realChoice()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, answer);
    const QStringList choices{QStringLiteral("Proposta Comercial"), QString::fromUtf8("Proposta Técnica")};
    QStringList seenButtons;
    QString seenCaption;
    int seenIcon = -1;
    bool leftOpen = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seenCaption = box->windowTitle();
        seenIcon = box->icon();
        for (QAbstractButton *b : box->buttons())
            seenButtons << b->text();
        QApplication::setActiveWindow(box);
        // Starting from the first button makes the key sequences definite: one Tab leads to the
        // second.
        box->buttons().first()->setFocus();
        // The focus is asked for again at each key, since Tab moves it. The box itself takes the
        // key when nothing has the focus.
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key(key));
        // A box the keys did not close fails the test instead of waiting.
        QTimer::singleShot(0, box, [box, &leftOpen] {
            // With box as its context, the timer is dropped if the box is destroyed first.
            // leftOpen keeps the fact that the box was closed by force, whatever choose() then
            // returns.
            if (box->isVisible()) {
                leftOpen = true;
                box->done(-2);
            }
        });
    });
    const int got = QtMessageBoxes().choose(nullptr, QStringLiteral("Gravar e Emitir"), QStringLiteral("Qual documento?"), choices);
    QCOMPARE(seenCaption, QStringLiteral("Gravar e Emitir"));
    QCOMPARE(seenIcon, int(QMessageBox::NoIcon));
    QCOMPARE(seenButtons, choices);
    QVERIFY(!leftOpen);
    QCOMPARE(got, answer);
}

void TestMessageBoxes::scripted()
{
    // Kept to see at the end that the same object is back in place.
    MessageBoxes *before = &MessageBoxes::instance();
    QVERIFY(dynamic_cast<QtMessageBoxes *>(before));
    {
        // In place from its construction to the end of the block, so callers that ask for the
        // instance get this one.
        ScriptedMessageBoxes boxes;
        QCOMPARE(&MessageBoxes::instance(), &boxes);
        // Two answers for the three confirm calls below, taken in this order.
        boxes.answers << true << false;
        QWidget w;
        int seenWhileUp = 0;
        // Called when the box is already on the list, so the first warning sees a count of 1.
        boxes.onShow = [&](const ScriptedMessageBoxes::Box &) { seenWhileUp = boxes.count(); };

        MessageBoxes &mb = MessageBoxes::instance();
        mb.warning(&w, QStringLiteral("CNPJ Inválido!"));
        QCOMPARE(seenWhileUp, 1);
        QVERIFY(mb.confirm(&w, QStringLiteral("Confirmação"), QStringLiteral("Zerar?")));
        QVERIFY(!mb.confirm(&w, QStringLiteral("Confirmação"), QStringLiteral("Zerar?")));
        QVERIFY(!mb.confirm(&w, QStringLiteral("Confirmação"), QStringLiteral("Zerar?"))); // queue empty: No
        mb.notice(nullptr, QStringLiteral("Aviso"), QStringLiteral("Informe o nome."));
        // Choices wait in a queue of their own, as positions in the list offered.
        boxes.choices << 1;
        const QStringList two{QStringLiteral("A"), QStringLiteral("B")};
        QCOMPARE(mb.choose(&w, QStringLiteral("Aviso"), QStringLiteral("Qual?"), two), 1);
        QCOMPARE(boxes.last().choices, two);
        QCOMPARE(mb.choose(&w, QStringLiteral("Aviso"), QStringLiteral("Qual?"), two), -1); // queue empty: Escape
        QCOMPARE(boxes.last().kind, ScriptedMessageBoxes::Kind::Choose);
        // Drops the two choose boxes. One warning, three confirms and one notice are left, which
        // makes 5 with the notice last.
        boxes.shown.removeLast();
        boxes.shown.removeLast();

        QCOMPARE(boxes.count(), 5);
        QCOMPARE(boxes.shown.at(0).kind, ScriptedMessageBoxes::Kind::Warning);
        QCOMPARE(boxes.shown.at(0).caption, MessageBoxes::warningCaption());
        QCOMPARE(boxes.shown.at(0).parent, &w);
        QCOMPARE(boxes.last().kind, ScriptedMessageBoxes::Kind::Notice);
        QCOMPARE(boxes.texts().first(), QStringLiteral("CNPJ Inválido!"));
    }
    QCOMPARE(&MessageBoxes::instance(), before);
}

// The three ways to break a line must give the same two lines; the pair of characters must not put
// an empty line between them.
void TestMessageBoxes::aCarriageReturnBreaksTheLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    const QString first = QStringLiteral("Erro ao salvar arquivo físico");
    const QString second = QStringLiteral("Não foi possível gravar \"Comercial.xml\"");
    QTest::newRow("carriage return") << first + QChar(13) + second << QStringList{first, second};
    QTest::newRow("carriage return and line feed") << first + QStringLiteral("\r\n") + second << QStringList{first, second};
    QTest::newRow("line feed") << first + QChar(10) + second << QStringList{first, second};
}

// What the label of the real box lays out, line by line.
void TestMessageBoxes::aCarriageReturnBreaksTheLine()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QStringList seen;
    int height = 0, lineHeight = 0;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // This is the name Qt gives the label with the main text. The label is needed because the
        // box could tell only its text, not the height it takes.
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            // Split at the line feed alone: a lone carriage return left in the text would give one
            // line, and one left before a line feed would stay at the end of the first.
            seen = label->text().split(QLatin1Char('\n'));
            height = label->height();
            lineHeight = label->fontMetrics().lineSpacing();
        }
        // Clicked even when the label was not found, so that the call returns and the checks below
        // can fail.
        box->buttons().first()->click();
    });
    QtMessageBoxes().error(nullptr, QStringLiteral("Quiravel"), text);
    QCOMPARE(seen, lines);
    // Two lines need twice the line spacing, so a label that holds both but lays them out in one
    // row fails.
    QVERIFY(height >= 2 * lineHeight);
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
