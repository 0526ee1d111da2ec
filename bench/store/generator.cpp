/*
 * Builds a benchmark document file. DocumentStore creates and opens it, then every table, virtual
 * table and index besides five named objects is dropped and user_version is set to 1. Groups are
 * then added through the store, and documents are inserted straight into Notes with one prepared
 * statement, all inside a single transaction. Titles, dates, priorities, icons, colours and RTF
 * bodies come from a Rng seeded by the options, so equal options give equal content with the same
 * standard library. generateDatabase returns an empty string on success and an error message
 * otherwise.
 */
#include "generator.h"

#include <sqlite3.h>

#include <QStringList>
#include <random>

#include "store/document_store.h"
#include "store/document_store_testing.h"

namespace folia::bench {
namespace {

// Sixteen names. Groups past the sixteenth reuse one with their number appended, e.g. group 17 is
// "Casa 17".
const QStringList kGroupNames{
    "Trabajo", "Casa",   "Recetas", "Viajes", "Proyectos", "Facturas",    "Lecturas",  "Clases",
    "Salud",   "Jardín", "Música",  "Coche",  "Familia",   "Informática", "Reuniones", "Ideas"};

// A title is a start, a space and an end, sometimes followed by a number, then cut to 50
// characters.
const QStringList kTitleStarts{"Lista de la compra",
                               "Ideas para el proyecto",
                               "Reunión con",
                               "Informe de",
                               "Presupuesto de",
                               "Notas de clase:",
                               "Receta de",
                               "Resumen del libro",
                               "Viaje a",
                               "Tareas pendientes de",
                               "Llamada con",
                               "Acta de la reunión de",
                               "Borrador para",
                               "Plan de estudio de",
                               "Cita médica con",
                               "Revisión del coche en",
                               "Cumpleaños de",
                               "Contraseñas del router de",
                               "Datos de INFORMÁTICA de",
                               "Pedido a"};
const QStringList kTitleEnds{"María",
                             "la oficina",
                             "Sevilla",
                             "marzo",
                             "Ángel",
                             "la comunidad",
                             "José Luis",
                             "matemáticas",
                             "paella valenciana",
                             "Cien años de soledad",
                             "Galicia",
                             "enero",
                             "Lucía",
                             "la biblioteca",
                             "Begoña",
                             "otoño",
                             "Nuñez",
                             "la ferretería",
                             "Zaragoza",
                             "Íñigo"};
// "Normal" fills three of the seven entries, so pick returns it about three times in seven.
const QStringList kPriorities{
    "Normal", "Normal", "Normal", "Alta", "Sobre lo Normal", "Debajo de lo Normal", "Baja"};
// These words are already RTF with hex escapes, so sentence output goes into a body without
// further escaping.
const QStringList kWords{
    "reuni\\'f3n",   "equipo",      "proyecto",    "documento",  "revisar",      "enviar",
    "ma\\'f1ana",    "presupuesto", "cliente",     "factura",    "informe",      "semana",
    "pendiente",     "importante",  "llamar",      "comprar",    "pan",          "leche",
    "tomates",       "aceite",      "caf\\'e9",    "az\\'facar", "art\\'edculo", "tel\\'e9fono",
    "direcci\\'f3n", "correo",      "jard\\'edn",  "m\\'fasica", "recordar",     "preparar",
    "calendario",    "n\\'famero",  "espa\\'f1ol", "coraz\\'f3n"};

// A seeded std::mt19937 with two helpers, used by every random choice in generateDatabase and
// body.
class Rng {
public:
    explicit Rng(unsigned seed) : g_(seed) {}
    // Uniform over 0 to n - 1; n must be at least 1. The call sites keep this: o.documents - i is
    // at least 1 inside the loop, and o.groups - 1 is used only when groups is above 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(g_); }
    template <typename T>
    const T& pick(const QList<T>& list) {
        return list[below(int(list.size()))];
    }

private:
    std::mt19937 g_;
};

// Turns minutes counted from 1 January 2019 into "dd/mm/yyyy hh:mm". Example: 85,050 minutes is 59
// days, 1 hour and 30 minutes. 2019 has 365 days; January takes 31, leaving 28, and February's 28
// leave 0, so the result is "01/03/2019 01:30". 525,600 minutes gives "01/01/2020 00:00".
QString formatStamp(int minutes) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int days = minutes / (24 * 60);
    const int hour = (minutes / 60) % 24;
    const int minute = minutes % 60;
    int year = 2019;
    for (;;) {
        // Years divisible by 4 get 366 days.
        const int len = (year % 4 == 0) ? 366 : 365;
        if (days < len) break;
        days -= len;
        ++year;
    }
    int month = 0;
    for (;; ++month) {
        // February gets its 29th day in those same years.
        const int len = kDays[month] + ((month == 1 && year % 4 == 0) ? 1 : 0);
        if (days < len) break;
        days -= len;
    }
    // Days and months are counted from 0 above, hence the + 1.
    return QString::asprintf("%02d/%02d/%04d %02d:%02d", days + 1, month + 1, year, hour, minute);
}

// Words are joined by single spaces with no trailing space; words = 0 gives an empty string.
QString sentence(Rng& r, int words) {
    QString s;
    for (int i = 0; i < words; ++i) {
        if (i) s += QLatin1Char(' ');
        s += r.pick(kWords);
    }
    return s;
}

// About 2 KB of RTF as the program writes it: font and colour tables, bold, colours, a
// bulleted list, accented letters escaped.
QString body(Rng& r, const QString& title) {
    // The colour table starts with an empty entry, so \cf1 to \cf3 select the three listed colours
    // and \cf0 returns to the default.
    QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
        "{\\f1\\froman\\fcharset0 Times New Roman;}{\\f2\\fnil\\fcharset2 Symbol;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;}\r\n"
        "\\viewkind4\\uc1\\pard\\lang3082\\f0\\fs20 ");
    // ASCII characters are copied; any other character becomes \' followed by its code in hex,
    // padded to two digits, e.g. é (0xE9) becomes \'e9.
    QString escapedTitle;
    for (const QChar c : title) {
        if (c.unicode() < 0x80)
            escapedTitle += c;
        else
            escapedTitle += QStringLiteral("\\'%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    rtf += QStringLiteral("\\b ") + escapedTitle + QStringLiteral("\\b0\\par\r\n");
    // Runs until the text reaches 1700 characters. Each pass adds a coloured six-word sentence (1
    // in 4), three bold words (1 in 4) or eight plain words (2 in 4), and about one pass in three
    // ends a paragraph.
    while (rtf.size() < 1700) {
        switch (r.below(4)) {
            case 0:
                rtf += QStringLiteral("\\cf%1 ").arg(1 + r.below(3)) + sentence(r, 6) +
                       QStringLiteral("\\cf0 ");
                break;
            case 1:
                rtf += QStringLiteral("\\b ") + sentence(r, 3) + QStringLiteral("\\b0 ");
                break;
            default:
                rtf += sentence(r, 8) + QLatin1Char(' ');
        }
        if (r.below(3) == 0) rtf += QStringLiteral("\\par\r\n");
    }
    rtf += QStringLiteral("\\par\r\n");
    // Three bulleted items with a hanging indent follow, then one italic line closes the body,
    // bringing it to about 2 KB.
    for (int i = 0; i < 3; ++i)
        rtf +=
            QStringLiteral(
                "\\pard{\\pntext\\f2\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'b7}}"
                "\\fi-720\\li720 ") +
            sentence(r, 4) + QStringLiteral("\\par\r\n");
    rtf += QStringLiteral("\\pard\\i ") + sentence(r, 5) + QStringLiteral("\\i0\\par\r\n}\r\n");
    return rtf;
}

}  // namespace

// Rejects fewer than one group or a negative document count before touching the file.
QString generateDatabase(const QString& path, const GeneratorOptions& o) {
    if (o.groups < 1 || o.documents < 0) return QStringLiteral("tamaño no válido");
    const StoreResult<> created = DocumentStore::createFile(path);
    if (!created) return created.error();
    DocumentStore db;
    if (const StoreResult<> opened = db.open(path); !opened) return opened.error();
    // The raw connection of the opened store, used for the schema drops and the bulk insert.
    sqlite3* handle = DocumentStoreTesting::connection(db);
    Rng r(o.seed);
    // A bulk load into a file of the first schema: what later versions added (the text and title
    // indexes, the trash, the list's sort indexes) is dropped here and built once by the first
    // open, as for any older file, rather than row by row.
    {
        // The names are collected first and dropped only after the SELECT is finalized, so the
        // schema is not changed while it is being read. Virtual tables sort first; dropping one
        // also removes its shadow tables, which the IF EXISTS then skips.
        QList<QByteArray> drops;
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(handle,
                           "SELECT type, name FROM sqlite_schema WHERE name NOT IN ('admin', "
                           "'Groups', 'Notes', 'NotesByGroup', 'NotesList') AND name NOT LIKE "
                           "'sqlite_%' AND (type = 'index' OR sql LIKE 'CREATE TABLE%' OR sql "
                           "LIKE 'CREATE VIRTUAL TABLE%') ORDER BY sql LIKE 'CREATE VIRTUAL%' DESC",
                           -1, &q, nullptr);
        while (sqlite3_step(q) == SQLITE_ROW)
            drops << "DROP " + QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))) +
                         " IF EXISTS \"" +
                         QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(q, 1))) + "\"";
        sqlite3_finalize(q);
        for (const QByteArray& drop : drops)
            if (sqlite3_exec(handle, drop.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                return QString::fromUtf8(sqlite3_errmsg(handle));
        // A negative cache_size is in KiB: 262,144 KiB is a 256 MiB page cache for the bulk load.
        sqlite3_exec(handle, "PRAGMA user_version = 1; PRAGMA cache_size = -262144", nullptr,
                     nullptr, nullptr);
    }
    // Groups and documents go into one transaction, committed once at the end.
    sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
    QList<qint32> groupIds;
    // The first group gets the first name and receives the large share of documents below.
    for (int g = 0; g < o.groups; ++g) {
        const QString name =
            g < kGroupNames.size()
                ? kGroupNames[g]
                : QStringLiteral("%1 %2").arg(kGroupNames[g % kGroupNames.size()]).arg(g);
        const StoreResult<qint32> id = db.addGroup(name);
        if (!id) return id.error();
        groupIds << *id;
    }
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(handle,
                           "INSERT INTO Notes (nNoteTitle, nGroupID, nPriority, nIcon, nAddDate, "
                           "nLastUpdate, nColor, nNote) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                           -1, &insert, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(handle));
    // The large group's documents are spread through the file, as they would be when written
    // over the years: each document goes there with the chance that is left.
    int largeLeft = o.groups > 1 ? std::min(o.largeGroup, o.documents) : o.documents;
    for (int i = 0; i < o.documents; ++i) {
        qint32 group;
        // Selection sampling: document i joins the large group with chance largeLeft / (documents
        // - i). With 100,000 documents and 10,000 large, the first has a 10% chance. Once
        // largeLeft equals the documents left, every remaining one joins, so exactly largeLeft
        // documents land there.
        if (o.groups == 1 || r.below(o.documents - i) < largeLeft) {
            group = groupIds.first();
            --largeLeft;
        } else {
            // The other documents spread evenly over groups 1 to groups - 1.
            group = groupIds[1 + r.below(o.groups - 1)];
        }
        DocumentValues v;
        v.title = r.pick(kTitleStarts) + QLatin1Char(' ') + r.pick(kTitleEnds);
        if (r.below(4) == 0) v.title += QStringLiteral(" %1").arg(r.below(2030));
        // Titles are cut at 50 characters, after the optional number.
        v.title = v.title.left(50);
        // Minutes since 1/1/2019, up to the end of 2026.
        const int minutes = r.below(8 * 365 * 24 * 60);
        // 8 * 365 * 24 * 60 = 4,204,800 possible minutes.
        v.created = formatStamp(minutes);
        // Three times in five the update time equals the creation time; otherwise it falls up to
        // 90 days later.
        v.updated = r.below(5) < 3 ? v.created : formatStamp(minutes + r.below(60 * 24 * 90));
        v.priority = r.pick(kPriorities);
        // Icons run from 1 to 24; a quarter of the documents get a random 24-bit colour and the
        // rest 0.
        v.icon = qint16(1 + r.below(24));
        v.color = r.below(4) == 0 ? (r.below(0x1000000)) : 0;
        v.body = body(r, v.title);
        // Straight into the first schema's table: the values are valid by construction.
        const auto bind = [&](int i, const QString& text) {
            const QByteArray u = text.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, since u is freed when the lambda
            // returns.
            sqlite3_bind_text(insert, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        };
        bind(1, v.title);
        sqlite3_bind_int(insert, 2, group);
        bind(3, v.priority);
        sqlite3_bind_int(insert, 4, v.icon);
        bind(5, v.created);
        bind(6, v.updated);
        // The colour is stored as decimal text.
        bind(7, QString::number(v.color));
        bind(8, v.body);
        const int rc = sqlite3_step(insert);
        // The reset comes before the check, so the statement is ready for the next row; on failure
        // it is finalized and the transaction rolled back.
        sqlite3_reset(insert);
        if (rc != SQLITE_DONE) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(handle));
            sqlite3_finalize(insert);
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
            return why;
        }
    }
    sqlite3_finalize(insert);
    // A failed commit returns its message without closing the store here.
    if (sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(handle));
    // The file is closed before returning.
    db.close();
    return {};
}

}  // namespace folia::bench
