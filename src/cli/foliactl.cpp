/*
 * Implements foliactl, a command-line front end that works on the program's document databases
 * without a window. run takes the words after the program name, finds the command in the table
 * from commands(), parses its options with parseArgs against that command's allowed options,
 * checks the count of positional arguments and calls the command function. Every command receives
 * the same Io, which carries the output, error and input devices, an environment lookup and a
 * password prompt. Commands that touch a database first go through openDatabase, which opens the
 * file and checks its password. Lists are written as tab-separated rows through RowWriter, and
 * every error ends in fail, which writes one line and returns the exit code.
 */
#include "cli/foliactl.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTextDocument>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "export/exporter.h"
#include "export/store_export.h"
#include "richtext/body.h"
#include "richtext/convert.h"
#include "richtext/rtf.h"
#include "store/automatic_backup.h"
#include "store/document_rules.h"
#include "store/document_store.h"
#include "store/full_text.h"
#include "store/password_hash.h"
#include "store/salvage.h"
#include "store/stored_note.h"

// The category used by fail and warn: every exit with an error is logged at info level with its
// code, and every warning at warning level, besides the line written on stderr.
Q_LOGGING_CATEGORY(lcCli, "folia.cli")

namespace folia::cli {
namespace {

using rules::trimSpaces;

// A null device (no output or error stream in Io) is skipped, so callers never check for one
// themselves; text is always written as UTF-8.
void write(QIODevice* dev, const QString& text) {
    if (dev) dev->write(text.toUtf8());
}

// One line on stderr, prefixed with the program's name; the log keeps it too.
int fail(Io& io, int code, QString message) {
    // Line feeds become spaces and carriage returns are dropped, so the message is exactly one
    // line on stderr, as the usage text promises: "a\nb\r" becomes "a b".
    message.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QString());
    qCInfo(lcCli).noquote() << "exit" << code << message;
    write(io.err, QStringLiteral("foliactl: ") + message + QLatin1Char('\n'));
    return code;
}

// Unlike fail, this returns nothing: the command goes on after a warning, and the exit code is not
// changed by it.
void warn(Io& io, const QString& message) {
    qCWarning(lcCli).noquote() << message;
    write(io.err, QStringLiteral("foliactl: aviso: ") + message + QLatin1Char('\n'));
}

// Hands `value` (UTF-8) to `put` in pieces, with backslash, tab, line feed and carriage
// return written as \\, \t, \n and \r, so that a value never breaks a tab-separated line.
template <typename Put>
void putEscaped(Put&& put, QUtf8StringView value) {
    // Works on UTF-8 bytes: every byte of a multi-byte character is 0x80 or above, so it never
    // matches an escaped character and passes through unchanged.
    const char* p = value.data();
    const char* const end = p + value.size();
    // `run` marks the start of the bytes not yet handed to `put`, so plain bytes are gathered and
    // passed in one call rather than one call per byte.
    const char* run = p;
    for (; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // Only bytes up to carriage return (13) and the backslash can need an escape; everything
        // above that is skipped at once.
        if (c > '\r' && c != '\\') continue;  // the common case: nothing to escape
        const char* escape = c == '\\'   ? "\\\\"
                             : c == '\t' ? "\\t"
                             : c == '\n' ? "\\n"
                             : c == '\r' ? "\\r"
                                         : nullptr;
        // Other control bytes from 0 to 13, such as a vertical tab or a null byte, stay in the run
        // unchanged; only the four listed characters get an escape.
        if (!escape) continue;
        // Example: for "a\tb" this hands on "a", then the two bytes of "\t", and moves `run` to
        // "b", which the final call after the loop hands on.
        put(run, size_t(p - run));
        put(escape, 2);
        run = p + 1;
    }
    // The tail after the last escape, or the whole value when nothing needed escaping; this may be
    // a length of 0, which RowWriter ignores.
    put(run, size_t(end - run));
}

// Tab-separated rows written as they come, through one buffer of fixed size: the output of a
// list takes the same memory for ten rows as for a million.
class RowWriter {
public:
    // The 64 KiB buffer is allocated once here and reused for every row; when `out_` is null, rows
    // are formatted but never written.
    explicit RowWriter(QIODevice* out) : out_(out), buffer_(kSize) {}
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // Each field after the first in a row is preceded by a tab; the value is escaped on its way
    // into the buffer.
    void field(QUtf8StringView v) {
        separate();
        putEscaped([this](const char* p, size_t n) { put(p, n); }, v);
    }
    void number(qint64 n) {
        separate();
        // A qint64 needs at most 19 digits and a minus sign, so 24 bytes always hold the result of
        // to_chars, and its error case cannot arise.
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, n);
        put(digits, size_t(r.ptr - digits));
    }
    // Ends the row; false once the output cannot be written.
    bool endRow() {
        // Write errors show only when the buffer is flushed, so this can still return true for
        // several rows after the device has failed; once set, the flag stays set.
        put("\n", 1);
        first_ = true;
        return !failed_;
    }
    bool flush() {
        // Writes the buffered bytes and empties the buffer. Callers must call this at the end,
        // because the class has no destructor of its own and rows left in the buffer would never
        // be written.
        writeOut(buffer_.data(), used_);
        used_ = 0;
        return !failed_;
    }
    bool failed() const { return failed_; }

    // The eight columns of list and search, in the order the usage text gives: ID, title, created,
    // updated, priority, icon, colour and group ID.
    void note(const NoteRowView& r) {
        number(r.id);
        field(r.title);
        field(r.created);
        field(r.updated);
        field(r.priority);
        number(r.icon);
        field(r.color);
        number(r.groupId);
    }

private:
    static constexpr size_t kSize = 64 * 1024;
    // `first_` is set by endRow and cleared by the first field, so a row never starts with a tab.
    void separate() {
        if (!first_) put("\t", 1);
        first_ = false;
    }
    // Empty pieces are ignored. A piece that does not fit in the space left flushes the buffer
    // first, and a piece larger than the whole buffer is then written straight to the device.
    // Example: with 65530 bytes in use, a 10-byte piece flushes those 65530 bytes and then lands
    // at the start of the empty buffer.
    void put(const char* p, size_t n) {
        if (n == 0) return;
        if (n > kSize - used_) {
            flush();
            if (n > kSize) {  // larger than the buffer: out as it is
                writeOut(p, n);
                return;
            }
        }
        std::memcpy(buffer_.data() + used_, p, n);
        used_ += n;
    }
    void writeOut(const char* p, size_t n) {
        // Once a write has failed nothing more is written, so the output never shows a gap
        // followed by later rows.
        if (n == 0 || failed_ || !out_) return;
        // A short write counts as a failure, the same as an error.
        if (out_->write(p, qint64(n)) != qint64(n)) failed_ = true;
    }
    QIODevice* out_;
    std::vector<char> buffer_;
    size_t used_ = 0;
    bool first_ = true;
    bool failed_ = false;
};

