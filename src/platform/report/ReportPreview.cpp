/*
 * Shows the pages of a report in a window with paging, zoom, printing and saving as PDF. The pages
 * come from a finished document or from a layout that goes on in short slices of the event loop
 * while the window is in use; document() and pageCount() answer for both. A single-shot timer runs
 * layoutSlice, and afterSteps then refreshes the window, emits the signals and arms the timer
 * again. Printing, saving and going to the last page call finishLayout first, which runs the
 * remaining layout behind a progress dialog. m_stepping keeps these two ways of advancing the
 * layout from running inside one another.
 */
#include "ReportPreview.h"

#include "ReportPainter.h"
#include "data/Exceptions.h"
#include "platform/Application.h"
#include "platform/MessageBoxes.h"
#include "platform/ScreenFit.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavo {

namespace {

constexpr int kPaperMargin = 12;   // grey border around the sheet, in pixels
// Zooming in multiplies and zooming out divides by it, so 100% goes to 125% and 156% and back
// again, as long as neither limit is met.
constexpr qreal kZoomStep = 1.25;
constexpr qreal kMinZoom = 0.1;
constexpr qreal kMaxZoom = 8.0;
// A slice of the layout in the event loop: short enough for the window to answer at once.
constexpr int kSliceMs = 25;
// How long the slices wait for the window's first paint (a window shown minimized has none).
constexpr int kPaintWaitMs = 300;

// One hook for the whole process, created on first use; exec() of any preview looks at it.
std::function<int(ReportPreview &)> &execHook()
{
    static std::function<int(ReportPreview &)> hook;
    return hook;
}

// A magnifying glass with a plus (sign 1), a minus (-1) or a frame (0).
QIcon magnifierIcon(int sign)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 3));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(3, 3, 19, 19));
    p.setPen(QPen(QColor(40, 40, 40), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 20), QPointF(28, 28));
    p.setPen(QPen(QColor(20, 80, 160), 3));
    if (sign == 0) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(8, 9, 9, 7));
    } else {
        p.drawLine(QPointF(8, 12.5), QPointF(17, 12.5));
        if (sign > 0)
            p.drawLine(QPointF(12.5, 8), QPointF(12.5, 17));
    }
    return QIcon(pm);
}

} // namespace

// The sheet, painted from the page model at the zoom's resolution.
class ReportPageView : public QWidget {
public:
    explicit ReportPageView(QWidget *parent) : QWidget(parent)
    {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(128, 128, 128));
        setPalette(pal);
    }

    // Unlike QWidget::show(), this takes a page to display and does not make the widget visible.
    // Dropping the cached image makes the next paint render the new page.
    void show(const ReportPage &page, const QSizeF &paperMm, qreal dotsPerMm)
    {
        m_page = page;
        m_paperMm = paperMm;
        m_dpm = dotsPerMm;
        m_shown = true;
        m_image = QImage();
        const QSize sheet(qRound(paperMm.width() * dotsPerMm), qRound(paperMm.height() * dotsPerMm));
        // The scroll area resizes this widget to its viewport but not below this minimum, which is
        // what brings up scroll bars: 297 mm at 4 dots per mm need 1188 + 24 = 1212 pixels.
        setMinimumSize(sheet + QSize(2 * kPaperMargin, 2 * kPaperMargin));
        update();
    }

    // Renders on first use and keeps the result until the next show(). On a screen with pixel
    // ratio 2 the page is rendered with twice the dots and marked as such, so it keeps its size on
    // screen and gains sharpness. Null before the first show().
    const QImage &image()
    {
        if (m_image.isNull() && m_shown) {
            const qreal ratio = devicePixelRatioF();
            m_image = ReportPainter::renderPage(m_page, m_paperMm, m_dpm * ratio);
            m_image.setDevicePixelRatio(ratio);
        }
        return m_image;
    }

    // Stays true once a page has been painted, also after show() brings another; layoutSlice waits
    // for it.
    bool painted() const { return m_painted; }
    const ReportPage &page() const { return m_page; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_shown)
            return;
        QPainter painter(this);
        const QImage &img = image();
        const QSizeF size = img.deviceIndependentSize();
        // Centres the sheet but keeps the margin: an 800 pixel sheet starts at 100 in a width of
        // 1000, and at 12 rather than 5 in a width of 810.
        const QPointF at(std::max<qreal>(kPaperMargin, (width() - size.width()) / 2),
                         std::max<qreal>(kPaperMargin, (height() - size.height()) / 2));
        painter.fillRect(QRectF(at + QPointF(3, 3), size), QColor(64, 64, 64));
        painter.drawImage(at, img);
        m_painted = true;
    }

