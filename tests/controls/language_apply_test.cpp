// Localisation at run time: the language component with its files, the
// form components, and the setting of properties by path.
#include "controls/language/language.h"
#include "tests/controls/languagefiles.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <memory>

using namespace qv;
using qvtest::TLanguageFolder;

namespace {

// A dialog with one of each kind of control, named as forms name them.
struct TTestForm {
    // The object names set here are what property paths are resolved against, and the form's own
    // name is the default key of its language record. The controls belong to Form, so the raw
    // pointers are valid only as long as it lives.
    explicit TTestForm(const char* name = "FTest") {
        Form->setObjectName(name);
        const auto make = [&](auto* widget, const char* objectName, QWidget* parent = nullptr) {
            widget->setParent(parent ? parent : Form.get());
            widget->setObjectName(objectName);
            return widget;
        };
        BBOk = make(new QPushButton("design"), "BBOk");
        LName = make(new QLabel("design"), "LName");
        EName = make(new QLineEdit, "EName");
        CBKind = make(new QComboBox, "CBKind");
        CBKind->addItems({"one", "two"});
        // The second item is current so that a test can see whether replacing the items keeps the
        // selected index.
        CBKind->setCurrentIndex(1);
        LBList = make(new QListWidget, "LBList");
        MText = make(new QPlainTextEdit, "MText");
        GBBox = make(new QGroupBox, "GBBox");
        CBCheck = make(new QCheckBox, "CBCheck");
        LVList = make(new QTreeWidget, "LVList");
        // The column and page counts fix the valid indexes: 0 and 1 for the list and the pages, 0
        // to 2 for the grid.
        LVList->setColumnCount(2);
        SGGrid = make(new QTableWidget(0, 3), "SGGrid");
        SGGrid->setHorizontalHeaderLabels({"a", "b", "c"});
        PCPages = make(new QTabWidget, "PCPages");
        PCPages->addTab(new QWidget, "a");
        PCPages->addTab(new QWidget, "b");
        PPanel = make(new QWidget, "PPanel");
        // This button lies one level deeper, inside PPanel, yet its path is just
        // "BBInner.Caption": the search must go below the form's direct children.
        BBInner = make(new QPushButton, "BBInner", PPanel);
        AOpen = new QAction(Form.get());
        AOpen->setObjectName("AOpen");
        MIFile = make(new QMenu, "MIFile");
    }
    // The initialiser runs before the constructor's body, which already needs the form as parent
    // for the controls.
    std::unique_ptr<QDialog> Form = std::make_unique<QDialog>();
    QPushButton* BBOk;
    QLabel* LName;
    QLineEdit* EName;
    QComboBox* CBKind;
    QListWidget* LBList;
    QPlainTextEdit* MText;
    QGroupBox* GBBox;
    QCheckBox* CBCheck;
    QTreeWidget* LVList;
    QTableWidget* SGGrid;
    QTabWidget* PCPages;
    QWidget* PPanel;
    QPushButton* BBInner;
    QAction* AOpen;
    QMenu* MIFile;
};

// Kind is left at its default, which has to be Text: the registered setter further down refuses
// any other kind for a caption.
TECLanguageValue Text(const char* text) {
    TECLanguageValue value;
    value.String = text;
    return value;
}

TECLanguageValue List(QStringList lines) {
    TECLanguageValue value;
    value.Kind = TECLanguageValue::Lines;
    value.List = std::move(lines);
    return value;
}

// A library control with a translatable caption of its own and a
// collection of two columns.
class TECTestControl : public QWidget {
public:
    // Plain members, not Qt properties, so a path can reach them only through setters registered
    // for this class.
    QString Caption;
    QString Columns[2];
};

// Gives UTF-8, which compares directly with the byte literals of the Russian texts.
std::string Str(const QString& text) {
    return text.toStdString();
}

} // namespace

