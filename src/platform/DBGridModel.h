#pragma once
// Table model over the visible rows of a record set, with declared columns
// and footer sums. Reads by position and never moves the set's cursor.
#include "DBGridColumn.h"
#include "DataSource.h"

#include "data/RecordSet.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <exception>
#include <utility>

namespace tavo {

class DBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DBGridModel(QObject *parent = nullptr);
    ~DBGridModel() override;

    // Bound either straight to a set or through a data source, which may
    // switch sets; the last call wins.
    void setDataSet(RecordSet *set);
    void setDataSource(DataSource *source);
    RecordSet *dataSet() const { return m_set; }
    DataSource *dataSource() const { return m_source; }

    DBGridColumn *addColumn(const QString &name, const QString &caption, const QString &fieldName);
    DBGridColumn *column(const QString &name) const;   // nullptr when there is none
    DBGridColumn *column(int index) const { return index >= 0 && index < m_columns.size() ? m_columns[index] : nullptr; }
    int columnIndex(const QString &name) const;
    const QList<DBGridColumn *> &columns() const { return m_columns; }
    Field *field(int column) const;   // nullptr when unbound
    // The row the set's cursor is on, as last announced by the set.
    int currentRow() const { return m_currentRow; }

    void setReadOnly(bool readOnly);
    bool readOnly() const { return m_readOnly; }

    // Sum of the column's field over every visible row; invalid without a footer.
    QVariant footerValue(int column) const;
    QString footerText(int column) const;
    bool hasFooter() const;

    // Writes `value` into the field of `column` at `row` and posts it at once.
    // Nothing happens, and false is returned, when the value equals the stored one.
    // Throws what the record set throws, after cancelling the edit.
    bool postValue(int row, int column, const QVariant &value);
    bool posting() const { return m_posting; }
    // The failure of the last setData(), for the view to raise once Qt is done.
    std::exception_ptr takeFailure() { return std::exchange(m_failure, nullptr); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    Qt::Alignment alignment(int column) const;
    // The cells of `column` are to be painted again (their look changed).
    void refreshColumn(int column);
    bool isFocusable(int column) const;

signals:
    // Settings of a column changed; `layout` when width or visibility did.
    void columnChanged(int column, bool layout);
    void footerChanged();
    // The set's cursor moved to `row` (its controls enabled).
    void currentRowChanged(int row);
    // The set is about to post a record: bound controls write pending text now.
    void updateRecordRequested();

private:
    friend class DBGridColumn;
    void columnSettingsChanged(DBGridColumn *column, bool layout);
    void bindFields();
    void resetFromSet();
    void onDataSetChanged();
    void onRecordChanged(int row);
    void onCurrentChanged(int row);
    void onFieldChanged(Field *field);
    void computeFooter() const;
    void updateFooterRow(int row);

    void unbind();

    QPointer<RecordSet> m_set;
    QPointer<DataSource> m_source;
    QList<DBGridColumn *> m_columns;
    QVector<int> m_fieldIndex;   // per column, -1 when the field is missing
    int m_rows = 0;              // as last announced to the views
    int m_currentRow = -1;
    bool m_readOnly = false;
    bool m_posting = false;
    bool m_resetQueued = false;
    std::exception_ptr m_failure;
    // Sums follow each changed row by its difference; anything wider recomputes them.
    struct FooterSum {
        QVector<double> rows;   // each row's value as last counted
        double sum = 0;
        double compensation = 0;   // of the rounding, so that many differences do not drift
        void add(double x);
        double value() const { return sum + compensation; }
    };
    mutable bool m_footerDirty = true;
    mutable QVector<FooterSum> m_sums;
    QList<QMetaObject::Connection> m_links;
};

} // namespace tavo
