// The skins, message boxes and picture sliders: a button per skin kind
// gives a test window that skin, buttons show message boxes with one to
// five buttons, and track bars of both orientations.
#include "demopages.h"

#include "controls/globals/globals.h"
#include "controls/messageblock.h"
#include "controls/skin/formdesigner.h"
#include "controls/skin/skins.h"
#include "controls/trackbar/imagetrack.h"
#include "controls/trackbar/trackpictures.h"
#include "platform/graphics/canvas.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Stacks three group boxes: skins, message boxes and track bars. The skin setup calls come first,
// before any widget of the page is created.
QWidget* BuildSkinPage(QWidget* parent) {
    qv::InstallFormSkins();
    qv::SetOwnInterfaceStyle(true);
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);

    // Skins on a test window: each kind makes the window anew.
    auto* skins = new QGroupBox("Skins (a test window)", page);
    auto* skinRow = new QHBoxLayout(skins);
    // The pointer lives on the heap because the click handlers use it after this function has
    // returned. All five share it, so a click on one button replaces a window opened by another.
    // QPointer turns null when its widget is destroyed, so a window the user has closed is not
    // deleted twice.
    auto* window = new QPointer<QWidget>();
    const char* names[] = {"0 normal dialog", "1 main window", "2 small popup", "3 tool window", "4 middle"};
    for (int kind = 0; kind < 5; ++kind) {
        auto* button = new QPushButton(names[kind], skins);
        skinRow->addWidget(button);
        // The capture by value copies the whole names array, so the title can still be looked up
        // once the local array is gone. With page as the context object the connection ends when
        // page is destroyed.
        QObject::connect(button, &QPushButton::clicked, page, [window, kind, names] {
            // The deletion waits for the event loop. By then the shared pointer already refers to
            // the new form, so the end of the old one does not clear it.
            if (*window) (*window)->deleteLater();
            // The form has no parent, so it is a top-level window that page does not own; the
            // delete-on-close attribute disposes of it.
            auto* form = new QWidget(nullptr, Qt::Window);
            form->setAttribute(Qt::WA_DeleteOnClose);
            form->setWindowTitle(QString("Skin ") + names[kind]);
            QPixmap icon(16, 16);
            icon.fill(QColor(200, 160, 40));
            form->setWindowIcon(QIcon(icon));
            auto* inner = new QVBoxLayout(form);
            inner->addWidget(new QLabel("The client area of a skinned window.\nDrag the caption to move it;"
                                        " kinds 0 and 1 resize by their border.",
                                        form));
            auto* off = new QCheckBox("Skin active", form);
            off->setChecked(true);
            inner->addWidget(off);
            qv::TECFormDesigner* designer = qv::MakeSkin(form, kind);
            // Only kind 3 gets handlers for its caption buttons. Button 1 adds " *" to the title
            // at each click, and button 2 is made visible and closes the form.
            if (kind == 3) {
                designer->Buttons().Items(1).OnClick = [form](qv::TECFormButton&) {
                    form->setWindowTitle(form->windowTitle() + " *");
                };
                designer->Buttons().Items(2).SetVisible(true);
                designer->Buttons().Items(2).OnClick = [form](qv::TECFormButton&) { form->close(); };
            }
            // The form is the context object here, so the connection goes away together with the
            // window it controls.
            QObject::connect(off, &QCheckBox::toggled, form, [designer](bool on) { designer->SetActive(on); });
            // Kind 1 opens at 480 by 300, the other kinds at 340 by 180.
            form->resize(kind == 1 ? 480 : 340, kind == 1 ? 300 : 180);
            form->show();
            *window = form;
        });
    }
    layout->addWidget(skins);

    // Message boxes with one to five buttons.
    auto* boxes = new QGroupBox("Message boxes", page);
    auto* boxRow = new QHBoxLayout(boxes);
    auto* answer = new QLabel("Answer: -", boxes);
    // Entry n - 1 belongs to the button labelled n, so n = 2 shows Yes and No. The table and the
    // loop bound of 5 must change together.
    const uint16_t sets[] = {qv::mbOk, qv::mbYes | qv::mbNo, qv::mbYes | qv::mbNo | qv::mbCancel,
                             qv::mbYes | qv::mbNo | qv::mbOk | qv::mbCancel, 0x76};
    for (int n = 1; n <= 5; ++n) {
        auto* button = new QPushButton(QString("%1 button%2").arg(n).arg(n > 1 ? "s" : ""), boxes);
        boxRow->addWidget(button);
        // The mask is copied into a local so that the handler carries the value and does not refer
        // to the table, which ends with this function.
        const uint16_t flags = sets[n - 1];
        QObject::connect(button, &QPushButton::clicked, page, [answer, flags, n] {
            // The single-button box gets a short text and 0 as the third argument; the others get
            // a long text, which has to wrap, and 1.
            const std::string text = n == 1 ? "The file could not be saved."
                                            : "The score has been changed. Do you want to save the changes before "
                                              "closing it? Unsaved changes to the parts, the layout and the playback "
                                              "settings are lost otherwise.";
            // The label is written after the call has returned its result, so it shows the answer
            // to the latest box.
            const int result = qv::ShowMessageBlock("Quavertone", text, n == 1 ? 0 : 1, nullptr, nullptr, flags);
            answer->setText(QString("Answer: %1").arg(result));
        });
    }
    auto* wide = new QPushButton("No break", boxes);
    boxRow->addWidget(wide);
    // The text is 2000 letters without a space, so word wrapping finds no place to break it.
    QObject::connect(wide, &QPushButton::clicked, page, [answer] {
        answer->setText(QString("Answer: %1").arg(qv::ShowMessageBlock("Quavertone", std::string(2000, 'w'), 0,
                                                                       qv::mbOk)));
    });
    boxRow->addWidget(answer);
    layout->addWidget(boxes);

    // Track bars.
    auto* tracks = new QGroupBox("Track bars", page);
    auto* grid = new QGridLayout(tracks);
    auto* value = new QLabel("Position: 0", tracks);
    // The ranges differ on purpose in where zero lies: at the start, in the middle, or, for -200
    // to -25, outside the range altogether.
    const struct {
        const char* name;
        int min, max, position;
    } bars[] = {{"Volume 0..127", 0, 127, 100}, {"Balance -100..100", -100, 100, 0}, {"Tone -12..12", -12, 12, 3},
                {"Tempo -200..-25", -200, -25, -100}};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(bars[i].name, tracks), i, 0);
        auto* bar = new qv::TECImageTrack(tracks);
        qv::ApplyStandardTrackLook(*bar);
        bar->setMinimumWidth(240);
        bar->setFixedHeight(18);
        bar->SetMin(bars[i].min);
        bar->SetMax(bars[i].max);
        // The position follows both limits, since a value such as -100 for the tempo only makes
        // sense within its own range.
        bar->SetPosition(bars[i].position);
        bar->setFocusPolicy(Qt::StrongFocus);
        // Only the balance bar, at index 1, has its progress drawn by a handler.
        if (i == 1) {
            bar->SetDrawProgress(true);
            // The progress: the groove coloured up to the button.
            bar->OnPaint = [](qv::TECImageTrack& sender, qv::TQVBitmapCanvas& canvas, const QRect& rect) {
                // The right end is taken from the button's rectangle at each paint, so the
                // coloured part follows the button. For a rectangle 18 high the vertical values
                // are 8 and 10, a thin band around the middle.
                canvas.SetBrush(qv::RGBColor(84, 130, 196));
                canvas.FillRect(2, rect.height() / 2 - 1, sender.ButtonRect().left() + 1, rect.height() / 2 + 1);
            };
        }
        // The handler is assigned after SetPosition, so the starting positions do not reach the
        // label, which keeps "Position: 0" until a track reports a change.
        bar->OnChange = [value](qv::TECImageTrack& sender) {
            value->setText(QString("Position: %1").arg(sender.Position()));
        };
        grid->addWidget(bar, i, 1);
    }
    auto* upright = new qv::TECImageTrack(tracks);
    upright->SetOrientation(qv::TTrackOrientation::toVertical);
    qv::ApplyStandardTrackLook(*upright);
    // Here the width is fixed and the height may grow, the reverse of the horizontal bars.
    upright->setFixedWidth(18);
    upright->setMinimumHeight(120);
    upright->OnChange = [value](qv::TECImageTrack& sender) {
        value->setText(QString("Position: %1").arg(sender.Position()));
    };
    // Spans rows 0 to 3, beside the four horizontal bars.
    grid->addWidget(upright, 0, 2, 4, 1);
    auto* disabled = new qv::TECImageTrack(tracks);
    qv::ApplyStandardTrackLook(*disabled);
    disabled->setFixedHeight(18);
    // No limits are set for this track, so 40 counts within the range it was constructed with. It
    // has no OnChange handler either.
    disabled->SetPosition(40);
    disabled->setEnabled(false);
    grid->addWidget(new QLabel("Disabled", tracks), 4, 0);
    grid->addWidget(disabled, 4, 1);
    grid->addWidget(value, 5, 0, 1, 2);
    layout->addWidget(tracks);
    layout->addStretch();
    return page;
}

// Passing the function leaves the widgets unbuilt during static initialisation.
qvdemo::TDemoPage page("Skins and sliders", BuildSkinPage);

} // namespace
