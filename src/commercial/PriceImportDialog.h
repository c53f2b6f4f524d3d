#pragma once
// The preview of a price import: every change and every refused row, before anything changes.
// When the sheet does not tell whether "5.899" is five point eight nine nine or five thousand
// eight hundred ninety-nine, the preview asks, and nothing can be applied until it is answered.
#include "PriceImport.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace tavo {

class PriceImportDialog : public QDialog {
    Q_OBJECT
public:
    // `priceFormat` is the price field's display format; `replan` plans again with a decimal
    // sign, for the notation question.
    PriceImportDialog(const ImportPlan &plan, const QString &sourceName, const QString &priceFormat, QWidget *parent = nullptr,
                      std::function<ImportPlan(QChar decimalSign)> replan = {});

    // What the preview lists, a line each, as shown: "Alterações (2)", "Linha 3 - Lote 1, Ordem 2 - ...".
    QStringList Lines() const;
    QPushButton *applyButton() const { return m_apply; }
    QString Summary() const;
    // The plan as the preview last showed it: what "Aplicar" applies.
    const ImportPlan &plan() const { return m_plan; }
    // The notation question, when asked: its text and its two answers (the first: the sign
    // of the first example is the decimal sign).
    QString Question() const;
    QRadioButton *notationChoice(int i) const { return i == 0 ? m_asDecimal : m_asThousands; }

private:
    void fill();
    void choose(bool firstSignIsDecimal);

    ImportPlan m_plan;
    QString m_sourceName, m_priceFormat;
    std::function<ImportPlan(QChar)> m_replan;
    QChar m_firstSign;
    bool m_asked = false, m_answered = false;
    QTreeWidget *m_list;
    QLabel *m_summary;
    QLabel *m_question = nullptr;
    QRadioButton *m_asDecimal = nullptr, *m_asThousands = nullptr;
    QPushButton *m_apply;
};


} // namespace tavo
