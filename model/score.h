// The score document: its pieces, the views that show it, update batches and
// the events through which the document form follows its changes.
#pragma once

#include "model/pluginwrappers.h"
#include "model/chordrecord.h"
#include "model/item.h"
#include "model/layoutarrays.h"
#include "model/object.h"
#include "model/page.h"
#include "model/record.h"
#include "model/routines.h"
#include "model/scoresettings.h"
#include "model/scoretables.h"
#include "model/services.h"
#include "model/sounddata.h"
#include "model/termdata.h"
#include "model/types.h"
#include "model/undo.h"
#include "model/usersymbol.h"

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class TQVColumn;
class TQVItem;
class TQVMeasure;
class TQVPart;
class TQVPiece;
class TQVScoreView;
class TQVStaff;
class TQVVoice;
class TQVNote;
class TQVGraphic;
class TQVUndoRecord;
class TQVStream;

using TQVNotifyEvent = std::function<void(TQVObject* sender)>;
// A tree object added, removed or changed; Owner is its container (or nil).
using TQVOnChangeItem = std::function<void(TQVObject* sender, TQVObject* owner)>;
// The velocities (or hairpin amount) of a dynamics kind; not 0 when filled.
using TQVOnGetDynamicsEvent =
    std::function<int(TQVObject* sender, int itemType, int kind, int& value1, int& value2)>;
// The meaning of a musical term text: its code (0 when unknown), the two
// values and the data text.
using TQVOnGetTermsEvent = std::function<int(TQVObject* sender, int kind, const std::string& text, int& value1,
                                             int& value2, std::string& data)>;

// The version of the native file this build writes.
constexpr int QVFileVersion = 1096;

enum class TQVStemStyle : uint8_t { ssStandard, ssSpecial };
enum class TQVFrameOrientation : uint8_t { foTop, foLeft, foBottom, foRight };
enum class TQVTabulatureStyle : uint8_t { tsSpecial, tsStandard };
enum class TQVAutoFillMeasure : uint8_t { fmNone, fmFirst, fmAll, fmAuto };
enum class TQVAddState : uint8_t { asOverwrite, asInsert };

// Options of the MIDI file reader, set by the import dialog before each import.
struct TQVMidiImportOptions {
    int MIDIQuantize = 32;       // grid in ticks: 128, 64, 32, 16 or 8
    bool MIDIOneStaff = false;   // never a grand staff
    bool MIDITrackNames = false; // each part's name before its first measure
    bool MIDITriplet = true;     // triplets and sextuplets where the notes stand on their slots
    bool MIDIAutoClefs = true;
    bool MIDIHideEmpty = true;
    int MIDISplitKey = 60;       // lower staff below this MIDI key
    int MIDIVoiceCount = 2;      // most voices per staff
    bool MIDISmoothing = true;   // minimise rests
};

// Widths of the music font's glyph letters on the 96 ppi measuring canvas,
// at 144 points (notes and symbols) and 112 points (small symbols).
struct TQVMusicFontMetrics {
    double Ascent = 0;
    double Descent = 0;
    double Height = 0;
    double Width[256] = {};      // 144 points, for the measured letters
    double SmallWidth[256] = {}; // 112 points, for the measured letters
};

// A further music font offered after the built-in ones (symbol sets from 12
// on): its face, the size it is drawn at in percent of the music font's, and
// per glyph code below the map's length the character that stands for that
// glyph in it (0: the glyph is not replaced and the built-in font draws it).
struct TQVExtraMusicFont {
    std::string Name;
    uint16_t SizePercent = 100;
    std::vector<uint16_t> GlyphMap;
};

using TQVTellProtectEvent = std::function<void(TQVObject* sender)>;

// The display tokens of a chord record's name; the handler clears the list
// first. Chord symbols ask it whenever their chord is set.
using TQVGetChordTextEvent =
    std::function<void(TQVObject* sender, const TQVChordRecord& data, TQVChordTokenList& list)>;
// Scores made after this call answer their GetChordText with the handler
// (the programs install the chords subsystem's chord names once at start).
void SetDefaultChordTextHandler(TQVGetChordTextEvent handler);
// The chord naming level the chord items use.
using TQVGetChordLevelEvent = std::function<int(TQVObject* sender)>;

// Instrument details of a part.
using TQVOnGetInstrument = std::function<void(TQVObject* sender, TQVPart* part)>;
// The handle of a VST instrument by its name (the plug-in catalog's entry);
// nil when there is none.
using TQVOnGetVSTHandle = std::function<void*(TQVObject* sender, const std::string& name)>;
// The text to show for a stored link.
using TQVOnParceLink = std::function<std::string(TQVObject* sender, const std::string& link)>;
// The default offsets of a new item of a type.
struct TFPoint {
    float X = 0;
    float Y = 0;
};
// The default position and attachment of a new item of a type; false leaves
// Point and Attach as they are.
using TQVGetDefaultPosition =
    std::function<bool(TQVObject* sender, uint8_t itemType, TFPoint& point, uint8_t& attach)>;
using TQVDrumStyleList = std::vector<std::unique_ptr<TQVDrumStyle>>;

class TQVScore : public TQVObject, public TQVItemOwner {
public:
    TQVScore();
    ~TQVScore() override;

    const char* ClassName() const override { return "TQVScore"; }