// Decimal only: text that QString::toInt refuses, including a number beyond the qint32 range,
// gives nullopt. Negative numbers pass here; callers that need a non-negative ID check that
// themselves.
std::optional<qint32> parseId(const QString& text) {
    bool ok = false;
    const qint32 v = text.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

// The command line after the command's name: options with values and the rest in order.
struct Args {
    // The arguments that are not options, in the order given; for most commands positional[0] is
    // the database file.
    QStringList positional;
    // Each option by name with its value; a flag option has an empty value, so callers test it
    // with contains. When an option is given twice, the last value wins, because insert replaces
    // the earlier one.
    QHash<QString, QString> options;
    // Set by --help or -h anywhere among the arguments; run then prints the command's synopsis
    // instead of running the command.
    bool help = false;
};

// Options that are only present or absent.
const QStringList kFlagOptions{QStringLiteral("--content"), QStringLiteral("--from-copies")};

// `valueOptions` is the command's list of allowed options, flags included. When an argument is
// refused, `error` gets the reason and the result is nullopt; run adds the synopsis to that
// reason.
std::optional<Args> parseArgs(const QStringList& raw, const QStringList& valueOptions,
                              QString* error) {
    Args a;
    bool onlyPositional = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QString& arg = raw[i];
        // A single "-" stands for standard input (as in --body -), so it is taken as a value
        // rather than an option.
        if (onlyPositional || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            a.positional << arg;
            continue;
        }
        // "--" itself is not kept; every later argument is positional, even one that looks like an
        // option or is "--" again.
        if (arg == QLatin1String("--")) {
            onlyPositional = true;
            continue;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            a.help = true;
            continue;
        }
        QString name = arg;
        QString value;
        bool hasValue = false;
        // The name is cut at the first '=': "--title=a=b" gives the name "--title" and the value
        // "a=b". An '=' at position 0 does not split the argument.
        if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); eq > 0) {
            name = arg.left(eq);
            value = arg.mid(eq + 1);
            hasValue = true;
        }
        if (!valueOptions.contains(name)) {
            // A text that starts with a dash (a title, a word) is read as an option unless
            // "--" comes before it: say so where the user meets the problem.
            *error = QStringLiteral(
                         "opción desconocida: %1 (si es un texto, use -- antes del "
                         "texto)")
                         .arg(name);
            return std::nullopt;
        }
        // A value on a flag, such as "--content=yes", is refused rather than silently ignored.
        if (kFlagOptions.contains(name)) {  // on or off, no value
            if (hasValue) {
                *error = QStringLiteral("%1 no lleva valor").arg(name);
                return std::nullopt;
            }
        } else if (!hasValue) {
            // A value option may take its value from the next argument, whatever that argument
            // looks like: "--title -x" gives the title "-x".
            if (i + 1 >= raw.size()) {
                *error = QStringLiteral("falta el valor de %1").arg(name);
                return std::nullopt;
            }
            value = raw[++i];
        }
        a.options.insert(name, value);
    }
    return a;
}

// An ".rtf" extension is matched here in any letter case; every other extension is left to
// rtf::formatForPath, and nullopt means a format foliactl cannot read or write.
std::optional<rtf::Format> bodyFormat(const QString& path) {
    if (path.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive)) return rtf::Format::Rtf;
    return rtf::formatForPath(path);
}

// ---- Opening a file with its password -----------------------------------------------------------
int openDatabase(Io& io, DocumentStore& db, const QString& path,
                 DocumentStore::ReadPattern pattern = DocumentStore::ReadPattern::SinglePass) {
    // Opens the file and checks its password. On any failure after a successful open the store is
    // locked again before returning, with kCannotOpen or kWrongPassword. Returns kOk when the
    // database is ready to use, and callers return any other code at once.
    if (const StoreResult<> opened = db.open(path, pattern); !opened)
        return fail(io, kCannotOpen, path + QStringLiteral(": ") + opened.error());
    const StoreResult<QString> stored = db.password();
    if (!stored) {
        db.lock();
        return fail(io, kCannotOpen, path + QStringLiteral(": ") + stored.error());
    }
    // An empty stored password means the file has none, and nothing is asked.
    if (stored->isEmpty()) return kOk;
    // The environment variable comes first, so scripts never meet a prompt; the prompt is used
    // only when the variable is unset and Io provides one. A nullopt from the prompt ends the
    // command with kWrongPassword.
    std::optional<QString> entered = io.env ? io.env("FOLIA_PASSWORD") : std::nullopt;
    if (!entered && io.askPassword) entered = io.askPassword(QStringLiteral("Contraseña: "));
    if (!entered) {
        db.lock();
        return fail(io, kWrongPassword,
                    path + QStringLiteral(": la base de datos tiene contraseña; escríbala en el "
                                          "terminal o en la variable FOLIA_PASSWORD."));
    }
    // Surrounding spaces are trimmed before the comparison, just as cmdPassword trims the password
    // it stores.
    const QString typed = trimSpaces(*entered);
    if (!passwordMatches(typed, *stored)) {
        db.lock();
        return fail(io, kWrongPassword, path + QStringLiteral(": contraseña incorrecta."));
    }
    // A password kept in clear is replaced by its hashed form once it has been typed. The
    // command goes on when that fails (a read-only file): the password was right.
    if (!isPasswordHashForm(*stored)) {
        // setPassword gets the trimmed text that matched; a failure here only warns, and the exit
        // code stays kOk.
        if (const StoreResult<QString> rehashed = db.setPassword(typed); !rehashed)
            warn(io, rehashed.error());
    }
    return kOk;
}

// Whether the group exists; on a failed read, the exit code in `code`.
bool groupExists(Io& io, DocumentStore& db, qint32 id, int* code) {
    // Reads every group and scans them in order; a failed read is reported as kFailed, not as a
    // missing group.
    const StoreResult<QList<GroupRecord>> groups = db.groups();
    if (!groups) {
        *code = fail(io, kFailed, groups.error());
        return false;
    }
    for (const auto& g : *groups)
        if (g.id == id) return true;
    *code = fail(io, kFailed, QStringLiteral("el grupo %1 no existe.").arg(id));
    return false;
}

// Whether the document exists; otherwise the exit code in `code`.
bool documentExists(Io& io, DocumentStore& db, qint32 id, int* code) {
    // A NotFound error gets its own message with the ID; any other error from the store is passed
    // on as it is.
    const StoreResult<NoteRecord> doc = db.document(id);
    if (doc) return true;
    *code = doc.errorKind() == StoreErrorKind::NotFound
                ? fail(io, kFailed, QStringLiteral("el documento %1 no existe.").arg(id))
                : fail(io, kFailed, doc.error());
    return false;
}

// The rows of a list, written as they are read.
int writeRows(Io& io, const std::function<StoreResult<>(const DocumentStore::NoteVisitor&)>& read) {
    // Rows flow from the store into the writer one at a time; the visitor returns endRow's result,
    // which becomes false once a write has failed.
    RowWriter out(io.out);
    const StoreResult<> r = read([&](const NoteRowView& row) {
        out.note(row);
        return out.endRow();
    });
    // The buffer is flushed even when reading failed part way, so the rows already read are
    // written; an output failure is reported ahead of the read error.
    if (!out.flush() || out.failed())
        return fail(io, kFailed, QStringLiteral("no se puede escribir la salida."));
    if (!r) return fail(io, kFailed, r.error());
    return kOk;
}

// ---- Commands ---------------------------------------------------------------------------------
using Command = int (*)(Io&, const Args&);

int cmdCreate(Io& io, const Args& a) {
    // The file name and the store's error are joined, so the single line says which file failed;
    // no password is asked for.
    const StoreResult<> r = DocumentStore::createFile(a.positional[0]);
    if (!r) return fail(io, kFailed, a.positional[0] + QStringLiteral(": ") + r.error());
    return kOk;
}

