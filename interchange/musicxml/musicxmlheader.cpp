// The header of a MusicXML document: titles, creators and rights, the page
// layout and the breaks of the print element, and the part list with its
// names, MIDI settings and part groups.
#include "interchange/musicxml/musicxmlreader.h"

#include "interchange/musicxml/musicxmlvalues.h"
#include "layout/measurecanvas.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/text.h"
#include "platform/base/units.h"

#include <map>

namespace qv {

using namespace musicxml;

namespace {

constexpr const char* HeaderTitleFont = "Times New Roman";

// The kinds of title texts.
namespace TextKind {
constexpr int Free = 0, Title = 1, Subtitle = 2, Composer = 3, Lyricist = 4, Footer = 5;
}

// A page length in tenths of a millimetre as eighths of a layout unit.
int FineUnits(double tenths) {
    return static_cast<int>(std::clamp<int64_t>(Round(tenths * 96 / 254 + 0.0001), -4000, 4000)) * 8;
}

// The accolade that draws a part group's symbol: a brace, the bracket with
// hooks, or the square bracket (also for a plain line); -1 draws none.
int GroupSymbolKind(std::string_view symbol) {
    if (Same(symbol, "brace")) return 0;
    if (Same(symbol, "bracket")) return 1;
    if (Same(symbol, "square") || Same(symbol, "line")) return 2;
    return -1;
}

} // namespace

// --- titles -------------------------------------------------------------------------

int TQVMusicXMLReader::TitleWidth(const std::string& text, const std::string& fontName, double size, int style) {
    if (!FCanvas || text.empty()) return 0;
    FCanvas->SetFontName(fontName);
    FCanvas->SetFontSize(8 * size);
    FCanvas->SetFontStyle(style);
    return FCanvas->TextWidth(text);
}

// A line's height in fine units; without a canvas, the size in points.
int TQVMusicXMLReader::TitleHeight(const std::string& fontName, double size, int style) {
    if (!FCanvas) return static_cast<int>(Round(size * 96 / 72)) * 8;
    FCanvas->SetFontName(fontName);
    FCanvas->SetFontSize(8 * size);
    FCanvas->SetFontStyle(style);
    return FCanvas->TextHeight();
}

// A title text of the score, on the first page, in "Times New Roman".
TQVText* TQVMusicXMLReader::AddTitleText(const std::string& text, int size, int mode, bool listed, int kind) {
    auto* title = new TQVText(&FScore);
    title->FontName = HeaderTitleFont;
    title->SetFontSize(static_cast<float>(size));
    title->Data().SetU16(TextRec::Page, 1);
    title->Data().SetU8(TextRec::TextKind, static_cast<uint8_t>(kind));
    title->Lines.push_back(text);
    if (listed) FTitles.push_back({title, mode});
    FHeaderTexts.push_back({title, kind});
    return title;
}

void TQVMusicXMLReader::MovementText(const std::string& text, bool isNumber) {
    const TQVPage* page = FScore.GetViewPage(0);
    const int pageWidth = FineUnits(page->TenthsMM(PageDim::Width));
    TQVText* added = AddTitleText(text, 14, 0, false, isNumber ? TextKind::Free : TextKind::Title);
    added->SetY(TQVViewStyle::vsAll, 256);
    if (!FTitleSeen || !FMovementText) {
        added->SetX(TQVViewStyle::vsAll, ToI16(std::max((pageWidth - TitleWidth(text, HeaderTitleFont, 14, 0)) / 2, 0)));
    } else {
        const std::string previous = FMovementText->Lines.empty() ? std::string() : FMovementText->Lines[0];
        const int x0 = std::max((pageWidth - TitleWidth(previous + " " + text, HeaderTitleFont, 14, 0)) / 2, 0);
        if (isNumber) {
            // The title stays first: "Title 2".
            FMovementText->SetX(TQVViewStyle::vsAll, ToI16(x0));
            added->SetX(TQVViewStyle::vsAll, ToI16(x0 + TitleWidth(previous + " ", HeaderTitleFont, 14, 0)));
        } else {
            added->SetX(TQVViewStyle::vsAll, ToI16(x0));
            FMovementText->SetX(TQVViewStyle::vsAll, ToI16(x0 + TitleWidth(text + " ", HeaderTitleFont, 14, 0)));
        }
    }
    FMovementText = added;
    FTitleSeen = true;
}

namespace {

// The lines of a text: a line end (a carriage return, a line feed or both)
// breaks the line; blanks around a line and empty lines go.
std::vector<std::string> TextLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = Trim(text.substr(start, end - start));
        if (!line.empty()) lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

// A part name: its lines as the model keeps them, each line end a carriage
// return and line feed.
std::string PartNameText(std::string_view raw) {
    std::string name;
    for (const std::string& line : TextLines(raw)) {
        if (!name.empty()) name += "\r\n";
        name += line;
    }
    return name;
}

// The text kind of a credit type.
int CreditKind(std::string_view type) {
    if (Same(type, "title")) return TextKind::Title;
    if (Same(type, "subtitle")) return TextKind::Subtitle;
    if (Same(type, "composer")) return TextKind::Composer;
    if (Same(type, "lyricist") || Same(type, "poet")) return TextKind::Lyricist;
    if (Same(type, "rights")) return TextKind::Footer;
    return TextKind::Free;
}

} // namespace

// A header text is not shown twice: it goes when a credit of the first page
// shows its text, or gives the text of its kind (the title, the composer,
// the lyricist or the rights), and a title goes when the header gave the
// same title before (a movement titled as its work).
void TQVMusicXMLReader::RemoveRepeatedTitles() {
    std::vector<std::string> shown;
    std::vector<int> kinds;
    for (const TTitleText& credit : FCreditTexts) {
        if (credit.Text->Data().U16(TextRec::Page) != 1) continue;
        for (const std::string& line : credit.Text->Lines) shown.push_back(Lower(line));
        kinds.push_back(credit.Kind);
    }
    std::vector<std::string> titles;
    for (const TTitleText& header : FHeaderTexts) {
        TQVText* text = header.Text;
        const std::string line = Lower(Trim(text->Lines.empty() ? std::string() : text->Lines[0]));
        const bool sameText = !line.empty() && std::any_of(shown.begin(), shown.end(), [&](const std::string& s) {
            return s.find(line) != std::string::npos;
        });
        const bool sameKind = header.Kind != TextKind::Free && header.Kind != TextKind::Subtitle &&
                              std::find(kinds.begin(), kinds.end(), header.Kind) != kinds.end();
        const bool title = header.Kind == TextKind::Title;
        const bool again = title && std::find(titles.begin(), titles.end(), line) != titles.end();
        if (!sameText && !sameKind && !again) {
            if (title) titles.push_back(line);
            continue;
        }
        // The credit that shows the header's text takes its kind when it
        // has none of its own: the work's title stays the title.
        if (sameText && header.Kind != TextKind::Free)
            for (TTitleText& credit : FCreditTexts) {
                if (credit.Kind != TextKind::Free || credit.Text->Data().U16(TextRec::Page) != 1) continue;
                const auto& lines = credit.Text->Lines;
                if (std::none_of(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return Lower(Trim(l)) == line; }))
                    continue;
                credit.Kind = header.Kind;
                credit.Text->Data().SetU8(TextRec::TextKind, static_cast<uint8_t>(header.Kind));
                break;
            }
        std::erase_if(FTitles, [&](const TTitle& t) { return t.Text == text; });
        if (FMovementText == text) FMovementText = nullptr;
        DeleteItem(text);
    }
    FHeaderTexts.clear();
}

