/*
 * Keeps the launcher's record of installed files as a TFileList stored in the work folder, with a
 * flag for whether it changed since it was last read or written. load fills the list from disk,
 * and record, forget and keepOnly edit it in memory and raise the flag. save and saveIfChanged
 * write it back and clear the flag.
 */
#include "update/previous/PreviousList.h"

#include <QFileInfo>

namespace kaldoria::update {

PreviousList::PreviousList(const QString& workFolder)
    : m_path(workFolder + QLatin1Char('/') + QLatin1String(kFileName)) {}

void PreviousList::load() {
    // A missing file leaves the list as constructed. The flag is cleared either way, so a fresh
    // record is not written until something is recorded.
    if (QFileInfo::exists(m_path))
        m_list.LoadFromFile(m_path);
    m_changed = false;
}

void PreviousList::saveIfChanged() {
    if (m_changed)
        save();
}

void PreviousList::save() {
    m_list.SaveToFile(m_path);
    m_changed = false;
}

const filelist::TFileRecord* PreviousList::find(const QString& name) const {
    const filelist::TFileItem* item = m_list.GetItemByName(name);
    return item ? &item->Content : nullptr;
}

void PreviousList::record(const filelist::TFileRecord& record) {
    if (filelist::TFileItem* existing = m_list.GetItemByName(record.Name))
        existing->Content = record;
    else
        m_list.AddItemSimple(record.Name, record.Hash, record.HashPacked, record.Size, record.Date);
    m_changed = true;
}

void PreviousList::forget(const QString& name) {
    const int recorded = m_list.GetId(name);
    if (recorded < 0)
        return;
    m_list.DeleteById(recorded);
    m_changed = true;
}

void PreviousList::keepOnly(const filelist::TFileList& listed) {
    // Walks from the last id down, so each deletion touches only ids already visited.
    for (int i = m_list.Count() - 1; i >= 0; --i) {
        if (listed.GetId(m_list.GetItemByID(i)->Content.Name) < 0) {
            m_list.DeleteById(i);
            m_changed = true;
        }
    }
}

} // namespace kaldoria::update
