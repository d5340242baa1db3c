// The interface languages switched through the Service menu: every text of
// the main form's commands and menus, and of the forms that live while the
// language changes, comes from the language file, so a switch to another
// language and back to English leaves no text of the other language.
#include "tests/shell/shellfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/language/language.h"
#include "controls/language/languagesource.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/language/languageswitch.h"
#include "editor/chords/chordlibrary.h"
#include "editor/chords/forms/allchordspopup.h"
#include "editor/chords/forms/chordlist.h"
#include "editor/chords/forms/chordpartpopups.h"
#include "editor/chords/forms/chordproperties.h"
#include "editor/document/chorditemeditor.h"
#include "editor/document/lanes/hostforms.h"
#include "editor/shell/newswindow.h"
#include "editor/shell/publishing.h"
#include "platform/base/codepage.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {
namespace {

// One text of a form that its language record sets: the path, and how to
// read it from the live form.
struct TFormText {
    std::string Path;
    std::function<QString()> Read;
};

// The texts a form's record addresses: the form's caption, and the named
// controls the form owns (not those of a form inside it): commands (caption
// and hint), menus that run no command, buttons, labels and group boxes.
// Texts the code writes as things change (`skip`) and texts the file's code
// page cannot hold are left out.
std::vector<TFormText> FormTexts(QWidget& form, const std::function<bool(const QObject&)>& skip) {
    std::vector<TFormText> texts;
    auto add = [&](const std::string& path, std::function<QString()> read) {
        const QString now = read();
        if (now.isEmpty() || now == "-") return;
        if (qv::Utf8ToAnsiExact(now.toStdString(), qv::TQVCodePage::Windows1252))
            texts.push_back({path, std::move(read)});
    };
    if (!form.windowTitle().isEmpty()) add("Caption", [&form] { return form.windowTitle(); });
    for (QObject* object : form.findChildren<QObject*>()) {
        const std::string name = object->objectName().toStdString();
        if (name.empty() || name.rfind("qt_", 0) == 0 || skip(*object)) continue;
        QWidget* owner = nullptr;
        for (QObject* up = object->parent(); up && !owner; up = up->parent())
            if (auto* widget = qobject_cast<QWidget*>(up); widget && qv::FormLanguageOf(widget)) owner = widget;
        if (owner != &form) continue;
        if (auto* action = qobject_cast<QAction*>(object)) {
            add(name + ".Caption", [action] { return action->text(); });
            add(name + ".Hint", [action] { return action->toolTip(); });
        } else if (auto* item = dynamic_cast<qv::TECMenuItem*>(object)) {
            if (item->Action()) continue; // it shows its command's texts
            add(name + ".Caption", [item] { return item->Caption(); });
        } else if (auto* button = dynamic_cast<qv::TECCharButton*>(object)) {
            add(name + ".Caption", [button] { return QString::fromStdString(button->Caption()); });
            add(name + ".Hint", [button] { return button->toolTip(); });
        } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
            add(name + ".Caption", [button] { return button->text(); });
            add(name + ".Hint", [button] { return button->toolTip(); });
        } else if (auto* label = qobject_cast<QLabel*>(object)) {
            add(name + ".Caption", [label] { return label->text(); });
        } else if (auto* box = qobject_cast<QGroupBox*>(object)) {
            add(name + ".Caption", [box] { return box->title(); });
        }
    }
    return texts;
}

class LanguagesTest : public ShellFixture {
protected:
    // The German file of the test: every text of the forms given, marked.
    void WriteGerman(const std::vector<std::pair<std::string, std::vector<TFormText>*>>& forms) {
        std::string source;
        for (const auto& [key, texts] : forms) {
            source += "[" + key + "]\n";
            std::vector<std::string> done;
            for (const TFormText& text : *texts) {
                if (std::find(done.begin(), done.end(), text.Path) != done.end()) continue;
                done.push_back(text.Path);
                std::string value = "DE " + text.Read().toStdString();
                std::string escaped;
                for (char c : value) escaped += c == '\n' ? std::string("\\n") : c == '\\' ? std::string("\\\\") : std::string(1, c);
                source += text.Path + "=" + escaped + "\n";
            }
        }
        const std::string bytes = qv::WriteLanguageFile(qv::ParseLanguageSource(source, "DEU.txt"),
                                                        qv::LanguageCodePage("DEU"));
        std::ofstream(fs::path(ProgramDir) / "Quavertone7.DEU.lrf", std::ios::binary) << bytes;
    }
    QAction* LanguageAction(const char* name) {
        return Form->findChild<QAction*>(QString::fromLatin1(name));
    }
};

