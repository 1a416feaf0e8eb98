#pragma once

#include "filelist/TFileList.h"
#include "filelist/TFileRecord.h"
#include "platform/CancelToken.h"

#include <QString>

namespace kaldoria::update {

// The record of every client file this launcher installed, "updater/OldList.lst": what the
// lightest check level trusts, and what tells the other levels that a file is the listed one.
// It names a file only while that file is on disk as recorded. Used on the user-interface
// thread only.
class PreviousList {
public:
    static constexpr const char* kFileName = "OldList.lst";

    // The record kept in `workFolder`; empty until load().
    explicit PreviousList(const QString& workFolder);

    void setCancelToken(platform::CancelToken cancel) { m_list.setCancelToken(std::move(cancel)); }

    // Reads the record from its file, when there is one.
    void load();
    // Writes the record through a temporary file renamed over the old one, when it changed
    // since it was read or last saved.
    void saveIfChanged();
    // Writes the record whatever changed (the file may not exist yet).
    void save();

    // The record of the file named `name`; null when the launcher did not install it.
    const filelist::TFileRecord* find(const QString& name) const;
    // Records `record`, over an entry of the same name or as a new one.
    void record(const filelist::TFileRecord& record);
    // The file `name` is no longer as recorded (deleted, missing): the record stops naming it.
    void forget(const QString& name);
    // Forgets every file that `listed` does not name.
    void keepOnly(const filelist::TFileList& listed);

    int count() const { return m_list.Count(); }
    const filelist::TFileRecord& at(int id) const { return m_list.GetItemByID(id)->Content; }

private:
    QString m_path;
    filelist::TFileList m_list{true};
    bool m_changed = false;
};

} // namespace kaldoria::update
