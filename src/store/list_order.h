#pragma once

#include <QString>
#include <QStringView>

namespace folia {

// The text the document list sorts a column by: letter case and accents do not count, and
// "ñ" comes after every other "n".
QString sortText(QStringView text);

// The list's comparison of two shown texts: negative, zero or positive as sortText(a) is
// before, equal to or after sortText(b). The same comparison sorts in memory and in the
// store (the "folia_list" collation), so both give one order.
int compareListText(QStringView a, QStringView b);

// The same comparison on UTF-8 bytes as the file holds them.
int compareListText(const char* a, int aLength, const char* b, int bLength);

}  // namespace folia