    // --- events ---
    TQVNotifyEvent OnChanged;
    TQVOnChangeItem OnAddItem;
    TQVOnChangeItem OnDeleteItem;
    TQVOnChangeItem OnItemChanged;
    TQVNotifyEvent OnActiveWindowChanged;
    TQVNotifyEvent OnRecalculate;
    TQVOnGetDynamicsEvent OnGetDynamics;
    TQVOnGetTermsEvent OnGetTerms;
    // Unset until the subsystems that raise or answer them install handlers.
    TQVOnChangeItem OnItemMoved;          // parts, staves and voices moved within their owner
    TQVOnGetDynamicsEvent OnGetEffects;   // play effects of ornaments and articulations
    TQVOnGetInstrument OnGetInstrument;
    TQVOnGetVSTHandle OnGetVSTHandle;
    TQVOnParceLink OnParceLink;
    TQVGetDefaultPosition GetDefaultPosition;
    TQVNotifyEvent PageSizeChanged;
    // Frees the laid-out pages.
    void ClearLayoutPages();
    // Replaces the drum styles by copies of a list's (own list included).
    void CopyDrumStyles(const TQVDrumStyleList& list);
    const TQVDrumStyleList& DrumStyles() const { return FDrumStyles; }

    // Sets the modified flag and raises OnChanged.
    virtual void Changed();
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    // Raise the tree events; handler exceptions of OnDeleteItem are ignored.
    void NotifyAddItem(TQVObject* sender, TQVObject* owner);
    void NotifyDeleteItem(TQVObject* sender, TQVObject* owner);
    void NotifyItemChanged(TQVObject* sender, TQVObject* owner);
    // Sets the modified flag and raises OnChanged with a tree object as sender.
    void NotifyChanged(TQVObject* sender);

    // The file version of the stream being read (the writer's own otherwise).
    int FileVersion() const { return FFileVersion; }
    void SetFileVersion(int version) { FFileVersion = version; }

    // --- page settings: the score views' and the part views' ---
    TQVPage* Page() const { return FPage.get(); }
    TQVPage* SecondPage() const { return FSecondPage.get(); }

    // --- sound clips and terms, by name ---
    TQVSoundList& Sounds() { return FSounds; }
    const TQVSoundList& Sounds() const { return FSounds; }
    TQVTermList& Terms() { return FTerms; }
    const TQVTermList& Terms() const { return FTerms; }
    // The code of a term text (the first line): from the term table, else
    // from OnGetTerms, whose positive answers are added to the table; 0 or
    // less when unknown.
    int GetTerm(int kind, const std::vector<std::string>& lines, int& value1, int& value2, std::string& data);

    // --- pieces ---
    // Called by the piece's constructor and destructor.
    void RegisterPiece(TQVPiece* piece);
    void UnregisterPiece(TQVPiece* piece);
    int GetPieceCount() const { return FPieces.Count(); }
    TQVPiece* GetPiece(int index) const { return FPieces.Get(index); }
    int IndexOfPiece(const TQVPiece* piece) const { return FPieces.IndexOf(piece); }

    // --- score items (page objects) ---
    int GetItemCount() const { return FItems.Count(); }
    TQVItem* GetItem(int index) const { return FItems.Get(index); }
    void InsertItem(int index, TQVItem* item) { FItems.Insert(index, item); }
    // Holds back both new pieces and new score items while set.
    bool FListLock = false;
    bool ItemListLocked() const override { return FListLock; }
    void AttachItem(TQVItem* item) override { FItems.Add(item); }
    void DetachItem(TQVItem* item) override { FItems.Remove(item); }
    int IndexOfOwnedItem(const TQVItem* item) const override { return FItems.IndexOf(item); }

    // --- the services of the layout engine and the editing operations ---
    // Installed from the factories when the score is made (services.h); a
    // score without them skips the calls that go to them.
    TQVLayoutDriver* LayoutDriver() const { return FLayoutDriver.get(); }
    void SetLayoutDriver(std::unique_ptr<TQVLayoutDriver> driver) { FLayoutDriver = std::move(driver); }
    TQVEditingServices* Editing() const { return FEditing.get(); }
    void SetEditing(std::unique_ptr<TQVEditingServices> editing) { FEditing = std::move(editing); }
    // The Add part command: a part after the cursor's part (the editing
    // operations); nil without them or without a window.
    TQVPart* InsertPart();
    TQVFileImporter* Importer() const { return FImporter.get(); }
    void SetImporter(std::unique_ptr<TQVFileImporter> importer) { FImporter = std::move(importer); }
    TQVFileExporter* Exporter() const { return FExporter.get(); }
    void SetExporter(std::unique_ptr<TQVFileExporter> exporter) { FExporter = std::move(exporter); }

