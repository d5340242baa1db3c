// Font families: the faces that stand in for the font names scores and
// settings use, and the program's two music fonts.
#pragma once

#include <string>

namespace qv {

// Face names of the music fonts, and their files in the program folder.
inline constexpr const char* MusicFontName = "Corvant Glyphs";
inline constexpr const char* JazzMusicFontName = "Corvant Glyphs Jazz";
inline constexpr const char* MusicFontFile = "CorvantGlyphs.ttf";
inline constexpr const char* JazzMusicFontFile = "CorvantGlyphsJazz.ttf";

struct TQVFontFace {
    std::string Family;  // the installed family to use
    bool Bold = false;   // the name asks for a heavier face than the family's regular
};

// The installed face for a font name: the substitution table first (Times New
// Roman, Arial and Courier New to Liberation; Book Antiqua, Monotype Corsiva
// and the like to URW base-35 faces), then the name itself when a face of
// that family is installed, else Liberation Sans. Case does not matter.
TQVFontFace ResolveFontFace(const std::string& name);

// True for the program's music fonts, which draw byte codes and take no
// fallback glyphs from other fonts.
bool IsMusicFontName(const std::string& name);

// Registers the two music fonts from a folder (the program folder) with the
// application's font database. Needs a running QGuiApplication. Raises
// EQVError naming the file when one is missing or unreadable. Registering
// again does nothing.
void RegisterMusicFonts(const std::string& folder);

} // namespace qv
