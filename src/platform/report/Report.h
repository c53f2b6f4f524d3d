#pragma once
// A banded report bound to a data cursor: title, nested groups with header
// and footer, detail and summary bands, each with text, value, field and line
// controls laid out in millimetres. generate() walks the cursor and lays the
// bands out into pages, all at once; a ReportLayout does the same walk a slice at
// a time, so that a window can show the first pages while the rest are laid out.
// Painting the result is ReportPainter's business.
#include "ReportDataSource.h"
#include "ReportDocument.h"
#include "ReportText.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

class Report;
class ReportBand;
class ReportLayout;

enum class ReportControlKind {
    Label,  // fixed text, which before-print events may change
    Value,  // text set by before-print events only
    Field,  // display text of a field of a named source
    Line,   // thin black line along the longer side of its box
};

enum class ReportSizing {
    Fixed,      // keeps the box; wraps at spaces, clips what does not fit
    AutoSize,   // box as wide as the text, anchored by the alignment
    GrowsDown,  // wraps at spaces; box and band grow as tall as needed
};

enum class ReportBandKind { Title, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

class ReportControl {
public:
    const QString &name() const { return m_name; }
    ReportControlKind kind() const { return m_kind; }
    ReportBand *band() const { return m_band; }

    // Box in millimetres from the band's top-left corner.
    QRectF geometry() const { return m_geometry; }
    void setGeometry(const QRectF &mm) { m_geometry = mm; }
    qreal left() const { return m_geometry.left(); }
    qreal top() const { return m_geometry.top(); }
    qreal width() const { return m_geometry.width(); }
    qreal height() const { return m_geometry.height(); }
    void setLeft(qreal mm) { m_geometry.moveLeft(mm); }
    void setTop(qreal mm) { m_geometry.moveTop(mm); }
    void setWidth(qreal mm) { m_geometry.setWidth(mm); }
    void setHeight(qreal mm) { m_geometry.setHeight(mm); }

    // Labels and values; a field prints its field instead.
    const QString &text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

    const QString &sourceName() const { return m_source; }
    const QString &fieldName() const { return m_field; }
    void setField(const QString &source, const QString &field);

    // Horizontal alignment of the text in its box (left, centre, right).
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment & Qt::AlignHorizontal_Mask; }
    // Centres the box across the whole band width.
    bool centerOnBand() const { return m_centerOnBand; }
    void setCenterOnBand(bool on) { m_centerOnBand = on; }

    ReportSizing sizing() const { return m_sizing; }
    void setSizing(ReportSizing sizing) { m_sizing = sizing; }
    bool autoSize() const { return m_sizing == ReportSizing::AutoSize; }
    // Off leaves a fixed box of the current width.
    void setAutoSize(bool on) { m_sizing = on ? ReportSizing::AutoSize : ReportSizing::Fixed; }

    // Without a font of its own the control prints in the report's font.
    bool hasOwnFont() const { return m_font.has_value(); }
    ReportFont font() const;
    void setFont(const ReportFont &font) { m_font = font; }
    void setFont(const QString &family, qreal pointSize, bool bold = false) { m_font = ReportFont{family, pointSize, bold}; }

    // Font colour; without one the report's font colour.
    QColor color() const;
    void setColor(const QColor &color) { m_color = color; }

    QColor background() const { return m_background; }
    void setBackground(const QColor &color) { m_background = color; }

    // Fixed and growing boxes break lines at spaces unless this is off; a
    // fixed box then prints each paragraph on one clipped line.
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on) { m_wordWrap = on; }

    bool isVisible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }

    qreal penWidth() const { return m_penWidth; }
    void setPenWidth(qreal mm) { m_penWidth = mm; }

private:
    friend class ReportBand;
    ReportControl(ReportBand *band, ReportControlKind kind, const QString &name, const QRectF &mm)
        : m_band(band), m_kind(kind), m_name(name), m_geometry(mm) {}

    ReportBand *m_band;
    ReportControlKind m_kind;
    QString m_name;
    QRectF m_geometry;
    QString m_text;
    QString m_source;
    QString m_field;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_centerOnBand = false;
    ReportSizing m_sizing = ReportSizing::Fixed;
    std::optional<ReportFont> m_font;
    QColor m_color;   // invalid: the report's
    QColor m_background = Qt::white;
    bool m_visible = true;
    bool m_wordWrap = true;
    qreal m_penWidth = 0.15;
};

class ReportBand {
public:
    using Event = std::function<void(ReportBand &)>;
    using Expression = std::function<QVariant()>;

    const QString &name() const { return m_name; }
    ReportBandKind kind() const { return m_kind; }
    Report *report() const { return m_report; }

    // Design height in millimetres; growing controls may make it taller.
    qreal height() const { return m_height; }
    void setHeight(qreal mm) { m_height = mm; }

