/*
 * Builds reports from bands and controls and lays them out into pages of positioned items, in
 * millimetres. A ReportLayout drives a ReportGeneration, a state machine whose step() does one
 * piece of work at a time: it reads the group keys, prints the bands record by record, then the
 * summary, and adds the page footers once the page count is known. Field texts come from the
 * source's current record, so cursor moves and printing must stay in step. One layout at a time
 * may run on a Report, and finishing, failing or cancelling it ends the source's walk.
 */
#include "Report.h"

#include "data/Exceptions.h"

#include <QElapsedTimer>

#include <cmath>

namespace tavo {

namespace {

// Slack for comparing sums of millimetres, so that a band which fits exactly is not pushed out by
// rounding.
constexpr qreal kEpsilonMm = 1e-6;

[[noreturn]] void misuse(const QString &message)
{
    throw Exception(message);
}

} // namespace

// ---------------------------------------------------------------- document

bool ReportItem::operator==(const ReportItem &o) const
{
    return kind == o.kind && controlName == o.controlName && bandName == o.bandName && rectMm == o.rectMm
        && text == o.text && lines == o.lines && font == o.font && color == o.color
        && background == o.background && align == o.align && lineHeightMm == o.lineHeightMm
        && wrap == o.wrap && clip == o.clip && truncated == o.truncated && penWidthMm == o.penWidthMm;
}

QList<ReportDocument::Hit> ReportDocument::find(const QString &controlName) const
{
    QList<Hit> hits;
    for (int p = 0; p < pages.size(); ++p)
        for (const ReportItem &item : pages.at(p).items)
            if (item.controlName.compare(controlName, Qt::CaseInsensitive) == 0)
                hits.append(Hit{p, item});
    return hits;
}

// A group header repeated on a later page is listed there again, since place() records it like the
// first.
QList<QPair<int, ReportPlacedBand>> ReportDocument::placements(const QString &bandName) const
{
    QList<QPair<int, ReportPlacedBand>> result;
    for (int p = 0; p < pages.size(); ++p)
        for (const ReportPlacedBand &band : pages.at(p).bands)
            if (band.bandName.compare(bandName, Qt::CaseInsensitive) == 0)
                result.append({p, band});
    return result;
}

bool ReportDocument::operator==(const ReportDocument &o) const
{
    return paperWidthMm == o.paperWidthMm && paperHeightMm == o.paperHeightMm && title == o.title
        && pages == o.pages;
}

// ---------------------------------------------------------------- controls and bands

void ReportControl::setField(const QString &source, const QString &field)
{
    m_source = source;
    m_field = field;
}

ReportFont ReportControl::font() const
{
    return m_font ? *m_font : m_band->report()->defaultFont();
}

QColor ReportControl::color() const
{
    return m_color.isValid() ? m_color : m_band->report()->defaultColor();
}

ReportControl *ReportBand::add(ReportControlKind kind, const QString &name, const QRectF &mm)
{
    auto control = std::unique_ptr<ReportControl>(new ReportControl(this, kind, name, mm));
    ReportControl *raw = control.get();
    // Registering throws for a repeated name. It comes before the band takes the control, so a
    // refused one is freed and left in neither list.
    m_report->registerControl(raw);
    m_controls.push_back(std::move(control));
    return raw;
}

ReportControl *ReportBand::addLabel(const QString &name, const QString &text, const QRectF &mm)
{
    ReportControl *c = add(ReportControlKind::Label, name, mm);
    c->setText(text);
    return c;
}

ReportControl *ReportBand::addValue(const QString &name, const QRectF &mm)
{
    return add(ReportControlKind::Value, name, mm);
}

ReportControl *ReportBand::addField(const QString &name, const QString &source, const QString &field,
                                    const QRectF &mm)
{
    ReportControl *c = add(ReportControlKind::Field, name, mm);
    c->setField(source, field);
    return c;
}

ReportControl *ReportBand::addLine(const QString &name, const QRectF &mm)
{
    ReportControl *c = add(ReportControlKind::Line, name, mm);
    c->setBackground(Qt::transparent);
    return c;
}

ReportControl *ReportBand::control(const QString &name) const
{
    for (const auto &c : m_controls)
        if (c->name().compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

QList<ReportControl *> ReportBand::controls() const
{
    QList<ReportControl *> list;
    for (const auto &c : m_controls)
        list.append(c.get());
    return list;
}

// ---------------------------------------------------------------- report

Report::Report(const QString &name)
    : m_name(name)
{
}

// A layout may outlive its report. It is cancelled while the report still exists, because that
// clears m_activeLayout, and exceptions are swallowed because a destructor must not throw.
// Clearing its m_report then keeps detach() and isPageFinal() from reaching the destroyed report,
// while the pages laid so far stay readable.
Report::~Report()
{
    if (ReportLayout *layout = m_activeLayout) {
        try {
            layout->cancel();
        } catch (...) {
        }
        layout->detach();
        layout->m_report = nullptr;
    }
}

void Report::setDataSet(const QString &name, ReportDataSource *source)
{
    if (!m_dataSetName.isEmpty())
        m_sources.remove(m_dataSetName.toLower());
    m_dataSetName = name;
    m_dataSet = source;
    m_sources.insert(name.toLower(), source);
}

void Report::addSource(const QString &name, ReportDataSource *source)
{
    m_sources.insert(name.toLower(), source);
}

ReportDataSource *Report::source(const QString &name) const
{
    return m_sources.value(name.toLower(), nullptr);
}

ReportBand *Report::addBand(ReportBandKind kind, const QString &name, qreal heightMm)
{
    if (band(name))
        misuse(QStringLiteral("Banda repetida no relatório: %1").arg(name));
    auto band = std::unique_ptr<ReportBand>(new ReportBand(this, kind, name, heightMm));
    ReportBand *raw = band.get();
    m_bands.push_back(std::move(band));
    return raw;
}

ReportBand *Report::addTitle(const QString &name, qreal heightMm)
{
    if (m_titleBand)
        misuse(QStringLiteral("O relatório já tem banda de título"));
    return m_titleBand = addBand(ReportBandKind::Title, name, heightMm);
}

ReportBand *Report::addDetail(const QString &name, qreal heightMm)
{
    if (m_detail)
        misuse(QStringLiteral("O relatório já tem banda de detalhe"));
    return m_detail = addBand(ReportBandKind::Detail, name, heightMm);
}

ReportBand *Report::addSummary(const QString &name, qreal heightMm)
{
    if (m_summary)
        misuse(QStringLiteral("O relatório já tem banda de resumo"));
    return m_summary = addBand(ReportBandKind::Summary, name, heightMm);
}

ReportBand *Report::addGroupHeader(const QString &name, qreal heightMm, ReportBand::Expression expression)
{
    ReportBand *header = addBand(ReportBandKind::GroupHeader, name, heightMm);
    header->groupExpression = std::move(expression);
    // The order of these calls is the nesting order: the first header added is the outermost
    // group, index 0 in the keys and in breakLevel().
    m_groups.append(header);
    return header;
}

ReportBand *Report::addGroupFooter(const QString &name, qreal heightMm, ReportBand *header)
{
    // The header must belong to this report and have no footer yet, because the pair is linked
    // both ways and enterRecord() reaches the footer through its header.
    if (!header || header->report() != this || header->kind() != ReportBandKind::GroupHeader || header->footer())
        misuse(QStringLiteral("Rodapé de grupo sem cabeçalho livre: %1").arg(name));
    ReportBand *footer = addBand(ReportBandKind::GroupFooter, name, heightMm);
    footer->m_partner = header;
    header->m_partner = footer;
    return footer;
}

ReportBand *Report::addPageFooter(const QString &name, qreal heightMm)
{
    if (m_pageFooter)
        misuse(QStringLiteral("O relatório já tem rodapé de página"));
    return m_pageFooter = addBand(ReportBandKind::PageFooter, name, heightMm);
}

ReportBand *Report::band(const QString &name) const
{
    for (const auto &b : m_bands)
        if (b->name().compare(name, Qt::CaseInsensitive) == 0)
            return b.get();
    return nullptr;
}

ReportControl *Report::control(const QString &name) const
{
    return m_controls.value(name.toLower(), nullptr);
}

void Report::registerControl(ReportControl *control)
{
    // Control names are unique over the whole report, not just within their band, as
    // Report::control() looks them up without one.
    const QString key = control->name().toLower();
    if (m_controls.contains(key))
        misuse(QStringLiteral("Controle repetido no relatório: %1").arg(control->name()));
    m_controls.insert(key, control);
}

// ---------------------------------------------------------------- generation

struct LaidBand {
    qreal height = 0;
    QList<ReportItem> items;   // in band coordinates
};

// State of one layout run. The last page of doc is the one being filled, and placed lists its
// bands in the same order as the page's own band list; moveToNextPage() relies on that match. open
// holds the running groups from the outermost in.
struct ReportGeneration {
    Report &report;
    ReportPageSetup page;
    ReportDocument doc;
    qreal y = 0;   // top of the next band on the current page

    // A group whose header printed and whose end has not come yet, with its header
    // as laid out where the group began.
    struct OpenGroup {
        const ReportBand *header;
        LaidBand laid;
    };
    std::vector<OpenGroup> open;

    // The bands of the current page, so that the summary can take the last ones along.
    struct Placed {
        const ReportBand *band;
        int firstItem;
        qreal top;
        qreal height;
        bool repeated;
        // The groups open when this band was placed; for a group header that leaves its own group
        // out.
        std::vector<OpenGroup> openBefore;
    };
    std::vector<Placed> placed;

    // Fonts and their metrics, made once per generation: making them per
    // control and record costs more than the layout itself.
    struct FontEntry {
        QFont font;
        ReportText::Measurer measure;
    };
    mutable std::vector<std::pair<ReportFont, std::unique_ptr<FontEntry>>> fonts;

    // Entries sit behind unique_ptr, so a reference returned earlier survives the growth of the
    // vector.
    const FontEntry &fontFor(const ReportFont &spec) const
    {
        for (const auto &[key, entry] : fonts)
            if (key == spec)
                return *entry;
        const QFont font = ReportText::makeFont(spec);
        fonts.emplace_back(spec, std::make_unique<FontEntry>(FontEntry{font, ReportText::Measurer(font)}));
        return *fonts.back().second;
    }

    // Paper, margins and title are read here, before report.beforePrint runs in start(), so what
    // that event changes in them does not reach this run. The first page is opened at once, so
    // doc.pages.last() has a page to return from the start.
    explicit ReportGeneration(Report &r)
        : report(r), page(r.m_page)
    {
        doc.paperWidthMm = page.paperWidth;
        doc.paperHeightMm = page.paperHeight;
        doc.title = r.m_title;
        startPage({});
    }

    qreal footerHeight() const { return report.m_pageFooter ? report.m_pageFooter->height() : 0; }
    qreal pageBottom() const { return page.paperHeight - page.marginBottom - footerHeight(); }
    qreal pageRoom() const { return pageBottom() - page.marginTop; }
    bool atPageTop() const
    {
        // Headers repeated at the top of a page do not make it a started page.
        for (const Placed &p : placed)
            if (!p.repeated)
                return false;
        return true;
    }

    // Repeated headers are copied as laid out at the start of the group, without another
    // beforePrint, so they show the texts of its first record.
    void startPage(const std::vector<OpenGroup> &repeats)
    {
        doc.pages.append(ReportPage());
        y = page.marginTop;
        placed.clear();
        for (const OpenGroup &g : repeats)
            if (g.header->repeatOnNewPage())
                place(*g.header, g.laid, true);
    }

    void newPage() { startPage(open); }

    // A band starts a new page when the space left is less than it needs; on
    // an empty page it prints anyway, since no page would hold it.
    void makeRoom(qreal needed)
    {
        // With the bottom at 270 and y at 262, a band of 8 stays and one of 10 moves on.
        if (!atPageTop() && pageBottom() - y < needed - kEpsilonMm)
            newPage();
    }

    QString controlText(const ReportControl &c) const
    {
        if (c.kind() != ReportControlKind::Field)
            return c.text();
        ReportDataSource *src = report.source(c.sourceName());
        if (!src)
            throw Exception(QStringLiteral("Fonte de dados desconhecida no relatório: %1 (%2)")
                                .arg(c.sourceName(), c.name()));
        return src->displayText(c.fieldName());
    }

    static qreal widestParagraph(const QString &text, const ReportText::Measurer &measure)
    {
        qreal w = 0;
        for (const QString &line : ReportText::paragraphs(text))
            w = std::max(w, measure.widthMm(line));
        return w;
    }

    // Lays out the visible controls without touching the document, so it also serves to measure a
    // band before it is printed. The height rises by the largest growth among the controls: a box
    // 5 high with three lines of 4 needs 12, so a band of 10 becomes 17. Controls below the grown
    // one are not pushed down.
    LaidBand layout(const ReportBand &band) const
    {
        LaidBand laid;
        qreal growth = 0;
        const qreal bandWidth = page.printableWidth();
        struct Grown {
            QRectF design;
            qreal right;
        };
        QList<Grown> grown;
        for (const ReportControl *c : band.controls()) {
            if (!c->isVisible())
                continue;
            ReportItem item;
            item.controlName = c->name();
            item.bandName = band.name();
            item.background = c->background();
            QRectF box = c->geometry();
            if (c->centerOnBand())
                box.moveLeft((bandWidth - box.width()) / 2);

            if (c->kind() == ReportControlKind::Line) {
                item.kind = ReportItemKind::Line;
                item.rectMm = box;
                item.color = c->color();
                item.penWidthMm = c->penWidth();
                // A line may be flat in one direction, so it skips the test at the end of the
                // loop, which would drop a rule of height 0.
                if (box.width() > 0 || box.height() > 0)
                    laid.items.append(item);
                continue;
            }

            const FontEntry &entry = fontFor(c->font());
            item.font = entry.font;
            item.color = c->color();
            item.align = c->alignment();
            item.text = controlText(*c);
            const ReportText::Measurer &measure = entry.measure;
            item.lineHeightMm = measure.lineHeightMm();

            switch (c->sizing()) {
            // The box takes the width of the text and keeps the edge the alignment names: left
            // 100, width 40 and a text 25 wide give a left of 115 when right-aligned and 107.5
            // when centred. A text without width is dropped below.
            case ReportSizing::AutoSize: {
                item.lines = ReportText::paragraphs(item.text);
                const qreal w = widestParagraph(item.text, measure);
                const qreal left = c->centerOnBand()           ? (bandWidth - w) / 2
                    : (c->alignment() & Qt::AlignRight)         ? c->left() + c->width() - w
                    : (c->alignment() & Qt::AlignHCenter)       ? c->left() + (c->width() - w) / 2
                                                                : c->left();
                box = QRectF(left, box.top(), w, box.height());
                break;
            }
            case ReportSizing::Fixed: {
                item.wrap = c->wordWrap();
                item.clip = true;
                QList<qreal> widths;
                QStringList lines;
                // A caption narrower than its text in the fonts at hand would lose its end:
                // it grows to its text, from its left edge, as the window's labels do.
                if (c->kind() == ReportControlKind::Label) {
                    const qreal w = widestParagraph(item.text, measure);
                    if (w > box.width() + kEpsilonMm) {
                        // The design box and the new right edge are noted for the loop that shifts
                        // the neighbours. Wrapping goes off because the widened box now holds the
                        // longest paragraph whole.
                        grown.append({box, box.left() + w});
                        box.setWidth(w);
                        item.wrap = false;
                    }
                }
                if (item.wrap) {
                    lines = ReportText::wrap(item.text, box.width(), measure, &widths);
                } else {
                    lines = ReportText::paragraphs(item.text);
                    for (const QString &line : std::as_const(lines))
                        widths.append(measure.widthMm(line));
                }
                // A box 10 high takes two lines of 4. One line is kept even when the box is lower
                // than that.
                const int fit = std::max(1, int(std::floor((box.height() + kEpsilonMm) / item.lineHeightMm)));
                if (lines.size() > fit) {
                    lines = lines.mid(0, fit);
                    item.truncated = true;
                }
                for (int i = 0; i < lines.size(); ++i)
                    if (widths.at(i) > box.width() + kEpsilonMm)
                        item.truncated = true;
                item.lines = lines;
                break;
            }
            case ReportSizing::GrowsDown: {
                item.wrap = c->wordWrap();
                item.lines = item.wrap ? ReportText::wrap(item.text, box.width(), measure)
                                       : ReportText::paragraphs(item.text);
                const qreal needed = item.lines.size() * item.lineHeightMm;
                if (needed > box.height()) {
                    growth = std::max(growth, needed - box.height());
                    box.setHeight(needed);
                }
                break;
            }
            }
            item.rectMm = box;
            if (box.width() > kEpsilonMm && box.height() > kEpsilonMm)
                laid.items.append(item);
        }
        // What a grown caption now covers on its line starts after it instead, keeping its
        // right edge: "Insc. Estadual:" and the number beside it both print whole.
        for (const Grown &g : std::as_const(grown))
            for (ReportItem &item : laid.items) {
                QRectF &r = item.rectMm;
                // Done after the controls are laid out, because a neighbour may have been added
                // before the caption. With a caption designed for 0 to 20 and grown to 27, a field
                // from 22 to 60 now starts at 27. A box that began left of the caption's design
                // right edge is left alone, and std::min stops a width from going negative.
                const bool sameLine = r.top() < g.design.bottom() - kEpsilonMm && r.bottom() > g.design.top() + kEpsilonMm;
                if (item.kind != ReportItemKind::Line && sameLine && r.left() >= g.design.right() - kEpsilonMm
                    && r.left() < g.right - kEpsilonMm)
                    r.setLeft(std::min(g.right, r.right()));
            }
        laid.height = band.height() + growth;
        return laid;
    }

    // Appends a laid band at y and moves y below it. The entry in placed must be made before the
    // items are added, as firstItem is the page's item count up to then. The room is not checked
    // here; print() does that first.
    void place(const ReportBand &band, const LaidBand &laid, bool repeated = false)
    {
        ReportPage &pg = doc.pages.last();
        placed.push_back(Placed{&band, int(pg.items.size()), y, laid.height, repeated, repeated ? std::vector<OpenGroup>() : open});
        const QPointF origin(page.marginLeft, y);
        for (ReportItem item : laid.items) {
            item.rectMm.translate(origin);
            pg.items.append(item);
        }
        pg.bands.append(ReportPlacedBand{band.name(), QRectF(origin, QSizeF(page.printableWidth(), laid.height))});
        y += laid.height;
    }

    // The order matters: beforePrint may change texts or visibility, so the layout comes after it,
    // and the room is judged by the laid height. A null band prints nothing, which lets callers
    // pass absent ones. The cursor must be on the record the band belongs to.
    void print(ReportBand *band)
    {
        if (!band)
            return;
        if (band->beforePrint)
            band->beforePrint(*band);
        const LaidBand laid = layout(*band);
        const bool fits = atPageTop() || pageBottom() - y >= laid.height - kEpsilonMm;
        const int from = fits || band->keepWithPrevious() == 0 ? -1 : keptFrom(band->keepWithPrevious(), laid.height);
        if (from >= 0)
            moveToNextPage(from);
        else
            makeRoom(laid.height);
        place(*band, laid);
        // The group opens after its header is placed; opened sooner, a page break made for the
        // header would repeat it above itself.
        if (band->kind() == ReportBandKind::GroupHeader)
            open.push_back(OpenGroup{band, laid});
    }

    // Where the company of a band that does not fit begins on the current page: the
    // last `details` details, with the group headers just above them; -1 when the page
    // would be left without a band of its own or no page holds them all.
    int keptFrom(int details, qreal summaryHeight) const
    {
        // Walks up from the last band counting details; footers in between are passed over and
        // move along. With a header and details 1, 2 and 3 on the page and two wanted, start lands
        // on detail 2. Meeting a repeated header or the title before the count is reached gives
        // up.
        int start = -1, seen = 0;
        for (int i = int(placed.size()) - 1; i >= 0 && seen < details; --i) {
            const ReportBandKind kind = placed[i].band->kind();
            if (placed[i].repeated || kind == ReportBandKind::Title)
                return -1;
            if (kind == ReportBandKind::Detail) {
                ++seen;
                start = i;
            }
        }
        if (start < 0)
            return -1;
        while (start > 0 && !placed[start - 1].repeated && placed[start - 1].band->kind() == ReportBandKind::GroupHeader)
            --start;
        bool ownBandLeft = false;
        for (int i = 0; i < start; ++i)
            ownBandLeft = ownBandLeft || !placed[i].repeated;
        if (!ownBandLeft)
            return -1;
        // What the next page would have to hold: the repeated headers above the moved bands, those
        // bands, and the band that did not fit.
        qreal needed = summaryHeight;
        for (const OpenGroup &g : placed[start].openBefore)
            if (g.header->repeatOnNewPage())
                needed += g.laid.height;
        for (size_t i = start; i < placed.size(); ++i)
            needed += placed[i].height;
        return needed <= pageRoom() + kEpsilonMm ? start : -1;
    }

    // Takes the bands from `from` on off this page and lays them again on the next one,
    // under the headers of the groups they continue.
    void moveToNextPage(int from)
    {
        // Copies are taken and the old page is trimmed first, because startPage() clears placed
        // and appends a page, after which pg may no longer be valid. The index from serves for
        // placed and pg.bands alike.
        ReportPage &pg = doc.pages.last();
        const int firstItem = placed[from].firstItem;
        const QList<ReportItem> items = pg.items.mid(firstItem);
        const QList<ReportPlacedBand> bands = pg.bands.mid(from);
        std::vector<Placed> moved(placed.begin() + from, placed.end());
        pg.items.erase(pg.items.begin() + firstItem, pg.items.end());
        pg.bands.erase(pg.bands.begin() + from, pg.bands.end());
        startPage(moved.front().openBefore);
        ReportPage &next = doc.pages.last();
        for (size_t i = 0; i < moved.size(); ++i) {
            // A band from top 240 that lands at 30 shifts by -210. Its items run from its
            // firstItem to that of the next band, or to the end of the old page's items; k counts
            // in the old page, hence the subtraction below.
            const qreal shift = y - moved[i].top;
            const int end = i + 1 < moved.size() ? moved[i + 1].firstItem : firstItem + int(items.size());
            Placed p = moved[i];
            p.firstItem = int(next.items.size());
            p.top = y;
            for (int k = moved[i].firstItem; k < end; ++k) {
                ReportItem item = items.at(k - firstItem);
                item.rectMm.translate(0, shift);
                next.items.append(item);
            }
            ReportPlacedBand b = bands.at(int(i));
            b.rectMm.translate(0, shift);
            next.bands.append(b);
            placed.push_back(std::move(p));
            y += moved[i].height;
        }
    }

    // ------------------------------------------------------------ the walk, step by step

    enum class Phase { Start, Records, Summary, PageFooters, End, Done };
    Phase phase = Phase::Start;
    ReportDataSource *src = nullptr;
    bool walking = false;        // between the source's beginWalk and endWalk
    QList<QVariantList> keys;    // group keys of every record
    int count = 0;               // records to lay out
    int record = 0;              // the record being laid out
    int cursorAt = -1;           // the record the source's cursor is on
    // The bands the current record prints, in order: its group headers, its detail and
    // the footers of the groups that end with it; a footer closes its group down to `closeTo`.
    struct Pending {
        ReportBand *band;
        int closeTo;   // -1: no group ends with it
    };
    std::vector<Pending> pending;
    size_t nextPending = 0;
    int footersDone = 0;         // pages whose final page footer is laid out

    // Compares by the order of the enumerators, so a phase that still prints bands has to stand
    // before PageFooters.
    bool bandsDone() const { return phase >= Phase::PageFooters; }

    // Outermost group whose key changes from record i-1 to i.
    int breakLevel(int i) const
    {
        // With two groups, keys (A, x) after (A, y) give 1, and (B, x) after (A, x) give 0, since
        // a change outside restarts the groups inside. Equal keys give groupCount, meaning no
        // break; record 0 starts every group.
        const int groupCount = report.m_groups.size();
        if (i == 0)
            return 0;
        for (int g = 0; g < groupCount; ++g)
            if (keys.at(i).at(g) != keys.at(i - 1).at(g))
                return g;
        return groupCount;
    }

    struct PageNumbers {
        Report &r;
        PageNumbers(Report &report, int number, int count) : r(report)
        {
            r.m_pageNumber = number;
            r.m_pageCount = count;
        }
        ~PageNumbers() { r.m_pageNumber = r.m_pageCount = 0; }
    };

    // The page footer at the foot of page p, told its number and the count (0: unknown).
    void layPageFooter(ReportPage &pg, int p, int pageCount)
    {
        ReportBand *band = report.m_pageFooter;
        const PageNumbers numbers(report, p + 1, pageCount);
        if (band->beforePrint)
            band->beforePrint(*band);
        const LaidBand laid = layout(*band);
        // Placed by its design height, the space pageBottom() left free; a footer that grows
        // extends downwards from there.
        const QPointF origin(page.marginLeft, page.paperHeight - page.marginBottom - band->height());
        for (ReportItem item : laid.items) {
            item.rectMm.translate(origin);
            pg.items.append(item);
        }
        pg.bands.append(ReportPlacedBand{band->name(), QRectF(origin, QSizeF(page.printableWidth(), laid.height))});
    }

    void endWalk()
    {
        if (walking) {
            // Cleared before the call, so a source that throws here is not told to end twice.
            walking = false;
            src->endWalk();
        }
    }

    // The report's event, the group keys of every record (a footer prints with the
    // group's last record current, so its end must be known before moving on), the title
    // with the first record current.
    void start()
    {
        if (report.beforePrint)
            report.beforePrint(report);
        // Read after report.beforePrint, so that event may still set the data set. walking is set
        // once beginWalk() has returned: if that throws, endWalk() is not called for it.
        src = report.m_dataSet;
        if (src) {
            src->beginWalk();
            walking = true;
        }
        const QList<ReportBand *> &groups = report.m_groups;
        if (src) {
            // This pass over the whole set happens within one step, so the first step takes longer
            // the more records there are. A group without an expression gets an invalid value for
            // each record and causes no break of its own.
            for (src->first(); !src->eof(); src->next()) {
                QVariantList k;
                for (const ReportBand *g : groups)
                    k.append(g->groupExpression ? g->groupExpression() : QVariant());
                keys.append(k);
            }
        }
        count = keys.size();
        if (src) {
            src->first();
            cursorAt = 0;
        }
        print(report.m_titleBand);
        phase = Phase::Records;
    }

    // Moves to record `record` and lists the bands it prints; false past the last.
    bool enterRecord()
    {
        // start() left the cursor on record 0, so next() is called from record 1 on. Reaching the
        // end early, when the set holds fewer records than were counted, ends the records as well.
        if (record >= count)
            return false;
        if (record > 0) {
            src->next();
            cursorAt = record;
            if (src->eof())
                return false;
        }
        if (report.onProgress && (record & 63) == 0)
            report.onProgress(record, count);
        const QList<ReportBand *> &groups = report.m_groups;
        const int groupCount = groups.size();
        pending.clear();
        nextPending = 0;
        const int starts = breakLevel(record);
        if (starts < groupCount) {
            if (int(open.size()) > starts)
                open.resize(starts);
            // Headers go to the next page together with the first detail.
            // When no page would hold them together, the headers only
            // need room for themselves.
            qreal needed = 0;
            for (int g = starts; g < groupCount; ++g)
                needed += layout(*groups.at(g)).height;
            // Headers of 8 and 6 and a detail of 5 ask for 19 together, so with 15 left the page
            // breaks before the first header. The bands' beforePrint has not run for this record
            // yet; print() lays them out again and checks the room anew.
            const qreal withDetail = needed + (report.m_detail ? layout(*report.m_detail).height : 0);
            makeRoom(withDetail <= pageRoom() + kEpsilonMm ? withDetail : needed);
            for (int g = starts; g < groupCount; ++g)
                pending.push_back(Pending{groups.at(g), -1});
        }
        pending.push_back(Pending{report.m_detail, -1});
        // Footers run from the innermost group outwards. With three groups and a next record that
        // changes group 1, those of 2 and 1 are listed and group 0 stays open; after the last
        // record all end. A group without a footer is listed too, with a null band, so that step()
        // still closes it.
        const int ends = record + 1 < count ? breakLevel(record + 1) : 0;
        for (int g = groupCount - 1; g >= ends; --g)
            pending.push_back(Pending{groups.at(g)->footer(), g});
        return true;
    }

    // One step; false once there is nothing left to do.
    bool step()
    {
        switch (phase) {
        case Phase::Start:
            start();
            return true;
        case Phase::Records:
            if (nextPending == pending.size()) {
                if (!enterRecord()) {
                    // Goes straight on to the summary, so that a call of step() is not spent on
                    // finding no record.
                    phase = Phase::Summary;
                    return step();
                }
            }
            {
                const Pending p = pending[nextPending++];
                print(p.band);
                // The group closes after its footer is printed: if the footer starts a new page,
                // the group's header can still be repeated above it.
                if (p.closeTo >= 0 && int(open.size()) > p.closeTo)
                    open.resize(p.closeTo);
                // The cursor stays on this record until enterRecord() moves on, so after the last
                // one the summary prints with it current.
                if (nextPending == pending.size())
                    ++record;
            }
            return true;
        case Phase::Summary:
            print(report.m_summary);
            phase = report.m_pageFooter ? Phase::PageFooters : Phase::End;
            return true;
        case Phase::PageFooters:
            // Once every page is laid out: the page footer at the foot of each.
            layPageFooter(doc.pages[footersDone], footersDone, int(doc.pages.size()));
            if (++footersDone == doc.pages.size())
                phase = Phase::End;
            return true;
        case Phase::End:
            if (report.onProgress)
                report.onProgress(count, count);
            endWalk();
            phase = Phase::Done;
            return true;
        case Phase::Done:
            break;
        }
        return false;
    }

    int completePages() const
    {
        if (bandsDone())
            return doc.pages.size();
        // The last page may still take bands or give some up to moveToNextPage(); the pages before
        // it change no more until their footer is added.
        return std::max(0, int(doc.pages.size()) - 1);
    }
};

// ---------------------------------------------------------------- layout in slices

ReportLayout::ReportLayout(Report &report)
    : m_report(&report)
{
    if (report.m_activeLayout)
        misuse(QStringLiteral("O relatório %1 já está sendo preparado.").arg(report.name()));
    m_gen = std::make_unique<ReportGeneration>(report);
    report.m_activeLayout = this;
}

ReportLayout::~ReportLayout()
{
    try {
        cancel();
    } catch (...) {
        // A source that fails to move on: the walk is ended all the same.
    }
}

void ReportLayout::detach()
{
    if (m_report && m_report->m_activeLayout == this)
        m_report->m_activeLayout = nullptr;
}

// Takes steps while more() agrees. It is asked after a step, so a call on a running layout takes
// at least one. A failure ends the walk, frees the report for a new layout and passes the
// exception on; the cursor is not moved. Later calls then return false at once, as they do after
// cancel().
template <typename F>
bool ReportLayout::run(F &&more)
{
    if (m_state != State::Running)
        return m_state == State::Finished;
    try {
        bool going = true;
        do {
            going = m_gen->step();
        } while (going && m_gen->phase != ReportGeneration::Phase::Done && more());
    } catch (...) {
        m_state = State::Failed;
        m_gen->endWalk();
        detach();
        throw;
    }
    if (m_gen->phase == ReportGeneration::Phase::Done) {
        m_state = State::Finished;
        detach();
    }
    return m_state == State::Finished;
}

bool ReportLayout::stepBands(int steps)
{
    // stepBands(3) takes three steps, and 0 or less counts as one. A step need not be a band: the
    // start, an absent band or one page's footer uses one too.
    int left = std::max(1, steps);
    return run([&left] { return --left > 0; });
}

bool ReportLayout::stepPages(int pages)
{
    // With two pages complete, stepPages(3) stops at five. Once the bands are done the count
    // cannot rise, so a call made then runs through the page footers to the end.
    const int target = completePages() + std::max(1, pages);
    return run([this, target] { return m_gen->completePages() < target; });
}

bool ReportLayout::stepFor(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // The clock is read between steps, so a long step overruns the limit.
    return run([&clock, milliseconds] { return clock.elapsed() < milliseconds; });
}

void ReportLayout::finish()
{
    run([] { return true; });
}

void ReportLayout::cancel()
{
    if (m_state != State::Running)
        return;
    // Set first, so that a later cancel(), as from the destructor, returns at once. End then ends
    // the walk and frees the report even if moving the cursor throws.
    m_state = State::Cancelled;
    struct End {
        ReportLayout &l;
        ~End()
        {
            l.m_gen->endWalk();
            l.detach();
        }
    } end{*this};
    // On to the last record, where the walk leaves the cursor for the summary.
    ReportGeneration &g = *m_gen;
    // With the cursor on record 3 of 10, counted from 0, six moves bring it to record 9.
    if (g.walking && g.phase == ReportGeneration::Phase::Records)
        while (g.cursorAt + 1 < g.count && !g.src->eof()) {
            g.src->next();
            ++g.cursorAt;
        }
}

const ReportDocument &ReportLayout::document() const { return m_gen->doc; }

int ReportLayout::completePages() const { return m_gen->completePages(); }

bool ReportLayout::isPageFinal(int p) const
{
    // Answers for the page footer alone; whether bands can still arrive is told by
    // completePages(), so page() asks both.
    return m_state == State::Finished || !m_report || !m_report->m_pageFooter || p < m_gen->footersDone;
}

ReportPage ReportLayout::page(int p)
{
    // Works on a copy, so the provisional footer does not enter the document and step() can lay
    // the final one later. The footer's beforePrint runs for each such call, with a page count of
    // 0. A page out of range comes back empty.
    ReportPage pg = m_gen->doc.pages.value(p);
    if (m_state == State::Running && !isPageFinal(p) && p < completePages())
        m_gen->layPageFooter(pg, p, 0);
    return pg;
}

int ReportLayout::recordsDone() const
{
    return m_state == State::Finished ? m_gen->count : std::min(m_gen->record, m_gen->count);
}

// Stays 0 until the first step has walked the set.
int ReportLayout::recordCount() const { return m_gen->count; }

ReportDocument ReportLayout::takeDocument()
{
    if (m_state != State::Finished)
        misuse(QStringLiteral("O relatório %1 ainda não foi preparado.").arg(m_report ? m_report->name() : QString()));
    // The pages are moved out, so this is to be called once, after the last use of document() and
    // page().
    return std::move(m_gen->doc);
}

ReportDocument Report::generate()
{
    ReportLayout layout(*this);
    layout.finish();
    return layout.takeDocument();
}

} // namespace tavo
