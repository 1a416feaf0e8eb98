#pragma once

#include <QString>

#include <optional>

namespace kaldoria::platform {

// How far this process has read a file that it holds open: the greatest offset among the
// process's descriptors open on `path`. Follows a reader that a library opened by name,
// without the library's help; descriptors that only read or write at given offsets stay at 0
// and do not count. Nothing when no descriptor of the process is open on the file, or when the
// system does not tell.
std::optional<qint64> readPositionOf(const QString& path);

} // namespace kaldoria::platform