    ReportControl *addLabel(const QString &name, const QString &text, const QRectF &mm);
    ReportControl *addValue(const QString &name, const QRectF &mm);
    ReportControl *addField(const QString &name, const QString &source, const QString &field, const QRectF &mm);
    ReportControl *addLine(const QString &name, const QRectF &mm);

    ReportControl *control(const QString &name) const;  // nullptr when not in this band
    QList<ReportControl *> controls() const;

    // Runs just before the band prints, with the record it prints current.
    Event beforePrint;

    // Group headers: a new group starts wherever the expression's value
    // differs from the previous record's. It is evaluated for every record in
    // a first walk, before any band prints, so that a footer knows its group
    // ends while the group's last record is still current.
    Expression groupExpression;
    ReportBand *footer() const { return m_partner && m_kind == ReportBandKind::GroupHeader ? m_partner : nullptr; }

    // Group headers: printed again at the top of every page on which their group
    // goes on, as they printed where the group began (events do not run again).
    bool repeatOnNewPage() const { return m_repeat; }
    void setRepeatOnNewPage(bool on) { m_repeat = on; }

    // Summary and group footers: when the band does not fit under the last record, the
    // last `details` detail bands (with the bands that follow them, and the group
    // headers of a group that begins among them) go to the next page with it, so that
    // it never stands alone on a page that could hold it with them. 0: it moves alone.
    int keepWithPrevious() const { return m_keepWithPrevious; }
    void setKeepWithPrevious(int details) { m_keepWithPrevious = std::max(0, details); }
    ReportBand *header() const { return m_partner && m_kind == ReportBandKind::GroupFooter ? m_partner : nullptr; }

private:
    friend class Report;
    ReportBand(Report *report, ReportBandKind kind, const QString &name, qreal heightMm)
        : m_report(report), m_kind(kind), m_name(name), m_height(heightMm) {}
    ReportControl *add(ReportControlKind kind, const QString &name, const QRectF &mm);

    Report *m_report;
    ReportBandKind m_kind;
    QString m_name;
    qreal m_height;
    ReportBand *m_partner = nullptr;
    bool m_repeat = false;
    int m_keepWithPrevious = 0;
    std::vector<std::unique_ptr<ReportControl>> m_controls;
};

struct ReportPageSetup {
    qreal paperWidth = 297;   // A4 landscape
    qreal paperHeight = 210;
    qreal marginLeft = 10;
    qreal marginTop = 10;
    qreal marginRight = 10;
    qreal marginBottom = 10;

    qreal printableWidth() const { return paperWidth - marginLeft - marginRight; }
    qreal printableHeight() const { return paperHeight - marginTop - marginBottom; }
};

class Report {
public:
    using Event = std::function<void(Report &)>;