// The titles are placed again on the page as the whole header set it (the
// page layout follows the titles in a file): centred, at the right margin or
// at the left margin, below the top margin, or in the bottom margin.
void TQVMusicXMLReader::RealignTitles() {
    RemoveRepeatedTitles();
    MakeRoomForCredits();
    const TQVPage* page = FScore.GetViewPage(0);
    const int pageWidth = FineUnits(page->TenthsMM(PageDim::Width));
    const int pageHeight = FineUnits(page->TenthsMM(PageDim::Height));
    const int top = FineUnits(page->TenthsMM(PageDim::TopMargin));
    const int bottomMargin = FineUnits(page->TenthsMM(PageDim::BottomMargin));
    // Titles of one place stand one below another: the footers as one block
    // in the bottom margin, the others each below the one before.
    auto heightOf = [&](const TQVText& text) {
        const int style = text.Data().U8(TextRec::FontStyle) & 15;
        return TitleHeight(text.FontName, text.FontSize(), style) * std::max<int>(1, text.Lines.size());
    };
    int footers = 0;
    for (const TTitle& title : FTitles)
        if (title.Mode == 5) footers += heightOf(*title.Text);
    int footerY = pageHeight - bottomMargin + std::max((bottomMargin - footers) / 2, 0);
    footerY = std::min(footerY, pageHeight - footers);
    std::map<int, int> below; // per place, the foot of the last title placed there
    for (const TTitle& title : FTitles) {
        TQVText* text = title.Text;
        const std::string line = text->Lines.empty() ? std::string() : text->Lines[0];
        const int style = text->Data().U8(TextRec::FontStyle) & 15;
        const int width = TitleWidth(line, text->FontName, text->FontSize(), style);
        const int height = heightOf(*text);
        int x = (pageWidth - width) / 2;
        int y = top;
        switch (title.Mode) {
        case 2: y = std::max(top + 288, below.count(1) ? below[1] : 0); break;
        case 3:
            x = pageWidth - FineUnits(page->TenthsMM(PageDim::RightMargin)) - width;
            y = top + 400;
            break;
        case 4:
            x = FineUnits(page->TenthsMM(PageDim::LeftMargin));
            y = top + 400;
            break;
        case 5:
            // At the foot of the page, below the music.
            y = std::max(footerY, 0);
            footerY += height;
            break;
        default: break;
        }
        if (title.Mode != 5) {
            if (auto it = below.find(title.Mode); it != below.end()) y = std::max(y, it->second);
            below[title.Mode] = y + height;
        }
        text->SetX(TQVViewStyle::vsAll, ToI16(std::clamp(x, 0, std::max(pageWidth - width, 0))));
        text->SetY(TQVViewStyle::vsAll, ToI16(y));
    }
}