int cmdGroups(Io& io, const Args& a) {
    DocumentStore db;
    if (int rc = openDatabase(io, db, a.positional[0])) return rc;
    const StoreResult<QList<GroupRecord>> groups = db.groups();
    if (!groups) return fail(io, kFailed, groups.error());
    // endRow's result is not checked on each row: a failed write stays recorded and shows up in
    // flush, which then returns false.
    RowWriter out(io.out);
    for (const auto& g : *groups) {
        out.number(g.id);
        const QByteArray name = g.name.toUtf8();
        out.field(QUtf8StringView(name));
        out.endRow();
    }
    if (!out.flush()) return fail(io, kFailed, QStringLiteral("no se puede escribir la salida."));
    return kOk;
}

int cmdList(Io& io, const Args& a) {
    // kAllGroups stays in place when --group is absent; a given ID must parse and must not be
    // negative.
    qint32 group = DocumentStore::kAllGroups;
    if (a.options.contains(QStringLiteral("--group"))) {
        const auto id = parseId(a.options.value(QStringLiteral("--group")));
        if (!id || *id < 0)
            return fail(io, kUsage, QStringLiteral("--group necesita el ID de un grupo."));
        group = *id;
    }
    DocumentStore db;
    if (int rc = openDatabase(io, db, a.positional[0])) return rc;
    int code = kOk;
    // The group is checked only when one was named, so an unknown ID gives "no existe" instead of
    // an empty list.
    if (group != DocumentStore::kAllGroups && !groupExists(io, db, group, &code)) return code;
    return writeRows(io, [&](const DocumentStore::NoteVisitor& visit) {
        return db.visitDocuments(group, visit);
    });
}

int cmdSearch(Io& io, const Args& a) {
    DocumentStore db;
    // The content search reads its rows in the order of the ranking, all over the file: the
    // mapped file serves that better than one pass with a small cache.
    const bool content = a.options.contains(QStringLiteral("--content"));
    if (int rc = openDatabase(io, db, a.positional[0],
                              content ? DocumentStore::ReadPattern::Repeated
                                      : DocumentStore::ReadPattern::SinglePass))
        return rc;
    if (!content)
        return writeRows(io, [&](const DocumentStore::NoteVisitor& visit) {
            return db.visitSearchResults(a.positional[1], visit);
        });
    // Best matches first, written as they are ranked, each with a piece of its text around the
    // first hit, which the index says where to find.
    const QList<fulltext::QueryTerm> terms = fulltext::parseQuery(a.positional[1]);
    RowWriter out(io.out);
    const StoreResult<> r = db.visitContentResults(
        a.positional[1], [&](const NoteRowView& row, QUtf8StringView text, int firstBodyWord) {
            out.note(row);
            const QByteArray piece =
                (firstBodyWord < 0 ? fulltext::excerpt(row.title.toString(), terms)
                                   : fulltext::excerptAtWord(text.toString(), firstBodyWord, terms))
                    .toUtf8();
            out.field(QUtf8StringView(piece));
            // Each row has nine columns: the eight of list followed by the excerpt.
            return out.endRow();
        });
    if (!out.flush() || out.failed())
        return fail(io, kFailed, QStringLiteral("no se puede escribir la salida."));
    if (!r) return fail(io, kFailed, r.error());
    return kOk;
}

int cmdShow(Io& io, const Args& a) {
    // The ID is checked before the file is opened, so a bad ID fails with kUsage and never prompts
    // for a password.
    const auto id = parseId(a.positional[1]);
    if (!id)
        return fail(io, kUsage,
                    QStringLiteral("ID de documento no válido: %1").arg(a.positional[1]));
    // Without --format the body is shown as RTF; "rtf" is matched here in any letter case, and
    // other names go to rtf::formatForName.
    const QString formatName = a.options.value(QStringLiteral("--format"), QStringLiteral("rtf"));
    std::optional<rtf::Format> format;
    if (formatName.compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0)
        format = rtf::Format::Rtf;
    else
        format = rtf::formatForName(formatName);
    if (!format)
        return fail(io, kUsage,
                    QStringLiteral("formato desconocido: %1 (rtf, html o txt)").arg(formatName));
    DocumentStore db;
    if (int rc = openDatabase(io, db, a.positional[0])) return rc;
    const StoreResult<QString> stored = db.documentBody(*id);
    if (!stored)
        return fail(io, kFailed,
                    stored.errorKind() == StoreErrorKind::NotFound
                        ? QStringLiteral("el documento %1 no existe.").arg(*id)
                        : QStringLiteral("no se ha podido leer el documento %1: %2")
                              .arg(QString::number(*id), stored.error()));
    // The stored body is turned back into RTF bytes; for the RTF format these bytes are written
    // out unchanged, without being parsed.
    const QByteArray body = rtf::rtfFromStoredBody(*stored);
    if (*format == rtf::Format::Rtf) {
        io.out->write(body);
        return kOk;
    }
    QTextDocument doc;
    // An empty body skips the reader, and an empty document is written in the chosen format.
    if (!body.isEmpty()) {
        const rtf::ReadResult r = rtf::readRtf(body, &doc);
        if (!r.ok)
            return fail(io, kFailed,
                        QStringLiteral("el cuerpo del documento %1 no es RTF.").arg(*id));
        // Reader warnings go to stderr directly and are not logged, unlike those passed through
        // warn.
        for (const QString& w : r.warnings)
            write(io.err, QStringLiteral("foliactl: aviso: ") + w + QLatin1Char('\n'));
    }
    io.out->write(rtf::writeDocument(doc, *format));
    return kOk;
}

int cmdAddGroup(Io& io, const Args& a) {
    const QString name = a.positional[1];
    // The name is checked before the file is opened, so an unusable name never prompts for a
    // password.
    if (const QString why = rules::groupNameProblem(name); !why.isEmpty())
        return fail(io, kFailed, why);
    DocumentStore db;
    if (int rc = openDatabase(io, db, a.positional[0])) return rc;
    // The store refuses a name that another group has, whatever the letter case.
    const StoreResult<qint32> id = db.addGroup(name);
    if (!id)
        return fail(io, kFailed, QStringLiteral("no se ha podido añadir el grupo: ") + id.error());
    // The new group's ID is the only output, on one line, so scripts can capture it.
    write(io.out, QString::number(*id) + QLatin1Char('\n'));
    return kOk;
}

