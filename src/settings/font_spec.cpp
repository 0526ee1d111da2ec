#include "settings/font_spec.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QStringList>
#include <cmath>

#include "settings/app_settings.h"

namespace folia {

namespace {
// Sizes outside this range are ignored rather than handed to the font engine.
constexpr double kMinPointSize = 1.0;
constexpr double kMaxPointSize = 1638.0;

// "Nimbus Sans [urw]" -> "Nimbus Sans": the family as font lists show it.
QString withoutFoundry(QString family) {
    const qsizetype bracket = family.lastIndexOf(QLatin1String(" ["));
    if (bracket > 0 && family.endsWith(u']')) family.truncate(bracket);
    return family;
}

// The family the font matcher draws `face` in.
QString matchedFamily(const QString& face) {
    QFont font;
    font.setFamilies({face});
    return withoutFoundry(QFontInfo(font).family());
}

std::optional<bool> flag(const QStringList& parts, int i) {
    if (parts.size() <= i) return std::nullopt;
    return leadingNumber(parts[i]) != 0;
}
}  // namespace

FontSpec FontSpec::parse(const QString& text) {
    FontSpec spec;
    const QStringList parts = text.split(u',');
    spec.partCount = int(parts.size());
    spec.face = parts.value(0);
    if (parts.size() > 1) {
        const double size = leadingNumber(parts[1]);
        if (size >= kMinPointSize && size <= kMaxPointSize) spec.size = size;
    }
    spec.bold = flag(parts, 2);
    spec.italic = flag(parts, 3);
    spec.underline = flag(parts, 4);
    spec.strikeOut = flag(parts, 5);
    if (parts.size() == 7) {
        const double c = std::nearbyint(leadingNumber(parts[6]));
        // Out of the 32-bit range there is no colour to give: black.
        spec.color = (c >= -2147483648.0 && c <= 2147483647.0) ? qint32(c) : 0;
    }
    return spec;
}

QString installedFamily(const QString& face) {
    if (!face.isEmpty()) {
        if (QFontDatabase::hasFamily(face)) return matchedFamily(face);
        // A name the font configuration knows nothing about is drawn in its default family;
        // a face drawn in another one has a stand-in of its own.
        const QString standIn = matchedFamily(face);
        if (standIn != matchedFamily(QStringLiteral("Folia Unknown Family"))) return standIn;
    }
    // The application's font: the desktop's general font unless the program set another.
    return withoutFoundry(QFontInfo(QGuiApplication::font()).family());
}

QFont fontForFace(const QString& face, QFont base) {
    const QString family = installedFamily(face);
    if (face.isEmpty())
        base.setFamilies({family});
    else if (family.compare(face, Qt::CaseInsensitive) == 0)
        base.setFamilies({face});
    else
        base.setFamilies({face, family});
    return base;
}

QFont arialFont(double pointSize, QFont base) {
    QFont font = fontForFace(QStringLiteral("Arial"), std::move(base));
    font.setPointSizeF(pointSize);
    return font;
}

QString FontSpec::format(const QFont& font, std::optional<qint32> color) {
    auto bit = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    QStringList parts{QString(font.family()).remove(u','),
                      QString::number(font.pointSizeF(), 'g', 6),
                      bit(font.bold()),
                      bit(font.italic()),
                      bit(font.underline()),
                      bit(font.strikeOut())};
    if (color) parts << QString::number(*color);
    return parts.join(u',');
}

QFont FontSpec::applyTo(QFont font) const {
    if (!face.isEmpty()) font = fontForFace(face, font);
    if (size) font.setPointSizeF(*size);
    if (bold) font.setBold(*bold);
    if (italic) font.setItalic(*italic);
    if (underline) font.setUnderline(*underline);
    if (strikeOut) font.setStrikeOut(*strikeOut);
    return font;
}

}  // namespace folia
