#pragma once

#include "download/FetchJob.h"
#include "platform/CancelToken.h"

#include <functional>

namespace kaldoria::update {

// Bytes received of the file and its length (-1 while unknown), told on the user-interface thread.
using SingleFetchProgress = std::function<void(qint64 received, qint64 length)>;

// Fetches one file of at most `maxBytes` into `path` and waits for it while the user-interface
// thread's events are dispatched, telling `progress` as the bytes arrive. It fetches the files a
// publish replaces in place (the list and its signature), so caches on the way are asked to
// check with the server (FetchJob::revalidate). An Aborted failure
// when `cancel` was cancelled meanwhile; the target is then gone.
download::DownloadFailure fetchSingleFile(const download::FetchOptions& options, const QString& url,
                                          const QString& path, qint64 maxBytes, const platform::CancelToken& cancel,
                                          const SingleFetchProgress& progress = {});

} // namespace kaldoria::update
