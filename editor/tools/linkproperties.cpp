// The link dialog (see linkproperties.h).
#include "editor/tools/linkproperties.h"

#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "editor/tools/valueparts.h"
#include "model/movement.h"
#include "model/routines.h"
#include "model/score.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <cctype>

namespace qv {

namespace {

// Turns a link text into the state of four radio buttons and their fields, and back into a text at
// OK. SetLink parses the text, ticks a kind and fills its address list or, for a place in the
// score, steps through the parsed items with a small state machine. SetScore and SectionChanged
// bound the spin boxes, whose ranges stop at 100 until a score is given, so a link to page 150
// needs SetScore before SetLink. FLinkText holds the text between SetLink and BBOkClick. The
// constructor loads the typed-address histories that WriteSettings stores.
constexpr const char* Section = "LinkProperties";

std::string Upper(std::string text) {
    // toupper is undefined for a negative char, so the lambda takes each byte as unsigned char;
    // this matters for the UTF-8 bytes of addresses outside ASCII.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The integer at the start of an item ("2," gives 2); 1 without one.
int LeadingNumber(const std::string& item) {
    // Reading stops after nine digits, since 999999999 still fits an int and a longer run would
    // make std::stoi throw. "12345678901" therefore gives 123456789.
    size_t end = 0;
    while (end < item.size() && end < 9 && std::isdigit(static_cast<unsigned char>(item[end]))) ++end;
    return end == 0 ? 1 : std::stoi(item.substr(0, end));
}

QComboBox* AddressList(QWidget* parent, const char* name, const char* text, const QRect& place) {
    QComboBox* list = ValueList(parent, name, {}, place);
    list->setEditable(true);
    // Enter in the edit field adds nothing to the list, so the list holds just the stored history
    // and WriteSettings can tell a new text from a known one.
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setEditText(text);
    return list;
}

// Ties a settings key to the list it fills. The key alone holds the count and, followed by an
// index, an entry: "WEB" = 2 goes with "WEB0" and "WEB1".
struct THistory {
    const char* Key;
    QComboBox* TFLinkProperties::*List;
};
constexpr THistory Histories[] = {
    {"WEB", &TFLinkProperties::CBWeb}, {"MAILTO", &TFLinkProperties::CBMailto}, {"FILE", &TFLinkProperties::CBFile}};

// True for a text that is still just the prefix the field starts with, whatever its case or
// surrounding blanks. WriteSettings uses it to keep such a text out of the history.
bool IsBareScheme(const std::string& key, const std::string& text) {
    std::string bare = QString::fromStdString(text).trimmed().toLower().toStdString();
    if (std::string(key) == "WEB") return bare == "http://" || bare == "https://";
    if (std::string(key) == "MAILTO") return bare == "mailto:";
    return bare == "file://";
}

} // namespace

TFLinkProperties::TFLinkProperties(TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog("TFLinkProperties", store, parent) {
    FLanguage = CreateFormLanguage(this, "FLinkProperties");
    constexpr int width = 420, height = 210;
    setFixedSize(width, height);
    RBWeb = ValueRadio(this, "RBWeb", "Web", QRect(10, 10, 90, 22));
    RBMailto = ValueRadio(this, "RBMailto", "Mail", QRect(110, 10, 90, 22));
    RBFile = ValueRadio(this, "RBFile", "File", QRect(210, 10, 90, 22));
    RBDocument = ValueRadio(this, "RBDocument", "Composition", QRect(310, 10, 106, 22));
    // The explicit group is what lets ChooseKind lift the exclusive rule and leave no kind ticked.
    Kinds = new QButtonGroup(this);
    for (QRadioButton* kind : {RBWeb, RBMailto, RBFile, RBDocument}) {
        Kinds->addButton(kind);
        // clicked comes from the user and not from setChecked, so code that ticks a button itself
        // has to call UpdateControls afterwards.
        connect(kind, &QRadioButton::clicked, this, [this] { GuardedStep([this] { UpdateControls(); }); });
    }
    LAddress = ValueLabel(this, "LAddress", "Address", QRect(10, 48, 70, 22));
    CBWeb = AddressList(this, "CBWeb", "http://", QRect(84, 46, 326, 26));
    CBMailto = AddressList(this, "CBMailto", "mailto:", QRect(84, 46, 326, 26));
    LFile = ValueLabel(this, "LFile", "File", QRect(10, 48, 70, 22));
    CBFile = AddressList(this, "CBFile", "file://", QRect(84, 46, 240, 26));
    BBBrowse = new QPushButton("Browse", this);
    BBBrowse->setObjectName("BBBrowse");
    BBBrowse->setGeometry(330, 46, 80, 26);
    connect(BBBrowse, &QPushButton::clicked, this, [this] { GuardedStep([this] { BBBrowseClick(); }); });

    // RBPage and RBPiece get a parent of their own, which makes them exclude each other without
    // touching the four kind buttons.
    PDocument = new QWidget(this);
    PDocument->setObjectName("PDocument");
    PDocument->setGeometry(10, 40, 400, 100);
    RBPage = ValueRadio(PDocument, "RBPage", "Page", QRect(0, 6, 90, 22));
    UDPage = ValueSpin(PDocument, "UDPage", 1, 100, 1, QRect(96, 4, 70, 26));
    RBPiece = ValueRadio(PDocument, "RBPiece", "Section", QRect(0, 40, 90, 22));
    UDPiece = ValueSpin(PDocument, "UDPiece", 1, 100, 1, QRect(96, 38, 70, 26));
    LMeasure = ValueLabel(PDocument, "LMeasure", "Measure", QRect(186, 40, 70, 22));
    UDMeasure = ValueSpin(PDocument, "UDMeasure", 1, 100, 1, QRect(260, 38, 70, 26));
    RBPage->setChecked(true);
    for (QRadioButton* place : {RBPage, RBPiece})
        connect(place, &QRadioButton::clicked, this, [this] { GuardedStep([this] { UpdateControls(); }); });
    // valueChanged also fires when code sets the section. In SetLink this renews the measure's
    // upper bound before the measure itself is set.
    connect(UDPiece, &QSpinBox::valueChanged, this,
            [this](int section) { GuardedStep([this, section] { SectionChanged(section); }); });

    OkCancelButtons(this, width, height, [this] { BBOkClick(); }, &BBOk, &BBCancel);
    FLanguage->Loaded();
    RestoreFrame();
    RBWeb->setChecked(true);
    UpdateControls();
    if (TQVSettingsStore* settings = Store())
        for (const THistory& history : Histories) {
            // The stored count is clamped to 0 to 32, so a damaged value can neither run the loop
            // for long nor make it negative.
            const int count = std::clamp(settings->ReadRegInteger(Section, history.Key, 0), 0, LinkHistoryMax);
            QComboBox* list = this->*history.List;
            for (int i = 0; i < count; ++i) {
                const std::string entry =
                    settings->ReadRegString(Section, history.Key + std::to_string(i), std::string());
                if (!entry.empty()) list->addItem(QString::fromStdString(entry));
            }
            // The first item added to an empty combo box becomes current and replaces the edit
            // text, so the prefix has to be put back after filling.
            list->setEditText(list == CBWeb ? "http://" : list == CBMailto ? "mailto:" : "file://");
        }
}

// The web and mail lists lie on the same rectangle and share LAddress, so visibility follows the
// ticked kind. With no kind ticked, all the address and place controls are hidden.
void TFLinkProperties::UpdateControls() {
    PDocument->setVisible(RBDocument->isChecked());
    CBWeb->setVisible(RBWeb->isChecked());
    LAddress->setVisible(RBWeb->isChecked() || RBMailto->isChecked());
    CBMailto->setVisible(RBMailto->isChecked());
    for (QWidget* control : std::initializer_list<QWidget*>{CBFile, LFile, BBBrowse})
        control->setVisible(RBFile->isChecked());
    UDPage->setVisible(RBPage->isChecked());
    for (QWidget* control : std::initializer_list<QWidget*>{UDPiece, LMeasure, UDMeasure})
        control->setVisible(RBPiece->isChecked());
}

void TFLinkProperties::ChooseKind(QRadioButton* kind) {
    // An exclusive group refuses to untick its checked button. Lifting the rule for the loop lets
    // a null kind clear all four buttons.
    Kinds->setExclusive(false);
    for (QAbstractButton* button : Kinds->buttons()) button->setChecked(button == kind);
    Kinds->setExclusive(true);
}

void TFLinkProperties::SetLink(const std::string& text) {
    // An equal text returns before the controls are touched, so edits made since the last call
    // stay in the fields.
    if (text == FLinkText) return;
    FLinkText = text;
    TQVStringList items;
    ParseLinkText(text, items);
    const std::string scheme = items.empty() ? std::string() : Upper(items.front());
    QRadioButton* kind = nullptr;
    if (scheme == "HTTP://" || scheme == "HTTPS://") kind = RBWeb;
    else if (scheme == "FILE://") kind = RBFile;
    else if (scheme == "DOC://") kind = RBDocument;
    else if (scheme == "MAILTO:") kind = RBMailto;
    ChooseKind(kind);
    if (kind == RBDocument) {
        // State 0 waits for a keyword, 1 for a page number, 2 for a section number, 3 for a
        // measure number, and 4 for "MEASURE:" after a section. The items SECTION:, 2, MEASURE:, 5
        // go through states 2, 4 and 3 and leave section 2, measure 5.
        int state = 0;
        for (size_t i = 1; i < items.size(); ++i) {
            const std::string item = Upper(items[i]);
            switch (state) {
            case 0:
                if (item == "PAGE:") {
                    RBPage->setChecked(true);
                    state = 1;
                } else if (item == "SECTION:") {
                    RBPiece->setChecked(true);
                    // A section link may name no measure, so the field is set to 1 first rather
                    // than keeping the measure of an earlier link.
                    UDMeasure->setValue(1);
                    state = 2;
                } else if (item == "MEASURE:") {
                    RBPiece->setChecked(true);
                    UDPiece->setValue(1);
                    state = 3;
                }
                break;
            case 1: UDPage->setValue(LeadingNumber(item)); break;
            case 2:
                UDPiece->setValue(LeadingNumber(item));
                state = 4;
                break;
            case 3: UDMeasure->setValue(LeadingNumber(item)); break;
            case 4:
                if (item == "MEASURE:") state = 3;
                break;
            }
        }
    } else if (kind) {
        QComboBox* list = kind == RBWeb ? CBWeb : kind == RBMailto ? CBMailto : CBFile;
        list->setEditText(QString::fromStdString(text));
    }
    UpdateControls();
}

void TFLinkProperties::SetScore(TQVScore* score) {
    if (score == FScore) return;
    FScore = score;
    if (!score) return;
    UDPage->setMaximum(std::max(1, score->GetPageCount()));
    UDPiece->setMaximum(std::max(1, score->GetPieceCount()));
    // setMaximum signals a change only if it has to lower the value, so the measure bound is
    // renewed by a direct call. FScore must be set by then, because SectionChanged reads it.
    SectionChanged(UDPiece->value());
}

void TFLinkProperties::SectionChanged(int section) {
    // The field counts sections from 1 and GetPiece from 0. A section outside the score leaves the
    // measure bound as it was.
    if (!FScore || section < 1 || section > FScore->GetPieceCount()) return;
    if (const TQVPiece* piece = FScore->GetPiece(section - 1))
        UDMeasure->setMaximum(std::max(1, piece->GetColumnCount()));
}

void TFLinkProperties::BBOkClick() {
    if (RBWeb->isChecked()) FLinkText = CBWeb->currentText().toStdString();
    else if (RBMailto->isChecked()) FLinkText = CBMailto->currentText().toStdString();
    else if (RBFile->isChecked()) FLinkText = CBFile->currentText().toStdString();
    else if (RBDocument->isChecked() && RBPage->isChecked())
        FLinkText = "doc://page:" + UDPage->text().toStdString();
    else if (RBDocument->isChecked())
        FLinkText = "doc://section:" + UDPiece->text().toStdString() + ",measure:" + UDMeasure->text().toStdString();
    // No kind chosen (a scheme of its own): the link stays as it came.
    accept();
}

void TFLinkProperties::BBBrowseClick() {
    const std::string filter = FormText(FLanguage, 0, "All files (*)");
    const std::string text = CBFile->currentText().toStdString();
    std::string start;
    if (!text.empty()) {
        if (Upper(text.substr(0, 7)) != "FILE://") start = text;
        else if (text.size() > 7) start = text.substr(7, 1000);
    }
    std::string chosen;
    if (ChooseFile) {
        chosen = ChooseFile(this, filter, start);
    } else {
        chosen = QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(start),
                                              QString::fromStdString(filter))
                     .toStdString();
    }
    // Cancel gives an empty name and leaves the field alone. The upper-case prefix is recognised
    // again by SetLink and by the next browse, which both compare in upper case.
    if (!chosen.empty()) CBFile->setEditText(QString::fromStdString("FILE://" + chosen));
}

void TFLinkProperties::WriteSettings() {
    TQVSettingsStore* settings = Store();
    if (!settings) return;
    for (const THistory& history : Histories) {
        const QComboBox* list = this->*history.List;
        const int count = std::min(list->count(), LinkHistoryMax);
        const std::string text = list->currentText().toStdString();
        // A bare prefix or a text already in the list adds nothing, and a known entry keeps its
        // position. All three lists are stored, whichever kind is ticked.
        const bool known = IsBareScheme(history.Key, text) || list->findText(list->currentText()) >= 0;
        // A new text takes index 0 and pushes the others down by one: with entries A and B and a
        // new C, the count is 3 and the stored order is C, A, B.
        const int shift = known ? 0 : 1;
        settings->WriteRegInteger(Section, history.Key, count + shift);
        if (!known) settings->WriteRegString(Section, std::string(history.Key) + "0", text);
        for (int i = 0; i < count; ++i)
            settings->WriteRegString(Section, history.Key + std::to_string(shift + i), list->itemText(i).toStdString());
    }
}

} // namespace qv
