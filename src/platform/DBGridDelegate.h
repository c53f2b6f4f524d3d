#pragma once
// Cell editors of the data-aware grid: text, read-only memo and currency.
#include <QKeySequence>
#include <QList>
#include <QStyledItemDelegate>
#include <QValidator>

namespace tavo {

class DBGridModel;

// A number with at most `decimals` decimals in the regional format; group
// separators may be typed and are ignored.
class CurrencyValidator : public QValidator {
    Q_OBJECT
public:
    CurrencyValidator(int decimals, QObject *parent = nullptr) : QValidator(parent), m_decimals(decimals) {}
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    // The number of an accepted text; false for an empty or invalid one.
    static bool parse(const QString &text, double *value);
    // How the editor shows a stored value.
    static QString editText(double value, int decimals);
    // The decimal point and the thousands separator of a typed text: the regional ones,
    // unless both "." and "," are in it, when the last one is the decimal point.
    static void separators(const QString &input, QString *point, QString *group);
    // A text with one separator typed twice that may still turn out to group thousands.
    static bool couldBeGrouped(const QString &input);
    // Whether the text is a number as it stands or once fixed up.
    bool readsAsTyped(const QString &text) const;

private:
    int m_decimals;
};

class DBGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DBGridDelegate(DBGridModel *model, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool eventFilter(QObject *object, QEvent *event) override;

    // Text is laid out once per cell here, where the style would lay it out three
    // times (size, layout, elision); sizeHint() measures it the same way, so that
    // a measured row shows its text whole.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    static constexpr int kTextPadding = 1;   // above and below the text of a cell
    static constexpr int kSelectionFrame = 2; // pixels of the frame of a selected cell that keeps its colour

    // The value the user typed into `editor`; false when its text was not touched
    // (a currency text shows fewer decimals than may be stored) or it never writes.
    bool editedValue(QWidget *editor, QVariant *value) const;

    // Key combinations that an editor with nothing typed in it leaves to the window's
    // commands (undo of what is stored): it closes, and the window's shortcut runs.
    QList<QKeySequence> keysLeftWhenUntouched;

private:
    DBGridModel *m_model;
};

} // namespace tavo