    explicit Report(const QString &name = QString());
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    const QString &name() const { return m_name; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    ReportPageSetup pageSetup() const { return m_page; }
    void setPageSetup(const ReportPageSetup &setup) { m_page = setup; }

    ReportFont defaultFont() const { return m_font; }
    void setDefaultFont(const ReportFont &font) { m_font = font; }
    QColor defaultColor() const { return m_color; }
    void setDefaultColor(const QColor &color) { m_color = color; }

    // The source walked record by record; fields name it like any other.
    void setDataSet(const QString &name, ReportDataSource *source);
    const QString &dataSetName() const { return m_dataSetName; }
    // A source read at its current record only (a header record, say).
    void addSource(const QString &name, ReportDataSource *source);
    ReportDataSource *source(const QString &name) const;

    // At most one each of title, detail and summary. Groups nest in the order
    // their headers are added, the first outermost.
    ReportBand *addTitle(const QString &name, qreal heightMm);
    ReportBand *addDetail(const QString &name, qreal heightMm);
    ReportBand *addSummary(const QString &name, qreal heightMm);
    ReportBand *addGroupHeader(const QString &name, qreal heightMm, ReportBand::Expression expression);
    ReportBand *addGroupFooter(const QString &name, qreal heightMm, ReportBand *header);
    // At the foot of every page, inside the bottom margin's line: the other bands end
    // above it. Its event runs once per page once every page is laid out, when
    // pageNumber() and pageCount() tell which page it is. A page shown before the
    // layout's end (ReportLayout::page) gets it too, with pageCount() 0: the count is
    // not known yet. Since it may so run more than once for a page, the event should
    // depend on those two and on what the walk left, not count its own calls.
    ReportBand *addPageFooter(const QString &name, qreal heightMm);

    // 1-based; 0 outside the page footer's event. pageCount() is 0 in the event while
    // the count is not known yet.
    int pageNumber() const { return m_pageNumber; }
    int pageCount() const { return m_pageCount; }

    ReportBand *band(const QString &name) const;
    ReportControl *control(const QString &name) const;  // in any band

    // Runs at the start of every generation, before any band.
    // Told how far the records are laid out (done of total), every few records and once at
    // the end, so that a long report can show its progress and keep the window alive.
    std::function<void(int done, int total)> onProgress;
    Event beforePrint;

    // Lays out every page: the report's event, then the title with the first
    // record current, per record its group headers (moved to the next page
    // together with the record's detail when both do not fit), the detail and
    // the footers of the groups that end with it, and the summary with the
    // last record still current. A text box of no width or height prints
    // nothing and leaves no item. Events and sources may throw; the walk is
    // then ended and the exception passes on. The same as a ReportLayout run to
    // its end; throws while another layout of this report is under way.
    ReportDocument generate();

    // The layout under way (begun and not ended), if any.
    ReportLayout *activeLayout() const { return m_activeLayout; }

private:
    friend class ReportBand;
    friend class ReportLayout;
    friend struct ReportGeneration;
    ReportBand *addBand(ReportBandKind kind, const QString &name, qreal heightMm);
    void registerControl(ReportControl *control);

    QString m_name;
    QString m_title;
    ReportPageSetup m_page;
    ReportFont m_font;
    QColor m_color = Qt::black;
    QString m_dataSetName;
    ReportDataSource *m_dataSet = nullptr;
    QHash<QString, ReportDataSource *> m_sources;   // by lower-case name
    std::vector<std::unique_ptr<ReportBand>> m_bands;
    QHash<QString, ReportControl *> m_controls;    // by lower-case name
    ReportBand *m_titleBand = nullptr;
    ReportBand *m_detail = nullptr;
    ReportBand *m_summary = nullptr;
    ReportBand *m_pageFooter = nullptr;
    QList<ReportBand *> m_groups;
    int m_pageNumber = 0;
    int m_pageCount = 0;
    ReportLayout *m_activeLayout = nullptr;
};

struct ReportGeneration;

// The layout of a report's pages done a slice at a time: generate()'s walk, with the
// same events in the same order and the same pages, however it is sliced. Made, it has
// done nothing yet; each step function lays out more, until its measure is met or the
// layout has ended, and returns whether it has finished. The steps are: the start (the
// report's event, the group keys of every record, the title), each band a record prints
// (its group headers, its detail, the footers of the groups that end with it), the
// summary, each page's footer, and the end of the walk. Between slices nothing else may
// move the source's cursor (a window that shows the pages is modal); views bound to
// it do not follow the walk, as during generate(). When a step throws (an event or a
// source failed), the walk is ended, the layout has failed and the exception passes on.
class ReportLayout {
public:
    enum class State { Running, Finished, Cancelled, Failed };

    // One layout at a time per report: throws while another is under way. The report
    // must outlive the layout; destroyed first, it cancels the layout.
    explicit ReportLayout(Report &report);
    ~ReportLayout();   // cancels an unfinished layout
    ReportLayout(const ReportLayout &) = delete;
    ReportLayout &operator=(const ReportLayout &) = delete;

    bool stepBands(int steps);     // `steps` more steps (at least one)
    bool stepPages(int pages);     // until `pages` more pages are complete
    bool stepFor(int milliseconds);   // for about so long, at least one step
    void finish();                 // to the end

    // Ends an unfinished layout: no event runs any more, the source's cursor is moved
    // on to its last record, where the walk leaves it for the summary (where a whole
    // layout leaves it, but for what the summary's event does), and its walk is ended.
    // The pages laid out so far stay. Nothing happens to a layout that has ended.
    void cancel();

    State state() const { return m_state; }
    bool isFinished() const { return m_state == State::Finished; }
    bool isRunning() const { return m_state == State::Running; }

    // The pages laid out so far: every page but the last is complete (it takes no more
    // bands) and has its page footer once the layout has finished.
    const ReportDocument &document() const;
    // Pages that take no more bands: every page once the last band is laid out.
    int completePages() const;
    // Complete page p (0-based) as it prints. While the layout runs, a page whose
    // footer is not laid out yet gets one here with pageCount() 0 (see addPageFooter);
    // the document itself is not changed. Throws what the footer's event throws.
    ReportPage page(int p);
    // Whether page(p) is the page as printed, its footer with the page count.
    bool isPageFinal(int p) const;

    // How far the walk is: records laid out of those to lay out (0 before the start).
    int recordsDone() const;
    int recordCount() const;

    // The finished document; throws before the layout has finished.
    ReportDocument takeDocument();

private:
    friend class Report;
    template <typename F> bool run(F &&more);
    void detach();   // the report is going away

    Report *m_report;
    std::unique_ptr<ReportGeneration> m_gen;
    State m_state = State::Running;
};

} // namespace tavo
