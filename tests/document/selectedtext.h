// A free text of a form's score selected in its window, as the style bar's
// tests need it: the selection entry is kept by the caller.
#pragma once

#include "editor/document/fileeditor.h"
#include "layout/layoutrecords.h"
#include "model/item.h"
#include "model/text.h"
#include "scorewindow/window.h"

#include <memory>
#include <string>
#include <vector>

namespace qvtest {

inline qv::TQVText* SelectPageText(qv::TFFileEditor& editor, std::vector<std::unique_ptr<qv::TQVCalcItem>>& entries,
                                   const std::string& font, float size, uint32_t color, uint8_t flags = 0) {
    auto* text = static_cast<qv::TQVText*>(qv::CreateItem(qv::itText, editor.QVScore.get()));
    text->Lines = {"Title"};
    text->FontName = font;
    text->SetFontSize(size);
    text->Data().SetU32(qv::TextRec::Color, color);
    text->Data().SetU8(qv::TextRec::FontStyle, flags);
    auto& entry = entries.emplace_back(std::make_unique<qv::TQVCalcItem>());
    entry->Item = text;
    editor.QVWindow->FSelObjects.push_back(entry.get());
    editor.QVWindow->SetItemsSelected(true);
    return text;
}

} // namespace qvtest
