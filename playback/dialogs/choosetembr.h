// The timbre chooser ("MIDI instruments"): the General MIDI programs of the
// instrument catalog, one a row, numbered from 0. Callers set the program
// shown selected, run it modally and read the choice on OK.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace qv {

class TFChooseTembr : public QDialog {
public:
    // `withNone`: a first row that stands for no program (-1).
    explicit TFChooseTembr(bool withNone = false, QWidget* parent = nullptr);

    QListWidget* LBTembr = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;

    // A program outside the list selects no row.
    void SetProgram(int program);
    // The selected program; -1 for the no-program row or no selection.
    int Program() const;

private:
    bool FWithNone = false;
};

} // namespace qv
