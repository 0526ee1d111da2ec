// What a document's row in Notes holds, and the one way from a document's values to it.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "store/records.h"

namespace folia {

// A document as its row in Notes keeps it, each field named as the records name the same
// column (records.h): nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nColor, nNote.
struct StoredNote {
    QString title;
    QString created;
    QString updated;
    QString priority;
    qint64 icon = 1;  // wide enough for any value a file holds (the schema keeps it 16-bit)
    QString color;    // the decimal text of a 0x00BBGGRR colour
    QString body;     // RTF; the empty text for none
};

// A colour (0x00BBGGRR, red in the low byte) as the file stores it, and back: the decimal
// text of a value from 0 to 0xFFFFFF; nullopt for any other text.
QString storedColor(qint32 bgr);
std::optional<qint32> colorFromStored(QStringView text);

// The values of a new or changed document as they are stored: every text as given (the
// schema and the rules judge them), the colour as its decimal text.
StoredNote storedNote(const DocumentValues& values);

}  // namespace folia