    // --- update batches ---
    void BeginUpdate() { ++FUpdateCount; }
    // The outermost call lays the score out from the lowest page requested in
    // the batch, repaints the views whose repaint was deferred, and runs a
    // swing timing that was requested.
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    // Lays the score out again from a page (the whole score from page 0; a
    // negative page counts as 0); in a batch only the lowest requested page
    // is noted. Nothing happens while the layout is locked.
    void Relayout(int firstPage, int firstColumn, int lastColumn);
    int PendingRelayoutPage() const { return FRelayoutPage; }
    // Forgets the page noted in a batch (pagination does when it ends).
    void ResetPendingRelayout() { FRelayoutPage = -1; }
    // Set by the document form while it is being made: relayout requests are
    // ignored, also inside a batch.
    bool FLayoutLocked = false;
    // Set by editing operations around their own relayout: the layout does
    // not raise OnRecalculate.
    bool FSuppressRecalculate = false;
    // In the part views multi-measure rests are marks of the part's own
    // measures (on by default).
    bool FPartMultiRests = true;
    // Where new drawn objects and texts go: 0 the page, 1 the cursor's
    // measure (placed from the cursor), 2 the cursor's column for texts and
    // the measure for other objects.
    uint8_t FAttachMode = 0;
    // A one-shot request (the MIDI import sets it): pagination marks the
    // staff rows it adds as hidden when empty, and clears the request.
    bool FHideNewRows = false;
    // A one-shot request (the MIDI and Guitar Pro imports set it): the next
    // pagination respaces the staff rows of every page so that the notes of
    // neighbouring rows do not collide, stores the shifts in the pieces and
    // clears the request.
    bool FRespaceRows = false;
    // The gap, in eighths, that automatic placement keeps between an item
    // and what it is moved past.
    int32_t FPlacementGap = 8;
    // The running play time over the pieces that are not separate, in
    // milliseconds; written by the play order.
    double FPlayTime = 0;
    // The layout item that shows an item on a laid-out page (pageIndex
    // outside the laid-out pages: on any page); nil when none shows it or
    // without a layout engine.
    TQVCalcItem* FindCalcItem(TQVItem* item, int pageIndex);
    // Lays out again from the first page of a piece.
    void RelayoutFromPiece(TQVPiece* piece);
    // Swing play offsets of the active piece's laid-out columns.
    void ApplySwing(int firstColumn, int lastColumn, TQVUndoRecord* undoRecord);
    bool SwingPending() const { return FSwingPending; }
    // Added to the velocity of the first note of a swung pair.
    uint8_t SwingAccent = 0;

    // --- views ---
    // The first view added takes the zoom, tempo scale and rulers setting a
    // file read without a window held for it.
    void AddView(TQVScoreView* view);
    void RemoveView(TQVScoreView* view);
    int GetWindowCount() const { return static_cast<int>(FViews.size()); }
    TQVScoreView* GetWindow(int index) const;
    // The active view; its index is first clamped into the list.
    TQVScoreView* GetActiveWindow();
    void SetActiveWindow(TQVScoreView* view);
    void InvalidateViews();
    void InvalidateRulers();
    void UpdateViewScrollBars();
    void InvalidateAddStateViews();
    void TickViews();

    TQVViewStyle ViewStyle() const { return FViewStyle; }

    // The velocity of one note or grace-note group from the dynamics in force.
    void CalcItemVelocity(TQVItem* item);
    // The velocities of the active piece's notes from a column and tick on
    // (column < 0: the cursor's); the measures they change in are saved into
    // UndoRecord first, when given.
    void UpdateVelocities(int column, int position, TQVUndoRecord* undoRecord = nullptr);
    // The computed velocities of every note of the score (nothing without the
    // editing operations).
    void CalcAllVelocities();
    void CalcAllEffects();
    // A velocity adjusted for a note's head brackets; without the editing
    // operations the velocity within 0..127.
    int AdjustVelocity(uint8_t noteFlags, int velocity);
    // The semitone shift of a key signature; 0 without the editing operations.
    int GetKeyShift(int keyCode, int direction, const TQVItem* keyMark);
    // Forgets the laid-out pages, so the next layout counts them again.
    void ResetLaidOutPages();

    // --- the settings record and the published properties ---
    TQVRecord& Settings() { return FSettings; }
    const TQVRecord& Settings() const { return FSettings; }
    uint16_t SettingsLength() const { return static_cast<uint16_t>(FSettings.Size()); }
    // The component is being filled by a reader: setters that check it store
    // without relayout.
    bool FLoading = false;
    // 1 for a lesson score: elements hidden in lesson are drawn crossed out.
    uint8_t FLessonMode = 0;
    // Written by pagination: the score's measure index from which on the
    // measures are the empty ones at the end of the composition (print,
    // preview and export leave them out). The largest value: none are.
    int32_t FLastPageLaidColumns = std::numeric_limits<int32_t>::max();
    // Written by pagination: the placed columns of the flow up to the end of
    // the last page, the empty measures at the end included.
    int32_t FLastPageColumns = 0;

    bool Optimization() const { return FSettings.U8(ScoreRec::Optimization) != 0; }
    void SetOptimization(bool value) { FSettings.SetU8(ScoreRec::Optimization, value ? 1 : 0); }
    double Scale() const { return FSettings.Double(ScoreRec::Scale); }
    double ScaleP() const { return FSettings.Double(ScoreRec::ScaleP); }
    void SetScale(double value);
    void SetScaleP(double value);
    // The scale in force: the part views' own where they have one.
    double GetScale() const;
    // The page settings of the view style (kind 0 page format, 1 scale and spacing).
    TQVPage* GetViewPage(int kind) const;

    int32_t NoteInterval() const { return FSettings.I32(ScoreRec::NoteInterval); }
    void SetNoteInterval(int32_t value);
    int32_t StemLength() const { return FSettings.I32(ScoreRec::StemLength); }
    void SetStemLength(int32_t value) { FSettings.SetI32(ScoreRec::StemLength, value); }
    uint8_t MinStemLength() const { return FSettings.U8(ScoreRec::MinStemLength); }
    void SetMinStemLength(uint8_t value) { FSettings.SetU8(ScoreRec::MinStemLength, value); }
    // Layout switches the settings record keeps no byte for (not stored):
    // the layout gives a note that asks for it an automatic stem length, one
    // that grows or shrinks by StemGrowth eighths of a stem-length unit per
    // line away from the staff.
    bool AutoStemLength = false;
    int16_t StemGrowth = 24;
    uint8_t Align() const { return FSettings.U8(ScoreRec::Align); }
    void SetAlign(uint8_t value);
    uint8_t AutoJoin() const { return FSettings.U8(ScoreRec::AutoJoin); }
    void SetAutoJoin(uint8_t value);
    void SetViewStyle(TQVViewStyle value);

