#pragma once

#include "filelist/TFileList.h"

#include <QString>

#include <memory>

namespace kaldoria::pack {

// The file entries of the list a server folder serves now ("updater.lst" as publish wrote
// it, without its required and deletion sections). An empty list when the folder holds none;
// nothing and `error` set when it cannot be read to its end.
std::unique_ptr<filelist::TFileList> readPublishedList(const QString& listPath, QString& error);

} // namespace kaldoria::pack
