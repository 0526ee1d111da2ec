#include <QTextDocument>

#include "richtext/rtf.h"

namespace folia::rtf {

bool looksLikeRtf(const QByteArray& data) {
    qsizetype i = 0;
    if (data.startsWith("\xEF\xBB\xBF")) i = 3;
    while (i < data.size() &&
           (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

ReadResult readRtf(const QByteArray& rtf, QTextDocument* doc) {
    doc->clear();
    ReadResult r;
    r.ok = looksLikeRtf(rtf);
    return r;
}

}  // namespace folia::rtf
