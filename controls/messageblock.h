// The program's message box: one modal form per question or warning, in the
// program's skin and cream colour, sized to its wrapped text, with a chosen
// set of buttons from right to left (reading Yes, No, Ok, Cancel, extra) and
// the button's modal result as the answer.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QWidget;
class QPushButton;

namespace qv {

class TECFormLanguage;
class TECImageList;

// The buttons (any combination).
enum TMessageBlockFlag : uint16_t {
    mbOk = 0x02,
    mbCancel = 0x04,
    mbYes = 0x10,
    mbNo = 0x20,
    mbExtra = 0x40, // no modal result: closes nothing by itself
};

// The answers: Escape and the window's close give mrCancel.
enum TMessageBlockResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The icon kinds: 0 the warning; 1 and 2 the question; 3 the information (a
// success, a result); others show the warning and the question.
class TFMessageBlock : public QDialog {
public:
    // Lays out the text and the buttons; `skinned` gives the form the
    // program's normal dialog skin (when the own interface style is on).
    TFMessageBlock(const std::string& caption, const std::string& text, int iconKind, uint16_t flags,
                   bool skinned = true);
    ~TFMessageBlock() override;

    QLabel* IQuestion = nullptr;
    QLabel* IWarning = nullptr;
    QLabel* IInformation = nullptr;
    // The text, one wrapped line under the other (drawn by the box).
    QWidget* MMessageBlock = nullptr;
    TECFormLanguage* FLMessageBlock = nullptr;
    TECImageList* ILMessageBlock = nullptr;

    // The buttons from the right edge to the left.
    const std::vector<QPushButton*>& Buttons() const { return FButtons; }
    // The wrapped lines and the wrap width they were made for.
    const std::vector<std::string>& Lines() const { return FLines; }
    int WrapWidth() const { return FWrapWidth; }

    // The wrap width of a text: 200 pixels up to 50 characters, 300 up to
    // 100, 400 above.
    static int WrapWidthFor(const std::string& text);

protected:
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::vector<QPushButton*> FButtons;
    std::vector<std::string> FLines;
    int FWrapWidth = 0;

    void LayoutText(const std::string& text);
    void AddButtons(uint16_t flags);
    void PlaceButtons();
    QRect ClientRect() const;
};

// Called after the buttons are placed, just before the box shows: a caller
// adds controls below the text and enlarges the form.
using TMessageBlockCallback = std::function<void(void* userData, TFMessageBlock& form)>;

// Shows the box modally and answers the modal result of the button that
// closed it (mrCancel for Escape and the window's close).
int ShowMessageBlock(const std::string& caption, const std::string& text, uint8_t iconKind,
                     const TMessageBlockCallback& callback, void* userData, uint16_t flags);
// The score-book viewer's box: no callback and no skin.
int ShowMessageBlock(const std::string& caption, const std::string& text, uint8_t iconKind, uint16_t flags);

// A report routine (a settings store's OnReport and the like): shows the
// message as a warning with the Ok button under the caption.
std::function<void(const std::string& message)> MessageBlockReporter(const std::string& caption);

} // namespace qv