// A credit's words: a text on the credit's page at the file's position,
// justified about it (left, centred or right) and aligned vertically to it
// (top, middle, or bottom and baseline), kept within the page. Words of a
// credit without a position of their own go on the line of the words
// before them.
void TQVMusicXMLReader::AddCreditWords(const TQVTag& tag) {
    const std::vector<std::string> lines = TextLines(tag.RawText);
    if (lines.empty()) return;
    std::string_view justify, halign, valign;
    double size = 12;
    int style = 0;
    bool hasX = false, hasY = false;
    double x = 0, y = 0;
    ForEachAttribute(FIndex, [&](int, const TQVTag& attribute) {
        switch (attribute.Id) {
        case XmlId::DefaultX: hasX = TryFloat(attribute.Text, x); break;
        case XmlId::DefaultY: hasY = TryFloat(attribute.Text, y); break;
        case XmlId::Justify: justify = Trim(attribute.Text); break;
        case XmlId::Halign: halign = Trim(attribute.Text); break;
        case XmlId::Valign: valign = Trim(attribute.Text); break;
        case XmlId::FontSize: {
            double points = 0;
            if (TryFloat(attribute.Text, points) && points > 0) size = std::clamp(points, 4.0, 200.0);
            break;
        }
        case XmlId::FontWeight:
            if (Same(Trim(attribute.Text), "bold")) style |= 1;
            break;
        case XmlId::FontStyle:
            if (Same(Trim(attribute.Text), "italic")) style |= 2;
            break;
        default: break;
        }
    });
    if (justify.empty()) justify = halign;

    // Words that follow others of the credit without a position of their own.
    if (!hasX && !hasY && FCreditTexts.size() > FCreditStart) {
        TQVText* previous = FCreditTexts.back().Text;
        if (!previous->Lines.empty()) {
            previous->Lines.back() += " " + lines.front();
            CutText(previous->Lines.back(), MaxTextUnits, tag.Name);
        }
        previous->Lines.insert(previous->Lines.end(), lines.begin() + 1, lines.end());
        return;
    }

    auto* text = new TQVText(&FScore);
    text->FontName = HeaderTitleFont;
    text->SetFontSize(static_cast<float>(size));
    text->Data().SetU8(TextRec::FontStyle, static_cast<uint8_t>(style));
    text->Data().SetU16(TextRec::Page, static_cast<uint16_t>(FCreditPage));
    text->Data().SetU8(TextRec::TextKind, static_cast<uint8_t>(FCreditKind));
    text->Lines = lines;
    FCreditTexts.push_back({text, FCreditKind, FCreditPageNumber});

    const TQVPage* page = FScore.GetViewPage(0);
    const int pageWidth = FineUnits(page->TenthsMM(PageDim::Width));
    const int pageHeight = FineUnits(page->TenthsMM(PageDim::Height));
    const int left = FineUnits(page->TenthsMM(PageDim::LeftMargin));
    const int right = pageWidth - FineUnits(page->TenthsMM(PageDim::RightMargin));
    int width = 0;
    for (const std::string& line : lines) width = std::max(width, TitleWidth(line, HeaderTitleFont, size, style));
    const int height = TitleHeight(HeaderTitleFont, size, style) * static_cast<int>(lines.size());

    int at = 0;
    if (Same(justify, "center")) {
        at = hasX ? FineUnits(ConvertLength(x)) : (left + right) / 2;
        at -= width / 2;
    } else if (Same(justify, "right")) {
        at = (hasX ? FineUnits(ConvertLength(x)) : right) - width;
    } else {
        at = hasX ? FineUnits(ConvertLength(x)) : left;
    }
    // The file's y counts up from the foot of the page.
    int top = hasY ? pageHeight - FineUnits(ConvertLength(y)) : FineUnits(page->TenthsMM(PageDim::TopMargin));
    if (Same(valign, "middle")) top -= height / 2;
    else if (!Same(valign, "top")) top -= height;
    text->SetX(TQVViewStyle::vsAll, ToI16(std::clamp(at, 0, std::max(pageWidth - width, 0))));
    text->SetY(TQVViewStyle::vsAll, ToI16(std::clamp(top, 0, std::max(pageHeight - height, 0))));
}

