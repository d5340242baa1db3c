// The property panel's tests: a laid-out score in a shown form, items
// selected in its window (laid-out entries, or entries of their own for
// items outside the score), and the grid's rows read back as text.
#pragma once

#include "tests/document/testhost.h"

#include "controls/grids/propertyview.h"
#include "layout/layoutrecords.h"
#include "model/columnlayout.h"
#include "model/item.h"

#include <QComboBox>

#include <memory>
#include <string>
#include <vector>

namespace qvtest {

class TPanelTest : public TDocumentTest {
protected:
    qv::TFFileEditor& OpenPanel(int measures = 4) {
        qv::TFFileEditor& editor = OpenScore("song.sfd", measures);
        editor.PClient->resize(1000, 700);
        editor.PClient->show();
        QApplication::processEvents();
        editor.QVScore->Relayout(0, -1, -1);
        return editor;
    }
    // The notes of the first part's measure m, in item order.
    std::vector<qv::TQVItem*> Items(qv::TFFileEditor& editor, int m, uint8_t type = qv::itNote) {
        std::vector<qv::TQVItem*> list;
        for (qv::TQVItem* item : editor.QVScore->GetPiece(0)->GetPart(0)->GetMeasure(m)->Items())
            if (item->ItemType() == type) list.push_back(item);
        return list;
    }
    // Selects laid-out items in the window and rebuilds the panel.
    void Select(qv::TFFileEditor& editor, std::initializer_list<qv::TQVItem*> items) {
        editor.QVWindow->ClearSelection(false);
        for (qv::TQVItem* item : items) {
            ASSERT_TRUE(item->LayoutItem) << int(item->ItemType());
            editor.QVWindow->SelectItem(item->LayoutItem, false);
        }
        editor.QVWindow->SetItemsSelected(true);
        editor.UpdatePropertyPanel();
    }
    // Selects items that have no layout of their own (made for the test) as
    // page objects.
    void SelectLoose(qv::TFFileEditor& editor, std::initializer_list<qv::TQVItem*> items) {
        editor.QVWindow->ClearSelection(false);
        for (qv::TQVItem* item : items) {
            auto& entry = Entries.emplace_back(std::make_unique<qv::TQVCalcItem>());
            entry->Item = item;
            editor.QVWindow->FSelObjects.push_back(entry.get());
        }
        editor.UpdatePropertyPanel();
    }
    qv::TQVItem* Loose(uint8_t type) {
        Owned.emplace_back(qv::CreateItem(type, nullptr));
        return Owned.back().get();
    }
    // The rows: "Caption=value", children as "Group{Caption=value,...}".
    static std::string Rows(qv::TFFileEditor& editor, bool values = false) {
        std::string text;
        qv::TECPropertyView& grid = *editor.PVProperties;
        auto row = [&](qv::TECPropertyNode& node) {
            std::string s = node.Caption().toStdString();
            if (values) s += "=" + qv::PropValueText(node.GetValue(0)).toStdString();
            return s;
        };
        for (int i = 0; i < grid.GetNodeCount(); ++i) {
            qv::TECPropertyNode& node = *grid.GetNode(i);
            if (!text.empty()) text += " ";
            if (node.GetCount() == 0) {
                text += row(node);
                continue;
            }
            text += node.Caption().toStdString() + "{";
            for (int c = 0; c < node.GetCount(); ++c) text += (c ? "," : "") + row(*node.GetItem(c));
            text += "}";
        }
        return text;
    }
    // The row of a property id (top level or in a group); nil when none.
    static qv::TECPropertyNode* RowOf(qv::TFFileEditor& editor, int id) {
        qv::TECPropertyView& grid = *editor.PVProperties;
        for (int i = 0; i < grid.GetNodeCount(); ++i) {
            qv::TECPropertyNode* node = grid.GetNode(i);
            if (node->GetCount() == 0 && node->Data() == reinterpret_cast<void*>(static_cast<intptr_t>(id)))
                return node;
            for (int c = 0; c < node->GetCount(); ++c)
                if (node->GetItem(c)->Data() == reinterpret_cast<void*>(static_cast<intptr_t>(id)))
                    return node->GetItem(c);
        }
        return nullptr;
    }
    // The grid's current row set to a node (as a click on it does).
    static void MakeCurrent(qv::TFFileEditor& editor, qv::TECPropertyNode* node) {
        editor.PVProperties->SelectNode(node);
    }

    std::vector<std::unique_ptr<qv::TQVCalcItem>> Entries;
    std::vector<std::unique_ptr<qv::TQVItem>> Owned;

    void TearDown() override {
        if (Editor) {
            Editor->QVWindow->ClearSelection(false);
            Editor->QVWindow->FSelObjects.clear();
        }
        TDocumentTest::TearDown();
    }
};

} // namespace qvtest
