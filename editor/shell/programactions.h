// The main form's actions, by name. Each becomes a QAction member of
// TFProgramModule whose objectName is its name (FindAction looks them up).
#pragma once

// Applies the caller's macro X to the name of each command, so that code for the commands can be
// generated from one list. CreateActions passes a macro that makes a QAction, names it after the
// member and appends it to FActions; X(APlay) thus fills APlay with an action called "APlay".
// Names must be unique, since a repeated one would overwrite the member and FindAction returns the
// first match. AddActionItem drops the first letter for a menu item's name, so APrint gives
// MIPrint. Captions, shortcuts and handlers are set elsewhere, and each line but the last needs
// its backslash.
#define QV_PROGRAM_ACTIONS(X) \
    X(ANew) X(ANewComposition) X(ANewLessons) X(AOpen) X(ASave) X(ASaveAs) X(AClose) X(ACloseAll) \
    X(APrint) X(APreview) X(AExit) X(AExportPDF) X(AExportImage) X(AExportHTML5) X(AMailTo) \
    X(APublishQuavertone) X(APublishSite) X(ALoad) X(AStatistic) \
    X(AUndo) X(ARedo) X(ACut) X(ACopy) X(APaste) X(ADelete) X(ACopyPicture) X(ACopyMeasure) \
    X(APasteMeasure) X(ACopyPiece) X(APastePiece) X(ASavePiece) X(ASavePart) X(ASaveChord) \
    X(ASaveChordAs) X(ASaveSymbol) X(ASaveSymbolAs) \
    X(ASelectNotes) X(ASelectLyric) X(ASelectSystemNotes) X(ASelectSystemLyric) X(ASelectSymbols) \
    X(ASelectSymbolsAll) X(ASelectSymbolsPart) X(ASelectSymbolsPiece) X(ASelectSymbolsStaff) \
    X(ASelectSymbolsVoice) X(ASelectMeasureSymbols) X(ASelectDesignAll) X(ASelectDesignPage) \
    X(AAddPiece) X(ADeletePiece) X(APieceProperties) X(AAddPart) X(ADeletePart) X(APartProperties) \
    X(AAddStaff) X(ADeleteStaff) X(AStaffProperties) X(AAddVoice) X(ADeleteVoice) X(AVoiceProperties) \
    X(AAddMeasure) X(ADeleteMeasure) X(AMeasureProperties) X(AAddPage) X(ADeletePage) \
    X(AAddMovement) X(ADeleteMovement) X(AMovementProperties) X(ACompositionProperties) \
    X(AAddLesson) X(ADeleteLesson) X(ALessonProperties) X(ASetProtect) X(AResetProtect) X(AItems) \
    X(AAddPageBreak) X(ADeletePageBreak) X(AAddStaffBreak) X(ADeleteStaffBreak) X(AMeasureUnion) \
    X(AMeasureAlign) X(ADeleteMeasureAlign) X(AStaffAlign) X(ADeleteStaffAlign) X(AMeasureSize) \
    X(AMeasureOffset) X(AStaffTopOffset) X(AStaffBottomOffset) X(AStaffLeftOffset) X(AStaffRightOffset) \
    X(ADefaultOffset) X(ADefaultPosition) X(ADefaultSpace) X(ADoleOffset) X(AHorzAlign) X(AVertAlign) \
    X(ABringToFront) X(ASendToBack) X(AChangeBeam) X(ASplitNote) X(ASplitNotes) X(AUnionNote) \
    X(AUnionNotes) X(AOctaveUp) X(AOctaveDown) X(ATranspose) X(AVoiceOneStaff) X(AVoiceTwoStaves) \
    X(AToActiveStaff) X(AToActiveVoice) X(AHideItems) X(AHideEmptyStaves) X(AShowEmptyStaves) \
    X(AMoveUp) X(AMoveDown) X(AMoveLeft) X(AMoveRight) X(ALineUp) X(ALineDown) X(AGotoBegin) X(AGotoEnd) \
    X(ASizeIncrease) X(ASizeDecrease) \
    X(AZoomIn) X(AZoomOut) X(AActualScale) X(AAllComposition) X(AActivePart) X(ANormalState) \
    X(AActiveVoice) X(AColorVoices) X(ANoteNames) X(AShowRules) X(ASpecialShow) X(AHide) X(AFollowing) \
    X(APlay) X(APause) X(AStop) X(ARecord) X(APlayChord) X(AReverce) X(ABassList) \
    X(AHelper) X(AQuickTour)
