// The instrument lists' tests: a small catalog with names in two languages
// (one entry without any, two groups that differ only in letter case) and a
// text picture of a tree, "Group(Instrument,Instrument) Instrument".
#pragma once

#include "tests/setup/setupfixture.h"

#include "editor/setup/instrumentpicker.h"

#include <QTreeWidget>

#include <initializer_list>
#include <string>

namespace qvtest {

struct TEntryRow {
    std::string Name, Brief, Group;
    uint8_t Program = 0;
    std::vector<uint8_t> Clefs{1};
    uint8_t Brace = 255;
    uint8_t GroupKind = 0;
    std::vector<qv::TQVInstrumentName> Names{};
};

inline qv::TQVInstrumentDescription* AddEntry(qv::TQVInstruments& catalog, const TEntryRow& row) {
    qv::TQVInstrumentDescription* d = catalog.Add();
    d->Name = row.Name;
    d->Brief = row.Brief;
    d->GroupName = row.Group;
    d->SetProgram(row.Program);
    d->SetStaffCount(static_cast<int>(row.Clefs.size()));
    for (size_t s = 0; s < row.Clefs.size(); ++s) d->SetStaffClef(static_cast<int>(s), row.Clefs[s]);
    d->SetBraceKind(row.Brace);
    d->SetGroupKind(row.GroupKind);
    d->Names = row.Names;
    return d;
}

// Catalog positions: 0 Violin, 1 Flute, 2 Viola, 3 Oboe, 4 Piano. Languages
// in order of first appearance: DEU, FRA ("deu" and "fra" later are the same).
inline void FillSmallCatalog(qv::TQVInstruments& catalog) {
    AddEntry(catalog, {"Violin", "Vl.", "Strings", 40, {1}, 2, 2,
                       {{"Violine", "Vl.", "Streicher", "DEU"}, {"Violon", "Vn.", "Cordes", "FRA"}}});
    AddEntry(catalog, {"Flute", "Fl.", "Woodwinds", 73, {1}, 2, 2, {{"Flöte", "Fl.", "Holzbläser", "DEU"}}});
    AddEntry(catalog, {"Viola", "Va.", "Strings", 41, {3}, 2, 2,
                       {{"Bratsche", "Br.", "Streicher", "deu"}, {"Alto", "A.", "Cordes", "fra"}}});
    AddEntry(catalog, {"Oboe", "Ob.", "WOODWINDS", 68, {1}, 2, 2, {}});
    AddEntry(catalog, {"Piano", "Pno.", "Keyboards", 0, {1, 2}, 0, 1,
                       {{"Klavier", "Klav.", "Tasteninstrumente", "deu"}}});
}

inline std::string Dump(const QTreeWidgetItem* node) {
    std::string text = node->text(0).toStdString();
    if (qv::NodeDescription(node)) return text;
    text += "(";
    for (int i = 0; i < node->childCount(); ++i) text += (i ? "," : "") + Dump(node->child(i));
    return text + ")";
}

inline std::string Dump(const QTreeWidget& tree) {
    std::string text;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) text += (i ? " " : "") + Dump(tree.topLevelItem(i));
    return text;
}

// The instrument node of that text (under any group); nil when none.
inline QTreeWidgetItem* FindNode(const QTreeWidget& tree, const std::string& text) {
    const auto found = tree.findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
    for (QTreeWidgetItem* node : found)
        if (qv::NodeDescription(node)) return node;
    return found.isEmpty() ? nullptr : found.first();
}

// Selects the nodes of these texts, in this order, and nothing else.
inline void Select(QTreeWidget& tree, std::initializer_list<std::string> texts) {
    tree.clearSelection();
    for (const std::string& text : texts) {
        QTreeWidgetItem* node = FindNode(tree, text);
        ASSERT_NE(node, nullptr) << text;
        node->setSelected(true);
    }
}

} // namespace qvtest
