// A score of tests/data/layout/ laid out and shown in a score window inside
// a host widget (not shown: the window paints into its back buffer).
#pragma once

#include "layout/layoutengine.h"
#include "model/page.h"
#include "model/routines.h"
#include "model/score.h"
#include "platform/base/streams.h"
#include "platform/base/units.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <QWidget>

#include <memory>
#include <string>

namespace qvtest {

// A window whose clef offset at the cursor is set by the test.
class TClefWindow : public qv::TQVWindow {
public:
    using qv::TQVWindow::TQVWindow;
    int ClefOffset = 0;
    int GetClefOffsetAt(int, int, int, int) override { return ClefOffset; }
};

struct WindowFixture {
    qv::TQVScore score;
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    qv::TQVWindow* window = new qv::TQVWindow(host.get());

    // Loads NAME.sfd with at least the given number of pages, in a window of
    // the given size.
    explicit WindowFixture(const std::string& name = "systems", int pages = 0, int width = 1000,
                           int height = 700) {
        qv::TQVMemoryStream file;
        file.LoadFromFile(std::string(QV_TEST_DATA_DIR) + "/layout/" + name + ".sfd");
        score.LoadFromStream(file);
        if (pages > 0) score.SetPageCount(pages);
        score.Relayout(0, -1, -1);
        host->resize(width, height);
        window->setGeometry(0, 0, width, height);
        window->SetScore(&score);
        window->UpdatePages();
        window->UpdateScrollBars();
    }
    ~WindowFixture() { host.reset(); }

    qv::TQVPage& Page() { return *score.GetViewPage(0); }
    // Sets a page dimension in tenths of a millimetre.
    void SetTenths(int index, double tenths) {
        qv::TQVPage& page = Page();
        page.PushMetrix(qv::TQVMetrix::rmMM);
        page.SetDimension(index, tenths / 10);
        page.PopMetrix();
    }
    // Lays the pages out again after a change of the page settings.
    void Replace() {
        window->LayoutPages(0);
        window->UpdateScrollBars();
    }
};

} // namespace qvtest
