#pragma once
// The "Proposta Técnica" tab: four cascading selectors (lot, item, group,
// technical item) over the technical record set and the scoring options of the
// selected technical item, built at run time as radio buttons.
#include <QList>
#include <QObject>
#include <QString>

class QComboBox;
class QGroupBox;
class QRadioButton;
class QScrollArea;
class QWidget;

namespace tavo {

class ChangeHistory;
class RecordSet;

class TechnicalOptions : public QObject {
    Q_OBJECT
public:
    // The window keeps its controls; the option buttons are made here, inside GroupBox1.
    TechnicalOptions(QWidget *owner, QComboBox *ComboBox1, QComboBox *ComboBox2, QComboBox *ComboBox3,
                     QComboBox *ComboBox4, QGroupBox *GroupBox1, RecordSet *QTecnica);
    ~TechnicalOptions() override;

    // Fill one selector and select its first entry.
    void Lote();
    void Ordem();
    void Grupo();
    void ItemTecnica();
    // Destroys the option buttons and builds those of the selected technical item.
    // Two options with the same PONTUACAO end the build with an Exception.
    void MostraResposta();
    // Writes MARCADA of every shown option; nothing while a build is under way.
    void GravaResposta(QObject *Sender);

    // Wired to the selectors' activated(int): only a pick by the user runs them.
    void ComboBox1Change(QObject *Sender);
    void ComboBox2Change(QObject *Sender);
    void ComboBox3Change(QObject *Sender);
    void ComboBox4Change(QObject *Sender);

    // Every technical row back to "N", the options rebuilt, the current row found again.
    void ZeroMarks();

    // The marks of one technical item are one step of this history.
    void setHistory(ChangeHistory *history) { m_history = history; }
    // Selects the lot, item, group and technical item of a row (a bookmark with the filter
    // off) and shows its options: after an undo, the item it changed.
    void ShowItemOfRow(qint64 bookmark);
    // Marks changed in memory by something else than a click (an undo).
    void MarksChanged() { m_marksPending = true; }
    // A lone option ticked on screen and not yet confirmed is written, as its
    // double-click would: for a document printed from what the screen shows.
    void StoreShownMarks();
    // Selects the technical item in the four selectors and shows its options, the
    // focus on the first. False, with nothing changed, when a selector lacks its entry.
    bool ShowTechnicalItem(int lot, int order, int group, int technicalItem);

    bool FExecutaGrava() const { return m_executaGrava; }
    QRadioButton *FOpcoes() const { return m_opcoes; }
    QList<QRadioButton *> optionButtons() const { return m_buttons; }
    // Where the focus goes when the tab is switched to: the ticked option, or the first;
    // the lot when the item has no options.
    QWidget *TabStop() const;

    // Marks changed in QTecnica since the proposal files were last written.
    bool MarksPending() const { return m_marksPending; }
    // The files now hold what QTecnica holds: after a write, or after loading them again.
    void MarksSaved() { m_marksPending = false; }

    // The number at the front of an entry "number - description": the first p - 2
    // characters, p the 1-based position of the first "-"; empty without a hyphen.
    static QString EntryNumber(const QString &entry);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Keys {
        QString lote, ordem, grupo, item;
    };
    Keys selectedKeys() const;
    // Selects the entries of these keys, refilling each selector below; false where one lacks it.
    bool selectKeys(const Keys &k);
    // Refills `target` from the rows visible under `filter` (filter off, then on).
    void listEntries(QComboBox *target, const QString &filter, const char *numberField, const char *textField);
    void removeOptions();
    // Places the buttons in the group box, or in a scrolling pane when they do not fit.
    void arrangeOptions();
    static QString optionsFilter(const Keys &k);

    QComboBox *m_combo1;
    QComboBox *m_combo2;
    QComboBox *m_combo3;
    QComboBox *m_combo4;
    QGroupBox *m_groupBox;
    RecordSet *m_set;

    QList<QRadioButton *> m_buttons;
    QRadioButton *m_opcoes = nullptr;
    QScrollArea *m_scroll = nullptr;
    bool m_executaGrava = false;
    bool m_marksPending = false;
    ChangeHistory *m_history = nullptr;
};

} // namespace tavo
