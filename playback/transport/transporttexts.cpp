/*
 * Forwards each number unchanged to the language or instrument name lookup, keeping no text
 * itself.
 */
#include "playback/transport/transporttexts.h"

#include "controls/globals/nametables.h"
#include "controls/language/language.h"

namespace qv {

std::string MainFormText(int number) { return LanguageString("FProgramModule", number); }

std::string GeneralMidiName(int program) { return InstrumentName(program); }

} // namespace qv
