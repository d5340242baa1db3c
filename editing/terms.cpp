/*
 * Resolves a term's text to a code, two values and a string, from the score's list or else through
 * the OnGetTerms handler.
 */
#include "editing/editing.h"

#include "model/routines.h"
#include "model/score.h"
#include "model/termdata.h"

namespace qv {

int TQVEditing::GetTerm(int kind, const std::vector<std::string>& lines, int& value1, int& value2, std::string& data) {
    if (lines.empty()) return 0;
    const std::string& text = lines.front();
    // Entries match by name alone; kind reaches only the handler.
    for (const TQVTermEntry& entry : FScore.Terms()) {
        // Terms are looked up in any letter case.
        if (!SameText(entry.Name, text) || !entry.Data) continue;
        value1 = entry.Data->Value1();
        value2 = entry.Data->Value2();
        data = entry.Data->Text;
        return entry.Data->Code();
    }
    if (!FScore.OnGetTerms) return 0;
    const int code = FScore.OnGetTerms(&FScore, kind, text, value1, value2, data);
    // A zero or negative answer is not stored, so the same text asks the handler again.
    if (code > 0) {
        auto term = std::make_unique<TQVTermData>();
        term->SetValues(code, value1, value2);
        term->Text = data;
        FScore.Terms().push_back({text, std::move(term)});
    }
    return code;
}

} // namespace qv
