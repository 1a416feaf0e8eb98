#include "PackMethod.h"

#include <QFile>

#include <zstd.h>

#include <array>
#include <cmath>

namespace kaldoria::pack {

namespace {

// The sample: this many bytes in all, taken in kSampleParts even parts from the start to the
// end of the file, so that a file whose content changes along its length is judged by all of it.
constexpr qint64 kSampleBytes = 1 << 20;
constexpr qint64 kSampleParts = 8;
// A sample smaller than this is packed strongly whatever it holds: it costs rar nothing.
constexpr qint64 kSmallestSample = 4096;
// zstd at its fastest level, a compressor of the same family as rar's.
constexpr int kSampleLevel = 1;
// Packed to more than this share of its size, a sample does not compress.
constexpr double kStoreAbove = 0.95;
// Packed to more than this share of what the coding of its byte frequencies alone gives,
// a sample has no repeats worth searching for.
constexpr double kRepeatsWorthBelow = 0.8;

// The size a coding of `bytes` by their frequencies alone reaches, as a share of their size.
double frequencyCodedShare(const QByteArray& bytes) {
    std::array<qint64, 256> counts{};
    for (const char c : bytes)
        ++counts[static_cast<unsigned char>(c)];
    double bits = 0;
    for (const qint64 count : counts) {
        if (count > 0) {
            const double p = double(count) / double(bytes.size());
            bits -= p * std::log2(p);
        }
    }
    return bits / 8;
}

QByteArray readSample(QFile& in) {
    const qint64 size = in.size();
    if (size <= kSampleBytes)
        return in.readAll();
    const qint64 part = kSampleBytes / kSampleParts;
    QByteArray sample;
    for (qint64 i = 0; i < kSampleParts; ++i) {
        if (!in.seek(i * (size - part) / (kSampleParts - 1)))
            return {};
        sample += in.read(part);
    }
    return sample;
}

} // namespace

PackMethod choosePackMethod(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return PackMethod::Strong; // rar says what is wrong with the file
    const QByteArray sample = readSample(in);
    if (sample.size() < kSmallestSample)
        return PackMethod::Strong;
    QByteArray packed(qsizetype(ZSTD_compressBound(std::size_t(sample.size()))), Qt::Uninitialized);
    const std::size_t size = ZSTD_compress(packed.data(), std::size_t(packed.size()), sample.constData(),
                                           std::size_t(sample.size()), kSampleLevel);
    if (ZSTD_isError(size))
        return PackMethod::Strong;
    const double share = double(size) / double(sample.size());
    if (share > kStoreAbove)
        return PackMethod::Store;
    return share > kRepeatsWorthBelow * frequencyCodedShare(sample) ? PackMethod::Fast : PackMethod::Strong;
}

QString rarSwitch(PackMethod method) {
    switch (method) {
    case PackMethod::Store:
        return QStringLiteral("-m0");
    case PackMethod::Fast:
        return QStringLiteral("-m1");
    case PackMethod::Strong:
        break;
    }
    return QStringLiteral("-m3");
}

} // namespace kaldoria::pack