// The body of a new document as RTF text, from a file (by its extension) or standard input.
std::optional<QString> readBody(Io& io, const QString& spec, QString* error) {
    // Returns the body in the stored form; on failure `error` holds the line for fail, and the
    // result is nullopt.
    QByteArray data;
    std::optional<rtf::Format> format;
    if (spec == QLatin1String("-")) {
        if (!io.in) {
            *error = QStringLiteral("no hay entrada estándar.");
            return std::nullopt;
        }
        // Standard input has no extension, so its format is guessed from the data: RTF if it looks
        // like RTF, HTML if the first non-blank byte is '<', text otherwise. Example: "
        // <p>hola</p>" is read as HTML.
        data = io.in->readAll();
        const QByteArray start = data.trimmed().left(1);
        format = rtf::looksLikeRtf(data) ? rtf::Format::Rtf
                 : start == "<"          ? rtf::Format::Html
                                         : rtf::Format::Text;
    } else {
        // A file's format comes only from its extension; its content is not examined, except that
        // an RTF file must look like RTF further down.
        format = bodyFormat(spec);
        if (!format) {
            *error =
                QStringLiteral("%1: formato desconocido (se admiten .rtf, .html, .htm y .txt).")
                    .arg(spec);
            return std::nullopt;
        }
        QFile f(spec);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = spec + QStringLiteral(": ") + f.errorString();
            return std::nullopt;
        }
        data = f.readAll();
    }
    if (*format == rtf::Format::Rtf) {
        if (!rtf::looksLikeRtf(data)) {
            *error = QStringLiteral("%1: el cuerpo no es RTF.").arg(spec);
            return std::nullopt;
        }
        // 7-bit RTF is kept byte for byte; anything else is rewritten by the codec, which
        // reads its code page and writes 7-bit RTF.
        bool ascii = true;
        // Every byte is tested; a single byte of 0x80 or above sends the data through the reader.
        for (const char c : std::as_const(data)) ascii = ascii && uchar(c) < 0x80;
        // Pure 7-bit RTF goes to the store byte for byte, so nothing in it depends on what the
        // reader understands.
        if (ascii) return rtf::storedBodyFromRtf(data);
    }
    // HTML, text and non-ASCII RTF are read into a QTextDocument and converted to the stored form;
    // a read failure gives an error that names the source.
    QTextDocument doc;
    const rtf::ReadResult r = rtf::readDocument(data, *format, &doc);
    if (!r.ok) {
        *error = QStringLiteral("%1: no se ha podido leer el cuerpo.").arg(spec);
        return std::nullopt;
    }
    return rtf::storedBodyFor(doc);
}