void TQVMusicXMLReader::HandleHeader(const TQVTag& tag) {
    using namespace XmlId;
    const TQVPage* page = FScore.GetViewPage(0);
    const int pageWidth = FineUnits(page->TenthsMM(PageDim::Width));
    const int top = FineUnits(page->TenthsMM(PageDim::TopMargin));
    const std::string text(Trim(tag.Text));
    auto centred = [&](TQVText* title, int size) {
        title->SetX(TQVViewStyle::vsAll, ToI16((pageWidth - TitleWidth(text, HeaderTitleFont, size, 0)) / 2));
    };
    switch (tag.Id) {
    case Work: case Identification: case PartList: SetContext(tag.Id); return;
    case XmlId::Part: {
        SetContext(tag.Id);
        // The part list is read.
        AddPartNameLabels();
        FSystem = 0;
        FLastBreakColumn = -1;
        FRestCountdown = 0;
        FMeasure = nullptr;
        ++FPartElements;
        // Its id attribute chooses the part; a part without one takes the
        // next part of the list.
        bool hasId = false;
        AttributeText(FIndex, Id, hasId);
        if (!hasId) {
            FPart = FPiece->GetPart(FPartElements - 1);
            if (!FPart) FPart = FPiece->GetPart(0);
            FStaff = FPart ? FPart->GetStaff(0) : nullptr;
        }
        return;
    }
    case Encoding:
        if (Parent() == Identification) SetContext(tag.Id);
        return;
    case Credit: {
        SetContext(tag.Id);
        bool found = false;
        const std::string_view number = AttributeText(FIndex, Page, found);
        FCreditPage = found ? Clamped<int>(ToInt(number, 1), 1, 65535) : 1;
        FCreditKind = TextKind::Free;
        FCreditPageNumber = false;
        FCreditStart = FCreditTexts.size();
        return;
    }
    case CreditType:
        if (Parent() != Credit) return;
        FCreditKind = CreditKind(text);
        FCreditPageNumber = Same(text, "page number");
        for (size_t i = FCreditStart; i < FCreditTexts.size(); ++i) {
            FCreditTexts[i].Kind = FCreditKind;
            FCreditTexts[i].PageNumber = FCreditPageNumber;
            FCreditTexts[i].Text->Data().SetU8(TextRec::TextKind, static_cast<uint8_t>(FCreditKind));
        }
        return;
    case CreditWords:
        if (Parent() == Credit) AddCreditWords(tag);
        return;
    case WorkNumber:
        if (text.empty()) return;
        centred(AddTitleText(text, 12, 2, true, TextKind::Free), 12);
        FTitles.back().Text->SetY(TQVViewStyle::vsAll, ToI16(top + 288));
        return;
    case WorkTitle:
        if (text.empty()) return;
        // The piece is the work (its name is the work's title, whatever the
        // page shows), its first column the start of the movement.
        if (FPiece->Name().empty()) FPiece->SetName(text);
        centred(AddTitleText(text, 16, 1, true, TextKind::Title), 16);
        FTitles.back().Text->SetY(TQVViewStyle::vsAll, ToI16(top));
        return;
    case Rights: {
        if (Parent() != Identification) return;
        FScore.Rights = text;
        if (text.empty()) return;
        // Placed at the page's foot with the other titles at the end.
        centred(AddTitleText(text, 10, 5, true, TextKind::Footer), 10);
        return;
    }
    case Creator:
        if (Parent() != Identification) return;
        FCreator = text;
        SetContext(tag.Id);
        return;
    case Type: {
        // The creator's type makes its text.
        if (FCreator.empty()) return;
        if (Same(Trim(tag.Text), "composer")) {
            FScore.Composer = FCreator;
            TQVText* title = AddTitleText(FCreator, 10, 3, true, TextKind::Composer);
            title->SetY(TQVViewStyle::vsAll, ToI16(top + 400));
            title->SetX(TQVViewStyle::vsAll,
                        ToI16(pageWidth - FineUnits(page->TenthsMM(PageDim::RightMargin)) -
                              TitleWidth(FCreator, HeaderTitleFont, 10, 0)));
        } else if (Same(Trim(tag.Text), "poet") || Same(Trim(tag.Text), "lyricist")) {
            FScore.Poet = FCreator;
            TQVText* title = AddTitleText(FCreator, 10, 4, true, TextKind::Lyricist);
            title->SetY(TQVViewStyle::vsAll, ToI16(top + 400));
            title->SetX(TQVViewStyle::vsAll, ToI16(FineUnits(page->TenthsMM(PageDim::LeftMargin))));
        }
        return;
    }
    case MovementNumber:
    case MovementTitle:
        if (text.empty()) return;
        MovementText(text, tag.Id == MovementNumber);
        if (tag.Id == MovementTitle) FPiece->EnsureColumn(0)->SetMovementTitle(text);
        return;
    default: return;
    }
}