TEST(LanguageProperties, PathsReachTheTranslatableProperties) {
    TTestForm f;
    struct Case {
        const char* path;
        TECLanguageValue value;
        std::function<QString()> read; // null: nothing may be set
    };
    // The cases run in order on one form and each accepted path must change what is read, so two
    // cases for the same property need different texts. "bbok.caption" shows that names match in
    // any letter case. Refused paths cover unknown names, missing or surplus parts, bad indexes
    // and values of the wrong kind.
    const Case cases[] = {
        {"Caption", Text("Form title"), [&] { return f.Form->windowTitle(); }},
        {"Hint", Text("Form hint"), [&] { return f.Form->toolTip(); }},
        {"BBOk.Caption", Text("&Ok"), [&] { return f.BBOk->text(); }},
        {"bbok.caption", Text("Ok again"), [&] { return f.BBOk->text(); }},
        {"BBOk.Hint", Text("Closes"), [&] { return f.BBOk->toolTip(); }},
        {"BBInner.Caption", Text("Inside a panel"), [&] { return f.BBInner->text(); }},
        {"LName.Caption", Text("Name"), [&] { return f.LName->text(); }},
        {"EName.Text", Text("typed"), [&] { return f.EName->text(); }},
        {"CBKind.Items", List({"Eins", "Zwei"}),
         [&] { return f.CBKind->itemText(0) + f.CBKind->currentText(); }},
        {"LBList.Items", List({"a", "b"}),
         [&] { return f.LBList->count() > 1 ? f.LBList->item(1)->text() : QString(); }},
        {"MText.Lines", List({"l1", "l2"}), [&] { return f.MText->toPlainText(); }},
        {"GBBox.Caption", Text("Group"), [&] { return f.GBBox->title(); }},
        {"CBCheck.Caption", Text("Check"), [&] { return f.CBCheck->text(); }},
        {"LVList.Columns[1].Caption", Text("Group"), [&] { return f.LVList->headerItem()->text(1); }},
        {"SGGrid.Columns[2].Caption", Text("File"),
         [&] { return f.SGGrid->horizontalHeaderItem(2)->text(); }},
        {"PCPages.Pages[1].Caption", Text("Second"), [&] { return f.PCPages->tabText(1); }},
        {"PCPages.Pages[0].Hint", Text("First page"), [&] { return f.PCPages->tabToolTip(0); }},
        {"AOpen.Caption", Text("&Open"), [&] { return f.AOpen->text(); }},
        {"AOpen.Hint", Text("Opens"), [&] { return f.AOpen->toolTip(); }},
        {"MIFile.Caption", Text("&File"), [&] { return f.MIFile->title(); }},
        // Paths that set nothing.
        {"Width", Text("1"), nullptr},
        {"Nobody.Caption", Text("x"), nullptr},
        {"BBOk", Text("x"), nullptr},
        {"BBOk.Width", Text("x"), nullptr},
        {"BBOk.Caption.Text", Text("x"), nullptr},
        {"Caption.Text", Text("x"), nullptr},
        {"EName.Caption", Text("x"), nullptr},
        {"LName.Text", Text("x"), nullptr},
        {"BBOk.Caption", List({"x"}), nullptr},
        {"CBKind.Items", Text("x"), nullptr},
        {"LVList.Columns[2].Caption", Text("x"), nullptr},
        {"LVList.Columns[x].Caption", Text("x"), nullptr},
        {"LVList.Columns[-1].Caption", Text("x"), nullptr},
        {"LVList.Columns[1]", Text("x"), nullptr},
        {"PCPages.Pages[2].Caption", Text("x"), nullptr},
        {"BBOk.Pages[0].Caption", Text("x"), nullptr},
        {"", Text("x"), nullptr},
    };
    for (const Case& c : cases) {
        const QString before = c.read ? c.read() : QString();
        // One comparison serves both kinds of case: a null read means the path must be refused,
        // any other that it must be accepted.
        EXPECT_EQ(SetPropertyByPath(*f.Form, c.path, c.value), c.read != nullptr) << c.path;
        if (c.read) {
            EXPECT_NE(c.read(), before) << c.path;
        }
    }
    // Item 0 is "Eins" and the current text "Zwei", so index 1 stayed selected when the items were
    // replaced.
    EXPECT_EQ(Str(f.CBKind->itemText(0) + f.CBKind->currentText()), "EinsZwei");
    EXPECT_EQ(Str(f.MText->toPlainText()), "l1\nl2");
    // Nothing set by a refused path.
    EXPECT_EQ(Str(f.BBOk->text()), "Ok again");
    // Only column 1 was given a caption, so column 0 still shows the number Qt puts in a header by
    // default.
    EXPECT_EQ(Str(f.LVList->headerItem()->text(0)), "1");
}

