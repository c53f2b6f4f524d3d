#include "ReportPreview.h"

#include "ReportPainter.h"
#include "data/Exceptions.h"
#include "platform/MessageBoxes.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavo {

namespace {

constexpr int kPaperMargin = 12;   // grey border around the sheet, in pixels
constexpr qreal kZoomStep = 1.25;
constexpr qreal kMinZoom = 0.1;
constexpr qreal kMaxZoom = 8.0;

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

    void show(const ReportDocument *doc, int page, qreal dotsPerMm)
    {
        m_doc = doc;
        m_page = page;
        m_dpm = dotsPerMm;
        m_image = QImage();
        const QSize sheet(qRound(doc->paperWidthMm * dotsPerMm), qRound(doc->paperHeightMm * dotsPerMm));
        setMinimumSize(sheet + QSize(2 * kPaperMargin, 2 * kPaperMargin));
        update();
    }

    const QImage &image()
    {
        if (m_image.isNull() && m_doc) {
            const qreal ratio = devicePixelRatioF();
            m_image = ReportPainter::renderPage(*m_doc, m_page, m_dpm * ratio);
            m_image.setDevicePixelRatio(ratio);
        }
        return m_image;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_doc)
            return;
        QPainter painter(this);
        const QImage &img = image();
        const QSizeF size = img.deviceIndependentSize();
        const QPointF at(std::max<qreal>(kPaperMargin, (width() - size.width()) / 2),
                         std::max<qreal>(kPaperMargin, (height() - size.height()) / 2));
        painter.fillRect(QRectF(at + QPointF(3, 3), size), QColor(64, 64, 64));
        painter.drawImage(at, img);
    }

private:
    const ReportDocument *m_doc = nullptr;
    int m_page = 0;
    qreal m_dpm = 1;
    QImage m_image;
};

ReportPreview::ReportPreview(ReportDocument document, QWidget *parent)
    : QDialog(parent), m_document(std::move(document))
{
    setWindowTitle(m_document.title.isEmpty() ? QStringLiteral("Visualização da impressão")
                                              : QStringLiteral("Visualização da impressão - %1").arg(m_document.title));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    getSaveFileName = [](QWidget *parent, const QString &caption, const QString &proposed, const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
    };
    choosePrinter = [](QPrinter &printer, QWidget *parent) {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("Imprimir"));
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
        dialog.setMinMax(1, std::max(1, printer.toPage()));
        return dialog.exec() == QDialog::Accepted;
    };

    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);   // the text shows as tool tip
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
    toolbar->addSeparator();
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

    QSize size(1100, 780);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        size = size.boundedTo(avail.size() * 0.9);
    }
    resize(size);
    setWindowState(Qt::WindowNoState);
    updateView();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setExecHook(std::function<int(ReportPreview &)> hook)
{
    execHook() = std::move(hook);
}

int ReportPreview::exec()
{
    if (execHook())
        return execHook()(*this);
    return QDialog::exec();
}

QString ReportPreview::pageCaption() const
{
    return QStringLiteral("Página %1 de %2").arg(pageCount() ? m_page + 1 : 0).arg(pageCount());
}

void ReportPreview::setCurrentPage(int page)
{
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
void ReportPreview::lastPage() { setCurrentPage(pageCount() - 1); }

void ReportPreview::setZoomFactor(qreal factor)
{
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

qreal ReportPreview::fitZoom() const
{
    const QSize avail = m_scroll->viewport()->size() - QSize(2 * kPaperMargin, 2 * kPaperMargin);
    const qreal screenDpm = logicalDpiX() / 25.4;
    const qreal byWidth = avail.width() / (m_document.paperWidthMm * screenDpm);
    const qreal byHeight = avail.height() / (m_document.paperHeightMm * screenDpm);
    return std::clamp(std::min(byWidth, byHeight), kMinZoom, kMaxZoom);
}

void ReportPreview::updateView()
{
    if (m_fit)
        m_zoom = fitZoom();
    m_view->show(&m_document, m_page, m_zoom * logicalDpiX() / 25.4);
    m_pageLabel->setText(pageCaption());
    m_zoomLabel->setText(QStringLiteral("%1%").arg(qRound(m_zoom * 100)));
    m_first->setEnabled(m_page > 0);
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < pageCount());
    m_last->setEnabled(m_page + 1 < pageCount());
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (m_fit)
        updateView();
}

void ReportPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_fit)
        updateView();
}

bool ReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    ReportPainter::preparePrinter(printer, m_document);
    printer.setFromTo(1, pageCount());
    if (!choosePrinter || !choosePrinter(printer, this))
        return false;
    int first = 0;
    int last = pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = std::max(first, printer.toPage() - 1);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = m_page;
    }
    try {
        ReportPainter::print(m_document, printer, first, last);
    } catch (const Exception &e) {
        MessageBoxes::instance().notice(this, QStringLiteral("Aviso"), e.Message());
        return false;
    }
    return true;
}

bool ReportPreview::savePdf()
{
    if (!getSaveFileName)
        return false;
    QString path = getSaveFileName(this, QStringLiteral("Salvar PDF"), m_pdfFileName,
                                   QStringLiteral("Arquivos PDF (*.pdf)"));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    try {
        ReportPainter::writePdf(m_document, path);
    } catch (const Exception &e) {
        MessageBoxes::instance().notice(this, QStringLiteral("Aviso"), e.Message());
        return false;
    }
    m_pdfFileName = path;
    return true;
}

} // namespace tavo