// --- page layout ---------------------------------------------------------------------

// A length in tenths of the file's staff space as tenths of a millimetre.
int TQVMusicXMLReader::ConvertLength(double tenths) const {
    const double factor = FTenths > 0 ? FMillimeters * 10 / FTenths : 1.0;
    const double value = tenths * factor;
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::clamp(value, -1.0e6, 1.0e6));
}

void TQVMusicXMLReader::SetPageLength(int dimension, double tenths) {
    TQVPage* page = FScore.GetViewPage(dimension == PageDim::Interval ? 1 : 0);
    // A page size of the file's own.
    if (dimension == PageDim::Width || dimension == PageDim::Height) page->SetPaperSize(TQVPaperSize::Custom);
    const double factor = FTenths > 0 ? FMillimeters * 10 / FTenths : 1.0;
    double value = tenths * factor;
    if (!std::isfinite(value) || value < 0) value = 0;
    page->PushMetrix(TQVMetrix::rmMM);
    page->SetDimension(dimension, value / 10);
    page->PopMetrix();
}

void TQVMusicXMLReader::AddPendingOffset(int staff, double tenths) {
    if (!FMeasure) return;
    FPendingOffsets.push_back({FMeasure, FSystem, staff, ToI16(ConvertLength(tenths))});
}

void TQVMusicXMLReader::Break(bool page) {
    if (!FMeasure || FMeasure->Index() <= 0) return;
    const int index = FMeasure->Index();
    TQVColumn* column = FPiece->EnsureColumn(index - 1);
    if (!column) return;
    // The file's breaks hold where our systems and pages hold the file's
    // measures and systems.
    if (page) column->Data().SetI16(ColumnRec::PageBreak, 1);
    column->Data().SetU8(ColumnRec::SystemBreak,
                         page ? SystemBreakKind::PageWhereItFits : SystemBreakKind::WhereItFits);
    if (index - 1 != FLastBreakColumn) {
        ++FSystem;
        FLastBreakColumn = index - 1;
    }
}

