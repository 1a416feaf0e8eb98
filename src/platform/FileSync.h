#pragma once

#include <QSaveFile>
#include <QString>

namespace kaldoria::platform {

// Flushes a file's data to the disk (fsync), so that a rename that follows can never make a
// name point at a file whose bytes were lost in a crash. False when the file cannot be
// opened or flushed.
bool syncFile(const QString& path);

// Renames `temporary` over `target`, giving it first the permissions of a program file it
// replaces, so that the program stays executable throughout. With `former`, the name of the
// file under another spelling (another letter case), `temporary` is renamed over `former`
// and that name then becomes `target`: the old file stays until the new one takes its place,
// and no copy under the old spelling is left beside it. The system's reason when a rename
// fails (`temporary` is then left as it is, unless only the second rename failed), nothing
// when it succeeds.
QString replaceFile(const QString& temporary, const QString& target, const QString& former = {});

// Commits `file` (QSaveFile renames its temporary file over the target) once what was
// written has reached the disk, so that a crash leaves the target either old or new and
// whole. On any failure the temporary file is removed and the target stays as it was.
bool commitToDisk(QSaveFile& file);

// True when `path` is a regular file (not a link) that holds exactly `bytes`: a writer of a file
// that every run saves skips the rewrite and its wait for the disk when nothing changed.
bool holdsExactly(const QString& path, const QByteArray& bytes);

} // namespace kaldoria::platform
