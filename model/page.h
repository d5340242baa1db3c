// The page set-up of a score: paper size and orientation, margins, default
// spacing, page colour, brush and background picture, book layout options.
#pragma once

#include "model/object.h"
#include "model/record.h"
#include "model/routines.h"
#include "platform/base/streams.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

class TQVScore;

enum class TQVPaperSize : uint8_t {
    Default, Letter, LetterSmall, Tabloid, Ledger, Ligal, Statement, Executive, A3, A4, A4Small, A5, B4, B5,
    Folio, Quarto, qr10X14, qr11X17, Note, Env9, Env10, Env11, Env12, Env14, CSheet, DSheet, ESheet, Custom
};

enum class TQVPrinterOrientation : uint8_t { poPortrait, poLandscape };

// Width and height in millimetres of a paper size; false for Default, Custom
// and values outside the table.
bool PaperSizeMM(TQVPaperSize size, double& width, double& height);

// Offsets in the 136-byte page record. The first seven lengths sit in 16-byte
// slots (an extended float and 6 padding bytes); the line space is the
// extended float alone. Lengths are tenths of a millimetre.
namespace PageRec {
constexpr size_t Size = 136;
constexpr size_t Color = 0;
constexpr size_t Width = 4;
constexpr size_t Height = 20;
constexpr size_t TopMargin = 36;
constexpr size_t LeftMargin = 52;
constexpr size_t RightMargin = 68;
constexpr size_t BottomMargin = 84;
constexpr size_t Interval = 100;
constexpr size_t LineSpace = 116;
constexpr size_t Orientation = 126;
constexpr size_t PaperSize = 127;
constexpr size_t Metrix = 128;
constexpr size_t Book = 129;
constexpr size_t Turn = 130;
constexpr size_t AutoSize = 131;
constexpr size_t TurnFirst = 132;
constexpr size_t PictureStretch = 133;
} // namespace PageRec

// Dimension indexes of GetDimension and SetDimension.
namespace PageDim {
constexpr int Width = 0, Height = 1, LeftMargin = 2, TopMargin = 3, RightMargin = 4, BottomMargin = 5,
              Interval = 6, LineSpace = 7;
}

// The page brush: a Windows RGB colour and a brush style (0 solid, 1 none,
// 2-7 hatches). OnChange fires after every change.
class TQVPageBrush {
public:
    uint32_t Color() const { return FColor; }
    uint8_t Style() const { return FStyle; }
    void SetColor(uint32_t color);
    void SetStyle(uint8_t style);
    void Assign(const TQVPageBrush& source);
    std::function<void()> OnChange;

private:
    uint32_t FColor = 0xFFFFFF;
    uint8_t FStyle = 0;
};

// The background picture: its kind and the bytes of its image file, kept
// exactly as read. Kinds: 256 bitmap, 257 GIF, 258 JPEG, 259 icon,
// 260 metafile, 261 PNG; 0 without picture.
class TQVPagePicture {
public:
    static constexpr uint16_t Bitmap = 256, Gif = 257, Jpeg = 258, Icon = 259, Metafile = 260, Png = 261;
    static bool IsKnownKind(uint16_t kind) { return kind >= Bitmap && kind <= Png; }

    bool Empty() const { return FKind == 0; }
    uint16_t Kind() const { return FKind; }
    const std::vector<uint8_t>& Bytes() const { return FBytes; }
    void SetGraphic(uint16_t kind, std::vector<uint8_t> bytes);
    void Clear();
    void Assign(const TQVPagePicture& source);
    std::function<void()> OnChange;

private:
    uint16_t FKind = 0;
    std::vector<uint8_t> FBytes;
};

class TQVPage : public TQVObject {
public:
    // Sets the defaults; the brush and picture report their changes to the
    // score (repaint and Changed). The score may be nil.
    explicit TQVPage(TQVScore* score);

    const char* ClassName() const override { return "TQVPage"; }

    void Assign(const TQVPage& source);

    TQVRecord& Data() { return FData; }
    const TQVRecord& Data() const { return FData; }
    TQVScore* Score() const { return FScore; }

