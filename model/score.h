// The score document: its pieces, the views that show it, update batches and
// the events through which the document form follows its changes.
#pragma once

#include "model/item.h"
#include "model/object.h"
#include "model/page.h"
#include "model/sounddata.h"
#include "model/termdata.h"
#include "model/types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TQVItem;
class TQVPiece;
class TQVScoreView;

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

    // --- update batches ---
    void BeginUpdate() { ++FUpdateCount; }
    // The outermost call lays the score out from the lowest page requested in
    // the batch, repaints the views whose repaint was deferred, and runs a
    // swing timing that was requested.
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    // Lays the score out again from a page (the whole score from page 0); in
    // a batch only the lowest requested page is noted.
    void Relayout(int firstPage, int firstColumn, int lastColumn);
    int PendingRelayoutPage() const { return FRelayoutPage; }
    // Lays out again from the first page of a piece.
    void RelayoutFromPiece(TQVPiece* piece);
    // Swing play offsets of the active piece's laid-out columns.
    void ApplySwing(int firstColumn, int lastColumn, void* undoRecord);
    bool SwingPending() const { return FSwingPending; }

    // --- views ---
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
    // (column < 0: the cursor's).
    void UpdateVelocities(int column, int position);
    // Forgets the laid-out pages, so the next layout counts them again.
    void ResetLaidOutPages();

protected:
    // The layout engine's entry: lays the score out from a page.
    void RunLayout(int firstPage, int firstColumn, int lastColumn);

    TQVViewStyle FViewStyle = TQVViewStyle::vsComposition;

private:
    TQVOwnedList<TQVPiece> FPieces;
    TQVItemList FItems;
    std::vector<TQVScoreView*> FViews;
    int FActiveIndex = -1;
    int FUpdateCount = 0;
    int FRelayoutPage = -1;
    bool FSwingPending = false;
    bool FModified = false;
    int FFileVersion = QVFileVersion;
    std::unique_ptr<TQVPage> FPage;
    std::unique_ptr<TQVPage> FSecondPage;
    TQVSoundList FSounds;
    TQVTermList FTerms;
};

} // namespace qv
