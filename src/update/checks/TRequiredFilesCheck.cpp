#include "update/checks/TRequiredFilesCheck.h"

#include "update/checks/ClientFolderIndex.h"
#include "update/checks/FileComparer.h"
#include "update/checks/FileHasher.h"
#include "update/manifest/ServerLayout.h"

#include "filelist/TMD5.h"
#include "filelist/TMHOneThread.h"
#include "platform/FileTimes.h"
#include "platform/PlantedLinks.h"

#include <QFile>
#include <QFileInfo>

namespace kaldoria::update {

using filelist::TFileItem;
using filelist::TFileList;

namespace {
constexpr int kProgressEveryFiles = 10;

// The entry of a file differs from the one it was installed by: its content, its size or its
// date. A new archive of the same content (a publish that packed everything again) changes
// nothing on disk; only when the list gives no digest of the content does the archive's
// digest stand for it.
bool entryChanged(const filelist::TFileRecord& installed, const filelist::TFileRecord& listed) {
    const bool contentDigestGiven = listed.Hash != filelist::ZeroDigest();
    return installed.Hash != listed.Hash || installed.Size != listed.Size || installed.Date != listed.Date ||
           (!contentDigestGiven && installed.HashPacked != listed.HashPacked);
}

std::unique_ptr<TFileList> listFor(const RunContext& run) {
    auto list = std::make_unique<TFileList>(true);
    list->setCancelToken(run.cancel);
    return list;
}

} // namespace

TRequiredFilesCheck::TRequiredFilesCheck(const RunContext& run, const Manifest& manifest, PreviousList& previous)
    : m_run(run), m_manifest(manifest), m_previous(previous), m_required(listFor(run)) {}

void TRequiredFilesCheck::resetOneFileControls() {
    m_run.view.setStepProgress(0, m_required->Count());
}

TRequiredFilesCheck::Found TRequiredFilesCheck::CheckingRequiredFiles() {
    Found found{.plan = {}, .unchecked = listFor(m_run)};
    const QString listPath = m_run.inputs.mainPath + QLatin1Char('/') + ServerLayout::list();
    if (QFileInfo::exists(listPath)) {
        readList(listPath);
        if (m_run.cancel.isCancelled())
            return found;
    }
    QSet<QString> changed;
    for (const filelist::TFileRecord& record : m_changed)
        changed.insert(TFileList::KeyOf(record.Name));
    const TFileList& files = *m_manifest.files;
    for (int i = 0; i < files.Count(); ++i) {
        const filelist::TFileRecord& r = files.GetItemByID(i)->Content;
        if (m_required->GetId(r.Name) < 0 && !changed.contains(TFileList::KeyOf(r.Name)))
            found.unchecked->AddItemSimple(r.Name, r.Hash, r.HashPacked, r.Size, r.Date);
    }
    compare();
    for (int i = 0; i < m_required->Count(); ++i)
        found.plan.fetch.push_back(m_required->GetItemByID(i)->Content);
    found.plan.fetch.insert(found.plan.fetch.end(), m_changed.begin(), m_changed.end());
    found.plan.unlisted = m_unlisted;
    return found;
}

void TRequiredFilesCheck::readList(const QString& listPath) {
    const UpdateInputs& in = m_run.inputs;
    m_previous.load();
    forgetOwnRecordUnlessInPlace();
    // The list was read and its file lines loaded when it was fetched.
    QFile::remove(listPath);
    resetOneFileControls();

    const UpdateListSections& sections = m_manifest.sections;
    for (const QString& refused : sections.refused)
        m_run.log(QStringLiteral("Refused name outside the client folder: ") + refused);
    const ClientFolderIndex present(in.mainPath);
    const TFileList& files = *m_manifest.files;
    for (int i = 0; i < files.Count(); ++i) {
        const QString& name = files.GetItemByID(i)->Content.Name;
        if (!present.contains(name)) {
            m_required->AddItemEmpty(name);
            m_missing.insert(TFileList::KeyOf(name));
            // The previous list never claims a file that is not on disk.
            m_previous.forget(name);
        }
        if (i % kProgressEveryFiles == 0)
            m_run.view.setStepProgress(i, files.Count());
    }
    resetOneFileControls();
    for (const QString& name : sections.requiredNames)
        m_required->AddItemEmpty(name);
    for (const QString& name : sections.deleteNames) {
        // A file behind a linked folder is not the client's: it is left alone.
        const QString path = in.clientPath(name);
        if (platform::PlantedLinks::passesThroughLink(in.mainPath, path))
            m_run.log(QStringLiteral("Refused deletion through a link: ") + name);
        else
            QFile::remove(path);
        // A deleted file is no longer installed: the previous list stops naming it, so that
        // the file is fetched again should a later list bring it back.
        if (!QFileInfo::exists(path))
            m_previous.forget(name);
    }
    findChangedSinceInstalled();
    resetOneFileControls();

    if (in.check.checkLevel != 0 && m_required->Count() > 0) {
        std::unique_ptr<TFileList> measured = FileHasher::measure(m_run, *m_required, false);
        if (measured)
            m_required = std::move(measured);
    }
}

bool TRequiredFilesCheck::ownProgramMatches(const filelist::TFileRecord& recorded) const {
    const QString& program = m_run.inputs.ownProgramPath;
    // An install gives the program the record's date: its size and date tell without reading
    // the whole program at every start; only a record without a date needs the digest.
    if (recorded.Date != 0) {
        const filelist::TMHMeasurement found = filelist::TMHOneThread::measure(program, false);
        return found.size == recorded.Size && found.date == platform::dateAsStored(recorded.Date);
    }
    return recorded.Hash.compare(filelist::GetFileMD5(program).digest, Qt::CaseInsensitive) == 0;
}

void TRequiredFilesCheck::forgetOwnRecordUnlessInPlace() {
    // A self-update cut short between recording the new program and putting it in place leaves
    // a record of a program that is not there; the lightest check trusts the record, so it must
    // describe the program file on disk.
    const QString name = QLatin1Char('\\') + m_run.inputs.ownProgramName();
    const filelist::TFileRecord* recorded = m_previous.find(name);
    if (recorded && !ownProgramMatches(*recorded)) {
        m_run.log(QStringLiteral("The previous list's record of the launcher does not match its program file"));
        m_previous.forget(name);
    }
}

void TRequiredFilesCheck::findChangedSinceInstalled() {
    const TFileList& files = *m_manifest.files;
    for (int i = 0; i < files.Count(); ++i) {
        const filelist::TFileRecord& listed = files.GetItemByID(i)->Content;
        const filelist::TFileRecord* installed = m_previous.find(listed.Name);
        if (installed && entryChanged(*installed, listed) && m_required->GetId(listed.Name) < 0) {
            m_run.log(QStringLiteral("Changed on the server since it was installed: ") + listed.Name);
            m_changed.push_back(listed);
        }
    }
}

void TRequiredFilesCheck::compare() {
    // At levels 1 and 2 the entries carry what the hasher measured; at level 0 nothing is measured.
    const bool measured = m_run.inputs.check.checkLevel != 0;
    int i = 0;
    while (i < m_required->Count()) {
        TFileItem* entry = m_required->GetItemByID(i);
        const TFileItem* listed = m_manifest.files->GetItemByName(entry->Content.Name);
        if (!listed) {
            m_unlisted << entry->Content.Name;
            m_required->DeleteById(i);
            continue;
        }
        const bool onDisk = !m_missing.contains(TFileList::KeyOf(listed->Content.Name));
        const FileComparer::Verdict verdict = FileComparer::check(
            m_run.inputs, m_previous, measured ? &entry->Content : nullptr, listed->Content, onDisk);
        if (verdict.current) {
            m_required->DeleteById(i);
        } else {
            // The file is installed by the server's record: its digests, its size (which bounds
            // the extraction) and its date.
            entry->Content = listed->Content;
            ++i;
        }
    }
}

} // namespace kaldoria::update