TEST(LanguageProperties, AFontEntryGivesANewFont) {
    TTestForm f;
    // Bold, italic and a red colour are set first to show that a font entry replaces the whole
    // look and does not merge with it: all three must be gone afterwards.
    QFont bold = f.LName->font();
    bold.setBold(true);
    bold.setItalic(true);
    f.LName->setFont(bold);
    QPalette red = f.LName->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    f.LName->setPalette(red);
    TECLanguageValue font;
    font.Kind = TECLanguageValue::Font;
    font.FontValue = QFont("Liberation Serif");
    font.FontValue.setPointSize(17);
    ASSERT_TRUE(SetPropertyByPath(*f.Form, "LName.Font", font));
    EXPECT_FALSE(f.LName->font().bold());
    EXPECT_FALSE(f.LName->font().italic());
    EXPECT_EQ(Str(f.LName->font().family()), "Liberation Serif");
    EXPECT_EQ(f.LName->font().pointSize(), 17);
    // A new font also drops the label's own text colour, which falls back to the application's
    // palette for that widget.
    EXPECT_EQ(f.LName->palette().color(QPalette::WindowText),
              QApplication::palette(f.LName).color(QPalette::WindowText));
    // The form's own font, and a text value is no font.
    EXPECT_TRUE(SetPropertyByPath(*f.Form, "Font", font));
    EXPECT_EQ(f.Form->font().pointSize(), 17);
    EXPECT_FALSE(SetPropertyByPath(*f.Form, "LName.Font", Text("Arial")));
}

TEST(LanguageProperties, LibraryControlsSetThroughTheirRegisteredSetters) {
    // The first setter serves paths like "Ctl.Caption", the second those with an index like
    // "Ctl.Columns[1].Caption". Returning false hands a plain property on to the general handling
    // of widgets, which is how "Ctl.Hint" still gets set.
    RegisterLanguageControl<TECTestControl>(
        [](QObject& control, std::string_view property, const TECLanguageValue& value) {
            if (property != "Caption" || value.Kind != TECLanguageValue::Text) return false;
            static_cast<TECTestControl&>(control).Caption = value.String;
            return true;
        },
        [](QObject& control, std::string_view collection, int index, std::string_view property,
           const TECLanguageValue& value) {
            // The array has two elements, so index 2 is refused before the write.
            if (collection != "Columns" || property != "Caption" || index >= 2) return false;
            static_cast<TECTestControl&>(control).Columns[index] = value.String;
            return true;
        });
    TTestForm f;
    auto* control = new TECTestControl;
    control->setParent(f.Form.get());
    control->setObjectName("Ctl");
    EXPECT_TRUE(SetPropertyByPath(*f.Form, "Ctl.Caption", Text("Own caption")));
    EXPECT_TRUE(SetPropertyByPath(*f.Form, "Ctl.Columns[1].Caption", Text("Second column")));
    EXPECT_FALSE(SetPropertyByPath(*f.Form, "Ctl.Columns[2].Caption", Text("x")));
    // A property its setter leaves is set as on any widget.
    EXPECT_TRUE(SetPropertyByPath(*f.Form, "Ctl.Hint", Text("Hint")));
    EXPECT_EQ(Str(control->Caption), "Own caption");
    EXPECT_EQ(Str(control->Columns[1]), "Second column");
    EXPECT_EQ(Str(control->toolTip()), "Hint");
    // Other widgets are not asked.
    EXPECT_TRUE(SetPropertyByPath(*f.Form, "BBOk.Caption", Text("plain")));
    EXPECT_EQ(Str(f.BBOk->text()), "plain");
}

// --- the components with their files ---

class LanguageComponents : public ::testing::Test {
protected:
    void SetUp() override {
        // Number 1 is left out of FTest on purpose, to test a gap between numbered texts. The two
        // "+=" lines build up one list for CBKind.Items. FFileEditor is a record that no form has
        // as its object name.
        Files.Write("ENU", R"([FTest]
Caption=English form
BBOk.Caption=&Ok
CBKind.Items+=Sound fonts
CBKind.Items+=Vst
#0=Zero
#2=Two %s
[FFileEditor]
Caption=Document
#1=Document text
)");
        // The Russian record names only the caption and text 0, so a switch to it shows what
        // happens to everything it leaves out.
        Files.Write("RUS", "[FTest]\nCaption=\xD0\xA4\xD0\xBE\xD1\x80\xD0\xBC\xD0\xB0\n#0="
                           "\xD0\x9D\xD0\xBE\xD0\xBB\xD1\x8C\n");
    }
    // Making the component loads no texts yet. They come with ApplyLanguage or SetLanguage, or
    // when a form registers while AutoLoad is on.
    std::unique_ptr<TECLanguage> MakeLanguage() {
        return std::make_unique<TECLanguage>(&Owner, Files.BasePath());
    }