    // Record values whose setters lay out again (spacing in eighths, options).
    void SetNoteSpacing(float value);
    float NoteSpacing() const { return FSettings.Single(ScoreRec::NoteSpacing); }
    // A spacing value (u16 or i16 field in eighths of a layout unit) or one of
    // the alignment bytes: stores it, lays out again, repaints, Changed.
    void SetSpacingValue(size_t offset, int value);
    int SpacingValue(size_t offset) const;
    void SetLeadingPages(int16_t value) { SetSpacingValue(ScoreRec::LeadingPages, value); }
    // A line width in tenths with its derived eighths: repaint, Changed.
    void SetLineWidth(size_t tenthsOffset, float tenths);
    float LineWidth(size_t tenthsOffset) const { return FSettings.Single(tenthsOffset); }
    void SetRestOffset(uint16_t value);
    uint8_t StyleFlags() const { return FSettings.U8(ScoreRec::StyleFlags); }
    void SetStyleFlags(uint8_t value);
    bool GraceNotesUseKey() const { return FSettings.U8(ScoreRec::GraceNotesUseKey) != 0; }
    void SetGraceNotesUseKey(bool value);
    bool AutoMeasure() const { return FAutoMeasure; }
    void SetAutoMeasure(bool value);
    bool TransposedDisplay() const { return FTransposedDisplay; }
    void SetTransposedDisplay(bool value);

    // The requested page count of the current view style.
    int GetPageCount() const;
    void SetPageCount(int count);
    // The system interval in the measuring unit of the view's page.
    double GetSystemInterval() const;
    void SetSystemInterval(double value);

    // Strings and options of the published properties.
    std::string NoteNames = "CDEFGAB";
    void SetNoteNames(const std::string& value);
    std::string FlazholetName = "FL.";
    void SetFlazholetName(const std::string& value);
    std::string InsertName = "Insert";
    std::string OverwriteName = "Overwrite";
    void SetInsertName(const std::string& value);
    void SetOverwriteName(const std::string& value);
    TQVStemStyle StemStyle = TQVStemStyle::ssStandard;
    void SetStemStyle(TQVStemStyle value);
    TQVFrameOrientation FrameOrientation = TQVFrameOrientation::foTop;
    void SetFrameOrientation(TQVFrameOrientation value);
    // Layout options kept outside the settings record (not stored): the
    // part views show the navigation marks and multi-measure rests of the
    // parts' own measures; syllables
    // and lyric blocks are measured at every layout, not only when their
    // stored size is 0; the gap (eighths) left of a lyric block placed
    // before a system's header; the chord font's size (points, 0: that of
    // text font 12) and style (bits 0-3, bit 4 smooth text).
    bool PartViewNavigation = false;
    bool MeasureSyllables = false;
    bool MeasureLyricBlocks = false;
    int16_t LyricBlockGap = 0;
    float ChordFontSize = 0;
    uint8_t ChordFontStyle = 0;
    bool FrameNumber = false;
    void SetFrameNumber(bool value);
    TQVTabulatureStyle TabulatureStyle = TQVTabulatureStyle::tsSpecial;
    void SetTabulatureStyle(TQVTabulatureStyle value);
    bool TabulatureRests = false;
    void SetTabulatureRests(bool value);
    bool Pages = true;
    void SetPages(bool value);
    bool AutoPages = false;
    bool AutoEffect = false;
    bool AutoVelocity = true;
    bool AutoLyric = true;
    void SetAutoLyric(bool value);
    TQVAutoFillMeasure AutoFillMeasure = TQVAutoFillMeasure::fmFirst;
    int MaxUndo = 16;
    TQVAddState AddState = TQVAddState::asOverwrite;
    void SetAddState(TQVAddState value);
    // Note-entry state the entry forms set; run-time only, not stored.
    // FChordEntry: the palettes' Chord button is down (entry overwrites and
    // never inserts time); FInsertSession: entered notes and rests are
    // selected after the relayout; FTwoHands: recorded notes below the split
    // point go to the lower staff; FLastDuration: the length of the last note
    // or rest entered (or followed); FTupletBracket, FTupletFormat, FTupletNumber: how new
    // tuplets show (bracket, number format, number).
    bool FChordEntry = false;
    bool FInsertSession = false;
    bool FTwoHands = false;
    int FLastDuration = 0;
    bool FTupletBracket = true;
    bool FTupletFormat = false;
    bool FTupletNumber = true;
    // The note whose accidental an applied element changed last (the
    // document sounds it and clears the field); the grid recorded notes are
    // quantized to (ticks); a one-shot request of the piano palette: the
    // next slur or tie drawn from a note bends away from its stem.
    TQVNote* FPreviewNote = nullptr;
    int FRecordQuantize = 32;
    bool FLigaStemRequest = false;
    int SoundInput = 0;
    int SoundOutput = 0;
    bool VSTExists() const { return FVSTExists; }
    void SetVSTExists(bool value) { FVSTExists = value; }