int cmdAdd(Io& io, const Args& a) {
    // Every argument is checked before the file is opened, so a wrong value fails without a
    // password prompt. The group ID is required; whether the group exists is left to addDocument.
    const auto groupText = a.options.value(QStringLiteral("--group"));
    const auto group = parseId(groupText);
    if (!group) return fail(io, kUsage, QStringLiteral("add necesita --group ID."));
    if (!a.options.contains(QStringLiteral("--title")))
        return fail(io, kUsage, QStringLiteral("add necesita --title."));
    DocumentValues v;
    // The title is trimmed before the rules check it, so a title made only of spaces is judged as
    // an empty one.
    v.title = trimSpaces(a.options.value(QStringLiteral("--title")));
    if (const QString why = rules::titleProblem(v.title); !why.isEmpty())
        return fail(io, kFailed, why);
    // Without --priority the rules' default is used; the label must be one of
    // rules::priorityLabels, and the error message lists them all.
    v.priority = a.options.value(QStringLiteral("--priority"), rules::defaultPriority());
    if (!rules::isPriorityLabel(v.priority))
        return fail(io, kFailed,
                    QStringLiteral("prioridad desconocida: %1 (%2)")
                        .arg(v.priority, rules::priorityLabels().join(QStringLiteral(", "))));
    // The icon is checked against the rules' range before it is narrowed to qint16.
    if (a.options.contains(QStringLiteral("--icon"))) {
        const auto icon = parseId(a.options.value(QStringLiteral("--icon")));
        if (!icon || !rules::isValidIcon(*icon))
            return fail(io, kFailed,
                        QStringLiteral("el icono es un número de %1 a %2.")
                            .arg(rules::kFirstIcon)
                            .arg(rules::kLastIcon));
        v.icon = qint16(*icon);
    }
    if (a.options.contains(QStringLiteral("--color"))) {
        // Decimal 0x00BBGGRR as the program stores it, or #RRGGBB.
        const QString c = a.options.value(QStringLiteral("--color"));
        std::optional<qint32> color;
        // Only "#" followed by six characters is read as hex; anything else, "#12345" included,
        // goes to colorFromStored.
        if (c.startsWith(QLatin1Char('#')) && c.size() == 7) {
            bool ok = false;
            const uint rgb = c.mid(1).toUInt(&ok, 16);
            // Red and blue swap places to build 0x00BBGGRR: "#112233" gives 0x112233, which
            // becomes 0x332211. toUInt refuses non-hex digits, and `color` then stays unset.
            if (ok) color = qint32(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
        } else {
            color = colorFromStored(c);
        }
        if (!color)
            return fail(
                io, kFailed,
                QStringLiteral("color no válido: %1 (decimal 0x00BBGGRR o #RRGGBB)").arg(c));
        v.color = *color;
    }
    if (a.options.contains(QStringLiteral("--body"))) {
        QString error;
        const auto body = readBody(io, a.options.value(QStringLiteral("--body")), &error);
        if (!body) return fail(io, kFailed, error);
        v.body = *body;
    } else {
        // A document without --body is stored with an empty body.
        v.body = QStringLiteral("");
    }
    // Created and updated get the same stamp, taken from the local clock.
    v.created = v.updated = rules::documentStamp(QDateTime::currentDateTime());

    DocumentStore db;
    if (int rc = openDatabase(io, db, a.positional[0])) return rc;
    const StoreResult<qint32> id = db.addDocument(*group, v);
    // The store reports an unknown group as NotFound, which gets a message naming the group.
    if (!id)
        return fail(io, kFailed,
                    id.errorKind() == StoreErrorKind::NotFound
                        ? QStringLiteral("el grupo %1 no existe.").arg(*group)
                        : QStringLiteral("no se ha podido añadir el documento: ") + id.error());
    write(io.out, QString::number(*id) + QLatin1Char('\n'));
    return kOk;
}

int cmdRenameGroup(Io& io, const Args& a) {
    // Argument checks come before the file is opened, so a bad ID or name never prompts for a
    // password.
    const auto id = parseId(a.positional[1]);
    if (!id)
        return fail(io, kUsage, QStringLiteral("ID de grupo no válido: %1").arg(a.positional[1]));
    const QString name = a.positional[2];
    if (const QString why = rules::groupNameProblem(name); !why.isEmpty())
        return fail(io, kFailed, why);
    DocumentStore db;
    if (int rc = openDatabase(io, db, a.positional[0])) return rc;
    int code = kOk;
    // Checked first so that an unknown ID gets the clear "no existe" message rather than the
    // store's own error.
    if (!groupExists(io, db, *id, &code)) return code;
    if (const StoreResult<> r = db.renameGroup(*id, name); !r)
        return fail(io, kFailed, QStringLiteral("no se ha podido cambiar el nombre: ") + r.error());
    return kOk;
}

int cmdDeleteGroup(Io& io, const Args& a) {
    const auto id = parseId(a.positional[1]);
    if (!id)
        return fail(io, kUsage, QStringLiteral("ID de grupo no válido: %1").arg(a.positional[1]));
    DocumentStore db;
    if (int rc = openDatabase(io, db, a.positional[0])) return rc;
    int code = kOk;
    // A group that does not exist is reported before anything is deleted, with the same message as
    // rename-group.
    if (!groupExists(io, db, *id, &code)) return code;
    if (const StoreResult<> r = db.deleteGroup(*id); !r)
        return fail(io, kFailed, QStringLiteral("no se ha podido eliminar el grupo: ") + r.error());
    return kOk;
}

int cmdMove(Io& io, const Args& a) {
    const auto id = parseId(a.positional[1]);
    const auto group = parseId(a.positional[2]);
    // Both IDs must parse before the file is opened.
    if (!id || !group)
        return fail(io, kUsage,
                    QStringLiteral("move necesita el ID del documento y el del grupo."));
    DocumentStore db;
    if (int rc = openDatabase(io, db, a.positional[0])) return rc;
    int code = kOk;
    // Only the document is checked here; an unknown target group is reported by moveDocument
    // itself.
    if (!documentExists(io, db, *id, &code)) return code;
    if (const StoreResult<> r = db.moveDocument(*id, *group); !r)
        return fail(io, kFailed,
                    QStringLiteral("no se ha podido mover el documento: ") + r.error());
    return kOk;
}

int cmdDelete(Io& io, const Args& a) {
    const auto id = parseId(a.positional[1]);
    if (!id)
        return fail(io, kUsage,
                    QStringLiteral("ID de documento no válido: %1").arg(a.positional[1]));
    DocumentStore db;
    if (int rc = openDatabase(io, db, a.positional[0])) return rc;
    int code = kOk;
    // A missing document is reported before deleteDocument runs, with the same message as move.
    if (!documentExists(io, db, *id, &code)) return code;
    if (const StoreResult<> r = db.deleteDocument(*id); !r)
        return fail(io, kFailed,
                    QStringLiteral("no se ha podido eliminar el documento: ") + r.error());
    return kOk;
}

// trash list|restore|empty ARCHIVO [ID]
int cmdTrash(Io& io, const Args& a) {
    // The trash entry in the table asks for at least two positionals, so the action word and the
    // file are always present; the exact count is checked here: three for restore, two for list
    // and empty.
    const QString& action = a.positional[0];
    const QString synopsis = QStringLiteral("uso: foliactl trash list|empty ARCHIVO, foliactl "
                                            "trash restore ARCHIVO ID");
    const bool restore = action == QLatin1String("restore");
    if (a.positional.size() != (restore ? 3 : 2) ||
        (!restore && action != QLatin1String("list") && action != QLatin1String("empty")))
        return fail(io, kUsage, synopsis);
    std::optional<qint32> id;
    // Only restore takes an ID, and it is parsed before the file is opened.
    if (restore) {
        id = parseId(a.positional[2]);
        if (!id)
            return fail(io, kUsage,
                        QStringLiteral("ID de documento no válido: %1").arg(a.positional[2]));
    }
    DocumentStore db;
    if (int rc = openDatabase(io, db, a.positional[1])) return rc;
    if (restore) {
        const StoreResult<qint32> group = db.restoreFromTrash(*id);
        if (!group)
            return fail(io, kFailed,
                        QStringLiteral("no se ha podido restaurar el documento: ") +
                            group.error());
        // The output is the ID of the group the document went back to.
        write(io.out, QString::number(*group) + QLatin1Char('\n'));
        return kOk;
    }
    if (action == QLatin1String("empty")) {
        const StoreResult<qint64> erased = db.emptyTrash();
        if (!erased)
            return fail(io, kFailed,
                        QStringLiteral("no se ha podido vaciar la Papelera: ") + erased.error());
        // The number of documents erased is the only output.
        write(io.out, QString::number(*erased) + QLatin1Char('\n'));
        return kOk;
    }
    // The remaining action is list: each row has the ID, title, group ID, group name and date of
    // deletion.
    const StoreResult<QList<TrashRecord>> held = db.trash();
    if (!held) return fail(io, kFailed, held.error());
    RowWriter out(io.out);
    for (const TrashRecord& r : *held) {
        out.number(r.note.id);
        const QByteArray title = r.note.title.toUtf8();
        const QByteArray group = r.groupName.toUtf8();
        const QByteArray deleted = r.deleted.toUtf8();
        out.field(QUtf8StringView(title));
        out.number(r.groupId);
        out.field(QUtf8StringView(group));
        out.field(QUtf8StringView(deleted));
        out.endRow();
    }
    if (!out.flush()) return fail(io, kFailed, QStringLiteral("no se puede escribir la salida."));
    return kOk;
}

// The per-user folder that holds the automatic copies (the window's as well).
QString backupBaseFolder() {
    // Falls back to the home folder when Qt has no writable data location; the copies then live in
    // a "Folia" folder under it.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    return folder + QStringLiteral("/Folia");
}

int cmdBackups(Io& io, const Args& a) {
    // No database is opened, so listing copies needs neither the file nor its password; the copies
    // are found in the folder backups::folderFor derives from the file's path.
    const QString folder = backups::folderFor(backupBaseFolder(), a.positional[0]);
    RowWriter out(io.out);
    for (const BackupCopy& c : backups::list(folder)) {
        // The date is written day first, on a 24-hour clock.
        const QByteArray taken = c.taken.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toUtf8();
        const QByteArray path = c.path.toUtf8();
        out.field(QUtf8StringView(taken));
        out.number(c.size);
        // Each copy is summarized separately; one that cannot be read still gets its row, with -1
        // for both groups and documents.
        const StoreResult<backups::CopySummary> summary = backups::summarize(c.path);
        out.number(summary ? summary->groups : -1);
        out.number(summary ? summary->documents : -1);
        out.field(QUtf8StringView(path));
        out.endRow();
    }
    if (!out.flush()) return fail(io, kFailed, QStringLiteral("no se puede escribir la salida."));
    return kOk;
}

int cmdRestore(Io& io, const Args& a) {
    const QString& database = a.positional[0];
    const QString folder = backups::folderFor(backupBaseFolder(), database);
    // A bare name that is not an existing file and has no slash is looked for in the database's
    // folder of copies: "copia.qbx" becomes FOLDER/copia.qbx. Then, when only the same name with
    // ".zst" added exists, that compressed file is used.
    QString copy = a.positional[1];
    // A copy may be named by its file name in the file's folder of copies.
    if (!QFileInfo(copy).isFile() && !copy.contains(QLatin1Char('/')))
        copy = folder + QLatin1Char('/') + copy;
    // Copies are kept compressed; the name of the copy inside is accepted too.
    if (!QFileInfo(copy).isFile() && QFileInfo(copy + QStringLiteral(".zst")).isFile())
        copy += QStringLiteral(".zst");
    {
        // The file must be ours (and its password known) before it is replaced.
        DocumentStore db;
        // A database that does not exist yet, or one too damaged to open, can be replaced without
        // a password; any other open failure ends the command. The store goes out of scope at the
        // end of this block, before the file is replaced.
        if (QFileInfo::exists(database)) {
            const StoreResult<> opened = db.open(database, DocumentStore::ReadPattern::SinglePass);
            if (opened) {
                // The file is opened again through openDatabase, which asks for the password and
                // checks it.
                if (int rc = openDatabase(io, db, database)) return rc;
            } else if (opened.errorKind() != StoreErrorKind::Damaged) {
                return fail(io, kCannotOpen, database + QStringLiteral(": ") + opened.error());
            }
        }
    }
    const StoreResult<QString> kept =
        backups::restore(database, copy, folder, QDateTime::currentDateTime());
    if (!kept)
        return fail(io, kFailed, QStringLiteral("no se ha podido restaurar la copia: ") +
                                     kept.error());
    // restore returns where the replaced file was kept; an empty path means nothing was kept, and
    // nothing is written.
    write(io.out, kept->isEmpty() ? QString() : *kept + QLatin1Char('\n'));
    return kOk;
}

int cmdPassword(Io& io, const Args& a) {
    DocumentStore db;
    if (int rc = openDatabase(io, db, a.positional[0])) return rc;
    // The new password comes from FOLIA_NEW_PASSWORD when that is set; otherwise it is asked for
    // twice.
    std::optional<QString> fresh = io.env ? io.env("FOLIA_NEW_PASSWORD") : std::nullopt;
    if (!fresh && io.askPassword) {
        const auto first =
            io.askPassword(QStringLiteral("Nueva contraseña (vacía para quitarla): "));
        // A nullopt first answer leaves `fresh` unset and ends in the usage error below; a nullopt
        // second answer fails without changing anything.
        if (first) {
            const auto second = io.askPassword(QStringLiteral("Confirmar contraseña: "));
            if (!second)
                return fail(io, kFailed, QStringLiteral("no se ha cambiado la contraseña."));
            // The two answers are compared after trimming, the same form in which the password is
            // stored.
            if (trimSpaces(*first) != trimSpaces(*second))
                return fail(
                    io, kFailed,
                    QStringLiteral("las contraseñas no coinciden; no se ha cambiado nada."));
            fresh = first;
        }
    }
    if (!fresh)
        return fail(
            io, kUsage,
            QStringLiteral(
                "escriba la nueva contraseña en el terminal o en la variable FOLIA_NEW_PASSWORD."));
    const QString value = trimSpaces(*fresh);
    // The limit counts UTF-16 code units after trimming. An empty value is passed on to
    // setPassword as well; the prompt offers it as the way to remove the password.
    if (value.size() > 200)
        return fail(io, kFailed, QStringLiteral("la contraseña es demasiado larga."));
    const StoreResult<QString> w = db.setPassword(value);
    if (!w) return fail(io, kFailed, w.error());
    return kOk;
}

int cmdCheck(Io& io, const Args& a) {
    DocumentStore db;
    if (int rc = openDatabase(io, db, a.positional[0])) return rc;
    // On success the single line "ok" is printed; otherwise the store's message follows the file
    // name.
    const StoreResult<> r = db.check();
    if (!r) return fail(io, kFailed, a.positional[0] + QStringLiteral(": ") + r.error());
    write(io.out, QStringLiteral("ok\n"));
    return kOk;
}

int cmdBackup(Io& io, const Args& a) {
    DocumentStore db;
    if (int rc = openDatabase(io, db, a.positional[0])) return rc;
    // The opened store writes the copy to the given destination; nothing is printed on success.
    const StoreResult<> r = db.backup(a.positional[1]);
    if (!r)
        return fail(io, kFailed, QStringLiteral("no se ha podido hacer la copia: ") + r.error());
    return kOk;
}

// The password of a file the opener refuses, checked before a repair reads it row by row.
int checkSalvagedPassword(Io& io, const QString& path) {
    // Reads the password through salvage rather than the normal opener; the rest follows
    // openDatabase, without locking and without rehashing a password kept in clear.
    const StoreResult<QString> stored = salvage::storedPassword(path);
    if (!stored) return fail(io, kCannotOpen, path + QStringLiteral(": ") + stored.error());
    if (stored->isEmpty()) return kOk;
    std::optional<QString> entered = io.env ? io.env("FOLIA_PASSWORD") : std::nullopt;
    if (!entered && io.askPassword) entered = io.askPassword(QStringLiteral("Contraseña: "));
    if (!entered)
        return fail(io, kWrongPassword,
                    path + QStringLiteral(": la base de datos tiene contraseña; escríbala en el "
                                          "terminal o en la variable FOLIA_PASSWORD."));
    if (!passwordMatches(trimSpaces(*entered), *stored))
        return fail(io, kWrongPassword, path + QStringLiteral(": contraseña incorrecta."));
    return kOk;
}

// Rebuilds the file from every row that can be read (also a file cut short, which the opener
// refuses), keeps a damaged original among the file's automatic copies and says what was kept
// and what was not: "grupos", "documentos", "papelera", "ilegibles", "recuperables" (and
// "recuperados" with --from-copies), each with its count, then one "ilegible" line per
// document that could not be read: its ID, title, last change and the copy that has it.
int cmdRepair(Io& io, const Args& a) {
    const QString& path = a.positional[0];
    const QString copies = backups::folderFor(backupBaseFolder(), path);
    DocumentStore db;
    // Holds a failure until one of the branches below assigns a repair result; every branch either
    // does so or returns.
    StoreResult<RepairReport> r = StoreError{StoreErrorKind::Failed, QString()};
    // Three cases: a file that opens is repaired through the open store; a damaged one, once its
    // password is checked, is rebuilt by repairFile and then opened so that bringBack can use it;
    // any other open failure ends the command.
    if (const StoreResult<> opened = db.open(path, DocumentStore::ReadPattern::SinglePass);
        opened) {
        if (int rc = openDatabase(io, db, path)) return rc;
        r = db.repair(copies);
    } else if (opened.errorKind() == StoreErrorKind::Damaged) {
        if (int rc = checkSalvagedPassword(io, path)) return rc;
        r = DocumentStore::repairFile(path, copies);
        // Its password was given already.
        if (r && !db.open(path, DocumentStore::ReadPattern::SinglePass))
            warn(io, QStringLiteral("la base de datos reparada no se puede abrir."));
    } else {
        return fail(io, kCannotOpen, path + QStringLiteral(": ") + opened.error());
    }
    if (!r) return fail(io, kFailed, QStringLiteral("no se ha podido reparar: ") + r.error());

    // The IDs of the documents the repair could not read; salvage then looks for them in the
    // automatic copies.
    QList<qint32> lost;
    for (const UnreadableDocument& u : r->unreadable) lost << u.id;
    const QList<RecoverableDocument> found = salvage::recoverableFromCopies(copies, lost);
    QList<qint32> back;
    // Documents are brought back only with --from-copies, and only when some copy has any of them.
    if (a.options.contains(QStringLiteral("--from-copies")) && !found.isEmpty()) {
        const StoreResult<QList<qint32>> brought = db.bringBack(found);
        if (!brought)
            return fail(io, kFailed,
                        QStringLiteral("no se han podido recuperar los documentos de la copia: ") +
                            brought.error());
        back = *brought;
    }
    RowWriter out(io.out);
    // A summary row holds the name and its count, in two columns.
    const auto count = [&](const char* name, qint64 n) {
        out.field(QUtf8StringView(name));
        out.number(n);
        out.endRow();
    };
    count("grupos", r->groups);
    // Documents brought back from copies are counted with the ones the repair kept.
    count("documentos", r->documents + back.size());
    count("papelera", r->trashEntries);
    count("ilegibles", lost.size());
    count("recuperables", found.size());
    if (a.options.contains(QStringLiteral("--from-copies"))) count("recuperados", back.size());
    // For each lost document, the row takes its title, last change and path from the copy that has
    // it; without a copy the repaired title is kept and the other two fields are empty.
    for (const UnreadableDocument& u : r->unreadable) {
        const auto copy = std::find_if(found.cbegin(), found.cend(),
                                       [&](const RecoverableDocument& f) { return f.id == u.id; });
        const QByteArray title = (copy != found.cend() ? copy->title : u.title).toUtf8();
        const QByteArray updated = copy != found.cend() ? copy->updated.toUtf8() : QByteArray();
        const QByteArray from = copy != found.cend() ? copy->copyPath.toUtf8() : QByteArray();
        out.field(QUtf8StringView("ilegible"));
        out.number(u.id);
        out.field(QUtf8StringView(title));
        out.field(QUtf8StringView(updated));
        out.field(QUtf8StringView(from));
        out.endRow();
    }
    // The report is written in full before any warning or failure, so a script sees it even when
    // the exit code is kFailed.
    if (!out.flush()) return fail(io, kFailed, QStringLiteral("no se puede escribir la salida."));
    if (!r->keptOriginal.isEmpty())
        warn(io, QStringLiteral("la base de datos estaba dañada; el archivo dañado se ha guardado "
                                "en %1.")
                     .arg(r->keptOriginal));
    // Example: 3 lost and 2 in copies, without --from-copies: back is empty, missing is 3, and the
    // message says 2 can be recovered. With --from-copies and both brought back, missing is 1 and
    // no hint is added, because found and back are the same size.
    const qsizetype missing = lost.size() - back.size();
    if (missing > 0) {
        QString why = QStringLiteral("%1 documento(s) no se han podido leer.").arg(missing);
        if (found.size() > back.size())
            why += QStringLiteral(" La copia automática más reciente que los tiene puede "
                                  "recuperar %1: foliactl repair ARCHIVO --from-copies.")
                       .arg(found.size() - back.size());
        return fail(io, kFailed, why);
    }
    return kOk;
}

int cmdConvert(Io& io, const Args& a) {
    // Both paths must have a known extension; this is checked before any file is touched.
    for (const QString& path : {a.positional[0], a.positional[1]})
        if (!bodyFormat(path))
            return fail(
                io, kUsage,
                QStringLiteral("%1: formato desconocido (se admiten .rtf, .html, .htm y .txt).")
                    .arg(path));
    // Compared only when the output already exists; the two QFileInfo objects are compared for
    // equality, and if they are equal the command is refused.
    if (QFileInfo::exists(a.positional[1]) &&
        QFileInfo(a.positional[0]) == QFileInfo(a.positional[1]))
        return fail(io, kUsage, QStringLiteral("el archivo de salida no puede ser el de entrada."));
    // Conversion warnings are shown even when the conversion fails, before its error line.
    const rtf::ConvertResult r = rtf::convertFile(a.positional[0], a.positional[1]);
    for (const QString& w : r.warnings)
        write(io.err, QStringLiteral("foliactl: aviso: ") + w + QLatin1Char('\n'));
    if (!r.ok) return fail(io, kFailed, r.error);
    return kOk;
}

int cmdExport(Io& io, const Args& a) {
    // --format is required, and its value must be a name exportFormatForName knows.
    const auto format = exporting::exportFormatForName(a.options.value(QStringLiteral("--format")));
    if (!format)
        return fail(io, kUsage, QStringLiteral("--format debe ser html, pdf, md, rtf o txt."));
    const QString folder = a.options.value(QStringLiteral("--out"));
    if (folder.isEmpty()) return fail(io, kUsage, QStringLiteral("falta --out CARPETA."));
    // The target folder must already exist; this command does not create it.
    if (!QFileInfo(folder).isDir())
        return fail(io, kFailed, QStringLiteral("la carpeta %1 no existe.").arg(folder));
    const bool byGroup = a.options.contains(QStringLiteral("--group"));
    const bool byDocument = a.options.contains(QStringLiteral("--document"));
    if (byGroup && byDocument)
        return fail(io, kUsage, QStringLiteral("use --group o --document, no los dos."));
    // 0 is the ID for a whole-file export, which takes none; otherwise this is the ID of the named
    // group or document.
    std::optional<qint32> id = 0;
    if (byGroup || byDocument) {
        id = parseId(a.options.value(byGroup ? QStringLiteral("--group") : QStringLiteral("--document")));
        if (!id) return fail(io, kUsage, QStringLiteral("el ID debe ser un número."));
    }
    DocumentStore db;
    if (int rc = openDatabase(io, db, a.positional[0])) return rc;
    const exporting::ExportScope scope = byDocument ? exporting::ExportScope::Document
                                         : byGroup  ? exporting::ExportScope::Group
                                                    : exporting::ExportScope::File;
    QString error;
    // planExport works out the job from the open store before anything is written; runExport then
    // carries it out, reading bodies through the same store.
    const auto job = exporting::planExport(db, scope, *id, *format, folder, &error);
    if (!job) return fail(io, kFailed, error);
    const exporting::ExportOutcome out = exporting::runExport(*job, exporting::storeBodyReader(db));
    if (!out.ok) return fail(io, kFailed, out.error);
    // Prints the path of what was created.
    write(io.out, out.target + QLatin1Char('\n'));
    return kOk;
}

struct CommandSpec {
    // The command word that run compares with the first argument.
    const char* name;
    int positional;  // how many; negative: at least that many, the command checks the rest
    // The options the command accepts, passed to parseArgs; any other option is refused there.
    QStringList options;
    // Called only after the arguments have parsed and their count has been checked.
    Command run;
    // Shown after usage errors and for the command's --help.
    const char* synopsis;
};

const QList<CommandSpec>& commands() {
    // Built once on first use and kept for the life of the program; run scans it in order and uses
    // the first name that matches.
    static const QList<CommandSpec> list{
        {"create", 1, {}, cmdCreate, "create ARCHIVO"},
        {"groups", 1, {}, cmdGroups, "groups ARCHIVO"},
        {"list", 1, {QStringLiteral("--group")}, cmdList, "list ARCHIVO [--group ID]"},
        {"search", 2, {QStringLiteral("--content")}, cmdSearch, "search ARCHIVO TEXTO [--content]"},
        {"show",
         2,
         {QStringLiteral("--format")},
         cmdShow,
         "show ARCHIVO ID [--format rtf|html|txt]"},
        {"add-group", 2, {}, cmdAddGroup, "add-group ARCHIVO NOMBRE"},
        {"add",
         1,
         {QStringLiteral("--group"), QStringLiteral("--title"), QStringLiteral("--priority"),
          QStringLiteral("--icon"), QStringLiteral("--color"), QStringLiteral("--body")},
         cmdAdd,
         "add ARCHIVO --group ID --title TÍTULO [--priority P] [--icon N] [--color C] "
         "[--body RUTA|-]"},
        {"rename-group", 3, {}, cmdRenameGroup, "rename-group ARCHIVO ID NOMBRE"},
        {"delete-group", 2, {}, cmdDeleteGroup, "delete-group ARCHIVO ID"},
        {"move", 3, {}, cmdMove, "move ARCHIVO ID GRUPO"},
        {"delete", 2, {}, cmdDelete, "delete ARCHIVO ID"},
        {"trash", -2, {}, cmdTrash, "trash list|restore|empty ARCHIVO [ID]"},
        {"backups", 1, {}, cmdBackups, "backups ARCHIVO"},
        {"restore", 2, {}, cmdRestore, "restore ARCHIVO COPIA"},
        {"password", 1, {}, cmdPassword, "password ARCHIVO"},
        {"check", 1, {}, cmdCheck, "check ARCHIVO"},
        {"backup", 2, {}, cmdBackup, "backup ARCHIVO DESTINO"},
        {"repair", 1, {QStringLiteral("--from-copies")}, cmdRepair,
         "repair ARCHIVO [--from-copies]"},
        {"convert", 2, {}, cmdConvert, "convert ENTRADA SALIDA"},
        {"export",
         1,
         {QStringLiteral("--group"), QStringLiteral("--document"), QStringLiteral("--format"),
          QStringLiteral("--out")},
         cmdExport,
         "export ARCHIVO [--group ID | --document ID] --format html|pdf|md|rtf|txt --out CARPETA"},
    };
    return list;
}

}  // namespace

