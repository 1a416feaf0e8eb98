#include "ArchiveStart.h"

#include <optional>

namespace kaldoria::unpack {

namespace {

const QByteArray kRar5Signature = QByteArrayLiteral("Rar!\x1A\x07\x01\x00");
constexpr quint64 kMainHeader = 1;
constexpr quint64 kExtraAreaFlag = 0x0001;

// Reads a RAR 5 variable-length integer (seven bits a byte, lowest first) at `at`, which moves
// past it; nothing when it runs past the bytes or past ten bytes.
std::optional<quint64> readNumber(const QByteArray& bytes, qsizetype& at) {
    quint64 value = 0;
    for (int shift = 0; shift < 70 && at < bytes.size(); shift += 7) {
        const auto byte = quint8(bytes[at++]);
        value |= quint64(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            return value;
    }
    return std::nullopt;
}

} // namespace

bool ArchiveStart::readsFromItsStartOnly(const QByteArray& start) {
    if (!start.startsWith(kRar5Signature))
        return false;
    qsizetype at = kRar5Signature.size() + 4; // past the header's CRC32
    const std::optional<quint64> size = readNumber(start, at);
    const std::optional<quint64> type = readNumber(start, at);
    const std::optional<quint64> flags = readNumber(start, at);
    return size && type == kMainHeader && flags && (*flags & kExtraAreaFlag) == 0;
}

} // namespace kaldoria::unpack