    // Insertion defaults copied into new rests and clefs.
    int NoteStyle() const { return FNoteStyle; }
    void SetNoteStyle(int index);
    int FontScale() const { return FFontScale; }
    void SetFontScale(int percent);
    uint32_t NewItemColor = 0;
    // The text style new texts take (the style bar's, run-time only): the
    // font name (empty: the score's default font), the size in points and
    // the style flags (1 bold, 2 italic, 4 underline, 8 strike-out, 16
    // antialiased).
    std::string FDefaultFontName;
    int FDefaultFontSize = 10;
    uint8_t FDefaultFontStyle = 16;
    // The flags new key signatures and multi-measure rests are made with
    // (the note-entry settings set them).
    uint8_t FKeyFlags = 0;
    // What a new key signature does to the notes after it, set by the key
    // signature dialog (run-time, not stored): 0 nothing, 1 respells them in
    // the new key, 2 and 3 transpose them by the key's interval up and down.
    uint8_t FKeyChangeMode = 0;
    uint8_t FMeasureRestStyle = 0;
    int SelectionScope = 4;
    bool RestMarking = true;
    TQVMidiImportOptions MidiImport;
    // What the reader of another format passed over in the file read last,
    // which it read in part: the file is damaged (cut short) or holds values
    // out of range ("divisions 0"). Emptied when a file is loaded; the
    // programs say it once per file (ScoreReadWarning).
    std::vector<std::string> ReadProblems;
    // Notes a problem once; a few at most are kept.
    void NoteReadProblem(const std::string& problem);
    // The MIDI export leaves out muted voices, staves and parts.
    bool ExportSkipMuted = false;

    // Fonts: the music font names and the 30 text fonts.
    const TQVStringList& MusicFontNames() const { return FMusicFontNames; }
    std::string MusicFontName() const;
    std::vector<TQVExtraMusicFont> FExtraMusicFonts; // offered after the built-in ones
    std::vector<TQVTextFont>& TextFonts() { return FTextFonts; }
    const std::vector<TQVTextFont>& TextFonts() const { return FTextFonts; }
    // The music font measured on the 96 ppi canvas (on first use).
    const TQVMusicFontMetrics& MusicFontMetrics() const;

    // Document properties.
    TQVStringList& Description() { return FDescription; }
    void SetDescription(const TQVStringList& lines) { FDescription = lines; }
    std::string Composer, Poet, Rights;

    // The background picture drawn on pages without their own (original bytes).
    std::vector<uint8_t>& BackgroundPicture() { return FBackgroundPicture; }
    void SetBackgroundPicture(const std::vector<uint8_t>& bytes) { FBackgroundPicture = bytes; }

    // The edit lock. The password is kept as a salted hash (an older file may
    // hold it plain until it is saved again); it is never shown back.
    bool Protected() const { return FProtected; }
    void SetProtected(bool flag);
    // The flag; when set, TellProtect is raised first.
    bool IsProtected();
    TQVTellProtectEvent TellProtect;
    void SetPassword(const std::string& password);
    bool CheckPassword(const std::string& typed) const;
    bool HasPassword() const { return !FPassword.empty(); }
    // The field as read from a file or set; StoredPassword gives the form to
    // write (a plain value from an older file is hashed here).
    const std::string& PasswordField() const { return FPassword; }
    void SetPasswordField(const std::string& stored) { FPassword = stored; }
    std::string StoredPassword();

    // Per laid-out page: flag bytes (bit 0 align staves, bit 4 title page)
    // and staff bottom offsets.
    std::vector<uint8_t>& PageFlags() { return FPageFlags; }
    uint8_t GetPageFlag(int index) const;
    std::vector<int16_t>& StaffBottomOffsets() { return FStaffBottomOffsets; }

    // --- pieces and score items ---
    TQVPiece* AddPiece();
    void RenumberPieces();
    void ClearPieces();
    void InsertItemAt(int index, TQVItem* item) { InsertItem(index, item); }
    int IndexOfItem(const TQVItem* item) const { return FItems.IndexOf(item); }
    void MoveItem(int from, int to) { FItems.Move(from, to); }
    void ClearItems() { FItems.Clear(); }
    void ClearSoundData() { FSounds.clear(); }
    void ClearTerms() { FTerms.clear(); }

    // --- the cursor of the active view (nil without a view or out of range) ---
    TQVPiece* GetActivePiece();
    TQVPart* GetActivePart();
    TQVStaff* GetActiveStaff();
    TQVVoice* GetActiveVoice();
    TQVVoice* GetCurrentVoice() { return GetActiveVoice(); }
    TQVColumn* GetActiveColumn();
    TQVMeasure* GetActiveMeasure();
    // Negative arguments stand for the cursor's.
    TQVMeasure* EnsureMeasure(int column, int part, int piece);
    TQVColumn* EnsureColumn(int column, int piece);
    TQVPart* EnsurePart(int part, int piece);
    // Gives a new clef of a default part its kind and the insertion style
    // (music font, font scale, colour); nil does nothing.
    void InitDefaultClef(TQVItem* clef);

    // The index in a measure's item list at which an item of time Tick and
    // voice VoiceRef goes.
    int FindItemInsertIndex(TQVMeasure* measure, const TQVVoiceRef& voiceRef, bool before, int startIndex,
                            int tick) const;
    // Frees the notes, rests, type-40 and type-41 items and tuplets of a voice.
    void RemoveVoiceItems(TQVMeasure* measure, const TQVVoiceRef& voiceRef);
    // The Add measure and Delete measure commands at the cursor.
    void AddMeasures(int count, bool activePartOnly, bool before);
    void DeleteMeasures(int count, bool activePartOnly);

    // Bookmarks of the active view.
    bool IsBookmarkSet(int index);
    void ToggleBookmark(int index);
    void GotoBookmark(int index);

    // Copies pieces, score items, settings, tables and page settings.
    void Assign(const TQVScore& source);
    // Inserts a piece made under the list lock at an index (appended beyond
    // the end), renumbers the pieces and raises OnAddItem.
    void InsertPiece(int index, TQVPiece* piece);