// The escaping RowWriter uses, applied to a whole QString: a value with a tab between "x" and "y"
// comes back as the four characters x\ty.
QString escapeField(const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    putEscaped([&out](const char* p, size_t n) { out.append(p, qsizetype(n)); },
               QUtf8StringView(utf8));
    return QString::fromUtf8(out);
}

QString usage() {
    // The full help text, written to stdout for --help and to stderr when no command is given.
    return QStringLiteral(
        "Uso: foliactl ORDEN ARCHIVO [...]\n"
        "Trabaja con las bases de datos de documentos de Folia (.qbx) sin pantalla.\n"
        "\n"
        "Órdenes:\n"
        "  create ARCHIVO              crea una base de datos nueva y vacía\n"
        "  groups ARCHIVO              lista los grupos: ID<TAB>nombre, en el orden guardado\n"
        "  list ARCHIVO [--group ID]   lista los documentos (de un grupo o de todos):\n"
        "                              ID, título, creado, modificado, prioridad, icono,\n"
        "                              color, ID del grupo\n"
        "  search ARCHIVO TEXTO        documentos cuyo título contiene TEXTO (sin distinguir\n"
        "                              mayúsculas); mismas columnas que list\n"
        "  search ARCHIVO TEXTO --content\n"
        "                              documentos con todas las palabras de TEXTO en el título\n"
        "                              o en el contenido (sin distinguir mayúsculas ni acentos,\n"
        "                              por el comienzo de cada palabra, \"frases\" entre\n"
        "                              comillas), los mejores primero; columnas de list y un\n"
        "                              fragmento del texto\n"
        "  show ARCHIVO ID [--format rtf|html|txt]\n"
        "                              muestra el cuerpo de un documento (RTF por defecto)\n"
        "  add-group ARCHIVO NOMBRE    añade un grupo y escribe su ID\n"
        "  add ARCHIVO --group ID --title TÍTULO [--priority P] [--icon N] [--color C]\n"
        "      [--body RUTA|-]         añade un documento y escribe su ID. Prioridad: Alta (por\n"
        "                              defecto), Sobre lo Normal, Normal, Debajo de lo\n"
        "                              Normal, Baja. Icono: 1 a 24. Color: decimal 0x00BBGGRR\n"
        "                              o #RRGGBB. Cuerpo: .rtf, .html, .htm o .txt según la\n"
        "                              extensión; \"-\" lo lee de la entrada estándar\n"
        "  rename-group ARCHIVO ID NOMBRE\n"
        "                              cambia el nombre de un grupo\n"
        "  delete-group ARCHIVO ID     elimina un grupo; sus documentos van a la Papelera\n"
        "  move ARCHIVO ID GRUPO       mueve un documento a otro grupo\n"
        "  delete ARCHIVO ID           lleva un documento a la Papelera\n"
        "  trash list ARCHIVO          lista la Papelera: ID, título, ID y nombre del grupo\n"
        "                              de origen (0 y vacío si no se sabe), fecha de borrado\n"
        "  trash restore ARCHIVO ID    devuelve un documento a su grupo (que se vuelve a\n"
        "                              crear si ya no existe) y escribe el ID del grupo\n"
        "  trash empty ARCHIVO         borra para siempre lo que hay en la Papelera y\n"
        "                              escribe cuántos documentos\n"
        "  backups ARCHIVO             lista las copias automáticas del archivo, la más\n"
        "                              reciente primero: fecha, tamaño, grupos, documentos,\n"
        "                              ruta\n"
        "  restore ARCHIVO COPIA       sustituye el archivo por una copia (ruta o nombre);\n"
        "                              antes guarda el archivo sustituido como copia y\n"
        "                              escribe dónde\n"
        "  password ARCHIVO            pone, cambia o quita (vacía) la contraseña de acceso\n"
        "  check ARCHIVO               comprueba la integridad; escribe \"ok\"\n"
        "  backup ARCHIVO DESTINO      escribe una copia de seguridad\n"
        "  repair ARCHIVO [--from-copies]\n"
        "                              rehace la base de datos con todo lo que se puede leer\n"
        "                              (también un archivo dañado o cortado) y guarda el\n"
        "                              dañado entre sus copias automáticas; escribe\n"
        "                              grupos, documentos, papelera, ilegibles y recuperables\n"
        "                              con su número, y una línea «ilegible» por documento\n"
        "                              perdido (ID, título, modificado, copia que lo tiene);\n"
        "                              --from-copies los trae de la copia automática más\n"
        "                              reciente que los tiene; sale con 1 si falta alguno\n"
        "  convert ENTRADA SALIDA      convierte entre RTF, HTML y texto según la extensión\n"
        "  export ARCHIVO [--group ID | --document ID] --format html|pdf|md|rtf|txt\n"
        "      --out CARPETA           exporta un documento, un grupo o toda la base de datos\n"
        "                              a CARPETA (que debe existir) y escribe lo creado; nunca\n"
        "                              sustituye un archivo o carpeta que ya exista\n"
        "\n"
        "-- termina las opciones: lo que le sigue es un argumento aunque empiece por \"-\"\n"
        "(foliactl search ARCHIVO -- -x).\n"
        "\n"
        "La salida de las listas va separada por tabuladores; en los valores, \\, el\n"
        "tabulador, el salto de línea y el retorno de carro se escriben \\\\, \\t, \\n y \\r.\n"
        "\n"
        "Contraseña: si la base de datos tiene contraseña, se pide en el terminal (sin eco)\n"
        "o se toma de la variable FOLIA_PASSWORD; la nueva contraseña de la orden password,\n"
        "de FOLIA_NEW_PASSWORD. Nunca se pasa en la línea de órdenes.\n"
        "\n"
        "Salida: 0 correcto; 1 la operación ha fallado; 2 uso incorrecto; 3 no se puede\n"
        "abrir el archivo (no existe, no es de Folia, está dañado); 4 falta la contraseña o\n"
        "es incorrecta. Los errores se escriben en una línea en la salida de errores.\n");
}

