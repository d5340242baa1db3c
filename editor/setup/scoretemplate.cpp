#include "editor/setup/scoretemplate.h"

namespace qv {

TQVScoreTemplate ReadScoreTemplate(const std::vector<uint8_t>&) { return {}; }
std::vector<uint8_t> WriteScoreTemplate(const TQVScoreTemplate&) { return {}; }
TQVScoreTemplate LoadScoreTemplate(const std::string&) { return {}; }
void SaveScoreTemplate(const std::string&, const TQVScoreTemplate&) {}
std::vector<TQVTemplateEntry> ListScoreTemplates(const std::string&, const std::string&) { return {}; }
bool IsValidTemplateName(const std::string& name) { return !name.empty(); }

} // namespace qv