private:
    ReportPage m_page;
    QSizeF m_paperMm;
    bool m_shown = false;
    bool m_painted = false;
    qreal m_dpm = 1;
    QImage m_image;
};

// m_layout stays null here, which the other methods read as a document with nothing left to lay
// out.
ReportPreview::ReportPreview(ReportDocument document, QWidget *parent)
    : QDialog(parent), m_document(std::move(document))
{
    build();
}

ReportPreview::ReportPreview(std::unique_ptr<ReportLayout> layout, QWidget *parent)
    : QDialog(parent), m_layout(std::move(layout))
{
    // A null layout has to be refused, because a null m_layout would pass for a finished, empty
    // document.
    if (!m_layout)
        throw Exception(QStringLiteral("Visualização sem relatório."));
    // The first page before anything is shown; a failure here passes on.
    m_layout->stepPages(1);
    m_shownFinal = false;
    build();
    // The timer is connected before afterSteps(), which may start it. Signals emitted during
    // construction reach no outside receiver, so a caller has to ask isLayoutFinished() whether a
    // short report is already complete.
    m_slice.setSingleShot(true);
    connect(&m_slice, &QTimer::timeout, this, [this] { layoutSlice(); });
    m_waited.start();
    afterSteps();
}

// Called once by either constructor, after the document or layout is in place, since the title,
// the paper size and the first view are read from it.
void ReportPreview::build()
{
    const ReportDocument &doc = document();
    setWindowTitle(doc.title.isEmpty() ? QStringLiteral("Visualização da impressão")
                                              : QStringLiteral("Visualização da impressão - %1").arg(doc.title));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    // print() and savePdf() reach the dialogs and the printer list through these three members, so
    // assigning another function changes what they ask.
    getSaveFileName = [](QWidget *parent, const QString &caption, const QString &proposed, const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
    };
    choosePrinter = [](QPrinter &printer, QWidget *parent) {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("Imprimir"));
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
        // print() has set the range to 1..pageCount() before this runs, so toPage() is the number
        // of pages here.
        dialog.setMinMax(1, std::max(1, printer.toPage()));
        return dialog.exec() == QDialog::Accepted;
    };
    printerNames = [] { return QPrinterInfo::availablePrinterNames(); };

    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);   // the text shows as tool tip
    // Adds one button with its action. The slot may be a lambda or a member function; the object
    // name is how the action can be found from outside.
    auto command = [&](const char *name, const QString &text, const QIcon &icon, const QKeySequence &key,
                       auto slot, bool withText = false) {
        QAction *action = toolbar->addAction(icon, text);
        action->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        QWidget::addAction(action);   // shortcuts work wherever the focus is
        if (withText)
            if (auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(action)))
                button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        return action;
    };
    QStyle *st = style();
    command("actPrint", QStringLiteral("Imprimir"), st->standardIcon(QStyle::SP_FileIcon),
            QKeySequence(Qt::CTRL | Qt::Key_P), [this] { print(); }, true);
    command("actSavePdf", QStringLiteral("Salvar PDF"), st->standardIcon(QStyle::SP_DialogSaveButton),
            QKeySequence(Qt::CTRL | Qt::Key_S), [this] { savePdf(); }, true);
    // Marks the spot for addCommand(), which inserts its buttons just before this separator.
    m_afterPdf = toolbar->addSeparator();
    m_toolbar = toolbar;
    m_first = command("actFirstPage", QStringLiteral("Primeira página"), st->standardIcon(QStyle::SP_MediaSkipBackward),
                      QKeySequence(Qt::CTRL | Qt::Key_Home), &ReportPreview::firstPage);
    m_previous = command("actPreviousPage", QStringLiteral("Página anterior"),
                         st->standardIcon(QStyle::SP_MediaSeekBackward), QKeySequence(Qt::Key_PageUp),
                         &ReportPreview::previousPage);
    m_pageLabel = new QLabel(toolbar);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    toolbar->addWidget(m_pageLabel);
    m_next = command("actNextPage", QStringLiteral("Próxima página"), st->standardIcon(QStyle::SP_MediaSeekForward),
                     QKeySequence(Qt::Key_PageDown), &ReportPreview::nextPage);
    m_last = command("actLastPage", QStringLiteral("Última página"), st->standardIcon(QStyle::SP_MediaSkipForward),
                     QKeySequence(Qt::CTRL | Qt::Key_End), &ReportPreview::lastPage);
    toolbar->addSeparator();
    command("actZoomOut", QStringLiteral("Reduzir"), magnifierIcon(-1), QKeySequence(Qt::CTRL | Qt::Key_Minus),
            &ReportPreview::zoomOut);
    m_zoomLabel = new QLabel(toolbar);
    m_zoomLabel->setObjectName(QStringLiteral("lblZoom"));
    m_zoomLabel->setContentsMargins(8, 0, 8, 0);
    toolbar->addWidget(m_zoomLabel);
    command("actZoomIn", QStringLiteral("Ampliar"), magnifierIcon(1), QKeySequence(Qt::CTRL | Qt::Key_Plus),
            &ReportPreview::zoomIn);
    command("actFit", QStringLiteral("Ajustar à janela"), magnifierIcon(0), QKeySequence(Qt::CTRL | Qt::Key_0),
            &ReportPreview::fitToWindow);
    toolbar->addSeparator();
    command("actClose", QStringLiteral("Fechar"), st->standardIcon(QStyle::SP_DialogCloseButton), QKeySequence(),
            &QDialog::accept, true);
    // How far the layout of the pages is, while it goes on: a line under the sheet.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("layoutProgress"));
    m_progress->setTextVisible(true);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setVisible(false);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollArea"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_view = new ReportPageView(m_scroll);
    m_scroll->setWidget(m_view);
    m_scroll->viewport()->setAutoFillBackground(true);
    m_scroll->viewport()->setBackgroundRole(QPalette::Dark);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_progress);

    ScreenFit::place(this, QSize(1100, 780));
    setWindowState(Qt::WindowNoState);
    // Comes last, as it writes to the labels, actions, view and progress bar created above.
    updateView();
}