    TLanguageFolder Files;
    QObject Owner;
};

TEST_F(LanguageComponents, AFormIsTranslatedWhenLoadedAndOnEveryApply) {
    auto language = MakeLanguage();
    EXPECT_EQ(LanguageInstance(), language.get());
    language->ApplyLanguage("ENU");
    TTestForm f;
    // The form owns the component and would delete it at its own end; this test deletes it earlier
    // to see it leave the list of forms.
    auto* component = new TECFormLanguage(f.Form.get());
    component->SetExLanguage("ENU");
    component->Loaded();
    EXPECT_EQ(Str(f.Form->windowTitle()), "English form");
    EXPECT_EQ(Str(f.BBOk->text()), "&Ok");
    EXPECT_EQ(Str(f.CBKind->itemText(1)), "Vst");
    EXPECT_EQ(component->GetLanguageString(0), "Zero");
    // The gap at 1 gives an empty text just as numbers outside the record do, so a caller cannot
    // tell the two apart.
    EXPECT_EQ(component->GetLanguageString(1), "");
    EXPECT_EQ(component->GetLanguageString(2), "Two %s");
    for (int outside : {-1, 3, 1000})
        EXPECT_EQ(component->GetLanguageString(outside), "") << outside;
    // The same text can be had by record name alone, without a form component at hand.
    EXPECT_EQ(LanguageString("FTest", 0), "Zero");
    // A strict apply: every path of the record set something.
    const TECApplyReport report = component->ApplyFormLanguage();
    EXPECT_TRUE(report.Found);
    EXPECT_EQ(report.End, TECWalkEnd::Complete);
    EXPECT_TRUE(report.Unset.empty());
    // Russian comes in its own code page.
    language->SetLanguage("RUS");
    EXPECT_EQ(Str(f.Form->windowTitle()), "\xD0\xA4\xD0\xBE\xD1\x80\xD0\xBC\xD0\xB0");
    EXPECT_EQ(component->GetLanguageString(0), "\xD0\x9D\xD0\xBE\xD0\xBB\xD1\x8C");
    // What the Russian record does not name keeps its English text.
    EXPECT_EQ(Str(f.BBOk->text()), "&Ok");
    // The destructor takes the component out of the language's list, so a later switch does not
    // reach a form that is gone.
    delete component;
    EXPECT_TRUE(language->Forms().empty());
}

TEST_F(LanguageComponents, FormsShareARecordByFormName) {
    auto language = MakeLanguage();
    language->ApplyLanguage("ENU");
    TTestForm first("Editor1"), second("Editor2");
    std::vector<TECFormLanguage*> components;
    for (TTestForm* f : {&first, &second}) {
        auto* component = new TECFormLanguage(f->Form.get());
        // FormName has to be set before Loaded, since it chooses the record. Without it the keys
        // would be "Editor1" and "Editor2", for which the file has no record.
        component->FormName = "FFileEditor";
        component->SetExLanguage("ENU");
        component->Loaded();
        components.push_back(component);
    }
    EXPECT_EQ(Str(first.Form->windowTitle()), "Document");
    EXPECT_EQ(Str(second.Form->windowTitle()), "Document");
    EXPECT_EQ(components[1]->GetLanguageString(1), "Document text");
    EXPECT_EQ(components[0]->GetFormKey(), "FFileEditor");
    // With FormName empty the key falls back to the form's object name.
    components[0]->FormName.clear();
    EXPECT_EQ(components[0]->GetFormKey(), "Editor1");
}

TEST_F(LanguageComponents, WithoutAFileFormsKeepTheirTextsAndNumberedTextsAreEmpty) {
    // A folder of its own, because the fixture's folder already holds the ENU and RUS files.
    TLanguageFolder empty;
    TECLanguage language(&Owner, empty.BasePath());
    // Reading the empty code loads, which makes it "ENU".
    EXPECT_EQ(language.GetLanguage(), "");
    EXPECT_EQ(language.GetLanguage(), "ENU");
    EXPECT_FALSE(language.DataLoaded());
    TTestForm f;
    TECFormLanguage component(f.Form.get());
    component.SetExLanguage("ENU");
    language.ApplyLanguage("ENU");
    EXPECT_EQ(Str(f.BBOk->text()), "design");
    for (int n : {0, 1, 2})
        EXPECT_EQ(component.GetLanguageString(n), "");
    // Found is false when there is no record for the form, which differs from a record whose paths
    // set nothing.
    EXPECT_FALSE(component.ApplyFormLanguage().Found);
}

