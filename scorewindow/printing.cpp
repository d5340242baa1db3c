// Printing: the window's score drawn page by page on a printer (or a PDF
// file through a printer in PDF format), with the page drawing that paints
// the screen, at the printer's resolution.
#include "scorewindow/window.h"

#include "model/page.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/drawpage.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <algorithm>
#include <utility>

namespace qv {

namespace {

// The window's style for the duration of a job; back to normal on every way out.
class TStyleDuring {
public:
    TStyleDuring(TQVScoreView& view, TQVWindowStyle style) : FView(view) { FView.Style = style; }
    ~TStyleDuring() { FView.Style = TQVWindowStyle::wsNormal; }
    TStyleDuring(const TStyleDuring&) = delete;
    TStyleDuring& operator=(const TStyleDuring&) = delete;

private:
    TQVScoreView& FView;
};

// The page's paper as a page size (portrait: the shorter edge across).
QPageSize PaperOf(const TQVPage& page) {
    double width = page.TenthsMM(PageDim::Width) / 10.0;
    double height = page.TenthsMM(PageDim::Height) / 10.0;
    if (width > height) std::swap(width, height);
    if (width <= 0 || height <= 0) return QPageSize(QPageSize::A4);
    return QPageSize(QSizeF(width, height), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}

} // namespace

void TQVWindow::PrintScore(QPrinter& printer) {
    TQVScore* score = Score();
    if (!score) return;
    const TQVPage* page = score->GetViewPage(0);
    const int pageCount = LaidOutPageCount(*score);
    if (!page || pageCount < 1) return;

    int first = 1, last = pageCount;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage(), 1, pageCount);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() : pageCount, first, pageCount);
    }

    TStyleDuring style(*this, TQVWindowStyle::wsPrint);
    const bool landscape = page->Orientation() == TQVPrinterOrientation::poLandscape;
    // A PDF file has no paper of its own: it takes the score's.
    if (printer.outputFormat() == QPrinter::PdfFormat) printer.setPageSize(PaperOf(*page));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Page coordinates count from the sheet's corner, not the printable area's.
    printer.setFullPage(true);

    // Texts and music glyphs are sized at the printer's resolution, as
    // the lines are scaled to it.
    TQVPaintDeviceCanvas canvas(&printer, printer.logicalDpiY());
    if (!printer.paintingActive())
        throw EQVError("The printer could not start the job" +
                       (printer.outputFileName().isEmpty()
                            ? std::string()
                            : " (" + printer.outputFileName().toStdString() + " cannot be written)"));
    int zoomX = printer.logicalDpiX() * 100 / 96;
    int zoomY = printer.logicalDpiY() * 100 / 96;
    if (landscape) std::swap(zoomX, zoomY);
    LayoutPages(zoomX);
    canvas.SetAntialias(true);
    for (int number = first; number <= last; ++number) {
        if (number > first && !printer.newPage()) throw EQVError("The printer could not start a new sheet");
        canvas.Save();
        DrawPage(*this, number - 1, canvas, canvas, zoomX, zoomY, 0, 0, 0);
        canvas.Restore();
    }
    canvas.End();
    if (printer.printerState() == QPrinter::Error) throw EQVError("The printer reported an error");
    // The window shows its pages at its own zoom again.
    LayoutPages(0);
}

} // namespace qv
