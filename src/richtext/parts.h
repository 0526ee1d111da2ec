// Page headers and footers of a document read from RTF.
//
// A document shows its body (and its footnotes and endnotes after it, see rtfformat.h); its page
// headers and footers are kept beside it, each in a small document of its own that belongs to
// the body's document (a child object), so that whoever shows or edits the body keeps them and
// the RTF writer writes them back. Reading another document into the same QTextDocument drops
// them. Their pictures are the body document's resources.
#pragma once

#include <QString>
#include <vector>

class QTextDocument;

namespace folia::rtf {

enum class PagePart {
    Header,       // \header: every page
    HeaderLeft,   // \headerl: left-hand pages
    HeaderRight,  // \headerr: right-hand pages
    HeaderFirst,  // \headerf: the first page
    Footer,
    FooterLeft,
    FooterRight,
    FooterFirst,
};

struct PagePartDocument {
    PagePart part;
    const QTextDocument* document;
};

// The page headers and footers kept with `doc`, in the order of PagePart.
std::vector<PagePartDocument> pageParts(const QTextDocument& doc);

// Keeps `part` with `doc` (which takes it over), replacing one of the same kind.
void setPagePart(QTextDocument* doc, PagePart part, QTextDocument* content);

// Drops every header and footer kept with `doc`.
void clearPageParts(QTextDocument* doc);

// "Encabezado", "Pie de página", ... for the exports' marks.
QString pagePartTitle(PagePart part);

bool isHeader(PagePart part);

}  // namespace folia::rtf
