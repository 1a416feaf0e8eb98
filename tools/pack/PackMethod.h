#pragma once

#include <QString>

namespace kaldoria::pack {

// How rar packs a client file, chosen from what a sample of 1 MiB allows (a smaller file is its
// own sample; a larger one gives eight parts spread from its start to its end):
// - Store (-m0): the sample does not compress (packed media, encrypted or random bytes);
//   rar at its best method stores such a file too, after spending its time trying.
// - Fast (-m1): the sample shrinks only by the coding of its byte frequencies, which every
//   method does as well; searching for repeats gains nothing.
// - Strong (-m3): repeats shrink it; -m3 comes within a few percent of -m5 in much less time.
enum class PackMethod { Store, Fast, Strong };

PackMethod choosePackMethod(const QString& file);

// The rar switch of a method.
QString rarSwitch(PackMethod method);

} // namespace kaldoria::pack
