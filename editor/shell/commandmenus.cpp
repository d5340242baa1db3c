// The menus of the score commands: the captions of their actions, the Edit
// menu's submenus, the Format menu's "Symbols", "Layout" and "Breaks", the
// Templates menu, and the entries these menus set when they open.
#include "editor/shell/programmodule.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/menuitems.h"
#include "model/score.h"

#include <QAction>

namespace qv {

namespace {

using F = TFProgramModule;

// The captions of the commands whose actions have none yet.
const std::pair<QAction* F::*, const char*> Captions[] = {
    {&F::ASelectSymbols, "Select staff symbols"}, {&F::ASelectSymbolsAll, "All"},
    {&F::ASelectSymbolsPiece, "Composition symbols"}, {&F::ASelectSymbolsPart, "Part symbols"},
    {&F::ASelectSymbolsStaff, "Staff symbols"}, {&F::ASelectSymbolsVoice, "Voice symbols"},
    {&F::ASelectMeasureSymbols, "Measure symbols"}, {&F::ASelectNotes, "Notes"}, {&F::ASelectLyric, "Lyrics"},
    {&F::ASelectSystemNotes, "System notes"}, {&F::ASelectSystemLyric, "System lyrics"},
    {&F::ASelectDesignAll, "All pages"}, {&F::ASelectDesignPage, "Active page only"},
    {&F::ACopyMeasure, "Copy measure"}, {&F::ACopyPiece, "Copy composition"},
    {&F::APasteMeasure, "Paste measure"}, {&F::APastePiece, "Paste composition"},
    {&F::AToActiveStaff, "to active staff"}, {&F::AToActiveVoice, "to active voice"},
    {&F::AHide, "Hide/Show rests, triplets, stems .."}, {&F::AHideItems, "Hide in lesson"},
    {&F::ABringToFront, "Bring to front"}, {&F::ASendToBack, "Send to back"},
    {&F::ACompositionProperties, "Document properties"}, {&F::AAddPiece, "Add composition"},
    {&F::ADeletePiece, "Delete composition"}, {&F::APieceProperties, "Composition properties"},
    {&F::AAddPart, "Add part"}, {&F::ADeletePart, "Delete part"}, {&F::APartProperties, "Part properties"},
    {&F::AAddMovement, "Add movement"}, {&F::ADeleteMovement, "Delete movement"},
    {&F::AMovementProperties, "Movement properties"}, {&F::AAddStaff, "Add staff"},
    {&F::ADeleteStaff, "Delete staff"}, {&F::AStaffProperties, "Staff properties"},
    {&F::AHideEmptyStaves, "Hide empty staves"}, {&F::AShowEmptyStaves, "Show empty staves"},
    {&F::AAddVoice, "Add voice"}, {&F::ADeleteVoice, "Delete voice"}, {&F::AVoiceProperties, "Voice properties"},
    {&F::AVoiceTwoStaves, "Place in two staves"}, {&F::AVoiceOneStaff, "Place in one staff"},
    {&F::AAddMeasure, "Add measure"}, {&F::ADeleteMeasure, "Delete measure"},
    {&F::AMeasureProperties, "Measure properties"}, {&F::AMeasureUnion, "Join notes style"},
    {&F::AAddPage, "Increase page count"}, {&F::ADeletePage, "Decrease page count"},
    {&F::AAddLesson, "Add lesson"}, {&F::ADeleteLesson, "Delete lesson"},
    {&F::ALessonProperties, "Lesson properties"},
    {&F::ALineUp, "Stem up"}, {&F::ALineDown, "Stem down"}, {&F::AUnionNotes, "Beam notes"},
    {&F::ASplitNotes, "Unbeam notes"}, {&F::AChangeBeam, "Change stem length"},
    {&F::ASplitNote, "Split notes to pair"}, {&F::AUnionNote, "Join pair of notes"},
    {&F::AHorzAlign, "Horizontal align"}, {&F::AVertAlign, "Vertical align"}, {&F::AMoveUp, "Move up"},
    {&F::AMoveDown, "Move down"}, {&F::AOctaveUp, "Move up by octave"}, {&F::AOctaveDown, "Move down by octave"},
    {&F::AMoveLeft, "Move left"}, {&F::AMoveRight, "Move right"}, {&F::ASizeIncrease, "Duration/Size increase"},
    {&F::ASizeDecrease, "Duration/Size decrease"}, {&F::ADefaultPosition, "Default position"},
    {&F::ADoleOffset, "Space before note"}, {&F::AMeasureOffset, "Space after measure"},
    {&F::ADefaultSpace, "Default space"}, {&F::AStaffTopOffset, "Top offset of staff"},
    {&F::AStaffLeftOffset, "Left offset of staff"}, {&F::AStaffRightOffset, "Right offset of staff"},
    {&F::AStaffBottomOffset, "Bottom offset of staff"}, {&F::ADefaultOffset, "Default offset"},
    {&F::AMeasureSize, "Offset measure size"}, {&F::AMeasureAlign, "Set align measures horizontally"},
    {&F::ADeleteMeasureAlign, "Reset align measures horizontally"},
    {&F::AStaffAlign, "Set align staves vertically"}, {&F::ADeleteStaffAlign, "Reset align staves vertically"},
    {&F::AAddStaffBreak, "Add staff break"}, {&F::ADeleteStaffBreak, "Delete staff break"},
    {&F::AAddPageBreak, "Add page break"}, {&F::ADeletePageBreak, "Delete page break"},
    {&F::ATranspose, "Transpose"}, {&F::AAllComposition, "Entire document"}, {&F::AActivePart, "Active part only"},
    {&F::AActualScale, "Actual scale"}, {&F::ANormalState, "Normal state"},
    {&F::AActiveVoice, "Gray inactive items"}, {&F::AColorVoices, "Voices in color"},
    {&F::ANoteNames, "Show notes with name"}, {&F::AShowRules, "Show rulers"},
    {&F::ASpecialShow, "Show service symbols"}, {&F::ALoad, "Load"}, {&F::AExportImage, "to Image"},
    {&F::AExportPDF, "to PDF"}, {&F::ASaveSymbol, "Save"}, {&F::ASaveSymbolAs, "Save as.."},
    {&F::ASaveChord, "Save"}, {&F::ASaveChordAs, "Save as.."}, {&F::AStatistic, "Statistic"},
};

// A submenu of `menu` named `name`: the actions in order, nil a separator.
TECMenuItem* AddSubmenu(TECMenuItem* menu, const char* caption, const char* name, std::initializer_list<QAction*> actions) {
    // The menu must not be null here, since it is used without the check that FindChild makes. The
    // new submenu is returned so that the caller can still give it an action, an opening hook or
    // another visibility.
    TECMenuItem* submenu = menu->AddNew(QString::fromUtf8(caption));
    submenu->setObjectName(QString::fromUtf8(name));
    for (QAction* action : actions) {
        if (!action) {
            submenu->AddNew(QStringLiteral("-"))->SetKind(TECItemKind::ikSeparator);
            continue;
        }
        // The caption is read from the action at this moment, which is why CreateCommandMenus
        // fills the empty action texts before it builds any submenu. In the other order the entry
        // would be created with an empty caption.
        TECMenuItem* item = submenu->AddNew(action->text());
        // The item takes the action's object name with its first letter replaced by "MI": an
        // action named "ALineUp" gives the item "MILineUp". Lookups go by these names, so renaming
        // the action's object also changes the name its entry is found under.
        item->setObjectName("MI" + action->objectName().mid(1));
        item->SetAction(action);
    }
    return submenu;
}

// Looks at the direct children alone, not into their submenus, and returns the first one with the
// name. The loop condition also covers a null menu, which gives nullptr just as an unknown name
// does.
TECMenuItem* FindChild(TECMenuItem* menu, const char* name) {
    for (int i = 0; menu && i < menu->GetCount(); ++i)
        if (menu->GetItem(i)->objectName() == QLatin1String(name)) return menu->GetItem(i);
    return nullptr;
}

// A name without a matching child is passed over and a null menu changes nothing. As FindChild
// does not descend, the names have to be those of direct children of the menu.
void EnableItems(TECMenuItem* menu, std::initializer_list<const char*> names, bool enabled) {
    for (const char* name : names)
        if (TECMenuItem* item = FindChild(menu, name)) item->SetEnabled(enabled);
}

} // namespace

// The order matters. Captions come first because the submenus read them; then Edit and Format are
// extended, which must already be on the bar as MIEdit and MIFormat; Templates comes last, its
// place being counted from Format. State that changes while the program runs is left to the three
// MenuShow methods hooked up along the way. A second call would add the entries a second time.
void TFProgramModule::CreateCommandMenus() {
    // Fills in only actions that exist and have no text yet, so a caption given earlier wins over
    // the table and a null member is skipped.
    for (const auto& [member, caption] : Captions)
        if (QAction* action = this->*member; action && action->text().isEmpty())
            action->setText(QString::fromUtf8(caption));
    TECMenuItem* bar = MMProgramModule->Item();
    // Paired with the EndUpdate that closes the method; a return added in between would leave the
    // bar in its update state.
    bar->BeginUpdate();
    TECMenuItem* edit = FindChild(bar, "MIEdit");
    AddSubmenu(edit, "Select design items", "MISelectDesign", {ASelectDesignAll, ASelectDesignPage});
    // The result is kept because this submenu, unlike the other ones of Edit, gets an action and
    // an opening hook of its own. The five entries before the separator are the selection scopes
    // and become checkable below; the ones after it do not.
    TECMenuItem* symbols = AddSubmenu(edit, "Select staff symbols", "MISelectSymbols",
                                      {ASelectSymbolsAll, ASelectSymbolsPiece, ASelectSymbolsPart, ASelectSymbolsStaff,
                                       ASelectSymbolsVoice, nullptr, ASelectMeasureSymbols, ASelectNotes, ASelectLyric,
                                       ASelectSystemNotes, ASelectSystemLyric});
    // A click on the submenu itself selects the staff symbols of every scope.
    symbols->SetAction(ASelectSymbols);
    // The checks are worked out anew at each opening, so a change of document or of scope needs no
    // notice to the menu. The lambda holds a bare pointer to the module, which therefore has to
    // outlive the hook.
    symbols->OnMenuShow = [this](TECMenuItem*) { MISelectSymbolsMenuShow(); };
    AddSubmenu(edit, "Special paste", "MISpecialPaste",
               {ACopyMeasure, APasteMeasure, nullptr, ACopyPiece, APastePiece, nullptr, AToActiveStaff,
                AToActiveVoice});
    edit->AddNew(QStringLiteral("-"))->SetKind(TECItemKind::ikSeparator);
    for (QAction* action : {AHide, AHideItems, ABringToFront, ASendToBack}) AddActionItem(edit, action);
    // The scope entries carry the check of the score's selection scope.
    for (QAction* action : {ASelectSymbolsAll, ASelectSymbolsPiece, ASelectSymbolsPart, ASelectSymbolsStaff,
                            ASelectSymbolsVoice})
        action->setCheckable(true);

    TECMenuItem* format = FindChild(bar, "MIFormat");
    // The object names of the three Format submenus are repeated in MIFormatMenuShow. A name
    // changed in one place only would make EnableItems pass over that submenu and leave its state
    // as it was.
    AddSubmenu(format, "Symbols", "MISymbolsFormat",
               {ALineUp, ALineDown, nullptr, AUnionNotes, ASplitNotes, AChangeBeam, nullptr, ASplitNote, AUnionNote,
                nullptr, AMoveUp, AMoveDown, AOctaveUp, AOctaveDown, AMoveLeft, AMoveRight, ASizeIncrease,
                ASizeDecrease, nullptr, AHorzAlign, AVertAlign, ADefaultPosition});
    AddSubmenu(format, "Layout", "MILayout",
               {ADoleOffset, AMeasureOffset, ADefaultSpace, nullptr, AStaffTopOffset, AStaffBottomOffset,
                AStaffLeftOffset, AStaffRightOffset, ADefaultOffset, nullptr, AMeasureSize, AMeasureAlign,
                ADeleteMeasureAlign, AStaffAlign, ADeleteStaffAlign});
    AddSubmenu(format, "Breaks", "MIBreaks", {AAddStaffBreak, ADeleteStaffBreak, nullptr, AAddPageBreak, ADeletePageBreak});
    format->OnMenuShow = [this](TECMenuItem*) { MIFormatMenuShow(); };

    // Templates, after Format. Its lists and editors come with the template
    // dialogs: until then the entries are there, disabled. The chord "Save"
    // submenu and the catalog entries are not offered.
    TECMenuItem* templates = bar->Insert(format->GetMenuIndex() + 1, QStringLiteral("Templ&ates"));
    templates->setObjectName(QStringLiteral("MITemplates"));
    // Pairs of object name and caption. The object names should stay unique within the menu,
    // because a lookup through FindChild stops at the first match.
    const std::pair<const char*, const char*> lists[] = {
        {"MISymbolList", "Symbol list"}, {"MIExpressionList", "Expression list"}, {"MIDynamic", "Dynamic"},
        {"MITempo", "Tempo"}, {"MIMIDIEvents", "MIDI Events"}, {"MIMovement", "Movement"}, {"MIStop", "Stop"},
        {"MITacit", "Tacit"}, {"MIChordList", "Chord list"}, {"MIStyles", "Entering styles"},
    };
    for (const auto& [name, caption] : lists) {
        TECMenuItem* item = templates->AddNew(QString::fromUtf8(caption));
        item->setObjectName(QString::fromUtf8(name));
        item->SetEnabled(false);
    }
    AddSubmenu(templates, "Symbols", "MITmpSymbols", {ASaveSymbol, ASaveSymbolAs});
    // Hidden as soon as it is built, but its two actions stay in use: MITemplatesMenuShow goes on
    // setting their enabled state.
    AddSubmenu(templates, "Chords", "MITmpChords", {ASaveChord, ASaveChordAs})->SetVisible(false);
    templates->OnMenuShow = [this](TECMenuItem*) { MITemplatesMenuShow(); };
    bar->EndUpdate();
}

// With no active document the three submenus are disabled as a whole, so the single commands
// inside them need no handling here.
void TFProgramModule::MIFormatMenuShow() {
    EnableItems(MMProgramModule->Item()->Find("MIFormat"), {"MISymbolsFormat", "MILayout", "MIBreaks"},
                ActiveEditor() != nullptr);
}

void TFProgramModule::MITemplatesMenuShow() {
    // The save commands follow the document form's own ones (it has none
    // yet: they stay off).
    TFFileEditor* editor = ActiveEditor();
    // Answers whether the active document form has an enabled action of that name. The search
    // covers the form's nested children too, and both a missing form and a missing action count as
    // disabled.
    const auto own = [editor](const char* name) {
        const QAction* action = editor ? editor->findChild<QAction*>(QLatin1String(name)) : nullptr;
        return action && action->isEnabled();
    };
    // The symbol commands follow the selection (toolcommands.cpp).
    ASaveChord->setEnabled(own("ASaveChord"));
    // "Save as" copies the state just set on "Save" instead of asking the form for an action of
    // its own, so this line has to follow the one above.
    ASaveChordAs->setEnabled(ASaveChord->isEnabled());
}

// Carries the score's selection scope over to the checks of the scope entries. Without an open
// document or a score it returns early, and the checks stay as they were last set.
void TFProgramModule::MISelectSymbolsMenuShow() {
    TFFileEditor* editor = ActiveEditor();
    if (!editor || !editor->QVScore) return;
    const int scope = editor->QVScore->SelectionScope;
    // The position in this array is the scope's number, so the order is fixed: 0 is all, 1
    // composition, 2 part, 3 staff and 4 voice.
    QAction* entries[] = {ASelectSymbolsAll, ASelectSymbolsPiece, ASelectSymbolsPart, ASelectSymbolsStaff,
                          ASelectSymbolsVoice};
    // Each entry is set, not just the matching one, so the old check goes away: scope 2 checks
    // "Part symbols" and clears the other four, and a value outside 0 to 4 clears all five. In Qt
    // setChecked does not emit triggered, so the refresh does not run the select commands.
    for (int i = 0; i < 5; ++i) entries[i]->setChecked(scope == i);
}

} // namespace qv
