// Windows code pages for RTF text: \ansicpg, \fcharset and \cpg name them, \'xx and 8-bit bytes
// are read through them, and the writer's fallbacks go out in code page 1252.
#pragma once

#include <QByteArray>
#include <QString>

namespace folia::rtf::detail {

// The code page a font's \fcharset stands for (the Mac charsets 77-89 too); 0 for "the document's
// code page" (\fcharset1, and values that name none).
int codePageForCharset(int charset);

// The 128 characters of a single-byte code page's upper half (bytes 0x80-0xFF), or nullptr when
// the code page is not a known single-byte one. Known: 437, 850, 874, 1250-1258, and the Mac
// code pages 10000 (Roman), 10004 (Arabic), 10005 (Hebrew), 10006 (Greek), 10007 (Cyrillic),
// 10021 (Thai), 10029 (Central European), 10079 (Icelandic) and 10081 (Turkish).
const char16_t* singleByteTable(int codePage);

// True for the double-byte code pages 932, 936, 949, 950, 1361 and the Mac ones: 10001
// (Japanese), 10002 (Chinese, Big5), 10003 (Korean) and 10008 (Chinese, GB 2312).
bool isDoubleByte(int codePage);
// True when `byte` starts a two-byte character in the double-byte code page.
bool isLeadByte(int codePage, unsigned char byte);
// Decodes one character (one or two bytes) of a double-byte code page; U+FFFD when the system
// cannot convert it.
char32_t decodeDoubleByte(int codePage, const char* bytes, int length);

// The byte for `c` in code page 1252, or 0 when the code page has no such character.
unsigned char toCp1252(char16_t c);

}  // namespace folia::rtf::detail