    // --- undo and redo ---
    TQVNotifyEvent OnUndoChanged;
    // Opens a record on the undo stack (nil while undo is suspended). A new
    // change made outside a replay empties the redo stack.
    TQVUndoRecord* BeginUndo(uint8_t kind, const std::string& caption = "");
    bool CanUndo() const { return !FUndoStack.empty(); }
    bool CanRedo() const { return !FRedoStack.empty(); }
    int GetUndoCount() const { return static_cast<int>(FUndoStack.size()); }
    int GetRedoCount() const { return static_cast<int>(FRedoStack.size()); }
    TQVUndoRecord* GetUndoRecord(int index) const;
    TQVUndoRecord* GetRedoRecord(int index) const;
    void SuspendUndo(bool suspend) { FUndoSuspend += suspend ? 1 : -1; }
    bool IsUndoSuspended() const { return FUndoSuspend > 0; }
    void ClearUndoStack();
    void ClearRedoStack();
    // Snapshot writers; each does nothing for a nil record or object, and all
    // but the structure writers nothing without an active window. A failed
    // write leaves no trace in the record.
    void UndoSaveProperties(TQVUndoRecord* record, uint8_t kind, TQVObject* object);
    void UndoSaveItem(TQVUndoRecord* record, TQVItem* item);
    void UndoSaveColumn(TQVUndoRecord* record, TQVColumn* column, int index);
    void UndoSaveMeasure(TQVUndoRecord* record, TQVMeasure* measure, int index);
    void UndoSaveVoice(TQVUndoRecord* record, TQVVoice* voice);
    void UndoSaveStaff(TQVUndoRecord* record, TQVStaff* staff);
    void UndoSavePart(TQVUndoRecord* record, TQVPart* part);
    void UndoSavePiece(TQVUndoRecord* record, TQVPiece* piece);
    // One layout value (kinds 230 to 235 and 239), kept whole with its sign,
    // with the length of its array.
    void UndoSaveOffset(TQVUndoRecord* record, uint8_t kind, int index);
    // The item the window edits in place (a lyric or a text).
    void UndoSaveTextItem(TQVUndoRecord* record, TQVItem* item);
    void UndoSaveColumnChange(TQVUndoRecord* record, TQVColumn* column, uint8_t action);
    void UndoSaveMeasureChange(TQVUndoRecord* record, TQVMeasure* measure, uint8_t action);
    void AddUndoOwner(TQVUndoRecord*& record, TQVItem* item, uint8_t kind);
    void AddUndoItem(TQVUndoRecord*& record, TQVItem* item, uint8_t kind);
    // A change goes on although its step could not record all of it: the
    // record is marked incomplete (for a nil record, one that could not be
    // opened, the newest record of the undo stack), so that undo stops there
    // rather than give back half a change.
    void UndoRecordFailed(TQVUndoRecord* record);
    // Replays the newest records of the undo (redo) stack.
    void Undo(int count);
    void Redo(int count);
    // Every window clears its selection, keeping its play range.
    void ClearSelections();
    // The layout-value operations (the editing services'; nothing without
    // them): each sets (Absolute) or adds a value in eighths of the piece's
    // (score and piece views) or the part's (part views) arrays, growing
    // them; an index of -1 is the cursor's (the staff offset: the selected
    // rows, the space before: the selected notes and rests). The undo replay
    // restores with them.
    void ChangeStaffLeftOffset(int value, int index, TQVUndoRecord* record, bool absolute);
    void ChangeStaffRightOffset(int value, int index, TQVUndoRecord* record, bool absolute);
    void ChangeStaffOffset(int value, int index, TQVUndoRecord* record, bool absolute);
    void ChangeMeasureSpace(int value, bool absolute, TQVUndoRecord* record);
    void ChangeSpaceBefore(int value, bool allowNegative, TQVUndoRecord* record, bool absolute);
    void SetStaffRowFlags(uint8_t value, uint8_t mask, TQVUndoRecord* record, int index);
    void ChangeStaffBottomOffset(int value, int index, TQVUndoRecord* record, bool absolute);
    // The value an op-3 entry keeps, read from the arrays of the view style,
    // and the number of values that array holds.
    int GetLayoutValue(uint8_t kind, int index);
    int GetLayoutCount(uint8_t kind);
    // Shortens the array of an op-3 kind to Count values (an undo taking
    // back the values an edit appended).
    void TrimLayoutValues(uint8_t kind, int count);
    // The array of an op-3 kind (230 to 234) in the current view style: the
    // active part's in part views, else the active piece's (234: the active
    // column's); nil when that owner is missing.
    TQVLayoutArray<int16_t>* GetLayoutArray(uint8_t kind);
    // Frees the items of a staff (of a voice) from every measure of its part
    // and renumbers the items of the staves (voices) after it.
    void RemoveStaffItems(TQVStaff* staff);
    void RemoveVoiceItems(TQVVoice* voice);

