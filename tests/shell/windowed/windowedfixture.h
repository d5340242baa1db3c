// The main form on a real X server with a window manager, driven by real
// mouse and key input (realinput.h): for what only happens where the window
// manager picks the active window and the X server the window under the
// pointer (popups, choosers, modal dialogs, focus). Each test program run
// has its own X server; without Xvfb or openbox the tests are skipped.
#pragma once

#include "tests/shell/shellfixture.h"
#include "tests/shell/windowed/realinput.h"

#include <QTest>

namespace qvtest {

class WindowedShell : public ShellFixture {
protected:
    void SetUp() override {
        if (!xinput::Available()) GTEST_SKIP() << "skipped: " << xinput::WhyUnavailable();
        ShellFixture::SetUp();
    }
    void TearDown() override {
        // A modal dialog a failed test left open would keep its event loop.
        while (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
            xinput::Settle(20);
        }
        ShellFixture::TearDown();
    }

    // Makes the main form and shows it as a normal window of this size at
    // the screen's top left; returns once the window manager has made it
    // the active window.
    qv::TFProgramModule& ShowForm(std::vector<std::string> arguments = {}, int width = 1400, int height = 900) {
        qv::TFProgramModule& form = MakeForm(std::move(arguments));
        form.setWindowState(Qt::WindowNoState);
        form.resize(width, height);
        form.move(0, 0);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, 10000));
        form.activateWindow();
        EXPECT_TRUE(xinput::WaitFor([&form] { return form.isActiveWindow(); }, 10000))
            << "the window manager did not make the main form active";
        xinput::Settle(200);
        return form;
    }
};

} // namespace qvtest