void TQVMusicXMLReader::HandlePageLayout(const TQVTag& tag) {
    using namespace XmlId;
    const uint16_t parent = Parent();
    switch (tag.Id) {
    case Defaults: SetContext(tag.Id); return;
    case Scaling: case PageLayout:
        if (parent == Defaults) SetContext(tag.Id);
        return;
    case Millimeters:
        if (parent == Scaling) FMillimeters = ToFloat(tag.Text);
        return;
    case Tenths:
        if (parent == Scaling) FTenths = ToFloat(tag.Text);
        return;
    case PageHeight:
        if (parent == PageLayout) SetPageLength(PageDim::Height, ToFloat(tag.Text));
        return;
    case PageWidth:
        if (parent == PageLayout) SetPageLength(PageDim::Width, ToFloat(tag.Text));
        return;
    case PageMargins:
        if (parent == PageLayout) SetContext(tag.Id);
        return;
    case LeftMargin: case RightMargin:
        if (parent == PageMargins) {
            SetPageLength(tag.Id == LeftMargin ? PageDim::LeftMargin : PageDim::RightMargin, ToFloat(tag.Text));
        } else if (parent == SystemMargins && FSystem <= MaxLayoutIndex) {
            TQVLayoutArray<int16_t>& offsets =
                tag.Id == LeftMargin ? FPiece->SystemLeftOffsets() : FPiece->SystemRightOffsets();
            offsets.Set(FSystem, ToI16(ConvertLength(ToFloat(tag.Text))));
        }
        return;
    case TopMargin: case BottomMargin:
        if (parent == PageMargins)
            SetPageLength(tag.Id == TopMargin ? PageDim::TopMargin : PageDim::BottomMargin, ToFloat(tag.Text));
        return;
    case SystemLayout:
        if (parent == Defaults || parent == Print) SetContext(tag.Id);
        return;
    case SystemMargins:
        if (parent == SystemLayout) SetContext(tag.Id);
        return;
    case SystemDistance:
        if (parent != SystemLayout) return;
        if (Grandparent() == Defaults) {
            double value = ConvertLength(ToFloat(tag.Text));
            if (value < 0) value = 0;
            FScore.SetSystemInterval(TenthsMMToMetric(FScore.GetViewPage(0)->Metrix(), value));
        } else if (Grandparent() == Print) {
            AddPendingOffset(SystemDistanceOffset, ToFloat(tag.Text));
        }
        return;
    case TopSystemDistance:
        if (parent == SystemLayout && Grandparent() == Print) AddPendingOffset(TopSystemDistanceOffset, ToFloat(tag.Text));
        return;
    case StaffLayout:
        // A staff layout without a number is the part's first staff's.
        if (parent == Print || parent == Defaults) {
            SetContext(tag.Id);
            FNumber = 1;
        }
        return;
    case Number:
        FNumber = ToInt(tag.Text, 1);
        return;
    case StaffDistance:
        if (parent != StaffLayout) return;
        if (Grandparent() == Defaults) SetPageLength(PageDim::Interval, ToFloat(tag.Text));
        else if (Grandparent() == Print) AddPendingOffset(Clamped<int>(FNumber - 1, 0, MaxStaves), ToFloat(tag.Text));
        return;
    case Print:
        if (parent == Measure) SetContext(tag.Id);
        return;
    case XmlId::NewSystem: case NewPage:
        if (parent == Print && Same(Trim(tag.Text), "yes")) Break(tag.Id == NewPage);
        return;
    default: return;
    }
}

// --- the part list -------------------------------------------------------------------

void TQVMusicXMLReader::AddScorePart() {
    FPart = FPiece->AddPart();
    FPartIndex[FPart] = FPiece->GetPartCount() - 1;
    FStaff = FPart->AddNewStaff();
    TPartState* state = PartState(FPart);
    state->FirstMeasureMade = false;
    for (TOpenGroup& group : FGroups) {
        if (group.Kind < 0) continue;
        if (group.Mark) {
            group.Mark->SetValueWord(static_cast<uint16_t>(group.Mark->ValueWord() + 1));
            continue;
        }
        TQVMeasure* measure = FPart->EnsureMeasure(0);
        auto* mark = static_cast<TQVMark*>(CreateItem(itAccolade, measure));
        mark->SetValue(static_cast<uint8_t>(group.Kind));
        group.Mark = mark;
        state->FirstMeasureMade = true;
    }
}

