#include "richtext/pictures.h"

#include <QTextDocument>

namespace folia::rtf {

QTextImageFormat addPicture(QTextDocument*, const Picture&, QSizeF) {
    return {};
}
std::optional<Picture> pictureFromFileData(const QByteArray&) {
    return std::nullopt;
}
void insertPicture(QTextCursor&, const Picture&) {}
Picture pictureFor(const QTextDocument&, const QTextImageFormat&) {
    return {};
}

}  // namespace folia::rtf
