#include "net/PathSegments.h"

#include <QByteArrayView>

#include <algorithm>

namespace kaldoria::net {

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// What a URL's path may carry unencoded (RFC 3986: unreserved, sub-delimiters, ":", "@" and the
// separator), and the backslash that the client turns into the separator.
bool mayStandInPath(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           QByteArrayView("-._~!$&'()*+,;=:@/\\").contains(c);
}

} // namespace

QString encodePathSegments(const QString& relativePath) {
    QString path = relativePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Qt leaves exactly the unreserved characters alone and writes upper-case digits; the
    // separator is excluded so that it stays one.
    return QString::fromLatin1(path.toUtf8().toPercentEncoding("/"));
}

QString encodeAddressPath(const QString& address) {
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return address;
    qsizetype end = address.size();
    for (const QChar stop : {u'?', u'#'}) {
        const qsizetype at = address.indexOf(stop, scheme + 3);
        if (at >= 0)
            end = std::min(end, at);
    }
    const qsizetype start = address.indexOf(u'/', scheme + 3);
    if (start < 0 || start >= end)
        return address;
    const QByteArray path = address.sliced(start, end - start).toUtf8();
    QByteArray sent;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char c = path[i];
        const bool escape = c == '%' && i + 2 < path.size() && isHexDigit(path[i + 1]) && isHexDigit(path[i + 2]);
        if (escape || mayStandInPath(c)) {
            sent += c;
            continue;
        }
        static constexpr char kDigits[] = "0123456789ABCDEF";
        const auto byte = uchar(c);
        sent += '%';
        sent += kDigits[byte >> 4];
        sent += kDigits[byte & 0xF];
    }
    return address.left(start) + QString::fromLatin1(sent) + address.sliced(end);
}

} // namespace kaldoria::net