    // --- the native score file and score files ---
    // Writes the whole file (or, in a piece or part scope, the cursor's piece
    // or part).
    void SaveToStream(TQVStream& stream);
    // Reads a file, replacing the pieces and score-level items.
    void LoadFromStream(TQVStream& stream);
    // Opens a file by its extension; a missing file is an error and changes
    // nothing. Before a native, MIDI, MusicXML or Guitar Pro file is read its
    // first bytes are checked and a file larger than its kind's limit (far
    // above any real score) is refused with a message naming it and its size;
    // either leaves the score as it was.
    void LoadFromFile(const std::string& fileName);
    static constexpr int64_t MaxNativeFileBytes = int64_t(1) << 30;
    static constexpr int64_t MaxMidiFileBytes = int64_t(64) << 20;
    static constexpr int64_t MaxMusicXMLFileBytes = int64_t(256) << 20;
    static constexpr int64_t MaxGuitarProFileBytes = int64_t(16) << 20;
    // Reads a MusicXML document into the score (cleared, inside an update
    // batch) through the installed importer; without one, "Reading MusicXML
    // files is not supported yet".
    void LoadFromMusicXML(TQVStream& stream);
    // Reads a Standard MIDI File into the score (cleared, inside an update
    // batch) with the MIDI import options; without an importer, "Reading MIDI
    // files is not supported yet".
    void ImportMIDI(TQVStream& stream);
    // Writes the active piece (without a window the first) as a MusicXML
    // document at the stream's position through the installed exporter;
    // without one, "Writing MusicXML files is not supported yet".
    void SaveToMusicXML(TQVStream& stream);
    // Writes the laid-out score as a Standard MIDI File at the stream's
    // position through the installed exporter; without one, "Writing MIDI
    // files is not supported yet".
    void ExportMIDI(TQVStream& stream);
    // Write through a temporary file beside the target, which survives any
    // failure; "Error writing file" when the new file cannot take its place.
    void SaveToFile(const std::string& fileName);
    void SavePieceToFile(const std::string& fileName);
    void SavePartToFile(const std::string& fileName);
    int SaveScope() const { return FSaveScope; }

    // The score settings stream (the undo snapshot of the score's settings).
    void SaveSettingsToStream(TQVStream& stream);
    void LoadSettingsFromStream(TQVStream& stream);

    // --- drum styles, drum map and score helpers (scoretables.cpp) ---
    // The index of the style of that name (any letter case), else of a new
    // style with these values.
    int AddDrumStyle(const std::string& name, uint16_t value0, uint8_t value9, uint8_t size,
                     const std::string& fontName, uint16_t glyph, uint8_t value4, int16_t value2);
    void ClearDrumStyles() { FDrumStyles.clear(); }
    int GetDrumStyleCount() const { return static_cast<int>(FDrumStyles.size()); }
    const TQVDrumStyle* GetDrumStyle(int index) const;
    // Updates the entry of Key or appends one, then rebuilds the lookups.
    void SetDrumMapEntry(uint8_t key, const std::string& name, bool used, uint8_t position, uint8_t styleIndex);
    // The entry of a MIDI key; nil outside 0..127 or without one.
    const TQVDrumMapEntry* GetDrumMapEntry(int key) const;
    int GetDrumMapCount() const { return static_cast<int>(FDrumMap.size()); }
    const TQVDrumMapEntry* GetDrumMapItem(int index) const;
    // The entry the by-position lookup holds for a natural key (0..127) in
    // a style slot; nil when there is none.
    const TQVDrumMapEntry* GetDrumMapSlot(int key, int slot) const;
    void ClearDrumMap();
    void RebuildDrumLookup();
    // While set, RebuildDrumLookup does nothing.
    bool FDrumLookupSuspended = false;
    // Under a percussion clef at the cursor: the drum channel and the key of
    // the drum-map entry at Key's staff position in the style.
    void MapDrumNote(uint8_t styleIndex, uint8_t& channel, uint8_t& key);

    TQVViewStyle GetEffectiveViewStyle();
    TQVViewStyle GetStaffViewStyle(const TQVStaff* staff) const;
    static TQVViewStyle AdjustViewStyleForStaff(TQVViewStyle viewStyle, const TQVStaff* staff);
    // Whether a new slur or tie at the item turns downwards.
    bool IsNoteLow(const TQVItem* item, bool useSecondPitch) const;
    // The program of the last program change for the channel before the
    // cursor, else Default.
    uint8_t GetProgramAtCursor(uint8_t channel, uint8_t defaultProgram);
    // Adds, once each, the channels of the cursor piece's parts and voices
    // that play on Device.
    void CollectChannels(int device, std::vector<int>& list);
    // A fraction (in sixths) of the line space, in layout units.
    int LineSpaceFraction(int sixths) const;
    // A pitch entered in transposed display, taken back to concert pitch.
    void UntransposeEnteredPitch(int& octave, int& step, std::vector<int>& accidentals);
    uint16_t GetMeasureSize();
    void SetMeasureSize(int value);
    void ChangeMeasureSize(int value, bool absolute, TQVUndoRecord* record);
    // Joins all pieces into the first.
    void UnionPieces();
    // Recomputes the offsets of a slur or tie for a view style.
    void FitLiga(TQVItem* liga, TQVViewStyle viewStyle);
    // Shows a message to the user (nothing without a handler).
    std::function<void(const std::string&)> OnShowMessage;

protected:
    // The layout engine's entry: lays the score out from a page (through the
    // installed layout driver).
    virtual void RunLayout(int firstPage, int firstColumn, int lastColumn);
    // Takes the services from the installed factories (the constructor).
    void InstallServices();

    TQVViewStyle FViewStyle = TQVViewStyle::vsComposition;

private:
    std::unique_ptr<TQVLayoutDriver> FLayoutDriver;
    std::unique_ptr<TQVEditingServices> FEditing;
    std::unique_ptr<TQVFileImporter> FImporter;
    std::unique_ptr<TQVFileExporter> FExporter;
    TQVOwnedList<TQVPiece> FPieces;
    TQVItemList FItems;
    std::vector<TQVScoreView*> FViews;
    int FActiveIndex = -1;
    int FUpdateCount = 0;
    int FRelayoutPage = -1;
    bool FSwingPending = false;
    // What a file read gives the playback waits for the layout at the end
    // of the outermost update batch (see SettleReadPlayData).
    bool FReadPlayDataPending = false;
    bool FReadVelocitiesPending = false;
    bool FModified = false;
    int FFileVersion = QVFileVersion;
    std::unique_ptr<TQVPage> FPage;
    std::unique_ptr<TQVPage> FSecondPage;
    TQVSoundList FSounds;
    TQVTermList FTerms;