    uint32_t Color() const { return FData.U32(PageRec::Color); }
    void SetColor(uint32_t value);
    TQVPageBrush& Brush() { return FBrush; }
    const TQVPageBrush& Brush() const { return FBrush; }
    void SetBrush(const TQVPageBrush& value) { FBrush.Assign(value); }
    TQVPagePicture& Picture() { return FPicture; }
    const TQVPagePicture& Picture() const { return FPicture; }
    void SetPicture(const TQVPagePicture& value) { FPicture.Assign(value); }

    TQVPrinterOrientation Orientation() const {
        return static_cast<TQVPrinterOrientation>(FData.U8(PageRec::Orientation));
    }
    void SetOrientation(TQVPrinterOrientation value);
    TQVPaperSize PaperSize() const { return static_cast<TQVPaperSize>(FData.U8(PageRec::PaperSize)); }
    void SetPaperSize(TQVPaperSize value);
    TQVMetrix Metrix() const { return static_cast<TQVMetrix>(FData.U8(PageRec::Metrix)); }
    void SetMetrix(TQVMetrix value);
    void PushMetrix(TQVMetrix value);
    void PopMetrix();

    // Lengths in the Metrix unit, by dimension index (PageDim); 0 for others.
    double GetDimension(int index) const;
    void SetDimension(int index, double value);
    double Width() const { return GetDimension(PageDim::Width); }
    double Height() const { return GetDimension(PageDim::Height); }
    double LeftMargin() const { return GetDimension(PageDim::LeftMargin); }
    double TopMargin() const { return GetDimension(PageDim::TopMargin); }
    double RightMargin() const { return GetDimension(PageDim::RightMargin); }
    double BottomMargin() const { return GetDimension(PageDim::BottomMargin); }
    double Interval() const { return GetDimension(PageDim::Interval); }
    double LineSpace() const { return GetDimension(PageDim::LineSpace); }
    // The stored length in tenths of a millimetre.
    double TenthsMM(int index) const;

    bool Book() const { return FData.U8(PageRec::Book) != 0; }
    bool Turn() const { return FData.U8(PageRec::Turn) != 0; }
    bool TurnFirst() const { return FData.U8(PageRec::TurnFirst) != 0; }
    bool AutoSize() const { return FData.U8(PageRec::AutoSize) != 0; }
    bool PictureStretch() const { return FData.U8(PageRec::PictureStretch) != 0; }
    void SetBook(bool value);
    void SetTurn(bool value);
    void SetTurnFirst(bool value);
    void SetAutoSize(bool value);
    void SetPictureStretch(bool value);

    // Lengths in screen pixels (96 per inch); the width is halved for a book.
    int GetPixelWidth() const;
    int GetPixelHeight() const;
    int GetPixelLeftMargin() const;
    int GetPixelTopMargin() const;
    int GetPixelRightMargin() const;
    int GetPixelBottomMargin() const;

    bool SizeChanged() const { return FSizeChanged; }
    void SetSizeChanged(bool value) { FSizeChanged = value; }

    void SaveToStream(TQVStream& stream) const;
    void LoadFromStream(TQVStream& stream);

private:
    static size_t DimensionOffset(int index);
    void SetTenthsMM(int index, double value) { FData.SetExtended(DimensionOffset(index), value); }
    void SetFlag(size_t offset, bool value, bool sizeChange, bool relayout);
    void Relayout();
    void RefreshRulers();
    void Repaint();
    void ScoreChanged();

    TQVRecord FData{PageRec::Size};
    TQVPageBrush FBrush;
    TQVPagePicture FPicture;
    TQVScore* FScore;
    TQVMetrix FSavedMetrix = TQVMetrix::rmMM;
    bool FSizeChanged = false;
};

// Switches a page to a unit without notification for its lifetime.
class TQVMetrixScope {
public:
    TQVMetrixScope(TQVPage& page, TQVMetrix unit) : FPage(page) { FPage.PushMetrix(unit); }
    ~TQVMetrixScope() { FPage.PopMetrix(); }
    TQVMetrixScope(const TQVMetrixScope&) = delete;
    TQVMetrixScope& operator=(const TQVMetrixScope&) = delete;

private:
    TQVPage& FPage;
};

} // namespace qv