// The layout is released here and not with the members, so that its cancelling happens while the
// rest of the dialog still exists.
ReportPreview::~ReportPreview()
{
    m_slice.stop();
    m_layout.reset();   // cancels a layout still under way
}

const ReportDocument &ReportPreview::document() const { return m_layout ? m_layout->document() : m_document; }

const ReportPage &ReportPreview::shownPage() const { return m_view->page(); }

bool ReportPreview::isLayoutFinished() const { return !m_layout || m_layout->isFinished(); }

// True for a layout that ended without completing; never true for a finished document.
bool ReportPreview::isLayoutStopped() const { return m_layout && !m_layout->isRunning() && !m_layout->isFinished(); }

// Counts complete pages while there is a layout, so the number can grow between two calls.
int ReportPreview::pageCount() const { return m_layout ? m_layout->completePages() : m_document.pageCount(); }

QString ReportPreview::layoutStatus() const
{
    if (!m_layout || !m_layout->isRunning())
        return QString();
    // At least 1, so that a report without records does not divide by zero. With 50 of 200 records
    // done the text says 25%.
    const int total = std::max(1, m_layout->recordCount());
    return QStringLiteral("Preparando as páginas... %1%").arg(qRound(100.0 * m_layout->recordsDone() / total));
}

// One slice of the layout in the event loop. While the window is on show, the slices
// wait for its first page to be painted, so that the supplier sees it at once.
void ReportPreview::layoutSlice()
{
    // The timer can fire while finishLayout() handles events between its steps; m_stepping turns
    // that call away.
    if (!m_layout || !m_layout->isRunning() || m_stepping)
        return;
    // Looks again every 5 ms until the page is painted or 300 ms have passed. A window not yet
    // shown does not hold the layout back.
    if (isVisible() && !m_view->painted() && m_waited.elapsed() < kPaintWaitMs) {
        m_slice.start(5);
        return;
    }
    m_stepping = true;
    const bool ok = Application::runHandler([this] {
        // m_sliceRun, when set, decides how far the layout advances in place of the time limit.
        if (m_sliceRun)
            m_sliceRun(*m_layout);
        else
            m_layout->stepFor(kSliceMs);
    });
    // Cleared before afterSteps(), which arms the next slice only when no step is under way.
    m_stepping = false;
    // Once set, the failure stays: updateControls() keeps its message up, and print() and
    // savePdf() use it to tell a failure from a cancelled wait.
    m_failed = m_failed || !ok;
    afterSteps();
}

