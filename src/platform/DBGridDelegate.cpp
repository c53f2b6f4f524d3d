#include "DBGridDelegate.h"

#include "DBGrid.h"

#include "DBGridModel.h"
#include "data/FieldFormat.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QLocale>
#include <QKeyEvent>
#include <QPlainTextEdit>

namespace tavo {

namespace {

const char *const kKind = "tavoEditorKind";
const char *const kOriginal = "tavoEditorText";

QString plainText(const Field *f, const QVariant &v)
{
    return Field::TextOf(f ? f->DataType() : FieldType::String, v);
}
} // namespace

namespace {

// The numeric keypad's decimal key types the regional decimal point, whatever sign
// the keyboard layout puts on it.
class KeypadDecimal : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if ((key->modifiers() & Qt::KeypadModifier)
                && (key->key() == Qt::Key_Period || key->key() == Qt::Key_Comma || key->key() == Qt::Key_Delete)
                && !key->text().isEmpty()) {
                if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
                    edit->insert(QLocale().decimalPoint());
                    return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// ---------------------------------------------------------------- CurrencyValidator

void CurrencyValidator::separators(const QString &input, QString *point, QString *group)
{
    // With both signs typed, the last one is the decimal point whatever the regional
    // settings say: "1.234,56" and "1,234.56" are the same price.
    const qsizetype dot = input.lastIndexOf(u'.');
    const qsizetype comma = input.lastIndexOf(u',');
    if (dot >= 0 && comma >= 0) {
        *point = dot > comma ? QStringLiteral(".") : QStringLiteral(",");
        *group = dot > comma ? QStringLiteral(",") : QStringLiteral(".");
        return;
    }
    const QLocale loc;
    *point = loc.decimalPoint();
    *group = loc.groupSeparator();
}

QValidator::State CurrencyValidator::validate(QString &input, int &) const
{
    if (input.isEmpty())
        return Acceptable;
    const QLocale loc;
    QString point, group;
    separators(input, &point, &group);
    const QString minus = loc.negativeSign();
    int i = input.startsWith(minus) ? int(minus.size()) : 0;
    int decimals = -1;  // -1: no decimal point yet
    bool digits = false;
    // Group separators count only between whole groups of three digits: "12.50" is no
    // twelve hundred and fifty, it is a decimal point typed as the other sign.
    int run = 0;          // digits since the last separator
    bool grouped = false; // a separator seen in the integer part
    bool groupsOk = true;
    while (i < input.size()) {
        if (input[i].isDigit()) {
            digits = true;
            if (decimals >= 0 && ++decimals > m_decimals)
                return couldBeGrouped(input) ? Intermediate : Invalid;
            if (decimals < 0)
                ++run;
            ++i;
        } else if (input.mid(i).startsWith(point)) {
            if (decimals >= 0 || m_decimals == 0)
                return couldBeGrouped(input) ? Intermediate : Invalid;
            if (grouped && run != 3)
                groupsOk = false;
            decimals = 0;
            i += int(point.size());
        } else if (decimals < 0 && !group.isEmpty() && input.mid(i).startsWith(group)) {
            if (run == 0 || run > 3 || (grouped && run != 3))
                groupsOk = false;
            grouped = true;
            run = 0;
            i += int(group.size());
        } else {
            return Invalid;
        }
    }
    if (decimals < 0 && grouped && run != 3)
        groupsOk = false;
    double v;
    return digits && groupsOk && parse(input, &v) ? Acceptable : Intermediate;
}

void CurrencyValidator::fixup(QString &input) const
{
    // A lone group separator not followed by a group of three is the decimal point the
    // supplier meant: "12.50" is 12,50 and "1.5" is 1,5.
    const QLocale loc;
    const QString point = loc.decimalPoint();
    const QString group = loc.groupSeparator();
    if (group.isEmpty() || input.contains(point) || m_decimals == 0)
        return;
    const int at = int(input.lastIndexOf(group));
    if (at < 0 || input.indexOf(group) != at)
        return;
    const int after = int(input.size()) - at - int(group.size());
    if (after == 3 || after == 0 || after > m_decimals)
        return;
    input.replace(at, group.size(), point);
}

bool CurrencyValidator::parse(const QString &text, double *value)
{
    const QLocale loc;
    QString t = text.trimmed();
    QString point, group;
    separators(t, &point, &group);
    if (!group.isEmpty())
        t.remove(group);
    if (t.isEmpty())
        return false;
    bool ok = false;
    if (point == loc.decimalPoint()) {
        *value = loc.toDouble(t, &ok);
    } else {
        t.replace(point, QStringLiteral("."));
        t.replace(loc.negativeSign(), QStringLiteral("-"));
        *value = QLocale::c().toDouble(t, &ok);
    }
    return ok;
}

bool CurrencyValidator::couldBeGrouped(const QString &input)
{
    // "1,234,5" under Brazilian settings may still become "1,234,567.50": its one sign,
    // typed more than once, then only groups thousands. Whole groups of three between
    // the signs, a group of at most three being typed after the last.
    const bool dot = input.contains(u'.'), comma = input.contains(u',');
    if (dot == comma)
        return false;
    QString t = input;
    if (t.startsWith(QLocale().negativeSign()))
        t.remove(0, QLocale().negativeSign().size());
    const QStringList parts = t.split(dot ? u'.' : u',');
    for (int i = 0; i < parts.size(); ++i) {
        const QString &p = parts[i];
        for (QChar c : p)
            if (!c.isDigit())
                return false;
        const bool first = i == 0, last = i == parts.size() - 1;
        if (first ? (p.isEmpty() || p.size() > 3) : last ? p.size() > 3 : p.size() != 3)
            return false;
    }
    return parts.size() > 2;
}

bool CurrencyValidator::readsAsTyped(const QString &text) const
{
    QString t = text;
    int pos = 0;
    if (validate(t, pos) == Acceptable)
        return true;
    fixup(t);
    return validate(t, pos) == Acceptable;
}

QString CurrencyValidator::editText(double value, int decimals)
{
    QLocale loc;
    loc.setNumberOptions(loc.numberOptions() | QLocale::OmitGroupSeparator);
    return loc.toString(value, 'f', decimals);
}

// ---------------------------------------------------------------- DBGridDelegate

DBGridDelegate::DBGridDelegate(DBGridModel *model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model) {}

QWidget *DBGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const DBGridColumn *c = m_model->column(index.column());
    const DBGridEditor kind = c ? c->editor() : DBGridEditor::Text;
    QWidget *w = nullptr;
    switch (kind) {
    case DBGridEditor::Memo: {
        auto *memo = new QPlainTextEdit(parent);
        memo->setReadOnly(true);
        memo->setFrameShape(QFrame::NoFrame);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        w = memo;
        break;
    }
    case DBGridEditor::Currency: {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setValidator(new CurrencyValidator(c->decimals(), edit));
        edit->installEventFilter(new KeypadDecimal(edit));
        w = edit;
        break;
    }
    case DBGridEditor::Text: {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        const Field *f = m_model->field(index.column());
        if (f && f->DataType() == FieldType::String && f->Size() > 0)
            edit->setMaxLength(f->Size());
        edit->setAlignment(m_model->alignment(index.column()) & Qt::AlignHorizontal_Mask);
        w = edit;
        break;
    }
    }
    w->setProperty(kKind, int(kind));
    return w;
}

bool DBGridDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Only these reach the checks below: the editor's other events (paints, moves) pass at once.
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::FocusOut)
        return QStyledItemDelegate::eventFilter(object, event);
    auto *edit = qobject_cast<QLineEdit *>(object);
    if (edit && event->type() == QEvent::ShortcutOverride && !keysLeftWhenUntouched.isEmpty()) {
        QVariant typed;
        const QKeySequence pressed(static_cast<QKeyEvent *>(event)->keyCombination());
        if (keysLeftWhenUntouched.contains(pressed) && !editedValue(edit, &typed)) {
            emit closeEditor(edit, RevertModelCache);
            return true;  // not taken by the editor: the shortcut goes on to the window
        }
    }
    auto *grid = qobject_cast<DBGrid *>(parent());
    if (edit && grid && DBGridEditor(edit->property(kKind).toInt()) == DBGridEditor::Currency) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !grid->acceptEditorValue())
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            QWidget *now = QApplication::focusWidget();
            if (now == edit || edit->isAncestorOf(now))
                return QStyledItemDelegate::eventFilter(object, event);
            // A box, another window or the sheet itself (whose move checks the typing)
            // takes the focus: the editor stays open with what is typed.
            if (!now || now->window() != edit->window() || now == grid || grid->isAncestorOf(now))
                return true;
            // Another control of the window: a refused typing keeps its cell, with its
            // message; an accepted one is stored even where the validator would drop it.
            if (grid->acceptEditorValue()) {
                emit commitData(edit);
                emit closeEditor(edit, NoHint);
            }
            return true;
        }
        // A currency text that cannot be read as a number would be dropped without a word
        // on Tab: it goes to the field instead, whose check refuses it with its message.
        const auto *validator = qobject_cast<const CurrencyValidator *>(edit->validator());
        const bool unreadable = validator && !edit->text().trimmed().isEmpty() && !validator->readsAsTyped(edit->text());
        if (unreadable && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                emit commitData(edit);
                emit closeEditor(edit, key == Qt::Key_Tab ? EditNextItem : EditPreviousItem);
                return true;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void DBGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The row is shown again on every change of the record (a field written by
    // code, a cancelled post): what the user typed stays in the editor.
    QVariant typed;
    if (editor->property(kOriginal).isValid() && editedValue(editor, &typed))
        return;
    const QVariant v = index.data(Qt::EditRole);
    const DBGridColumn *c = m_model->column(index.column());
    QString text;
    switch (DBGridEditor(editor->property(kKind).toInt())) {
    case DBGridEditor::Memo:
        text = index.data(Qt::DisplayRole).toString();
        static_cast<QPlainTextEdit *>(editor)->setPlainText(text);
        break;
    case DBGridEditor::Currency:
        text = v.isValid() ? CurrencyValidator::editText(v.toDouble(), c ? c->decimals() : 2) : QString();
        static_cast<QLineEdit *>(editor)->setText(text);
        break;
    case DBGridEditor::Text:
        text = plainText(m_model->field(index.column()), v);
        static_cast<QLineEdit *>(editor)->setText(text);
        break;
    }
    editor->setProperty(kOriginal, text);
}

bool DBGridDelegate::editedValue(QWidget *editor, QVariant *value) const
{
    const auto kind = DBGridEditor(editor->property(kKind).toInt());
    if (kind == DBGridEditor::Memo)
        return false;
    const QString text = static_cast<QLineEdit *>(editor)->text();
    if (text == editor->property(kOriginal).toString())
        return false;
    if (kind == DBGridEditor::Currency) {
        double d;
        QString t = text;
        const auto *validator = qobject_cast<const CurrencyValidator *>(static_cast<QLineEdit *>(editor)->validator());
        if (validator && !t.trimmed().isEmpty()) {
            int pos = 0;
            if (!validator->readsAsTyped(t))
                t = QString();  // not a number as typed: the text goes to the field as it is
            else if (validator->validate(t, pos) != QValidator::Acceptable)
                validator->fixup(t);
        }
        if (text.trimmed().isEmpty())
            *value = QVariant();
        else if (!t.isEmpty() && CurrencyValidator::parse(t, &d))
            *value = d;
        else
            *value = text;  // let the field refuse it with its own message
        return true;
    }
    *value = text.isEmpty() ? QVariant() : QVariant(text);
    return true;
}

void DBGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    QVariant value;
    if (editedValue(editor, &value))
        model->setData(index, value, Qt::EditRole);
}

