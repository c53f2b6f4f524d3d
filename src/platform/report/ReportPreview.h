#pragma once
// Print preview of a report: an ordinary window that opens in its normal state with
// the page fitted to it; moves through the pages, zooms, prints on a chosen printer
// and saves the pages as a PDF file. Given a layout under way, it shows the first
// page as soon as it is laid out and lays out the rest in slices of its event loop,
// showing how far it has come; printing and the PDF wait for the last page.
#include "Report.h"
#include "ReportDocument.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QProgressBar;
class QScrollArea;
class QToolBar;

namespace tavo {

class ReportPageView;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    // A document laid out already.
    explicit ReportPreview(ReportDocument document, QWidget *parent = nullptr);
    // A layout that has not ended: its first page is laid out here (what that throws
    // passes on, as from Report::generate()), the rest a slice at a time in the event
    // loop (once the window, when shown, has painted its first page). A failure of a
    // slice is shown in the application's error box and stops the layout. Closing the
    // window (or destroying it) ends a layout still under way (ReportLayout::cancel).
    explicit ReportPreview(std::unique_ptr<ReportLayout> layout, QWidget *parent = nullptr);
    ~ReportPreview() override;

    // The pages laid out so far; every page once the layout has finished.
    const ReportDocument &document() const;
    bool isLayoutFinished() const;
    // The layout failed (its failure was shown) or was ended: no more pages come.
    bool isLayoutStopped() const;
    // Runs the layout to its end here, with its progress in a dialog whose "Cancelar"
    // stops the waiting (the layout goes on in slices). True once every page is laid out.
    bool finishLayout();
    // One slice of the layout in the event loop: by default some 25 ms of it.
    using LayoutSlice = std::function<void(ReportLayout &)>;
    void setLayoutSlice(LayoutSlice slice) { m_sliceRun = std::move(slice); }
    // "Preparando as páginas..." with how far the layout is; empty once it has ended.
    QString layoutStatus() const;

    // The name "Salvar PDF" proposes, a full path.
    QString pdfFileName() const { return m_pdfFileName; }
    void setPdfFileName(const QString &path) { m_pdfFileName = path; }

    // The pages that can be shown: those complete while the layout goes on.
    int pageCount() const;
    int currentPage() const { return m_page; }   // 0-based
    void setCurrentPage(int page);
    // "Página 1 de 3"; "Página 1 de 12..." while more pages are being laid out.
    QString pageCaption() const;
    // The page on show, as it is painted (its footer without the count while the
    // layout goes on).
    const ReportPage &shownPage() const;

    // 1.0 is the sheet's real size on the screen.
    qreal zoomFactor() const { return m_zoom; }
    void setZoomFactor(qreal factor);
    bool fitsWindow() const { return m_fit; }

    // Dialog hooks; the defaults show the platform's dialogs. Failures are
    // reported in the application's "Aviso" box.
    std::function<QString(QWidget *parent, const QString &caption, const QString &proposedPath,
                          const QString &filter)> getSaveFileName;
    std::function<bool(QPrinter &printer, QWidget *parent)> choosePrinter;
    // The printers installed; with none, "Imprimir" says so and points to "Salvar PDF"
    // (the platform's dialog cannot even open then).
    std::function<QStringList()> printerNames;

    // What "Imprimir" says when no printer is installed.
    static QString noPrinterText();
    // The file that printing to a file proposes: beside the PDF, a printer file on
    // Windows (whose printer drivers write their own language), a PDF elsewhere.
    QString printFileName() const;

    // A command of the caller's beside "Salvar PDF" ("Assinar PDF...", say), with its text
    // beside the icon. What it throws is shown in the application's error box.
    QAction *addCommand(const QString &objectName, const QString &text, const QIcon &icon,
                        std::function<void(ReportPreview &)> run);

    // When set, exec() hands the window to the hook instead of running it, so
    // that tests of code that previews can look at it and answer.
    static void setExecHook(std::function<int(ReportPreview &)> hook);

    int exec() override;

signals:
    // More pages can be shown (pageCount() grew), or a shown page got its final footer.
    void pagesChanged();
    void layoutFinished();

public slots:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();   // waits for the last page first (finishLayout)
    void zoomIn();
    void zoomOut();
    void fitToWindow();
    bool print();
    bool savePdf();

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void updateView();
    void updateControls();
    qreal fitZoom() const;
    void layoutSlice();
    void afterSteps();
    void stopLayout();
    void offerPrintFile(QPrinter &printer) const;
    bool askPrintFile(QPrinter &printer);

    ReportDocument m_document;
    std::unique_ptr<ReportLayout> m_layout;
    QTimer m_slice;
    LayoutSlice m_sliceRun;
    bool m_stepping = false;
    bool m_shownFinal = true;   // the page on show is as printed
    bool m_failed = false;
    int m_announcedPages = -1;
    QElapsedTimer m_waited;   // since the layout was handed over
    QString m_pdfFileName;
    int m_page = 0;
    qreal m_zoom = 1.0;
    bool m_fit = true;

    QScrollArea *m_scroll = nullptr;
    ReportPageView *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QProgressBar *m_progress = nullptr;
    QToolBar *m_toolbar = nullptr;
    QAction *m_afterPdf = nullptr;   // the separator the caller's commands go before
    QAction *m_first = nullptr;
    QAction *m_previous = nullptr;
    QAction *m_next = nullptr;
    QAction *m_last = nullptr;
};

} // namespace tavo