TQVMusicXMLReader::TPartNames* TQVMusicXMLReader::PartNames(const TQVPart* part) {
    if (!part) return nullptr;
    const auto [entry, added] = FPartNamesIndex.try_emplace(part, FPartNames.size());
    if (added) FPartNames.emplace_back(part, TPartNames{});
    return &FPartNames[entry->second].second;
}

// The labels of the part names, in each part's first measure: the full name
// shown on the first system, the short name on every later one (the label
// marked for every system). A carriage return in a name breaks its line.
void TQVMusicXMLReader::AddPartNameLabels() {
    if (FPartNamesMade) return;
    FPartNamesMade = true;
    for (const auto& [owner, names] : FPartNames) {
        TQVPart* part = FPiece->GetPart(PartIndex(owner));
        if (!part) continue;
        TPartState* state = PartState(part);
        auto add = [&](const std::string& name, bool everySystem) {
            const std::vector<std::string> lines = TextLines(name);
            if (lines.empty()) return;
            if (part->GetMeasureCount() == 0) {
                part->AddNewMeasure();
                state->FirstMeasureMade = true;
            }
            TQVMeasure* measure = part->GetMeasure(0);
            TQVItem* item = measure->NewUnlistedItem(itPartName);
            measure->InsertItem(0, item);
            auto* label = static_cast<TQVLyric*>(item);
            label->Text = HeaderTitleFont;
            label->SetFontSize(10);
            label->Lines = lines;
            if (everySystem) label->SetViewFlags(TQVViewStyle::vsAll, 1);
        };
        if (!names.FullHidden) add(names.Full, false);
        if (!names.ShortHidden) add(names.Short, true);
    }
}

// The first system stands below the credits of the top of the first page:
// the room the titles have above it (down to the composer's line) grows by
// what the lowest credit there reaches below that.
void TQVMusicXMLReader::MakeRoomForCredits() {
    const TQVPage* page = FScore.GetViewPage(0);
    const int pageHeight = FineUnits(page->TenthsMM(PageDim::Height));
    const int titlesEnd = FineUnits(page->TenthsMM(PageDim::TopMargin)) + 400 + TitleHeight(HeaderTitleFont, 10, 0);
    int lowest = titlesEnd;
    for (const TTitleText& credit : FCreditTexts) {
        const TQVText* text = credit.Text;
        const int top = text->GetY(TQVViewStyle::vsComposition);
        if (text->Data().U16(TextRec::Page) != 1 || top >= pageHeight / 2) continue;
        const int style = text->Data().U8(TextRec::FontStyle) & 15;
        const int height = TitleHeight(text->FontName, text->FontSize(), style) * static_cast<int>(text->Lines.size());
        lowest = std::max(lowest, top + height);
    }
    if (lowest == titlesEnd) return;
    TQVLayoutArray<int16_t>& rows = FPiece->RowOffsets();
    rows.EnsureCount(1);
    rows.Set(0, ToI16(rows.Get(0) + lowest - titlesEnd));
}