// What follows each run of the layout: the captions, the new pages, the page on show
// again once it has its final footer, the next slice.
void ReportPreview::afterSteps()
{
    if (!m_layout)
        return;
    const bool finished = m_layout->isFinished();
    // True when the page on show was drawn before it was final and is final now. updateView() then
    // sets m_shownFinal, so later slices leave the picture alone and refresh just the controls.
    const bool repaint = !m_shownFinal && m_layout->isPageFinal(m_page);
    if (repaint)
        updateView();
    else
        updateControls();
    // Receivers hear of a changed page count and also of a redrawn page at the same count.
    if (repaint || pageCount() != m_announcedPages) {
        m_announcedPages = pageCount();
        emit pagesChanged();
    }
    if (finished) {
        m_slice.stop();
        emit layoutFinished();
    } else if (m_layout->isRunning() && !m_stepping) {
        // A delay of 0 still returns to the event loop, so input and painting get their turn
        // between slices.
        m_slice.start(0);
    }
}

// Returns true when the pages are complete. Cancelling the dialog ends only the waiting:
// afterSteps() starts the slices again and the layout goes on in the background. Called from
// within a running step it returns false at once.
bool ReportPreview::finishLayout()
{
    if (!m_layout || m_layout->isFinished())
        return true;
    if (!m_layout->isRunning() || m_stepping)
        return false;
    m_slice.stop();
    QProgressDialog progress(QStringLiteral("Preparando as páginas para impressão..."), QStringLiteral("Cancelar"), 0,
                             std::max(1, m_layout->recordCount()), this);
    progress.setWindowTitle(QStringLiteral("Aguarde"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    // Without these two the dialog would reset and close itself on reaching the record count,
    // though the layout may still be running then.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setValue(m_layout->recordsDone());
    m_stepping = true;
    bool ok = true;
    // Closing the preview meanwhile cancels the layout through done(), which ends the loop by way
    // of isRunning().
    while (ok && m_layout->isRunning() && !progress.wasCanceled()) {
        ok = Application::runHandler([this] { m_layout->stepFor(50); });
        progress.setValue(m_layout->recordsDone());   // runs the events of a shown dialog
    }
    m_stepping = false;
    m_failed = m_failed || !ok;
    progress.close();
    afterSteps();
    return m_layout->isFinished();
}

// Cancelling does not set m_failed, so no failure is announced for a layout that was merely
// stopped.
void ReportPreview::stopLayout()
{
    m_slice.stop();
    if (m_layout && m_layout->isRunning())
        Application::runHandler([this] { m_layout->cancel(); });
}

// accept() and reject() both arrive here, so the layout stops before the dialog closes with either
// result.
void ReportPreview::done(int result)
{
    stopLayout();
    QDialog::done(result);
}

QAction *ReportPreview::addCommand(const QString &objectName, const QString &text, const QIcon &icon,
                                   std::function<void(ReportPreview &)> run)
{
    auto *action = new QAction(icon, text, this);
    action->setObjectName(objectName);
    action->setIconText(text);   // the button shows the text as given, "..." included
    // The callback runs through Application::runHandler like the layout steps, and gets this
    // dialog as its argument.
    connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
        Application::runHandler([&] { run(*this); });
    });
    // Each new action goes directly before the separator, so commands appear in the order they
    // were added. The toolbar creates the button on insertion, which is why its style is set
    // afterwards.
    m_toolbar->insertAction(m_afterPdf, action);
    if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(action)))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return action;
}

