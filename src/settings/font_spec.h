#pragma once

#include <QFont>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace folia {

// A font as comma-separated text: face, size in points ("." decimal), bold,
// italic, underline, strikethrough ("1"/"0"; any non-zero number reads as on)
// and, for the group tree only, a 0x00BBGGRR colour.
struct FontSpec {
    QString face;
    std::optional<double> size;
    std::optional<bool> bold, italic, underline, strikeOut;
    std::optional<qint32> color;  // only when the text has exactly seven parts
    int partCount = 0;

    static FontSpec parse(const QString& text);
    // The text form the options dialog writes; the colour only when `withColor`.
    static QString format(const QFont& font, std::optional<qint32> color);
    // `font` with every part this spec carries applied to it.
    QFont applyTo(QFont font) const;
};

// The installed family that text asking for `face` is drawn in: the face itself when
// installed; else the stand-in the font configuration names for it, such as Liberation
// Sans (Arial's metrics) for Arial; else the desktop's general font. Never whatever family
// happens to sort first. Foundry suffixes ("Nimbus Sans [urw]") are left off.
QString installedFamily(const QString& face);

// A font that asks for `face` (font.family() stays `face`, so it is stored back as chosen)
// and is drawn in installedFamily(face). The program's own texts, laid out for Arial, use
// fontForFace("Arial").
QFont fontForFace(const QString& face, QFont base = QFont());

// The program's own captions are laid out for Arial: `base` asking for Arial at `pointSize`
// points, drawn in its stand-in where Arial is missing.
QFont arialFont(double pointSize, QFont base = QFont());

}  // namespace folia
