#pragma once
// The item sheet's warning of prices above the maximum value: the price cell in a
// warning colour with a hint giving the maximum, and a status line under the sheet
// that counts such items.
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QVector>

namespace tavo {

class DBGrid;
class DataSource;

class MaximumValueWarning : public QObject {
    Q_OBJECT
public:
    // The grid shows the commercial items through `source`; the status line is made
    // here, for the window to place under the grid.
    MaximumValueWarning(DBGrid *grid, DataSource *source, QObject *parent = nullptr);
    ~MaximumValueWarning() override;

    QLabel *statusLine() const { return m_status; }
    // Off where the maximum is not shown (a quotation): no colour, no count.
    void setShown(bool shown);
    bool shown() const { return m_shown; }
    int count() const { return m_count; }

    static QColor warningBackground();
    static QColor warningText();

private:
    void findFields();
    void recount();
    void rowChanged(int row);
    bool above(int row) const;
    void showCount();

    QPointer<DBGrid> m_grid;
    QPointer<DataSource> m_source;
    QPointer<QLabel> m_status;
    int m_priceColumn = -1;
    int m_valor = -1;    // field indices in the set
    int m_maximo = -1;
    bool m_shown = true;
    QVector<bool> m_above;   // per visible row
    int m_count = 0;
};

} // namespace tavo
