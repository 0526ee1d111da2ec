// Reading and writing a document body as RTF, HTML or plain text, and converting files between
// them by their extension. Used by the command-line tool (show --format, convert).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "richtext/rtf.h"

class QTextDocument;

namespace folia::rtf {

enum class Format { Rtf, Html, Text };

// ".rtf" -> Rtf; ".html", ".htm" -> Html; ".txt", ".text" -> Text (letter case ignored);
// anything else -> nullopt.
std::optional<Format> formatForPath(const QString& path);
// "rtf", "html", "txt"/"text" (letter case ignored) -> the format; anything else -> nullopt.
std::optional<Format> formatForName(const QString& name);

// One self-contained HTML file (UTF-8) showing the document as the editor does: fonts, sizes,
// styles, colours, alignment, indents, lists, tables, links, notes after the body, and pictures
// embedded as data: URIs with their shown width and height. Page headers and footers come first
// and last in the body, each in a <div class="header"> or <div class="footer"> titled with its
// kind.
QString toHtml(const QTextDocument& doc);

// One line per paragraph (a line break inside a paragraph also starts a line), list paragraphs
// starting with their label ("1.", "a)", "•", Word's "2.1."), pictures left out, no line end
// after the last line. Footnotes and endnotes follow the body between the lines "[Notas]" and
// "[/Notas]", each starting with its number; page headers come first and footers last, each
// between lines naming it ("[Encabezado]" ... "[/Encabezado]").
QString toPlainText(const QTextDocument& doc);

// Replaces the content of `doc` with HTML (UTF-8 unless the file declares another charset).
// Pictures given as data: URIs are put into the document's resources.
void readHtml(const QByteArray& html, QTextDocument* doc);

// Replaces the content of `doc` with plain text: UTF-8 (with or without byte-order mark),
// UTF-16 with a byte-order mark, or code page 1252 when the bytes are not valid UTF-8.
// CR LF and CR count as line ends; one final line end is not an extra empty paragraph.
void readPlainText(const QByteArray& text, QTextDocument* doc);

// Reads `data` in the given format. For Html and Text the result is always ok.
ReadResult readDocument(const QByteArray& data, Format format, QTextDocument* doc);
// Writes the document in the given format: RTF bytes, UTF-8 HTML, or UTF-8 text ending with
// one line end (nothing at all for an empty document).
QByteArray writeDocument(const QTextDocument& doc, Format format);

struct ConvertResult {
    bool ok = false;
    QString error;         // set when ok is false: what went wrong, for the user
    QStringList warnings;  // damage repaired while reading the input
};

// Reads `inPath` and writes `outPath`, each in the format of its extension (see formatForPath).
// The output is written only when the input could be read; an existing output file is replaced
// as a whole (never left half-written).
ConvertResult convertFile(const QString& inPath, const QString& outPath);

}  // namespace folia::rtf