namespace {

int textMargin(const QStyleOptionViewItem &opt)
{
    const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
}

int textFlags(const QStyleOptionViewItem &opt, bool wrap)
{
    return int(opt.displayAlignment) | (wrap ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine));
}

} // namespace

void DBGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                 : (opt.state & QStyle::State_Active)  ? QPalette::Normal
                                                                       : QPalette::Inactive;
    // A cell with a colour of its own (a warning) keeps it when selected, or the warning
    // would vanish from the very cell just typed in; the selection is then a frame.
    const bool framedSelection = (opt.state & QStyle::State_Selected) && index.data(Qt::BackgroundRole).canConvert<QBrush>();
    if (framedSelection)
        opt.state &= ~QStyle::State_Selected;
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);   // background, selection, focus
    if (framedSelection) {
        painter->save();
        painter->setPen(QPen(opt.palette.color(group, QPalette::Highlight), kSelectionFrame, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(opt.rect).adjusted(kSelectionFrame / 2.0, kSelectionFrame / 2.0, -kSelectionFrame / 2.0, -kSelectionFrame / 2.0));
        painter->restore();
    }
    if (text.isEmpty())
        return;
    const int margin = textMargin(opt);
    const QRect r = opt.rect.adjusted(margin, kTextPadding, -margin, -kTextPadding);
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    const bool wrap = opt.features & QStyleOptionViewItem::WrapText;
    const QString shown = wrap || opt.textElideMode == Qt::ElideNone
                              ? text
                              : painter->fontMetrics().elidedText(text, opt.textElideMode, r.width());
    painter->drawText(r, textFlags(opt, wrap), shown);
    painter->restore();
}

QSize DBGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const int margin = textMargin(opt);
    const QFontMetrics fm(opt.font);
    const bool wrap = (opt.features & QStyleOptionViewItem::WrapText) && option.rect.width() > 2 * margin;
    const QRect bounds(0, 0, wrap ? option.rect.width() - 2 * margin : 1 << 20, 1 << 20);
    const QRect used = opt.text.isEmpty() ? QRect() : fm.boundingRect(bounds, textFlags(opt, wrap), opt.text);
    return {used.width() + 2 * margin, std::max(used.height(), fm.height()) + 2 * kTextPadding};
}

void DBGridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

} // namespace tavo
