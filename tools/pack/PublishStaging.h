#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kaldoria::pack {

// The new files of a publication while it is made: each waits beside its place under the
// staging name ("PATH.publishing") and commit() renames them all into place at the end, in
// the order that launchers fetching during a publication can live with (see commit()). A
// publication that fails or is left before commit() removes what it staged, so the folder
// stays as it was.
class PublishStaging {
public:
    PublishStaging() = default;
    ~PublishStaging();
    PublishStaging(const PublishStaging&) = delete;
    PublishStaging& operator=(const PublishStaging&) = delete;

    // Where the new bytes of `target` wait.
    static QString stagedPath(const QString& target);

    // An archive or a chunk index whose new bytes the caller put at stagedPath(target).
    void addFile(const QString& target);
    // Writes the new bytes of an archive or a chunk index; the error message, or empty.
    QString writeFile(const QString& target, const QByteArray& bytes);
    // Writes the new bytes of the signature or a list, which are renamed after every archive
    // and index, in the order they are written here; the error message, or empty.
    QString writeLast(const QString& target, const QByteArray& bytes);

    // Where the bytes `target` will have lie now: staged, or in place when nothing is staged.
    QString current(const QString& target) const;

    // Renames everything into place; the error message, or empty.
    QString commit();

private:
    QStringList m_files;
    QStringList m_last;
};

} // namespace kaldoria::pack
