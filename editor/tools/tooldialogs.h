// The program's entry dialogs: the element tools' real dialogs behind the
// document form's TQVEntryDialogs. The main form hands this object out as
// its host's EntryDialogs; each group of dialogs is defined in the file of
// its dialogs (tooldialogs-*.cpp).
#pragma once

#include "editor/document/entrydialogs.h"

class QWidget;

namespace qv {

class TQVDocumentHost;

class TQVToolDialogs : public TQVEntryDialogs {
public:
    explicit TQVToolDialogs(TQVDocumentHost& host);

    TQVDocumentHost& Host() const { return FHost; }
    // The parent of the modal dialogs (the host's dialog parent).
    QWidget* Parent() const;

    // --- text (tooldialogs-text.cpp) -------------------------------------------------
    std::optional<TQVTextValues> TextProperties(const TQVTextValues& values) override;

    // --- the small element dialogs (tooldialogs-element.cpp) -------------------------
    std::optional<int> PauseCount(const std::string& label, int minimum, int position) override;
    std::optional<TQVToneAnswer> ToneForm(int modify) override;
    std::optional<int> BluseProperties() override;
    std::optional<int> BendProperties(int variant) override;
    std::optional<TQVPartCompositionAnswer> PartComposition() override;
    std::optional<TQVClefValues> ClefProperties(const TQVClefValues& values) override;
    std::optional<TQVKeyValues> ToneEditProperties(const TQVKeyValues& values) override;
    std::optional<TQVRepeatValues> RepeatProperties(const TQVRepeatValues& values) override;
    std::optional<TQVVoltaValues> VoltaProperties(const TQVVoltaValues& values) override;
    std::optional<TQVAccoladeValues> AccoladeProperties(const TQVAccoladeValues& values) override;
    std::optional<TQVPageNumberValues> PageNumberProperties(const TQVPageNumberValues& values) override;
    std::optional<TQVTupletValues> TupletProperties(const TQVTupletValues& values) override;
    // Barre and harmonics.
    std::optional<TQVBarreAnswer> BarreProperties() override;
    std::optional<TQVFlajoletAnswer> FlajoletProperties() override;
    std::optional<TQVBarreValues> BarreItemProperties(const TQVBarreValues& values) override;
    std::optional<TQVHarmonicValues> HarmonicProperties(const TQVHarmonicValues& values) override;

    // --- time signature, link, tempo, grace notes, numbers (tooldialogs-values.cpp) ---
    std::optional<TQVSizeAnswer> SizeProperties(const TQVSizeAnswer& initial) override;
    std::optional<TQVLinkValues> LinkProperties(const TQVLinkValues& values) override;
    std::optional<TQVTempoAnswer> TempoProperties(int note, int size, int style) override;
    std::optional<TQVTempoAnswer> TempoMarkProperties(const TQVTempoAnswer& values) override;
    std::optional<TQVGraceValues> GraceNoteProperties(const TQVGraceValues& values) override;
    std::optional<int> RehearsalMarkCount(int kind, int number) override;
    void VoiceNumberProperties() override;

    // --- names, pictures, music characters (tooldialogs-names.cpp) --------------------
    std::optional<TQVNameAnswer> NameProperties(const TQVNameRequest& request) override;
    std::optional<std::string> CharProperties() override;
    std::optional<TQVImageAnswer> ImageProperties() override;
    std::optional<TQVImageValues> ImageItemProperties(const TQVImageValues& values) override;

    // --- the MIDI event (tooldialogs-event.cpp) ---------------------------------------
    std::optional<std::string> EventProperties(const std::string& text) override;

private:
    TQVDocumentHost& FHost;
};

} // namespace qv