// An empty function brings back the normal modal exec().
void ReportPreview::setExecHook(std::function<int(ReportPreview &)> hook)
{
    execHook() = std::move(hook);
}

int ReportPreview::exec()
{
    // The hook replaces the modal loop, and its return value becomes the dialog result.
    if (execHook())
        return execHook()(*this);
    return QDialog::exec();
}

// Gives "Página 3 de 12", with "..." after it while the total can still grow, and "Página 0 de 0"
// when there is no page.
QString ReportPreview::pageCaption() const
{
    const QString caption = QStringLiteral("Página %1 de %2").arg(pageCount() ? m_page + 1 : 0).arg(pageCount());
    return m_layout && m_layout->isRunning() ? caption + QStringLiteral("...") : caption;
}

void ReportPreview::setCurrentPage(int page)
{
    // With no pages the upper bound is 0, not -1, so the clamp range stays valid. Asking for the
    // page already shown changes nothing, not even the scroll position.
    const int clamped = std::clamp(page, 0, std::max(0, pageCount() - 1));
    if (clamped == m_page)
        return;
    m_page = clamped;
    updateView();
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::firstPage() { setCurrentPage(0); }
void ReportPreview::previousPage() { setCurrentPage(m_page - 1); }
void ReportPreview::nextPage() { setCurrentPage(m_page + 1); }
void ReportPreview::lastPage()
{
    // The result is ignored on purpose of the clamp below: if the wait is cancelled, the last page
    // complete so far is shown.
    finishLayout();
    setCurrentPage(pageCount() - 1);
}

void ReportPreview::setZoomFactor(qreal factor)
{
    // A chosen zoom ends fitting, so later resizing leaves it as it is until fitToWindow().
    m_fit = false;
    m_zoom = std::clamp(factor, kMinZoom, kMaxZoom);
    updateView();
}

void ReportPreview::zoomIn() { setZoomFactor(m_zoom * kZoomStep); }
void ReportPreview::zoomOut() { setZoomFactor(m_zoom / kZoomStep); }

void ReportPreview::fitToWindow()
{
    m_fit = true;
    updateView();
}

// The smaller ratio wins, so the whole sheet shows. For 297 x 210 mm at 96 dpi the sheet is about
// 1123 x 794 pixels; in 1000 x 700 free pixels the ratios are 0.89 and 0.88, giving 88%.
qreal ReportPreview::fitZoom() const
{
    const QSize avail = m_scroll->viewport()->size() - QSize(2 * kPaperMargin, 2 * kPaperMargin);
    const qreal screenDpm = logicalDpiX() / 25.4;
    const ReportDocument &doc = document();
    const qreal byWidth = avail.width() / (doc.paperWidthMm * screenDpm);
    const qreal byHeight = avail.height() / (doc.paperHeightMm * screenDpm);
    return std::clamp(std::min(byWidth, byHeight), kMinZoom, kMaxZoom);
}

void ReportPreview::updateView()
{
    // The zoom is settled first, because both the view's resolution and the zoom label depend on
    // it.
    if (m_fit)
        m_zoom = fitZoom();
    const ReportDocument &doc = document();
    ReportPage page;
    if (m_layout) {
        // A page shown before the count of pages is known has its footer told so.
        m_shownFinal = m_layout->isPageFinal(m_page);
        // A page not yet complete is left blank; afterSteps() draws it once it is final.
        if (m_page < pageCount()) {
            try {
                page = m_layout->page(m_page);
            } catch (...) {
                page = doc.pages.value(m_page);   // the footer's failure is the layout's to report
            }
        }
    } else {
        // value() gives an empty page for an index out of range, so a document without pages shows
        // a blank sheet.
        page = doc.pages.value(m_page);
    }
    // Zoom 1 is life size by the screen's logical dpi: 96 dpi give about 3.78 dots per mm.
    m_view->show(page, QSizeF(doc.paperWidthMm, doc.paperHeightMm), m_zoom * logicalDpiX() / 25.4);
    updateControls();
}

void ReportPreview::updateControls()
{
    m_pageLabel->setText(pageCaption());
    m_zoomLabel->setText(QStringLiteral("%1%").arg(qRound(m_zoom * 100)));
    m_first->setEnabled(m_page > 0);
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < pageCount());
    // Enabled while the layout runs even on the last page so far, since lastPage() completes the
    // layout first.
    m_last->setEnabled(m_page + 1 < pageCount() || (m_layout && m_layout->isRunning()));
    const bool running = m_layout && m_layout->isRunning();
    m_progress->setVisible(running || m_failed);
    if (running) {
        // The maximum goes first, because the bar ignores a value beyond its range.
        m_progress->setMaximum(std::max(1, m_layout->recordCount()));
        m_progress->setValue(m_layout->recordsDone());
        // %p is left for the bar to fill in with its percentage; arg() replaces only %1.
        m_progress->setFormat(pageCount() == 1 ? QStringLiteral("Preparando as páginas... %p% (1 pronta)")
                                               : QStringLiteral("Preparando as páginas... %p% (%1 prontas)").arg(pageCount()));
    } else if (m_failed) {
        m_progress->setFormat(QStringLiteral("As páginas não puderam ser preparadas."));
    }
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (m_fit)
        updateView();
}

