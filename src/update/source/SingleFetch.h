#pragma once

#include "download/FetchJob.h"
#include "platform/CancelToken.h"

namespace kaldoria::update {

// Fetches one file of at most `maxBytes` into `path` and waits for it while the user-interface
// thread's events are dispatched. It fetches the files a publish replaces in place (the list and
// its signature), so caches on the way are asked to check with the server (FetchJob::revalidate). An Aborted failure
// when `cancel` was cancelled meanwhile; the target is then gone.
download::DownloadFailure fetchSingleFile(const download::FetchOptions& options, const QString& url,
                                          const QString& path, qint64 maxBytes, const platform::CancelToken& cancel);

} // namespace kaldoria::update
