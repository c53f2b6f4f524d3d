#pragma once
// Print preview of a laid-out report: an ordinary window that opens in its
// normal state with the page fitted to it; moves through the pages, zooms,
// prints on a chosen printer and saves the pages as a PDF file.
#include "ReportDocument.h"

#include <QDialog>
#include <QImage>

#include <functional>

class QAction;
class QLabel;
class QPrinter;
class QScrollArea;

namespace tavo {

class ReportPageView;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(ReportDocument document, QWidget *parent = nullptr);
    ~ReportPreview() override;

    const ReportDocument &document() const { return m_document; }

    // The name "Salvar PDF" proposes, a full path.
    QString pdfFileName() const { return m_pdfFileName; }
    void setPdfFileName(const QString &path) { m_pdfFileName = path; }

    int pageCount() const { return m_document.pageCount(); }
    int currentPage() const { return m_page; }   // 0-based
    void setCurrentPage(int page);
    QString pageCaption() const;                 // "Página 1 de 3"

    // 1.0 is the sheet's real size on the screen.
    qreal zoomFactor() const { return m_zoom; }
    void setZoomFactor(qreal factor);
    bool fitsWindow() const { return m_fit; }

    // Dialog hooks; the defaults show the platform's dialogs. Failures are
    // reported in the application's "Aviso" box.
    std::function<QString(QWidget *parent, const QString &caption, const QString &proposedPath,
                          const QString &filter)> getSaveFileName;
    std::function<bool(QPrinter &printer, QWidget *parent)> choosePrinter;

    // When set, exec() hands the window to the hook instead of running it, so
    // that tests of code that previews can look at it and answer.
    static void setExecHook(std::function<int(ReportPreview &)> hook);

    int exec() override;

public slots:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void zoomIn();
    void zoomOut();
    void fitToWindow();
    bool print();
    bool savePdf();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateView();
    qreal fitZoom() const;

    ReportDocument m_document;
    QString m_pdfFileName;
    int m_page = 0;
    qreal m_zoom = 1.0;
    bool m_fit = true;

    QScrollArea *m_scroll = nullptr;
    ReportPageView *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QAction *m_first = nullptr;
    QAction *m_previous = nullptr;
    QAction *m_next = nullptr;
    QAction *m_last = nullptr;
};

} // namespace tavo
