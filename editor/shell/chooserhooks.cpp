/*
 * Connects the property panel of a document form to the pop-up choosers. InstallPropertyChoosers
 * fills three callbacks of the editor: the music font names, the drum head glyphs and the opening
 * of a chooser for a row. Note values, brackets and head styles get a chooser window whose result
 * is a value, which is turned back into an index among the values offered; other rows get a plain
 * menu that yields the index directly. The drum styles come from a provider shared by the whole
 * program through SetPropertyDrumStyles.
 */
#include "editor/shell/chooserhooks.h"

#include "editor/document/fileeditor.h"
#include "controls/grids/propertyview.h"
#include "editor/document/propertypanel.h"
#include "editor/palettes/choosers.h"
#include "editor/palettes/drumstyles.h"
#include "editor/shell/programmodule.h"
#include "playback/catalogs/fonts.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

#include <algorithm>

namespace qv {

namespace {

// The index of a value among the offered ones; -1 when it is not offered.
int IndexOfValue(const std::vector<QVariant>& values, int value) {
    const auto at = std::find_if(values.begin(), values.end(), [value](const QVariant& v) { return v.toInt() == value; });
    return at == values.end() ? -1 : static_cast<int>(at - values.begin());
}

// A plain list for the rows without a chooser of their own: the texts, or
// the values drawn as the grid draws them.
void ChooseFromMenu(TQVPropertyShow show, const std::vector<QVariant>& values, const QStringList& texts, QPoint at,
                    const std::vector<std::string>& drumHeads, std::function<void(int)> chosen) {
    // The menu has no parent and popup returns at once, so it lives on the heap and deletes itself
    // on closing.
    auto* menu = new QMenu;
    menu->setObjectName("PropertyChooserMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Texts take precedence over values: if there are texts, their number decides how many rows
    // there are and the values are not drawn.
    const int count = texts.isEmpty() ? static_cast<int>(values.size()) : static_cast<int>(texts.size());
    for (int i = 0; i < count; ++i) {
        QAction* action = nullptr;
        if (!texts.isEmpty()) {
            action = menu->addAction(texts[i]);
        } else {
            QPixmap sample(96, 18);
            sample.fill(Qt::white);
            QPainter painter(&sample);
            PaintPropertyValue(painter, show, sample.rect(), values[static_cast<size_t>(i)], drumHeads);
            // Painting has to end before the pixmap is copied into the icon.
            painter.end();
            action = menu->addAction(QIcon(sample), QString());
            // Widens the icon column to the 96 pixels of the sample, which would otherwise be
            // scaled down to the style's icon size.
            menu->setStyleSheet("QMenu::icon { width: 96px; }");
        }
        // The function is copied into each action, because the choice comes after this call has
        // returned.
        QObject::connect(action, &QAction::triggered, menu, [chosen, i] { chosen(i); });
    }
    menu->popup(at);
}

} // namespace

// Opens the duration chooser under a button with the given duration set. The callback is copied
// into the chooser, as the choice may come after this function has returned; an empty one is
// ignored.
void OpenDurationChooser(QWidget* button, int duration, std::function<void(int)> chosen) {
    auto* chooser = new TFDuration;
    chooser->SetDuration(duration);
    chooser->OnChoose = [chosen](TFDuration&, int d) {
        if (chosen) chosen(d);
    };
    chooser->ShowUnder(button);
}

namespace {
// Holds the provider in a static that is created on first use. The callbacks read it when they
// run, so a provider set after the choosers were installed still takes effect.
std::function<TQVDrumStyles*()>& PropertyDrumStyles() {
    static std::function<TQVDrumStyles*()> drums;
    return drums;
}
} // namespace

void SetPropertyDrumStyles(std::function<TQVDrumStyles*()> drums) { PropertyDrumStyles() = std::move(drums); }

void InstallPropertyChoosers(TFFileEditor& editor) {
    // The guarded pointer turns null when the panel's widget is destroyed, which lets a chooser
    // that is still open drop its result.
    QPointer<QWidget> owner(editor.PClient);
    TFFileEditor* form = &editor;
    // The music fonts of the style bar's menu: the two built-in ones, then
    // the program's catalog (style 12 + i is entry 2 + i).
    if (auto* main = dynamic_cast<TFProgramModule*>(&editor.Host())) {
        editor.PropertyChoosers.MusicFonts = [main] {
            QStringList names{QStringLiteral("Classic"), QStringLiteral("Jazz")};
            const TQVFonts& fonts = main->MusicFonts();
            for (int i = 0; i < fonts.GetCount(); ++i) {
                const TQVFontRecord* font = fonts.Get(i);
                // A missing font still adds an empty name, since leaving it out would shift the
                // later entries against their style numbers.
                names << QString::fromStdString(font ? font->Name : std::string());
            }
            return names;
        };
    }
    // The notes palette's drum heads, each its glyph character.
    editor.PropertyChoosers.DrumHeads = [] {
        std::vector<std::string> glyphs;
        const auto& drums = PropertyDrumStyles();
        TQVDrumStyles* styles = drums ? drums() : nullptr;
        for (int i = 0; styles && i < styles->Count(); ++i) {
            const TECDrumDescription* drum = styles->Loaded(i);
            // Adds a one-character string from the low byte of the glyph, so 0x1A5 would give
            // 0xA5. A style that is not loaded adds a zero character, which keeps position i equal
            // to style i.
            glyphs.emplace_back(1, static_cast<char>(drum ? drum->Glyph() & 0xFF : 0));
        }
        return glyphs;
    };
    editor.PropertyChoosers.ChooseFromList = [form, owner](TQVPropertyShow show, const std::vector<QVariant>& values,
                                                                  const QStringList& texts, QPoint at,
                                                                  std::function<void(int)> chosen) {
        // The row's value as the panel holds it.
        int current = -1;
        if (TECPropertyNode* node = form->PVProperties ? form->PVProperties->GetCurrentNode() : nullptr)
            current = node->GetValue(0).toInt();
        // Turns a chosen value into its index: with 512, 256 and 128 offered, 128 reports 2, while
        // 64 reports nothing. The values are captured by copy because the chooser reports after
        // this callback has returned.
        auto pick = [values, chosen, owner](int value) {
            const int index = IndexOfValue(values, value);
            if (owner && index >= 0 && chosen) chosen(index);
        };
        switch (show) {
        case TQVPropertyShow::NoteValue: {
            auto* chooser = new TFDuration;
            chooser->SetDuration(current);
            chooser->OnChoose = [pick](TFDuration&, int duration) { pick(duration); };
            chooser->move(at);
            chooser->ShowUnder(nullptr);
            return;
        }
        case TQVPropertyShow::Bracket: {
            // The chooser's codes count from 1 for the round bracket, the
            // row's styles from 0.
            auto* chooser = new TFBracketStyles;
            // Style 0 is shown as code 1, and a chosen code 3 goes back as style 2. With no
            // current value -1 is passed on unshifted, as adding 1 would make it 0.
            chooser->SetBracketStyle(current >= 0 ? current + 1 : -1);
            chooser->OnChoose = [pick](TFBracketStyles&, int code) { pick(code - 1); };
            chooser->move(at);
            chooser->ShowUnder(nullptr);
            return;
        }
        case TQVPropertyShow::HeadStyle: {
            const auto& drums = PropertyDrumStyles();
            // Without a provider the chooser is given a null pointer in place of the styles.
            auto* chooser = new TFChooseDrum(drums ? drums() : nullptr);
            chooser->ShowHeadRow(true);
            chooser->BuildDrumButtons();
            chooser->SetDrum(current);
            chooser->OnChoose = [pick](TFChooseDrum&, int code) { pick(code); };
            chooser->move(at);
            chooser->ShowUnder(nullptr);
            return;
        }
        // The menu already reports a row index, so chosen is passed on directly and not through
        // pick, which expects a value.
        default: ChooseFromMenu(show, values, texts, at, {}, std::move(chosen)); return;
        }
    };
}

} // namespace qv
