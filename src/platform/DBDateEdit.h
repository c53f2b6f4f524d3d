#pragma once
// Date box bound to a date field, with a drop-down calendar. Dates are typed
// and shown in the user's regional short date format with a two-digit day and
// month and a four-digit year; an empty date shows an empty box. Clearing the
// box empties the field. The calendar's weeks start on Sunday, and Saturdays
// and Sundays are marked.
#include "DataSource.h"

#include <QDate>
#include <QWidget>

#include <functional>

class QCalendarWidget;
class QFrame;
class QLineEdit;
class QToolButton;

namespace tavo {

class DateFieldEdit;

class DBDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget *parent = nullptr);

    DataSource *dataSource() const;
    void setDataSource(DataSource *source);
    QString dataField() const;
    void setDataField(const QString &name);
    Field *field() const;

    bool isReadOnly() const;
    void setReadOnly(bool on);
    bool modified() const;

    QLineEdit *lineEdit() const;
    QToolButton *button() const { return m_button; }
    QCalendarWidget *calendar() const { return m_calendar; }

    // The regional short format made "dd", "MM" and "yyyy", e.g. "dd/MM/yyyy".
    static QString displayFormat();
    // A text of that format as a date; invalid when blank or no date.
    static QDate parseDate(const QString &text);
    // What the box holds.
    QDate date() const;

    void showPopup();
    void hidePopup();
    bool isPopupVisible() const;

    // Runs when the focus leaves the box, after the field was written.
    std::function<void()> onExit;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void picked(const QDate &date);

    DateFieldEdit *m_edit;
    QToolButton *m_button;
    QFrame *m_popup;
    QCalendarWidget *m_calendar;
};

} // namespace tavo
