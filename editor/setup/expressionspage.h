// The Document properties dialog's "Expressions" page: the score's term
// texts with their kinds and values, one row of controls per term of the
// chosen kind; written back only when the page was edited.
#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;
class QSlider;

namespace qv {

class TECFormLanguage;
class TQVDocumentHost;
class TQVScore;
class TQVTermData;
class TQVUndoRecord;

class TQVExpressionsPage : public QWidget {
public:
    TQVExpressionsPage(TQVDocumentHost& host, QWidget* parent = nullptr);
    ~TQVExpressionsPage() override;
    // The score's terms into the page.
    void Load(TQVScore& score);
    bool Edited() const { return FEdited; }
    // Inside the dialog's step: the terms written (when edited), their old
    // state kept in the record.
    void Apply(TQVScore& score, TQVUndoRecord* record);
    // No catalog of expressions exists to update the terms from.
    bool CanUpdate() const { return false; }

    // Kind codes: "Dynamic" 1 … "Tacit" 6; the combo's item i is code i + 1.
    int Kind() const;
    void SetKind(int code);
    // The value range of a Dynamic or Tempo track: -63..63 relative, else
    // 0..127 (Dynamic) or 0..200 (Tempo).
    static void TrackRange(int kind, bool relative, int& low, int& high);

    // One term being edited: a copy of the score's, with its text.
    struct TTermCopy {
        std::string Name;
        std::unique_ptr<TQVTermData> Data;
    };
    const std::vector<TTermCopy>& Terms() const { return FTerms; }
    // The row controls of a shown term (nil where its kind has none).
    struct TTermRow {
        int Term = -1;
        QCheckBox* Flag = nullptr;
        QSlider* Track = nullptr;
        QLabel* Value = nullptr;
        QWidget* Editor = nullptr;
    };
    const std::vector<TTermRow>& Rows() const { return FRows; }

    QComboBox* CBTermKind = nullptr;
    QScrollArea* SBTermSettings = nullptr;

protected:
    TQVDocumentHost& FHost;
    bool FEdited = false;

private:
    TECFormLanguage* FLanguage = nullptr;
    TQVScore* FScore = nullptr;
    std::vector<TTermCopy> FTerms;
    std::vector<TTermRow> FRows;
    bool FBuilding = false;

    void BuildRows();
    void Changed();
    std::string Text(int number) const;
};

} // namespace qv
