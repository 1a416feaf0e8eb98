#pragma once

#include "filelist/TFileRecord.h"

#include <QStringList>

#include <vector>

namespace kaldoria::update {

// What a check found to do: the listed files that are missing or differ, each with the
// server's record it is to be installed by, in the order the check met them. The check
// installs nothing; the workflow hands the plan to the install.
struct FilePlan {
    std::vector<filelist::TFileRecord> fetch;
    // Names the list requires but gives no entry for: with no digest, size or date to install
    // them by, they cannot be updated.
    QStringList unlisted;

    QStringList names() const {
        QStringList names;
        for (const filelist::TFileRecord& record : fetch)
            names << record.Name;
        return names;
    }
};

} // namespace kaldoria::update
