/*
 * Keeps header and footer contents as child QTextDocuments of the main document. Each child is
 * marked by an object name and by a property holding its PagePart value. Through QObject parenting
 * the main document owns them, so deleting it deletes them too. setPagePart replaces any part of
 * the same kind, pageParts lists the parts sorted by kind, and clearPageParts deletes them all.
 */
#include "richtext/parts.h"

#include <QTextDocument>
#include <QVariant>
#include <algorithm>

namespace folia::rtf {

namespace {

const char kPartObjectName[] = "folia-page-part";
const char kPartKind[] = "foliaPagePart";

}  // namespace

// Marked children whose property lies outside 0..FooterFirst are skipped. The rest are sorted by
// the numeric value of PagePart.
std::vector<PagePartDocument> pageParts(const QTextDocument& doc) {
    std::vector<PagePartDocument> parts;
    for (QObject* child : doc.children()) {
        auto* part = qobject_cast<QTextDocument*>(child);
        if (!part || part->objectName() != QLatin1String(kPartObjectName)) continue;
        const int kind = part->property(kPartKind).toInt();
        if (kind < 0 || kind > static_cast<int>(PagePart::FooterFirst)) continue;
        parts.push_back({static_cast<PagePart>(kind), part});
    }
    std::sort(parts.begin(), parts.end(),
              [](const PagePartDocument& a, const PagePartDocument& b) { return a.part < b.part; });
    return parts;
}

// The document takes ownership of content through setParent. Any other marked child of the same
// kind is deleted, while content itself is kept even if it is already a child.
void setPagePart(QTextDocument* doc, PagePart part, QTextDocument* content) {
    if (!doc || !content) return;
    for (QObject* child : doc->children()) {
        auto* old = qobject_cast<QTextDocument*>(child);
        if (old && old != content && old->objectName() == QLatin1String(kPartObjectName) &&
            old->property(kPartKind).toInt() == static_cast<int>(part))
            delete old;
    }
    content->setObjectName(QLatin1String(kPartObjectName));
    content->setProperty(kPartKind, static_cast<int>(part));
    content->setParent(doc);
}

void clearPageParts(QTextDocument* doc) {
    if (!doc) return;
    // The list is copied first, because deleting a child removes it from the document's own
    // children list.
    const QObjectList children = doc->children();
    for (QObject* child : children) {
        auto* old = qobject_cast<QTextDocument*>(child);
        if (old && old->objectName() == QLatin1String(kPartObjectName)) delete old;
    }
}

// Gives the Spanish display title of a part, or an empty string for a value outside the enum.
QString pagePartTitle(PagePart part) {
    switch (part) {
        case PagePart::Header:
            return QStringLiteral("Encabezado");
        case PagePart::HeaderLeft:
            return QStringLiteral("Encabezado de páginas pares");
        case PagePart::HeaderRight:
            return QStringLiteral("Encabezado de páginas impares");
        case PagePart::HeaderFirst:
            return QStringLiteral("Encabezado de la primera página");
        case PagePart::Footer:
            return QStringLiteral("Pie de página");
        case PagePart::FooterLeft:
            return QStringLiteral("Pie de páginas pares");
        case PagePart::FooterRight:
            return QStringLiteral("Pie de páginas impares");
        case PagePart::FooterFirst:
            return QStringLiteral("Pie de la primera página");
    }
    return {};
}

// Compares by the enum's numeric order: any kind at or below HeaderFirst counts as a header.
bool isHeader(PagePart part) {
    return part <= PagePart::HeaderFirst;
}

}  // namespace folia::rtf