// Fits again on showing, as the viewport may have had another size when build() worked out the
// zoom.
void ReportPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_fit)
        updateView();
}

bool ReportPreview::print()
{
    // The pages have to be complete before the printer is set up, since their number is the range
    // offered in the dialog.
    if (!finishLayout()) {
        if (m_failed)   // else the waiting was cancelled, or the window closed
            MessageBoxes::instance().notice(this, QStringLiteral("Aviso"),
                                            QStringLiteral("As páginas não puderam ser preparadas para impressão."));
        return false;
    }
    if (printerNames && printerNames().isEmpty()) {
        MessageBoxes::instance().notice(this, QStringLiteral("Aviso"), noPrinterText());
        return false;
    }
    const ReportDocument &document = this->document();
    QPrinter printer(QPrinter::HighResolution);
    ReportPainter::preparePrinter(printer, document);
    printer.setFromTo(1, pageCount());
    offerPrintFile(printer);
    // Evaluated left to right: the file name is asked for only after the printer dialog was
    // accepted, and refusing either gives up the print without a message.
    if (!choosePrinter || !choosePrinter(printer, this) || !askPrintFile(printer))
        return false;
    int first = 0;
    int last = pageCount() - 1;
    // The dialog counts pages from 1 and ReportPainter from 0: pages 2 to 4 become 1 to 3. An end
    // before the start prints the start page alone, and a start of 0 leaves the full range.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = std::max(first, printer.toPage() - 1);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = m_page;
    }
    try {
        ReportPainter::print(document, printer, first, last);
    } catch (const Exception &e) {
        MessageBoxes::instance().notice(this, QStringLiteral("Aviso"), e.Message());
        return false;
    }
    return true;
}

