// Exporting documents to HTML, PDF, Markdown, RTF and plain text, and laying them out on pages
// for printing. No widgets: the command-line tool exports without a display.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPageSize>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLocale;
class QPagedPaintDevice;
class QTextDocument;

namespace folia::exporting {

enum class ExportFormat { Html, Pdf, Markdown, Rtf, Text };
enum class ExportScope { Document, Group, File };

// "html", "pdf", "md", "rtf", "txt" (letter case ignored) -> the format.
std::optional<ExportFormat> exportFormatForName(const QString& name);
// ".html", ".pdf", ".md", ".rtf", ".txt".
QString extensionFor(ExportFormat format);

// What the list shows of a document; the body is read when the document is written.
struct ExportDocument {
    qint32 id = 0;
    QString title, created, updated, priority;
    qint32 color = 0;  // 0x00BBGGRR
};

struct ExportGroup {
    qint32 id = 0;
    QString name;
    QList<ExportDocument> documents;
};

struct ExportJob {
    ExportScope scope = ExportScope::Document;
    ExportFormat format = ExportFormat::Html;
    QString targetFolder;  // must exist; the export creates one file or folder in it
    QString fileTitle;     // the database file's name, for a whole-file export
    // Document scope: one group holding the one document. Group scope: one group.
    QList<ExportGroup> groups;
};

struct ExportOutcome {
    bool ok = false;
    bool cancelled = false;
    QString error;      // why it failed, for the user
    QString target;     // the file or folder written (or that would have been)
    int documents = 0;  // documents written
    // PDF: characters that no installed font could draw (left out of the pages), and the titles
    // of the documents that hold them.
    int undrawnCharacters = 0;
    QStringList undrawnIn;
};

// What the user is told of characters left out of the pages: how many, and in which
// documents; empty when none were.
QString undrawnNotice(int characters, const QStringList& titles);

// Reads a document's stored body (RTF bytes); nullopt with the reason on failure.
using BodyReader = std::function<std::optional<QByteArray>(qint32 id, QString* error)>;
// Told after each document; returning false cancels the export.
using ProgressCallback = std::function<bool(int done, int total)>;

// The file or folder an export would create in the target folder.
QString exportTarget(const ExportJob& job);

// Writes the export. Everything is written under a hidden temporary name in the target folder
// and moved to its name at the end, so a failure or a cancel leaves nothing behind, and an
// existing file or folder of that name is never replaced.
ExportOutcome runExport(const ExportJob& job, const BodyReader& readBody,
                        const ProgressCallback& progress = {});

// The page size used for a locale's paper: Letter where the locale measures in US units, A4
// elsewhere.
QPageSize::PageSizeId pageSizeForLocale(const QLocale& locale);

// A document as it is printed and exported: its title as a heading, the stamps under it, then
// the body. Pictures of the body come along.
void composeDocument(QTextDocument* out, const ExportDocument& meta, const QByteArray& rtf);

// Lays out documents one after another on a paged device (a PDF writer or a printer), each
// starting on a new page, with 2 cm margins. Tells the 0-based page on which each document
// starts; stops early when cancelled or when a body could not be read (error says why).
struct PageRun {
    QList<int> firstPages;
    int pageCount = 0;
    bool cancelled = false;
    QString error;
    int undrawnCharacters = 0;  // that no installed font could draw
    QStringList undrawnIn;      // the titles of the documents that hold them
};

// Which characters the installed fonts can draw. Qt falls back from a document's font to any
// installed font that has a character, so only characters that none has are left out of a
// page. The fonts are read on first use; answers are remembered.
class FontCoverage {
public:
    bool draws(char32_t c);
    // How many characters of `doc` no installed font can draw. Spaces, line ends, pictures
    // and invisible format characters do not count.
    int undrawable(const QTextDocument& doc);

private:
    QHash<char32_t, bool> known_;
    QList<QRawFont> fonts_;
    bool loaded_ = false;
};
PageRun paintDocuments(QPagedPaintDevice* device, const QList<ExportDocument>& documents,
                       const BodyReader& readBody, const ProgressCallback& progress = {});

}  // namespace folia::exporting
