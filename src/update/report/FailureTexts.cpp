/*
 * Builds the failure texts by choosing the configured text or the English default, then putting
 * the number in place of every "%1", or after ": " when there is none. diskFull then replaces "%2"
 * with the free bytes.
 */
#include "update/report/FailureTexts.h"

#include "update/report/ByteSizeText.h"

namespace kaldoria::update {

namespace {

// A configured text without the placeholder still shows the number, after it.
QString withNumber(const QString& text, const QString& number) {
    // For example, a configured "Failed" with the number 3 becomes "Failed: 3".
    if (text.contains(QStringLiteral("%1")))
        return QString(text).replace(QStringLiteral("%1"), number);
    return text + QStringLiteral(": ") + number;
}

} // namespace

QString FailureTexts::filesFailed(const QString& configured, int count) {
    // An empty configured text picks the singular or plural default from the count.
    return withNumber(configured.isEmpty() ? filesFailedDefault(count) : configured, QString::number(count));
}

QString FailureTexts::filesFailedDefault(int count) {
    return count == 1 ? QStringLiteral("%1 file could not be updated.")
                      : QStringLiteral("%1 files could not be updated.");
}

QString FailureTexts::diskFullDefault() {
    return QStringLiteral("The disk is full: %1 needed, %2 free.");
}

QString FailureTexts::diskFull(const QString& configured, qint64 bytesNeeded, qint64 bytesFree) {
    const QString text = configured.isEmpty() ? diskFullDefault() : configured;
    // "%2" is replaced only after "%1" is handled, so a configured text without "%2" shows no free
    // bytes.
    return withNumber(text, byteSizeText(static_cast<double>(bytesNeeded)))
        .replace(QStringLiteral("%2"), byteSizeText(static_cast<double>(bytesFree)));
}

} // namespace kaldoria::update
