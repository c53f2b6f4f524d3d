/*
 * Binds a masked line edit and a pop-up calendar to one date field. The format from displayFormat
 * drives the rest: the mask is built from it, field values are shown in it and parseDate reads
 * typed text by its character positions, so these must stay in step. A date picked in the calendar
 * becomes text in the box, just like typing, and reaches the field when DBEdit writes it on
 * leaving the box or on a post. The outer widget forwards its data properties to the inner edit
 * and handles the opening and closing of the pop-up.
 */
#include "DBDateEdit.h"

#include "DBEdit.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavo {

namespace {

bool isFormatLetter(QChar c) { return c == u'd' || c == u'M' || c == u'y'; }

// One mask digit per format letter, so "dd/MM/yyyy" gives "99/99/9999;1; ". parseDate cuts the
// text at the format's positions and relies on this equal length.
QString dateMask(const QString &format)
{
    static const QString special = QStringLiteral("90AaLlCc#<>\\;");
    QString mask;
    for (QChar c : format) {
        if (isFormatLetter(c)) {
            mask += u'9';
        } else {
            // A separator that is itself a mask code gets a backslash, so that it stands for
            // itself.
            if (special.contains(c))
                mask += u'\\';
            mask += c;
        }
    }
    return mask + QStringLiteral(";1; ");
}

// A two-digit year lands within fifty years of today.
int fullYear(int year, int digits)
{
    // The count includes leading zeros: "0025" has four digits and stays the year 25, while "25"
    // is completed below.
    if (digits > 2)
        return year;
    const int now = QDate::currentDate().year();
    // With 2030 as the current year, 85 becomes 2085, which is past 2079, and so 1985; 40 stays
    // 2040. The second branch matters late in a century: in 2070, 10 becomes 2010 and then 2110.
    int y = now / 100 * 100 + year;
    if (y > now + 49)
        y -= 100;
    else if (y < now - 50)
        y += 100;
    return y;
}

} // namespace

// The box of the date edit: a masked edit bound to the date field.
class DateFieldEdit : public DBEdit {
public:
    explicit DateFieldEdit(QWidget *parent) : DBEdit(parent) { setBlankWhenEmpty(true); }

    // Enters a date as if it had been typed. The set has to accept editing first; when it refuses,
    // the box keeps its text.
    void pick(const QDate &date)
    {
        if (!link()->edit())
            return;
        setText(date.toString(DBDateEdit::displayFormat()));
        // Marks the text as not yet written; without it, leaving the box would show the field's
        // old value again.
        link()->setModified();
    }

protected:
    // The field's own edit mask is ignored: the regional format decides.
    QString maskFor(const Field &) const override { return dateMask(DBDateEdit::displayFormat()); }

    QString fieldText(const Field &field, bool) const override
    {
        const QDate d = field.AsDate();
        return d.isValid() ? d.toString(DBDateEdit::displayFormat()) : QString();
    }

    void writeField(Field &field) override
    {
        // A box without a digit is an empty date.
        if (std::none_of(text().cbegin(), text().cend(), [](QChar c) { return c.isDigit(); })) {
            field.SetAsDate(QDate());
            return;
        }
        // Invalid covers both a half-typed date and an impossible one such as 31/02. The exception
        // keeps the typing in the box: DBEdit::focusOutEvent shows the message and holds the focus
        // there.
        const QDate d = DBDateEdit::parseDate(text());
        if (!d.isValid())
            throw EConvertError(QStringLiteral("'%1' não é uma data válida").arg(text().trimmed()));
        field.SetAsDate(d);
    }

    // Searching the mask text lets the separators through, and a space may blank out a digit.
    bool acceptsCharacter(QChar c) const override
    {
        return (c >= u'0' && c <= u'9') || c == u' ' || editMaskText().contains(c);
    }
};

DBDateEdit::DBDateEdit(QWidget *parent)
    : QWidget(parent)
    , m_edit(new DateFieldEdit(this))
    , m_button(new QToolButton(this))
    , m_popup(new QFrame(this, Qt::Popup))
    , m_calendar(new QCalendarWidget(m_popup))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);

    m_button->setArrowType(Qt::DownArrow);
    // Clicking the arrow must not take the focus from the box, as that would write the field
    // before a date is picked.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setFixedWidth(18);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (isPopupVisible())
            hidePopup();
        else
            showPopup();
    });

    // Focus given to the whole widget lands in the inner edit, also when tabbing.
    setFocusPolicy(m_edit->focusPolicy());
    setFocusProxy(m_edit);
    m_edit->installEventFilter(this);
    // Looks at the outer onExit when the focus leaves, so it can be assigned after construction.
    m_edit->onExit = [this] {
        if (onExit)
            onExit();
    };

    m_popup->setFrameShape(QFrame::Box);
    auto *popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    popupLayout->addWidget(m_calendar);
    m_popup->installEventFilter(this);
    m_calendar->setFirstDayOfWeek(Qt::Sunday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    QTextCharFormat weekend = m_calendar->weekdayTextFormat(Qt::Saturday);
    weekend.setForeground(Qt::red);
    m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    // A mouse click arrives through the first signal, the Enter key through the second. A double
    // click may raise both, which enters the same date twice.
    connect(m_calendar, &QCalendarWidget::clicked, this, &DBDateEdit::picked);
    connect(m_calendar, &QCalendarWidget::activated, this, &DBDateEdit::picked);
}

