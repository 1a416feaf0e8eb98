/*
 * Runs one FetchEngine job and blocks the caller while events are dispatched, until the engine's
 * completion callback stores an outcome or the cancel token ends the wait. The outcome is shared
 * under a mutex with the engine's callback, and progress is sent through the event queue; a shared
 * flag keeps progress that is still queued from reaching the caller once the call has returned.
 */
#include "update/source/SingleFetch.h"

#include "download/FetchEngine.h"
#include "platform/EventLoopWait.h"

#include <QCoreApplication>

#include <atomic>
#include <memory>
#include <mutex>

namespace kaldoria::update {

download::DownloadFailure fetchSingleFile(const download::FetchOptions& options, const QString& url,
                                          const QString& path, qint64 maxBytes, const platform::CancelToken& cancel,
                                          const SingleFetchProgress& progress) {
    std::mutex mutex;
    std::optional<download::DownloadFailure> outcome;
    // Progress told by the engine's thread reaches `progress` through the event queue, and only
    // while this call lasts.
    const auto waiting = std::make_shared<std::atomic<bool>>(true);
    download::FetchEngine::ProgressHandler tell;
    if (progress) {
        tell = [waiting, progress](quint64, qint64 received, qint64 length) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [waiting, progress, received, length] {
                    if (*waiting)
                        progress(received, length);
                },
                Qt::QueuedConnection);
        };
    }
    download::FetchEngine engine(options, tell, [&](const download::FetchOutcome& fetched) {
        {
            const std::lock_guard lock(mutex);
            // The failure of the one job is kept as the call's result; the wait's predicate reads
            // it under the same lock.
            outcome = fetched.failure;
        }
        // Wakes the wait below.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    engine.fetch({.id = 0, .url = url, .path = path, .revalidate = true, .maxBytes = maxBytes});
    const platform::WaitOutcome waited = platform::waitWhileDispatching(
        [&] {
            const std::lock_guard lock(mutex);
            return outcome.has_value();
        },
        cancel);
    // The engine is stopped before the flag is cleared, so no new progress is queued after the
    // flag has turned false.
    engine.stop();
    *waiting = false;
    if (waited != platform::WaitOutcome::Done) {
        download::DownloadFailure aborted;
        aborted.kind = download::DownloadFailure::Kind::Aborted;
        aborted.message = QStringLiteral("terminate request");
        return aborted;
    }
    // Only reached when the wait ended Done, which needs the outcome to be set.
    return *outcome;
}

} // namespace kaldoria::update