int run(const QStringList& args, Io& io) {
    // No arguments at all is a usage error, and the full help goes to stderr.
    if (args.isEmpty()) {
        write(io.err, usage());
        return kUsage;
    }
    const QString& name = args.first();
    // Help is recognised here only as the first word; after a command name, --help is handled by
    // parseArgs.
    if (name == QLatin1String("--help") || name == QLatin1String("-h") ||
        name == QLatin1String("help")) {
        write(io.out, usage());
        return kOk;
    }
    for (const CommandSpec& spec : commands()) {
        if (name != QLatin1String(spec.name)) continue;
        QString error;
        // The command's own options decide what parseArgs accepts.
        const auto parsed = parseArgs(args.mid(1), spec.options, &error);
        if (!parsed)
            return fail(io, kUsage,
                        error + QStringLiteral(". Uso: foliactl ") + QLatin1String(spec.synopsis));
        // Per-command help is checked before the positional count, so "foliactl show --help" works
        // without a file or an ID.
        if (parsed->help) {
            write(io.out, QStringLiteral("Uso: foliactl ") + QString::fromUtf8(spec.synopsis) +
                              QLatin1Char('\n'));
            return kOk;
        }
        // A non-negative count must match exactly; a negative one, such as -2 for trash, is a
        // minimum, and the command checks the rest.
        if (spec.positional >= 0 ? parsed->positional.size() != spec.positional
                                 : parsed->positional.size() < -spec.positional)
            return fail(io, kUsage,
                        QStringLiteral("uso: foliactl ") + QString::fromUtf8(spec.synopsis));
        return spec.run(io, *parsed);
    }
    // No entry in the table matched the first word.
    return fail(io, kUsage, QStringLiteral("orden desconocida: %1 (foliactl --help)").arg(name));
}

}  // namespace folia::cli