void TQVMusicXMLReader::HandlePartList(const TQVTag& tag) {
    using namespace XmlId;
    const uint16_t parent = Parent();
    const std::string_view value = Trim(tag.Text);
    switch (tag.Id) {
    case ScorePart:
        if (parent != PartList) return;
        SetContext(tag.Id);
        AddScorePart();
        return;
    case Id:
        if (parent == ScorePart && FPart) {
            SetPartId(PartIndex(FPart), value);
        } else if (parent == MidiInstrument) {
            FMidiInstrument = std::string(value);
        } else if (parent == XmlId::Part && FPiece->GetPartCount() > 0) {
            FPart = PartOfId(value);
            if (!FPart) FPart = FPiece->GetPart(0);
            FStaff = FPart->GetStaff(0);
        }
        return;
    case PartName:
        if (parent != ScorePart || !FPart) return;
        SetContext(tag.Id);
        FPart->SetName(PartNameText(Trim(tag.RawText)));
        if (TPartNames* names = PartNames(FPart)) names->Full = std::string(Trim(tag.RawText));
        return;
    case PrintObject:
        // A name not to be printed.
        if (Same(value, "no"))
            if (TPartNames* names = PartNames(FPart))
                (parent == PartName ? names->FullHidden : names->ShortHidden) = true;
        return;
    case PartAbbreviation:
        if (parent != ScorePart || !FPart) return;
        SetContext(tag.Id);
        FPart->SetAbbreviation(PartNameText(Trim(tag.RawText)));
        if (TPartNames* names = PartNames(FPart)) names->Short = std::string(Trim(tag.RawText));
        return;
    case PartNameDisplay: case PartAbbreviationDisplay:
        if (parent != ScorePart) return;
        SetContext(tag.Id);
        // The display form replaces the name shown.
        if (TPartNames* names = PartNames(FPart)) (tag.Id == PartNameDisplay ? names->Full : names->Short).clear();
        return;
    case ScoreInstrument: case MidiInstrument:
        if (parent == ScorePart) SetContext(tag.Id);
        if (tag.Id == MidiInstrument) FMidiInstrument.clear();
        return;
    case MidiUnpitched:
        // The drum an instrument of the part plays (its MIDI key + 1).
        if (parent == MidiInstrument && FPart)
            if (TPartState* state = PartState(FPart); state && ToInt(value, 0) >= 1 && ToInt(value, 0) <= 128)
                state->DrumKeys.emplace_back(FMidiInstrument, ToInt(value, 0) - 1);
        return;
    case DisplayText: {
        if ((parent != PartNameDisplay && parent != PartAbbreviationDisplay) || !FPart) return;
        if (TPartNames* names = PartNames(FPart)) {
            std::string& name = parent == PartNameDisplay ? names->Full : names->Short;
            name += tag.RawText;
            CutText(name, MaxNameUnits, tag.Name);
        }
        return;
    }
    case AccidentalText: {
        // An accidental within a displayed name ("B" and "flat": "B♭"),
        // drawn with the music font's sign.
        if ((parent != PartNameDisplay && parent != PartAbbreviationDisplay) || !FPart) return;
        static constexpr std::pair<std::string_view, std::string_view> Signs[] = {
            {"flat", "\u266D"}, {"sharp", "\u266F"}, {"natural", "\u266E"},
            {"double-sharp", "\U0001D12A"}, {"sharp-sharp", "\u266F\u266F"}, {"flat-flat", "\U0001D12B"},
            {"double-flat", "\U0001D12B"}, {"natural-flat", "\u266E\u266D"}, {"natural-sharp", "\u266E\u266F"}};
        for (const auto& [name, sign] : Signs)
            if (Same(value, name))
                if (TPartNames* names = PartNames(FPart))
                    (parent == PartNameDisplay ? names->Full : names->Short) += sign;
        return;
    }
    case InstrumentName:
        // The sound's name names a part that has no name of its own.
        if (parent == ScoreInstrument && FPart && FPart->Name().empty()) FPart->SetName(std::string(value));
        return;
    case MidiChannel:
        if (parent == MidiInstrument && FPart) FPart->SetChannel(Clamped<uint8_t>(ToInt(value, 1) - 1, 0, 15));
        return;
    case MidiProgram:
        if (parent == MidiInstrument && FPart) FPart->SetTimbre(Clamped<uint8_t>(ToInt(value, 1) - 1, 0, 127));
        return;
    case PartGroup: {
        if (parent != PartList) return;
        SetContext(tag.Id);
        // The number counts whatever the order of the attributes.
        bool found = false;
        const std::string_view number = AttributeText(FIndex, Number, found);
        FNumber = found ? ToInt(number, 1) : 1;
        return;
    }
    case Number:
        FNumber = ToInt(value, 1);
        return;
    case Type:
        if (Same(value, "start")) {
            FGroups.push_back({FNumber, -1, nullptr, false});
        } else {
            const auto it = std::find_if(FGroups.begin(), FGroups.end(),
                                         [&](const TOpenGroup& g) { return g.Number == FNumber; });
            if (it != FGroups.end()) FGroups.erase(it);
        }
        return;
    case GroupSymbol:
        if (parent != PartGroup) return;
        for (TOpenGroup& group : FGroups) {
            if (group.Number != FNumber) continue;
            group.Kind = GroupSymbolKind(value);
            break;
        }
        return;
    case GroupBarline:
        if (parent != PartGroup || !Same(value, "yes")) return;
        for (TOpenGroup& group : FGroups)
            if (group.Number == FNumber) {
                group.Barline = true;
                break;
            }
        return;
    default: return;
    }
}

} // namespace qv
