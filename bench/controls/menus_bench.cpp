// Menus: a bar popup of 40 items from the click to its first paint; a
// context menu of 500 items from Popup to painted, and one page scrolled.
// Menus keep the pictures of the texts they drew: argument 0 measures a
// menu shown for the first time (pictures forgotten before each run),
// argument 1 one shown again.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "controls/common/imagelist.h"
#include "controls/menus/contextmenu.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menutimer.h"
#include "controls/menus/menuwindow.h"

namespace {

using namespace qv;

// The list is created with owner as its parent, so callers need not delete it.
TECImageList* BenchImages(QObject* owner) {
    auto* list = new TECImageList(16, 16, owner);
    for (int i = 0; i < 8; ++i) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The hues run from 0 to 315 in steps of 45, which gives eight different colours within
        // the 0 to 359 that fromHsv accepts.
        painter.setBrush(QColor::fromHsv(i * 45, 200, 200));
        painter.drawEllipse(1, 1, 14, 14);
        // The painter must let go of the image before it is handed on, so that the drawing is
        // complete.
        painter.end();
        list->Add(image);
    }
    return list;
}

// Qt reports the buttons still held after the event: a press therefore carries the left button and
// a release none. sendEvent delivers at once, so the handlers have run when this returns.
void Mouse(QWidget* widget, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Carries out pending deleteLater calls, which would otherwise wait for an event loop that the
// benchmarks do not run.
void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void BM_BarPopup40ClickToPaint(benchmark::State& state) {
    QWidget host;
    host.resize(600, 400);
    auto* bar = new TECMenu(&host);
    bar->setGeometry(0, 0, 600, 22);
    bar->SetImages(BenchImages(&host));
    TECMenuItem* file = bar->Item()->AddNew("&File");
    file->BeginUpdate();
    for (int i = 0; i < 40; ++i) {
        TECMenuItem* item = file->AddNew(QString("Command &%1 of the file menu").arg(i));
        item->SetImage(i % 8);
        // The letter wraps after Z: item 25 gets Z and item 26 gets A again.
        item->SetShortCutText(QString("Ctrl+Shift+%1").arg(QChar('A' + i % 26)));
    }
    file->EndUpdate();
    host.show();
    // Taken after the host is shown. The point is the middle of the item's width, and 10 lies
    // inside the bar's height of 22.
    const QPoint at((file->ItemRect().Left + file->ItemRect().Right) / 2, 10);
    for (auto _ : state) {
        Mouse(bar, QEvent::MouseButtonPress, at);
        Mouse(bar, QEvent::MouseButtonRelease, at);
        // The cast gives null both when the click opened nothing and when the window is of another
        // type; either way the benchmark stops with an error.
        auto* popup = dynamic_cast<TECSubMenu*>(file->ListWindow());
        if (!popup) {
            state.SkipWithError("no popup");
            break;
        }
        popup->repaint();
        benchmark::DoNotOptimize(popup->ListImage());
        // Closing the popup, deleting it and forgetting the pictures are kept out of the time.
        // With argument 0 the next pass has to draw its texts anew.
        state.PauseTiming();
        file->ClosePopup();
        Flush();
        if (state.range(0) == 0) ClearMenuTextPictures();
        state.ResumeTiming();
    }
    // Reached after the early break as well as after a full run.
    StopMenuTimer();
}
BENCHMARK(BM_BarPopup40ClickToPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The font menu: each entry names a font and is drawn in it.
void FillFonts(TECContextMenu& context) {
    static const char* const names[] = {"DejaVu Sans", "DejaVu Serif", "Liberation Sans", "Liberation Serif",
                                        "Liberation Mono", "DejaVu Sans Mono", "URW Bookman", "Tahoma"};
    TECMenuItem* root = context.Item();
    // The height is held to 400, far too little for 500 entries, so the menu needs the scroll bar
    // that the page-scroll benchmark uses.
    root->SetMenuHeight(400);
    root->BeginUpdate();
    for (int i = 0; i < 500; ++i) {
        const char* name = names[i % 8];
        TECMenuItem* item = root->AddNew(QString("%1 %2").arg(name).arg(i));
        // This is a local copy, so the changed name and size take effect only through SetFont
        // below.
        TQVFont font = item->Font();
        font.Name = name;
        font.Size = 10;
        item->SetFont(font);
    }
    root->EndUpdate();
}

// The window and its 500 items are made once; each step times opening the menu and painting it,
// while closing and cleaning up are not timed.
void BM_ContextMenu500PopupToPaint(benchmark::State& state) {
    QWidget host;
    host.resize(300, 300);
    host.show();
    TECContextMenu context(&host);
    FillFonts(context);
    for (auto _ : state) {
        context.Popup(50, 50);
        context.PopupWindow()->repaint();
        benchmark::DoNotOptimize(context.PopupWindow()->ListImage());
        state.PauseTiming();
        context.Item()->CloseAll();
        Flush();
        if (state.range(0) == 0) ClearMenuTextPictures();
        state.ResumeTiming();
    }
    StopMenuTimer();
}
BENCHMARK(BM_ContextMenu500PopupToPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The popup opens once and stays open for the whole loop, so only the scrolling and its repaint
// are measured.
void BM_ContextMenu500PageScroll(benchmark::State& state) {
    QWidget host;
    host.resize(300, 300);
    host.show();
    TECContextMenu context(&host);
    FillFonts(context);
    context.Popup(50, 50);
    TECSubMenu* popup = context.PopupWindow();
    popup->repaint();
    QScrollBar* scroll = popup->ScrollBar();
    // Without a scroll range each step would do nothing and report a meaningless time, so the run
    // is given up.
    if (!popup->isVisible() || scroll->maximum() <= 0) {
        state.SkipWithError("the popup does not scroll");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // At the end of the range a page step would not move, so the list goes back to the top.
        // The pictures are forgotten after that, so anything drawn by the jump does not help the
        // timed step.
        if (scroll->value() >= scroll->maximum()) scroll->setValue(0);
        if (state.range(0) == 0) ClearMenuTextPictures();
        state.ResumeTiming();
        scroll->triggerAction(QAbstractSlider::SliderPageStepAdd);  // repaints at once
        benchmark::DoNotOptimize(popup->ListImage());
    }
    context.Item()->CloseAll();
    Flush();
    StopMenuTimer();
}
BENCHMARK(BM_ContextMenu500PageScroll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