TEST_F(LanguageComponents, SwitchingToALanguageWithoutAFileKeepsTheLoadedTexts) {
    auto language = MakeLanguage();
    language->ApplyLanguage("RUS");
    TTestForm f;
    TECFormLanguage component(f.Form.get());
    component.SetExLanguage("ENU");
    component.Loaded();
    int changes = 0;
    language->OnLanguageChange = [&](TECLanguage&) { ++changes; };
    // There is no DEU file. The code changes and the event fires all the same, but the texts
    // loaded before stay in use.
    language->SetLanguage("DEU");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(language->GetLanguage(), "DEU");
    // The Russian texts stay, read in the Russian code page.
    EXPECT_EQ(Str(f.Form->windowTitle()), "\xD0\xA4\xD0\xBE\xD1\x80\xD0\xBC\xD0\xB0");
    EXPECT_EQ(component.GetLanguageString(0), "\xD0\x9D\xD0\xBE\xD0\xBB\xD1\x8C");
    // The code page belongs to the loaded data and not to the current code; following "DEU" here
    // would garble the Russian texts that are still served.
    EXPECT_EQ(language->DataCodePage(), TQVCodePage::Windows1251);
}

TEST_F(LanguageComponents, ACodeInOtherLetterCaseChangesNothing) {
    auto language = MakeLanguage();
    int changes = 0;
    language->OnLanguageChange = [&](TECLanguage&) { ++changes; };
    language->SetLanguage("ENU");
    EXPECT_EQ(changes, 1);
    TTestForm f;
    TECFormLanguage component(f.Form.get());
    component.SetExLanguage("ENU");
    component.Loaded();
    // A changed file is not read again for the same code ...
    Files.Write("ENU", "[FTest]\nCaption=Changed on disk\n");
    // "enu" equals the current code, so nothing is loaded, no event fires and the code keeps its
    // spelling "ENU".
    language->SetLanguage("enu");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(language->GetLanguage(), "ENU");
    EXPECT_EQ(Str(f.Form->windowTitle()), "English form");
    // ... while ApplyLanguage always reloads.
    language->ApplyLanguage("ENU");
    EXPECT_EQ(Str(f.Form->windowTitle()), "Changed on disk");
    // ApplyLanguage translated the form anew without firing OnLanguageChange, so the count is
    // still the one from the first SetLanguage.
    EXPECT_EQ(changes, 1);
}

TEST_F(LanguageComponents, UnusableFilesCountAsMissing) {
    auto language = MakeLanguage();
    language->ApplyLanguage("ENU");
    const auto big = Files.FileOf("BIG");
    std::ofstream(big, std::ios::binary) << "x";
    // Growing the file to one byte over the limit tests the exact bound without writing all that
    // content.
    std::filesystem::resize_file(big, LanguageFileLimit + 1);
    std::filesystem::create_directory(Files.FileOf("DIR"));
    // The length is passed because the bytes contain zeros, at the first of which a plain literal
    // would end.
    Files.WriteBytes("OLD", std::string("\x02\x00hi\x0F\x00\x00", 7));
    Files.WriteBytes("CUT", std::string("\x09\x00hea", 5));
    for (const char* code : {"BIG", "DIR", "OLD", "CUT", "XYZ"}) {
        EXPECT_NO_THROW(language->SetLanguage(code)) << code;
        // English was loaded before the loop, and each failed switch must leave it in place. Text
        // 0 therefore stays "Zero" after every code, also for XYZ, which has no file at all.
        EXPECT_EQ(LanguageString("FTest", 0), "Zero") << code;
    }
}

