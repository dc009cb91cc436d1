#pragma once
// The listing's font: verbose columns line up only in a font whose glyphs all
// have one advance, and a font's own fixed-pitch flag does not say so
// reliably (fontconfig leaves some monospaced families unmarked, and a theme
// may name any family as its "fixed" font).

#include <QFont>

namespace ostrel {

// Whether "iiii" and "MMMM" are equally wide in the font as resolved.
bool HasOneAdvance(const QFont& font);

// The desktop's fixed font when it has one advance, else the first family
// fontconfig offers for "monospace" that has, else "DejaVu Sans Mono"; at the
// desktop font's size.
QFont ListingFont(const QFont& desktopFixed);

}  // namespace ostrel