DataSource *DBDateEdit::dataSource() const { return m_edit->dataSource(); }
void DBDateEdit::setDataSource(DataSource *source) { m_edit->setDataSource(source); }
QString DBDateEdit::dataField() const { return m_edit->dataField(); }
void DBDateEdit::setDataField(const QString &name) { m_edit->setDataField(name); }
Field *DBDateEdit::field() const { return m_edit->field(); }
bool DBDateEdit::isReadOnly() const { return m_edit->isReadOnly(); }
void DBDateEdit::setReadOnly(bool on) { m_edit->setReadOnly(on); }
bool DBDateEdit::modified() const { return m_edit->modified(); }
QLineEdit *DBDateEdit::lineEdit() const { return m_edit; }

// Rewrites the regional format letter run by letter run: "d/M/yy" becomes "dd/MM/yyyy" and
// "M/d/yy" becomes "MM/dd/yyyy". Quote marks are dropped and the text between them is kept.
QString DBDateEdit::displayFormat()
{
    const QString regional = QLocale().dateFormat(QLocale::ShortFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < regional.size(); ++i) {
        const QChar c = regional.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && isFormatLetter(c)) {
            qsizetype j = i;
            // Takes the whole run of one letter, so that "d", "dd" and "dddd" each give a single
            // "dd".
            while (j < regional.size() && regional.at(j) == c)
                ++j;
            out += c == u'd' ? QStringLiteral("dd") : c == u'M' ? QStringLiteral("MM") : QStringLiteral("yyyy");
            i = j - 1;
            continue;
        }
        if (!quoted && c.isLetter())
            continue;   // day names and the like have no place in a typed date
        out += c;
    }
    // Each part must occur exactly once, or a typed date could not be read back; a format with a
    // part missing or repeated gives way to the fixed one.
    if (out.count(QStringLiteral("dd")) != 1 || out.count(QStringLiteral("MM")) != 1
        || out.count(QStringLiteral("yyyy")) != 1)
        return QStringLiteral("dd/MM/yyyy");
    return out;
}

QDate DBDateEdit::parseDate(const QString &text)
{
    const QString format = displayFormat();
    int day = -1, month = -1, year = -1, yearDigits = 0;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (!isFormatLetter(c)) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < format.size() && format.at(j) == c)
            ++j;
        // Blanks around the digits are allowed: "5 " is day 5, and "24  " in the year's place is a
        // two-digit year.
        const QString part = text.mid(i, j - i).trimmed();
        // Checked digit by digit because toInt would also take a sign.
        bool ok = !part.isEmpty();
        for (QChar p : part)
            ok = ok && p >= u'0' && p <= u'9';
        if (!ok)
            return {};
        const int n = part.toInt();
        if (c == u'd')
            day = n;
        else if (c == u'M')
            month = n;
        else {
            year = n;
            yearDigits = int(part.size());
        }
        i = j;
    }
    if (day < 0 || month < 0 || year < 0)
        return {};
    // QDate itself rejects day 0, month 13 or 31 February by being invalid.
    return QDate(fullYear(year, yearDigits), month, day);
}

QDate DBDateEdit::date() const { return parseDate(m_edit->text()); }

void DBDateEdit::showPopup()
{
    // The cast reaches QLineEdit's own flag, which DBEdit::showField sets from whether the field
    // can be modified; DBEdit::isReadOnly tells just the setting.
    if (static_cast<QLineEdit *>(m_edit)->isReadOnly())
        return;   // no field, or the box may not change
    const QDate shown = date();
    // Blank or unfinished typing opens the calendar on today.
    m_calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    m_popup->adjustSize();
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    // This focus reason tells DBEdit::focusOutEvent that the box is not being left, so half-typed
    // text is not written, or refused, while the calendar is open.
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DBDateEdit::hidePopup() { m_popup->hide(); }

bool DBDateEdit::isPopupVisible() const { return m_popup->isVisible(); }

void DBDateEdit::picked(const QDate &date)
{
    hidePopup();
    m_edit->pick(date);
    // Back in the box, the picked date is still pending and is written when the focus really
    // leaves.
    m_edit->setFocus(Qt::PopupFocusReason);
}

bool DBDateEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == m_edit && key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) {
            showPopup();
            return true;
        }
        // Closes the calendar without a pick; the text in the box stays.
        if (watched == m_popup && key->key() == Qt::Key_Escape) {
            hidePopup();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavo
