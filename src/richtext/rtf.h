// RTF reader and writer for QTextDocument.
//
// Every document body is stored as RTF. These functions are the only way the program turns
// bytes into a QTextDocument and back; they never show anything and never throw. They need a
// QGuiApplication (fonts), which may run on the "offscreen" platform; reading the text alone
// (readRtfText) does not.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextDocument;

namespace folia::rtf {

struct ReadResult {
    // false: the input is not RTF at all (no "{\rtf" header); the document is then left empty.
    // Damaged RTF still reads as ok = true with what could be kept, and warnings saying what
    // was repaired or dropped.
    bool ok = false;
    QStringList warnings;
};

// True when the bytes start (after an optional UTF-8 byte-order mark and white space) with
// "{\rtf".
bool looksLikeRtf(const QByteArray& data);

// What a reading is for.
struct ReadOptions {
    // false: only the text is wanted (searching, indexing). Each picture is still its one
    // character (U+FFFC), so the text is the same, yet no picture is decoded or drawn, no
    // drawing helper is started and the document gets no picture resources.
    bool pictures = true;
};

// Replaces the content of `doc` with the RTF document in `rtf`. Pictures are decoded into the
// document's resources (see pictures.h) unless `options` says otherwise; undo history is not
// recorded. Any input is safe: the reader never crashes, hangs or allocates more than a small
// multiple of the input.
ReadResult readRtf(const QByteArray& rtf, QTextDocument* doc, const ReadOptions& options = {});

// The text of the RTF document in `rtf` as toPlainText (convert.h) gives it for the document
// readRtf makes, character for character, without making one: no picture is decoded and no
// font is needed, so it runs without a QGuiApplication. The text is empty when the bytes are
// not RTF (ok = false).
ReadResult readRtfText(const QByteArray& rtf, QString* text);

// Writes `doc` as RTF ("{\rtf1\ansi\ansicpg1252\deff0 ..."): 7-bit output, every character
// outside ASCII as \'xx (code page 1252) or \uN with a fallback, font and colour tables,
// character and paragraph formatting, lists, tables, links and pictures (PNG, or the original
// JPEG bytes) with their shown size.
QByteArray writeRtf(const QTextDocument& doc);

}  // namespace folia::rtf
