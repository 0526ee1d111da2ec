// What the program and the folia-metafile helper say to each other through the helper's
// standard input and output. All numbers are 32-bit little-endian.
//
//   request:  "FMQ1", kind (1 WMF, 2 EMF), width, height, byte count, the metafile's bytes
//   answer:   "FMA1", status (0 drawn, 1 not), width, height, then when drawn
//             width * height pixels (QImage::Format_ARGB32_Premultiplied, row after row),
//             else a byte count and a short UTF-8 reason
//
// The helper answers the requests one after another until its input ends.
#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cstring>

namespace folia::rtf::detail::protocol {

constexpr char kRequestMagic[4] = {'F', 'M', 'Q', '1'};
constexpr char kAnswerMagic[4] = {'F', 'M', 'A', '1'};
constexpr int kHeaderBytes = 20;
constexpr quint32 kMaxReasonBytes = 1000;

struct Header {
    char magic[4] = {};
    quint32 a = 0;  // request: kind; answer: status
    quint32 width = 0;
    quint32 height = 0;
    quint32 count = 0;  // request: byte count; answer: unused (0)
};

inline QByteArray encode(const char (&magic)[4], quint32 a, quint32 width, quint32 height,
                         quint32 count) {
    QByteArray out(kHeaderBytes, '\0');
    std::memcpy(out.data(), magic, 4);
    qToLittleEndian<quint32>(a, out.data() + 4);
    qToLittleEndian<quint32>(width, out.data() + 8);
    qToLittleEndian<quint32>(height, out.data() + 12);
    qToLittleEndian<quint32>(count, out.data() + 16);
    return out;
}

inline Header decode(const char* bytes) {
    Header h;
    std::memcpy(h.magic, bytes, 4);
    h.a = qFromLittleEndian<quint32>(bytes + 4);
    h.width = qFromLittleEndian<quint32>(bytes + 8);
    h.height = qFromLittleEndian<quint32>(bytes + 12);
    h.count = qFromLittleEndian<quint32>(bytes + 16);
    return h;
}

inline bool hasMagic(const Header& h, const char (&magic)[4]) {
    return std::memcmp(h.magic, magic, 4) == 0;
}

}  // namespace folia::rtf::detail::protocol
