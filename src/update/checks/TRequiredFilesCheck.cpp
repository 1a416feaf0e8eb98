#include "update/checks/TRequiredFilesCheck.h"
#include "update/manifest/ServerLayout.h"

#include "update/checks/ClientFolderIndex.h"
#include "update/checks/FileComparer.h"
#include "update/checks/FileHasher.h"
#include "update/manifest/UpdateListSections.h"

#include "platform/PlantedLinks.h"

#include <QFile>
#include <QFileInfo>

namespace kaldoria::update {

using filelist::TFileItem;
using filelist::TFileList;

namespace {
constexpr int kProgressEveryLines = 10;

} // namespace

void TRequiredFilesCheck::resetOneFileControls() {
    m_s.view.setStepProgress(0, m_s.Required->Count());
}

FilePlan TRequiredFilesCheck::CheckingRequiredFiles() {
    m_s.check.applyFrom(m_s.settings.checkMode, m_s.settings.driveType);
    const QString listPath = m_s.mainPath + QLatin1Char('/') + ServerLayout::list();
    if (QFileInfo::exists(listPath)) {
        readList(listPath);
        if (m_s.cancel.isCancelled())
            return {};
    }
    for (int i = 0; i < m_s.NewFileList->Count(); ++i) {
        const filelist::TFileRecord& r = m_s.NewFileList->GetItemByID(i)->Content;
        if (m_s.Required->GetId(r.Name) < 0)
            m_s.CheckAll->AddItemSimple(r.Name, r.Hash, r.HashPacked, r.Size, r.Date);
    }
    compare();
    FilePlan plan;
    for (int i = 0; i < m_s.Required->Count(); ++i)
        plan.fetch.push_back(m_s.Required->GetItemByID(i)->Content);
    m_s.Required->Clear();
    return plan;
}

void TRequiredFilesCheck::readList(const QString& listPath) {
    m_s.previous->load();
    // The list was read and its file lines loaded when it was fetched.
    QFile::remove(listPath);
    resetOneFileControls();

    const UpdateListSections& sections = m_s.listSections;
    for (const QString& refused : sections.refused)
        m_s.log(QStringLiteral("Refused name outside the client folder: ") + refused);
    const ClientFolderIndex present(m_s.mainPath);
    for (qsizetype i = 0; i < sections.fileLines.size(); ++i) {
        const QString name = UpdateListSections::nameAfterHash(sections.fileLines.at(i));
        if (!present.contains(name)) {
            m_s.Required->AddItemEmpty(name);
            m_missing.insert(filelist::TFileList::KeyOf(name));
            // The previous list never claims a file that is not on disk.
            m_s.previous->forget(name);
        }
        if (i % kProgressEveryLines == 0)
            m_s.view.setStepProgress(static_cast<int>(i), static_cast<int>(sections.fileLines.size()));
    }
    resetOneFileControls();
    for (const QString& name : sections.requiredNames)
        m_s.Required->AddItemEmpty(name);
    for (const QString& name : sections.deleteNames) {
        // A file behind a linked folder is not the client's: it is left alone.
        const QString path = m_s.clientPath(name);
        if (platform::PlantedLinks::passesThroughLink(m_s.mainPath, path))
            m_s.log(QStringLiteral("Refused deletion through a link: ") + name);
        else
            QFile::remove(path);
        // A deleted file is no longer installed: the previous list stops naming it, so that
        // the file is fetched again should a later list bring it back.
        if (!QFileInfo::exists(path))
            m_s.previous->forget(name);
    }
    resetOneFileControls();

    if (m_s.check.checkLevel != 0 && m_s.Required->Count() > 0) {
        std::unique_ptr<TFileList> measured = FileHasher::measure(m_s, *m_s.Required, false);
        if (measured)
            m_s.Required = std::move(measured);
    }
}

void TRequiredFilesCheck::compare() {
    // At levels 1 and 2 the entries carry what the hasher measured; at level 0 nothing is measured.
    const bool measured = m_s.check.checkLevel != 0;
    int i = 0;
    while (i < m_s.Required->Count()) {
        TFileItem* entry = m_s.Required->GetItemByID(i);
        const TFileItem* listed = m_s.NewFileList->GetItemByName(entry->Content.Name);
        if (!listed) {
            // A required name that the list does not describe has no digest, size or date to
            // install it by.
            m_s.log(QStringLiteral("Required file not in the list, skipped: ") + entry->Content.Name);
            m_s.Required->DeleteById(i);
            continue;
        }
        const bool onDisk = !m_missing.contains(TFileList::KeyOf(listed->Content.Name));
        const FileComparer::Verdict verdict =
            FileComparer::check(m_s, measured ? &entry->Content : nullptr, listed->Content, onDisk);
        if (verdict.current) {
            m_s.Required->DeleteById(i);
        } else {
            // The file is installed by the server's record: its digests, its size (which bounds
            // the extraction) and its date.
            entry->Content = listed->Content;
            ++i;
        }
    }
}

} // namespace kaldoria::update
