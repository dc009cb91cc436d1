/*
 * Chooses a font by measuring candidates. ListingFont tries the desktop's font first and asks
 * fontconfig only when that one fails. It then rebuilds the desktop font under each offered family
 * name, best first, until one resolves to itself and measures even.
 */
#include "qt/listing_font.h"

#include <fontconfig/fontconfig.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

namespace ostrel {
namespace {

// fontconfig's families for "monospace", best first, each once.
QStringList MonospaceFamilies()
{
    QStringList families;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
    if (!pattern)
        return families;
    // Both substitutions come before the sort: they add the configured aliases and defaults that
    // FcFontSort matches by.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
                const QString name = QString::fromUtf8(reinterpret_cast<const char*>(family));
                // Regular and bold of one family are separate fonts in the set, so a name can
                // recur; its first place counts.
                if (!families.contains(name))
                    families << name;
            }
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    return families;
}

QFont WithFamily(const QFont& like, const QString& family)
{
    QFont font(like);
    font.setFamilies({family});
    font.setStyleHint(QFont::Monospace);
    return font;
}

}  // namespace

bool HasOneAdvance(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal narrow = metrics.horizontalAdvance(QStringLiteral("iiii"));
    // Without the zero test, a font that measures nothing would pass, since 0 equals 0.
    return narrow > 0 && narrow == metrics.horizontalAdvance(QStringLiteral("MMMM"));
}

QFont ListingFont(const QFont& desktopFixed)
{
    if (HasOneAdvance(desktopFixed))
        return desktopFixed;
    for (const QString& family : MonospaceFamilies()) {
        const QFont candidate = WithFamily(desktopFixed, family);
        // Qt may put another family in the place of one it cannot load.
        if (QFontInfo(candidate).family() == family && HasOneAdvance(candidate))
            return candidate;
    }
    // The last resort is returned unmeasured.
    return WithFamily(desktopFixed, QStringLiteral("DejaVu Sans Mono"));
}

}  // namespace ostrel