TEST_F(LanguagesTest, EveryTextOfTheMainFormAndItsFormsComesBackInEnglish) {
    ProgramDir = ProgramDirWithout({"Quavertone7.DEU.lrf"});
    auto& form = MakeForm();
    qv::TQVChordLibrary library{qv::TQVChordFolders{}};
    QWidget caller;
    // The forms that may be open while the language changes, with the texts
    // their code writes as things change.
    auto never = [](const QObject&) { return false; };
    struct TOpenForm {
        std::string Key;
        std::unique_ptr<QWidget> Form;
        std::function<bool(const QObject&)> Skip;
        std::vector<TFormText> Texts;
    };
    std::vector<TOpenForm> forms;
    forms.push_back({"FChordEditor", std::make_unique<qv::TFChordEditor>(&form.Store(), &form), never, {}});
    forms.push_back({"FChordProperties", std::make_unique<qv::TFChordProperties>(library, &form.Store(), &form), never, {}});
    forms.push_back({"FChordList", std::make_unique<qv::TFChordList>(library, &form.Store(), &form), never, {}});
    // The alteration chooser's captions follow the degree it offers.
    forms.push_back({"FChooseChordAdd", std::make_unique<qv::TFChooseChordAdd>(&caller), never, {}});
    forms.push_back({"FAllChords", std::make_unique<qv::TFAllChords>(library, &form.Store(), &caller), never, {}});
    forms.push_back({"FNewsModule", std::make_unique<qv::TFNewsModule>(form), never, {}});
    forms.push_back({"FUrlName", std::make_unique<qv::TFUrlName>(form.Store(), &form), never, {}});
    // A document's lane windows, floated.
    for (const qv::TQVLaneKind kind :
         {qv::TQVLaneKind::lkVelocity, qv::TQVLaneKind::lkPlayback, qv::TQVLaneKind::lkTempo, qv::TQVLaneKind::lkLyrics,
          qv::TQVLaneKind::lkEvents, qv::TQVLaneKind::lkSounds, qv::TQVLaneKind::lkSplit})
        forms.push_back({qv::TQVLaneHostForm::SectionOf(kind),
                         std::make_unique<qv::TQVLaneHostForm>(nullptr, kind, &form.Store(), &form), never, {}});
    for (TOpenForm& open : forms) {
        std::function<bool(const QObject&)> skip = open.Skip;
        if (open.Key == "FChooseChordAdd")
            skip = [](const QObject& object) { return dynamic_cast<const qv::TECCharButton*>(&object) != nullptr; };
        open.Texts = FormTexts(*open.Form, skip);
        if (open.Key == "FChooseChordAdd") {
            // Their hints stay.
            for (const char* name : {"CBAdd", "CBDiesis", "CBBemol"})
                if (auto* button = open.Form->findChild<qv::TECCharButton*>(name))
                    open.Texts.push_back({std::string(name) + ".Hint", [button] { return button->toolTip(); }});
        }
        EXPECT_FALSE(open.Texts.empty()) << open.Key;
    }
    // The main form: its commands, its menus and its window's own buttons
    // (the palettes docked in it have records of their own).
    const std::vector<std::string> ownButtons = {"CBFullScreen", "CBNormalScreen", "SBHideTools", "SBShowTools"};
    std::vector<TFormText> mainTexts = FormTexts(form, [&](const QObject& object) {
        const std::string name = object.objectName().toStdString();
        if (qobject_cast<const QAction*>(&object) || dynamic_cast<const qv::TECMenuItem*>(&object)) return false;
        return std::find(ownButtons.begin(), ownButtons.end(), name) == ownButtons.end();
    });
    // The window's title names the document.
    mainTexts.erase(std::remove_if(mainTexts.begin(), mainTexts.end(), [](const TFormText& t) { return t.Path == "Caption"; }),
                    mainTexts.end());
    ASSERT_GT(mainTexts.size(), 300u);
    // Every path of the main form's English record names something of it.
    {
        const qv::TECApplyReport report = qv::FormLanguageOf(&form)->ApplyFormLanguage();
        EXPECT_TRUE(report.Found);
        for (const std::string& path : report.Unset) ADD_FAILURE() << "FProgramModule: " << path << " sets nothing";
    }

    auto snapshot = [](const std::vector<TFormText>& texts) {
        std::vector<QString> values;
        for (const TFormText& text : texts) values.push_back(text.Read());
        return values;
    };
    std::vector<std::pair<std::string, std::vector<TFormText>*>> records = {{"FProgramModule", &mainTexts}};
    for (TOpenForm& open : forms) records.push_back({open.Key, &open.Texts});
    WriteGerman(records);
    const std::vector<QString> englishMain = snapshot(mainTexts);
    std::vector<std::vector<QString>> englishForms;
    for (TOpenForm& open : forms) englishForms.push_back(snapshot(open.Texts));

    // Service > German: the texts are the German file's.
    ASSERT_NE(LanguageAction("ADeutsch"), nullptr);
    LanguageAction("ADeutsch")->trigger();
    QApplication::processEvents();
    int german = 0;
    for (const TFormText& text : mainTexts) german += text.Read().startsWith("DE ");
    EXPECT_GT(german, static_cast<int>(mainTexts.size()) * 9 / 10) << "the German file took";
    for (TOpenForm& open : forms)
        for (const TFormText& text : open.Texts)
            EXPECT_TRUE(text.Read().startsWith("DE ")) << open.Key << " " << text.Path;

    // Service > English: every text is English again.
    LanguageAction("AEnglish")->trigger();
    QApplication::processEvents();
    for (size_t i = 0; i < mainTexts.size(); ++i)
        EXPECT_EQ(mainTexts[i].Read().toStdString(), englishMain[i].toStdString()) << mainTexts[i].Path;
    for (size_t f = 0; f < forms.size(); ++f)
        for (size_t i = 0; i < forms[f].Texts.size(); ++i)
            EXPECT_EQ(forms[f].Texts[i].Read().toStdString(), englishForms[f][i].toStdString())
                << forms[f].Key << " " << forms[f].Texts[i].Path;
    forms.clear();
}

