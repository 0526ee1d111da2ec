#include <QTextDocument>

#include "richtext/rtf.h"

namespace folia::rtf {

QByteArray writeRtf(const QTextDocument&) {
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0}";
}

}  // namespace folia::rtf
