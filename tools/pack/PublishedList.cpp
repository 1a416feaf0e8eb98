/*
 * Loads the file section of a published list into a TFileList and treats a missing list as an
 * empty one.
 */
#include "PublishedList.h"

#include "update/manifest/UpdateListSections.h"

#include <QFileInfo>

namespace kaldoria::pack {

std::unique_ptr<filelist::TFileList> readPublishedList(const QString& listPath, QString& error) {
    auto list = std::make_unique<filelist::TFileList>(true);
    if (!QFileInfo::exists(listPath))
        return list;
    QFile file(listPath);
    // The file is opened only to report why it cannot be read, since readLines is given just the
    // path.
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(listPath, file.errorString());
        return nullptr;
    }
    file.close();
    const update::UpdateListSections sections =
        update::UpdateListSections::split(update::UpdateListSections::readLines(listPath));
    // Only the file lines are loaded; the other sections are dropped.
    if (const filelist::Status read = list->LoadFromStrings(sections.fileLines); !read.ok()) {
        error = QStringLiteral("%1: %2").arg(listPath, read.message());
        return nullptr;
    }
    return list;
}

} // namespace kaldoria::pack
