// A catalog of its own for the plug-in window, menu and list tests, with the
// forms' hooks answered: message boxes recorded and answered, no modal loop
// (a test runs the dialog's buttons itself), no folder dialog.
#pragma once

#include <gtest/gtest.h>

#include "playback/plugins/vst.h"
#include "playback/plugins/vsteditor.h"
#include "playback/plugins/vstforms.h"
#include "platform/base/exception.h"

#include <QDialog>

#include <string>
#include <vector>

namespace qv::test {

struct TShownMessage {
    std::string Caption;
    std::string Text;
    int Icon = 0;
    int Buttons = 0;
};

// A URI no plug-in world knows: its plug-in never opens.
inline const std::string UnknownUri = "urn:quavertone:test:unknown";

class TVSTFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        VSTFormHooks() = {};
        VSTFormSettings() = {};
        VSTFormHooks().MessageBox = [this](const std::string& caption, const std::string& text, int icon,
                                           int buttons) {
            Messages.push_back({caption, text, icon, buttons});
            return (buttons & mbYes) ? Answer : mrOk;
        };
        VSTFormHooks().ExecDialog = [this](QDialog& dialog) {
            return RunDialog ? RunDialog(dialog) : static_cast<int>(QDialog::Rejected);
        };
        VSTFormHooks().ChooseBundleFolder = [this](QWidget*, const std::string&) { return ChosenFolder; };
    }

    void TearDown() override {
        FreeVSTEditors(Catalog);
        VSTFormHooks() = {};
        VSTFormSettings() = {};
    }

    TQVVSTDescription* AddEntry(const std::string& name, const std::string& group = {},
                                const std::string& uri = UnknownUri) {
        TQVVSTDescription* entry = Catalog.Add();
        entry->SetPath(uri);
        entry->SetName(name);
        entry->SetGroup(group);
        return entry;
    }

    TQVVST Catalog;
    std::vector<TShownMessage> Messages;
    // The answer of a question with Yes among its buttons.
    int Answer = mrYes;
    // Plays the user of a modal dialog; empty: the dialog is cancelled.
    std::function<int(QDialog&)> RunDialog;
    // The folder the folder dialog gives (empty: cancelled).
    std::string ChosenFolder;
};

} // namespace qv::test
