#pragma once
// The preview of a price import: every change and every refused row, before anything changes.
#include "PriceImport.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace tavo {

class PriceImportDialog : public QDialog {
    Q_OBJECT
public:
    // `priceFormat` is the price field's display format.
    PriceImportDialog(const ImportPlan &plan, const QString &sourceName, const QString &priceFormat, QWidget *parent = nullptr);

    // What the preview lists, a line each, as shown: "Alterações (2)", "Linha 3 - Lote 1, Ordem 2 - ...".
    QStringList Lines() const;
    QPushButton *applyButton() const { return m_apply; }
    QString Summary() const;

private:
    QTreeWidget *m_list;
    QLabel *m_summary;
    QPushButton *m_apply;
};

} // namespace tavo
