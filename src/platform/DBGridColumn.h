#pragma once
// One column of a data-aware grid: which field it shows and how.
#include <QColor>
#include <QFont>
#include <QString>

#include <QVariant>

#include <functional>
#include <optional>

namespace tavo {

class DBGrid;
class DBGridModel;

enum class DBGridEditor {
    Text,      // one-line text edit
    Memo,      // read-only multi-line viewer with a vertical scroll bar
    Currency,  // number with a fixed count of decimals in the regional format
};

enum class DBGridFooterKind { None, Sum };

// How one cell looks beyond its text; invalid colours and an empty hint leave the grid's own.
struct DBGridCellLook {
    QColor background;
    QColor foreground;
    QString hint;   // shown when the mouse rests on the cell
};
using DBGridCellLookFn = std::function<DBGridCellLook(int row)>;

class DBGridColumn {
public:
    const QString &name() const { return m_name; }
    const QString &caption() const { return m_caption; }
    const QString &fieldName() const { return m_fieldName; }
    int index() const { return m_index; }

    int width() const { return m_width; }   // -1: the grid's default
    bool visible() const { return m_visible; }
    bool editable() const { return m_editable; }
    bool focusable() const { return m_focusable; }
    DBGridEditor editor() const { return m_editor; }
    int decimals() const { return m_decimals; }
    // Empty: numbers right, the rest left, both at the top of tall rows.
    Qt::Alignment alignment() const { return m_alignment; }
    DBGridFooterKind footer() const { return m_footer; }
    // Picture for the footer value; empty: the field's display format.
    const QString &footerFormat() const { return m_footerFormat; }
    const std::optional<QFont> &titleFont() const { return m_titleFont; }
    const QColor &titleColor() const { return m_titleColor; }
    // Asked for each cell as it is painted, by visible row; empty: every cell plain.
    const DBGridCellLookFn &cellLook() const { return m_cellLook; }

    // Setters return the column so that a declaration reads as one chain.
    DBGridColumn *setCaption(const QString &caption);
    DBGridColumn *setWidth(int width);
    DBGridColumn *setVisible(bool visible);
    DBGridColumn *setEditable(bool editable);
    DBGridColumn *setFocusable(bool focusable);
    DBGridColumn *setEditor(DBGridEditor editor);
    DBGridColumn *setDecimals(int decimals);
    DBGridColumn *setAlignment(Qt::Alignment alignment);
    DBGridColumn *setFooter(DBGridFooterKind kind, const QString &format = QString());
    DBGridColumn *setTitleFont(const QFont &font);
    DBGridColumn *setTitleColor(const QColor &color);
    // Repaints the column's cells; so does DBGridModel::refreshColumn when what the
    // function reads changes elsewhere.
    DBGridColumn *setCellLook(DBGridCellLookFn look);
    // Runs before a value typed into the column reaches its field (an unreadable text
    // arrives as the text itself); it may refuse it by throwing, after its own message.
    DBGridColumn *setValueCheck(std::function<void(const QVariant &value)> check);
    const std::function<void(const QVariant &)> &valueCheck() const { return m_valueCheck; }

private:
    friend class DBGridModel;
    friend class DBGrid;   // keeps a width the user dragged
    DBGridColumn(DBGridModel *owner, int index, QString name, QString caption, QString fieldName)
        : m_owner(owner), m_index(index), m_name(std::move(name)), m_caption(std::move(caption)),
          m_fieldName(std::move(fieldName)) {}
    void changed(bool layout);

    DBGridModel *m_owner;
    int m_index;
    QString m_name;
    QString m_caption;
    QString m_fieldName;
    int m_width = -1;
    bool m_visible = true;
    bool m_editable = false;
    bool m_focusable = true;
    DBGridEditor m_editor = DBGridEditor::Text;
    int m_decimals = 2;
    Qt::Alignment m_alignment;
    DBGridFooterKind m_footer = DBGridFooterKind::None;
    QString m_footerFormat;
    std::optional<QFont> m_titleFont;
    QColor m_titleColor;
    DBGridCellLookFn m_cellLook;
    std::function<void(const QVariant &)> m_valueCheck;
};

} // namespace tavo