QString ReportPreview::noPrinterText()
{
    return QStringLiteral("Nenhuma impressora está instalada neste computador. Use \"Salvar PDF\" para gravar a "
                          "proposta e imprimi-la em outro computador.");
}

QString ReportPreview::printFileName() const
{
    if (m_pdfFileName.isEmpty())
        return QString();
#ifdef Q_OS_WIN
    const QFileInfo pdf(m_pdfFileName);
    // completeBaseName() drops just the last suffix, so "proposta.v2.pdf" gives "proposta.v2.prn"
    // in the same folder.
    return pdf.dir().filePath(pdf.completeBaseName() + QStringLiteral(".prn"));
#else
    return m_pdfFileName;
#endif
}

// Qt's own dialog proposes the printer's file name for "print to file", the home
// folder when there is none; the program's folder is where the supplier works.
void ReportPreview::offerPrintFile(QPrinter &printer) const
{
#ifdef Q_OS_WIN
    Q_UNUSED(printer);   // Windows' dialog only ticks "print to file"; askPrintFile names it
#else
    const QString file = printFileName();
    if (file.isEmpty())
        return;
    // Read before the output file is set, since that may change the format. A printer already
    // writing PDF has no name to put back.
    const QString name = printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
    printer.setOutputFileName(file);   // a ".pdf" name turns the printer into a PDF writer...
    if (!name.isEmpty())
        printer.setPrinterName(name);   // ...the printer stays the one the dialog shows first
#endif
}

// Windows' dialog marks "print to file" with the port "FILE:", for which the spooler
// would ask the name itself, in a folder of its own choosing.
bool ReportPreview::askPrintFile(QPrinter &printer)
{
    // True means printing can go on: any other output name, or none, needs no question. A
    // cancelled file dialog gives false, and print() stops.
    if (printer.outputFileName() != QLatin1String("FILE:"))
        return true;
    if (!getSaveFileName)
        return false;
    const QString path = getSaveFileName(this, QStringLiteral("Imprimir em arquivo"), printFileName(),
                                         QStringLiteral("Arquivos de impressão (*.prn);;Todos os arquivos (*)"));
    if (path.isEmpty())
        return false;
    printer.setOutputFileName(path);
    return true;
}

bool ReportPreview::savePdf()
{
    if (!getSaveFileName)
        return false;
    // The layout is completed before the name is asked for, so a cancelled wait opens no file
    // dialog.
    if (!finishLayout()) {
        if (m_failed)   // else the waiting was cancelled, or the window closed
            MessageBoxes::instance().notice(this, QStringLiteral("Aviso"),
                                            QStringLiteral("As páginas não puderam ser preparadas para o PDF."));
        return false;
    }
    QString path = getSaveFileName(this, QStringLiteral("Salvar PDF"), m_pdfFileName,
                                   QStringLiteral("Arquivos PDF (*.pdf)"));
    if (path.isEmpty())
        return false;
    // Adds the suffix only where there is none: "proposta" becomes "proposta.pdf", while
    // "proposta.v2" already counts as having one and stays.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    try {
        ReportPainter::writePdf(document(), path);
    } catch (const Exception &e) {
        MessageBoxes::instance().notice(this, QStringLiteral("Aviso"), e.Message());
        return false;
    }
    // Kept only after a successful write; the next save proposes it, and printFileName() derives
    // the print file's name from it.
    m_pdfFileName = path;
    return true;
}

} // namespace tavo