// German without its file: the Service menu does not offer it, its command
// changes nothing, and a start on a German desktop starts in English with
// English ticked. With the file it is offered, taken and started with.
TEST_F(LanguagesTest, ALanguageIsOfferedOnlyWithItsFile) {
    ProgramDir = ProgramDirWithout({"Quavertone7.DEU.lrf"});
    DesktopLanguages = QStringList{"de-DE", "en-US"};
    auto stored = [this] { return qv::TQVSettingsStore(IniFile().string()).ReadRegString("Tools", "Language", ""); };
    auto serviceItem = [this](const char* name) {
        qv::TECMenuItem* service = Form->MMProgramModule->Item()->Find("MIService");
        return service ? service->Find(QString::fromLatin1(name)) : nullptr;
    };
    auto showService = [this] {
        qv::TECMenuItem* service = Form->MMProgramModule->Item()->Find("MIService");
        ASSERT_NE(service, nullptr);
        if (service->OnMenuShow) service->OnMenuShow(service);
    };
    auto checked = [this] {
        std::vector<std::string> names;
        for (QAction* action : Form->LanguageSwitch()->Actions())
            if (action->isChecked()) names.push_back(action->objectName().toStdString());
        return names;
    };
    {
        SCOPED_TRACE("a German desktop, no German file");
        auto& form = MakeForm();
        EXPECT_EQ(qv::LanguageInstance()->GetLanguage(), "ENU");
        EXPECT_EQ(checked(), std::vector<std::string>{"AEnglish"});
        EXPECT_EQ(stored(), "ENU");
        showService();
        ASSERT_NE(serviceItem("MIDeutsch"), nullptr);
        EXPECT_FALSE(serviceItem("MIDeutsch")->Visible()) << "German is offered without its file";
        EXPECT_TRUE(serviceItem("MIEnglish")->Visible());
        // Its command, however reached, leaves English in force and ticked.
        LanguageAction("ADeutsch")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(qv::LanguageInstance()->GetLanguage(), "ENU");
        EXPECT_EQ(checked(), std::vector<std::string>{"AEnglish"});
        EXPECT_EQ(stored(), "ENU");
        EXPECT_EQ(LanguageAction("AEnglish")->text().toStdString(), "English");

        // The file put in: German is offered and taken.
        std::vector<TFormText> english = {{"AEnglish.Caption", [action = LanguageAction("AEnglish")] { return action->text(); }}};
        WriteGerman({{"FProgramModule", &english}});
        showService();
        EXPECT_TRUE(serviceItem("MIDeutsch")->Visible());
        LanguageAction("ADeutsch")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(qv::LanguageInstance()->GetLanguage(), "DEU");
        EXPECT_EQ(checked(), std::vector<std::string>{"ADeutsch"});
        EXPECT_EQ(LanguageAction("AEnglish")->text().toStdString(), "DE English");
        (void)form;
    }
    {
        SCOPED_TRACE("a German desktop with the German file");
        Form.reset();
        qv::TQVSettingsStore(IniFile().string()).DeleteRegValue("Tools", "Language");
        MakeForm();
        EXPECT_EQ(qv::LanguageInstance()->GetLanguage(), "DEU");
        EXPECT_EQ(checked(), std::vector<std::string>{"ADeutsch"});
    }
}

} // namespace
} // namespace qvtest