    TQVRecord FSettings;
    bool FAutoMeasure = true;
    bool FTransposedDisplay = false;
    bool FVSTExists = false;
    bool FProtected = false;
    int FNoteStyle = 0;
    int FFontScale = 100;
    TQVStringList FMusicFontNames;
    std::vector<TQVTextFont> FTextFonts;
    mutable std::unique_ptr<TQVMusicFontMetrics> FMusicFontMetrics;
    TQVStringList FDescription;
    std::vector<uint8_t> FBackgroundPicture;
    std::string FPassword;
    std::vector<uint8_t> FPageFlags;
    std::vector<int16_t> FStaffBottomOffsets;

    // Drum styles, drum map and its lookups by key and by staff position.
    std::vector<std::unique_ptr<TQVDrumStyle>> FDrumStyles;
    std::vector<std::unique_ptr<TQVDrumMapEntry>> FDrumMap;
    std::vector<const TQVDrumMapEntry*> FDrumByKey = std::vector<const TQVDrumMapEntry*>(128, nullptr);
    std::vector<std::vector<const TQVDrumMapEntry*>> FDrumByPosition =
        std::vector<std::vector<const TQVDrumMapEntry*>>(128);

    void RelayoutAndRepaint();
    void RescaleFonts(double newValue, double oldValue);

    int FSaveScope = 0;
    void ReadNativeFile(TQVStream& stream);
    // The files of the two older layouts (markers 245 and 250), read after
    // their marker byte (legacyfile.cpp).
    void LoadLegacyStream(TQVStream& stream, uint8_t marker);
    friend class TQVLegacyReader;
    // What a file read without a window gave the window: kept for the first
    // window that opens.
    struct TQVHeldViewSettings {
        std::optional<int32_t> Zoom;
        std::optional<int32_t> TempoScale;
        std::optional<bool> RulersVisible;
    };
    std::optional<TQVHeldViewSettings> FHeldViewSettings;
    void ClearForImport();
    void ImportFile(const std::function<void()>& read);
    // Asks for the play data of what was read (the dynamic levels, with
    // velocities the velocities from them, how ornaments and grace notes
    // play) once the update batch it is read in has been laid out.
    void RequestReadPlayData(bool velocities);
    void SettleReadPlayData();
    void LoadMusicXMLFile(const std::string& fileName);
    void LoadMIDIFile(const std::string& fileName);
    void SaveScopeToFile(const std::string& fileName, int scope);
    // The drum and user-symbol tables in the file.
    void WriteDrumStyles(TQVStream& stream) const;
    void ReadDrumStyles(TQVStream& stream);
    void WriteDrumMap(TQVStream& stream) const;
    void ReadDrumMap(TQVStream& stream);
    void WriteUserSymbols(TQVStream& stream) const;
    void ReadUserSymbols(TQVStream& stream);

    std::vector<std::unique_ptr<TQVUndoRecord>> FUndoStack;
    std::vector<std::unique_ptr<TQVUndoRecord>> FRedoStack;
    int FUndoSuspend = 0;
    bool FReplaying = false;
    TQVUndoRecord* BeginRedo(uint8_t kind);
    void Replay(int count, bool undo);
    bool ReplayRecord(TQVUndoRecord& record, TQVUndoRecord* counter, bool undo);
    void ReplayStructure(TQVUndoRecord& record, TQVUndoRecord* counter);
    bool ReplaySnapshots(TQVUndoRecord& record, TQVUndoRecord* counter, bool undo);
    template <class Body>
    void WriteEntry(TQVUndoRecord* record, uint8_t op, uint8_t kind, const int32_t* cursor, Body&& body);
    // --- element classes: chord symbol events and the user symbols ---------
public:
    TQVGetChordTextEvent GetChordText;
    TQVGetChordLevelEvent GetChordLevel;
    // The user symbols by name (free objects and marks saved as a symbol).
    TQVUserSymbolList& UserSymbols() { return FUserSymbols; }
    const TQVUserSymbolList& UserSymbols() const { return FUserSymbols; }
    void ClearUserSymbols() { FUserSymbols.clear(); }

private:
    TQVUserSymbolList FUserSymbols;

public:
    // An undo or redo is being replayed: the layout-value operations act at
    // the cursor the entry put back, not at the selection.
    bool Replaying() const { return FReplaying; }
    // Moves a piece to another place in the list (the pieces between shift
    // by one) and renumbers the pieces; no event.
    void MovePieceInList(int from, int to) {
        FPieces.Move(from, to);
        RenumberPieces();
    }

    // --- text editing: UndoContinue ---
    // An edit joins the undo step its typing run opened: nothing to record.
    void UndoContinue() {}
    // --- end of text editing ---

    // Plug-in interface
public:
    TIQVScore& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVScore FPluginWrapper{this};
};

// Writes a file through a temporary file beside it: the old file is replaced
// only by a complete new one, and survives any failure of write (which is
// passed on); "Error writing file" when the new file cannot take its place.
void ReplaceFile(const std::string& fileName, const std::function<void(TQVStream&)>& write);

} // namespace qv