TEST_F(LanguageComponents, FormsMadeBeforeTheLanguageWaitAndAreTranslatedLater) {
    TTestForm first("FTest"), second("FOther");
    // No language exists yet, so the components wait and are taken over by the next one made, in
    // the order they were created.
    auto* a = new TECFormLanguage(first.Form.get());
    auto* b = new TECFormLanguage(second.Form.get());
    for (auto* component : {a, b})
        component->SetExLanguage("ENU");
    {
        // One that goes before the language comes leaves no trace.
        TTestForm gone("FGone");
        new TECFormLanguage(gone.Form.get());
    }
    auto language = MakeLanguage();
    // Only a and b are left: the third component was deleted with its form at the end of the
    // block, before there was a language to register with.
    ASSERT_EQ(language->Forms().size(), 2u);
    EXPECT_EQ(language->Forms()[0].second, a);
    EXPECT_EQ(language->Forms()[1].first, "FOther");
    // Taking over a waiting form does not translate it; that needs the ApplyLanguage call below.
    EXPECT_EQ(Str(first.Form->windowTitle()), "");
    language->ApplyLanguage("ENU");
    EXPECT_EQ(Str(first.Form->windowTitle()), "English form");
}

TEST_F(LanguageComponents, AutoLoadAppliesAFormWhenItRegisters) {
    auto language = MakeLanguage();
    // Has to be set before the form component is made, because registering in its constructor is
    // what starts the load.
    language->AutoLoad = true;
    TTestForm f;
    auto* component = new TECFormLanguage(f.Form.get());
    EXPECT_TRUE(language->DataLoaded());
    // Registered with an empty Language: numbered texts only.
    EXPECT_EQ(Str(f.Form->windowTitle()), "");
    EXPECT_EQ(component->GetLanguageString(0), "Zero");
    // With the language loaded, SetLanguage on the form component translates the form at once,
    // with no call of Loaded or ApplyFormLanguage.
    component->SetLanguage("ENU");
    EXPECT_EQ(Str(f.Form->windowTitle()), "English form");
}

TEST_F(LanguageComponents, MisuseOfTheComponentsFails) {
    auto language = MakeLanguage();
    // One owner can hold only one language component, and a form component cannot be made without
    // a form; both constructors throw.
    EXPECT_THROW(TECLanguage(&Owner, Files.BasePath()), ECLanguageException);
    EXPECT_THROW(TECFormLanguage(nullptr), ECLanguageException);
    // A second language on another owner is made but stays aside; its end
    // does not take the program's language away.
    QObject otherOwner;
    auto second = std::make_unique<TECLanguage>(&otherOwner, Files.BasePath());
    EXPECT_EQ(LanguageInstance(), language.get());
    second.reset();
    EXPECT_EQ(LanguageInstance(), language.get());
    language.reset();
    EXPECT_EQ(LanguageInstance(), nullptr);
    // With no language left, the lookup gives an empty text and does not fail, so callers may ask
    // at any time.
    EXPECT_EQ(LanguageString("FTest", 0), "");
}

TEST_F(LanguageComponents, AWalkEndsOnlyWhereTheRecordSaysSo) {
    TECWriteOptions unchecked;
    // With the check off, the text of 1025 characters gets into the file, where it exceeds what
    // the walk accepts.
    unchecked.CheckLimits = false;
    Files.Write("ENU",
                "[FTest]\nLVList.Columns[5].Caption=out of range\nBBOk.Caption=after\nEName.Text=" +
                    std::string(1025, 'x') + "\nLName.Caption=never\n",
                unchecked);
    auto language = MakeLanguage();
    language->ApplyLanguage("ENU");
    TTestForm f;
    TECFormLanguage component(f.Form.get());
    component.SetExLanguage("ENU");
    const TECApplyReport report = component.ApplyFormLanguage();
    // An index outside the collection skips its entry; a long text stops.
    EXPECT_EQ(Str(f.BBOk->text()), "after");
    EXPECT_EQ(Str(f.EName->text()), "");
    EXPECT_EQ(Str(f.LName->text()), "design");
    EXPECT_EQ(report.End, TECWalkEnd::LongText);
    EXPECT_EQ(report.Unset, std::vector<std::string>{"LVList.Columns[5].Caption"});
}

TEST_F(LanguageComponents, AnEmptyLanguageSetsNoPropertyButServesTexts) {
    auto language = MakeLanguage();
    language->ApplyLanguage("ENU");
    TTestForm f;
    TECFormLanguage component(f.Form.get());
    component.Loaded();
    EXPECT_EQ(Str(f.BBOk->text()), "design");
    EXPECT_EQ(component.GetLanguageString(2), "Two %s");
    // The three are Caption, BBOk.Caption and CBKind.Items, whose two "+=" lines count as one
    // path. Numbered texts are not properties and are not reported.
    EXPECT_EQ(component.ApplyFormLanguage().Unset.size(), 3u);
}
